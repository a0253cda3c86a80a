/*
 * Reads the rate server's two CSV files into a RateData, and supplies small helpers for showing a
 * rate and for finding the data folder. Each loader opens its file through CsvReader, which checks
 * the exact header line, skips blank lines and counts every physical line, so Fail can name the
 * file and line of the first bad row. Fields are split by SplitCsvLine and checked digit by digit
 * before any stoi or stoll. A value outside the accepted ranges, a repeated month or year, or an
 * empty file throws std::runtime_error. LoadRateData reads the rates before the amounts, so a bad
 * rates file stops the load before the second file is opened.
 */
#include "rate_data.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace arvale::rated {

namespace {

// std::getline drops an empty last field, so a trailing comma adds it back: "2016,1," gives three
// fields, the last one empty, which the field checks then refuse.
std::vector<std::string> SplitCsvLine(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ',')) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
}

bool AllDigits(const std::string& s) {
    // An empty string is refused. The 15-character cap keeps any accepted string within long long,
    // and callers cap lengths further before calling stoi.
    if (s.empty() || s.size() > 15) return false;
    for (unsigned char c : s)
        if (!std::isdigit(c)) return false;
    return true;
}

class CsvReader {
public:
    // The header is read through Next, so blank lines before it are skipped and it is compared
    // without its line ending.
    CsvReader(const std::filesystem::path& file, const std::string& expectedHeader) : file_(file), in_(file) {
        if (!in_) throw std::runtime_error("cannot open " + file_.string());
        std::string header;
        if (!Next(header) || header != expectedHeader)
            Fail("the first line must be '" + expectedHeader + "'");
    }

    // Next non-blank line without its line ending; false at the end of the file.
    bool Next(std::string& line) {
        while (std::getline(in_, line)) {
            // Blank lines are counted too, so Fail reports the line number as it stands in the
            // file.
            ++lineNo_;
            // Dropping the carriage return makes files with CRLF endings compare and parse like
            // files with LF endings.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The three-byte prefix is removed only when it opens the first line of the file, so
            // the header still matches.
            if (lineNo_ == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
            if (!line.empty()) return true;
        }
        // End of file just returns false; only a stream error (badbit) is reported as a failure.
        if (in_.bad()) Fail("read error");
        return false;
    }

    // Fail names the line last read, so an error raised after Next points at the offending row.
    [[noreturn]] void Fail(const std::string& why) const {
        throw std::runtime_error(file_.string() + ":" + std::to_string(lineNo_) + ": " + why);
    }

private:
    std::filesystem::path file_;
    std::ifstream in_;
    int lineNo_ = 0;
};

// The figures a client takes from a rate server (rates/rate_history.h holds the same bounds).
constexpr int kMaxRateTenths = 300;
constexpr long long kMinExclusion = 120667, kMaxExclusion = 100000000;
constexpr long long kMinCredit = 30000, kMaxCredit = 40000000;

// "2.2", "11.6", "5" -> tenths; anything else (a sign, two decimals) is refused.
std::optional<int> ParseTenths(const std::string& s) {
    const auto dot = s.find('.');
    const std::string whole = s.substr(0, dot);
    const std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
    if (!AllDigits(whole) || whole.size() > 3) return std::nullopt;
    if (dot != std::string::npos && (frac.size() != 1 || !AllDigits(frac))) return std::nullopt;
    // Examples: "2.2" gives 22, "11.6" gives 116 and "5" gives 50. ".5" (empty whole part) and
    // "5." (no decimal digit) are refused. The three-digit limit on the whole part keeps stoi in
    // range.
    return std::stoi(whole) * 10 + (frac.empty() ? 0 : frac[0] - '0');
}

void LoadRates(const std::filesystem::path& file, RateData& data) {
    CsvReader csv(file, "year,month,rate_percent");
    std::string line;
    while (csv.Next(line)) {
        const auto f = SplitCsvLine(line);
        if (f.size() != 3) csv.Fail("expected year,month,rate_percent");
        if (!AllDigits(f[0]) || f[0].size() != 4 || f[0] == "0000") csv.Fail("'" + f[0] + "' is not a four-digit year");
        // stoi runs only after AllDigits and the two-digit cap, so it cannot throw here.
        if (!AllDigits(f[1]) || f[1].size() > 2 || std::stoi(f[1]) < 1 || std::stoi(f[1]) > 12)
            csv.Fail("'" + f[1] + "' is not a month 1 .. 12");
        const auto tenths = ParseTenths(f[2]);
        if (!tenths) csv.Fail("'" + f[2] + "' is not a rate with at most one decimal");
        // The program refuses any other rate from a server, so the server never hands one out.
        if (*tenths <= 0 || *tenths > kMaxRateTenths || *tenths % 2 != 0)
            csv.Fail("'" + f[2] + "' is not a published rate (even tenths of a percent, above 0 and at most 30)");
        // Key(2016, 1) is 2016 * 12 + 0 = 24192 and Key(2016, 3) is 24194. The map is ordered by
        // key, so its first and last entries are the earliest and latest months.
        const int key = RateData::Key(std::stoi(f[0]), std::stoi(f[1]));
        // emplace leaves the existing value in place and returns false for a key already present,
        // which is how a repeated month is caught.
        if (!data.rateTenths.emplace(key, *tenths).second) csv.Fail("the month appears twice");
    }
    // Refusing an empty file lets FirstKey, LastKey and the page builders read the first and last
    // entries without a check.
    if (data.rateTenths.empty()) csv.Fail("no rates");
}

void LoadAmounts(const std::filesystem::path& file, RateData& data) {
    CsvReader csv(file, "year,exemption_equivalent,unified_credit");
    std::string line;
    while (csv.Next(line)) {
        const auto f = SplitCsvLine(line);
        if (f.size() != 3) csv.Fail("expected year,exemption_equivalent,unified_credit");
        if (!AllDigits(f[0]) || f[0].size() != 4 || f[0] == "0000") csv.Fail("'" + f[0] + "' is not a four-digit year");
        // The 12-digit caps keep stoll in range before the range checks below.
        if (!AllDigits(f[1]) || f[1].size() > 12) csv.Fail("'" + f[1] + "' is not a whole dollar amount");
        if (!AllDigits(f[2]) || f[2].size() > 12) csv.Fail("'" + f[2] + "' is not a whole dollar amount");
        if (std::stoll(f[1]) < kMinExclusion || std::stoll(f[1]) > kMaxExclusion)
            csv.Fail("'" + f[1] + "' is no exclusion amount the law could have (" + std::to_string(kMinExclusion) +
                     " .. " + std::to_string(kMaxExclusion) + ")");
        if (std::stoll(f[2]) < kMinCredit || std::stoll(f[2]) > kMaxCredit)
            csv.Fail("'" + f[2] + "' is no unified credit the law could have (" + std::to_string(kMinCredit) + " .. " +
                     std::to_string(kMaxCredit) + ")");
        // Amounts are keyed by the plain four-digit year; a second row for the same year is
        // refused, as for months.
        if (!data.amounts.emplace(std::stoi(f[0]), YearAmounts{std::stoll(f[1]), std::stoll(f[2])}).second)
            csv.Fail("the year appears twice");
    }
    if (data.amounts.empty()) csv.Fail("no years");
}

}  // namespace

RateData LoadRateData(const std::filesystem::path& dir) {
    RateData data;
    LoadRates(dir / "section7520_rates.csv", data);
    LoadAmounts(dir / "exclusion_credit.csv", data);
    return data;
}

// 22 gives "2.2" and 50 gives "5.0", always with exactly one decimal.
std::string RateText(int tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

std::string DefaultDataDir(const std::string& installed, const std::string& sourceTree) {
    std::error_code ec;
    // /proc/self/exe names the running program on Linux. If it cannot be read, ec is set and the
    // source-tree folder is used.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // For /opt/x/bin/prog this is /opt/x/<installed>.
        const std::filesystem::path beside = exe.parent_path().parent_path() / installed;
        // The folder is chosen only when it holds the rates file; the amounts file is not looked
        // for.
        if (std::filesystem::exists(beside / "section7520_rates.csv", ec)) return beside.string();
    }
    return sourceTree;
}

}  // namespace arvale::rated
