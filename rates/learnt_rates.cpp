/*
 * Keeps the Section 7520 rates and the yearly exemption and credit amounts a rate server supplied,
 * in a small CSV file in the user's data folder, apart from the built-in history.
 * LoadLearntFigures reads the file line by line, checks every field and skips any line that fails.
 * RememberRate and RememberAmount load the whole set, change one entry and write everything back
 * through ReplaceFile, but only when the value is new or different. LatestKnownMonth,
 * LatestKnownYear and RateCoverageText compare the learnt figures with the end of the built-in
 * history. Each call rereads the file, so nothing is held between calls.
 */
#include "rates/learnt_rates.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/user_file.h"
#include "rates/rate_history.h"

namespace arvale::rates {

namespace {

// Keys count months so that map order is calendar order: November 2026 gives 2026 * 12 + 10 =
// 24322, and MonthOf turns 24322 back into year 24322 / 12 = 2026 and month 24322 % 12 + 1 = 11.
// This holds only for non-negative keys, which the year checks keep.
int Key(YearMonth ym) { return ym.year * 12 + (ym.month - 1); }
YearMonth MonthOf(int key) { return {key / 12, key % 12 + 1}; }

// An unset variable and an empty one both give an empty string, and every caller treats the two
// alike.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// getline drops a trailing empty field, so "rate,2026,11," yields three fields, not four, and an
// empty line yields none. Either way the line matches no record and is skipped.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ',')) out.push_back(field);
    return out;
}

// Only ASCII digits are accepted, with no sign or blanks, and at most maxDigits of them. So stoll
// never throws here; even 15 digits fit in a long long. Leading zeros are allowed: "07" gives 7.
std::optional<long long> Whole(const std::string& s, std::size_t maxDigits) {
    if (s.empty() || s.size() > maxDigits || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoll(s);
}

// "5.4" -> 54; a published rate: even tenths above 0, at most 30 percent.
std::optional<int> PublishedTenths(const std::string& s) {
    // Exactly one digit must follow the dot: "5.4" passes, but "5", "5.40" and ".4" fail. The
    // whole part may have at most two digits, and "0.2" gives 2 tenths.
    const auto dot = s.find('.');
    if (dot == std::string::npos || dot + 2 != s.size()) return std::nullopt;
    const auto whole = Whole(s.substr(0, dot), 2);
    const auto tenth = Whole(s.substr(dot + 1), 1);
    if (!whole || !tenth) return std::nullopt;
    const int tenths = static_cast<int>(*whole * 10 + *tenth);
    if (tenths <= 0 || tenths > 300 || tenths % 2 != 0) return std::nullopt;
    return tenths;
}

bool Plausible(YearMonth ym) { return ym.year >= 1989 && ym.year <= 9999 && ym.month >= 1 && ym.month <= 12; }

// Writes the same line forms the loader reads, in map order, so rates come out chronologically.
// Tenths are always positive, so / and % split 54 into "5" and "4". The leading '#' line matches
// no record and is skipped when read back.
std::string Text(const LearntFigures& f) {
    std::string out = "# Section 7520 rates and exclusion amounts this computer had from a rate server (kept by Arvale)\n";
    for (const auto& [key, tenths] : f.rateTenths) {
        const YearMonth ym = MonthOf(key);
        out += "rate," + std::to_string(ym.year) + "," + std::to_string(ym.month) + "," + std::to_string(tenths / 10) +
               "." + std::to_string(tenths % 10) + "\n";
    }
    for (const auto& [year, amount] : f.exemptionEquivalent)
        out += "exemption," + std::to_string(year) + "," + std::to_string(amount) + "\n";
    for (const auto& [year, amount] : f.unifiedCredit)
        out += "credit," + std::to_string(year) + "," + std::to_string(amount) + "\n";
    return out;
}

// create_directories reports through ec instead of throwing. A UserFileError from ReplaceFile is
// caught as a std::exception, so every failure becomes false. The hard-link notice ReplaceFile
// returns is dropped.
bool Save(const LearntFigures& f) {
    try {
        std::error_code ec;
        std::filesystem::create_directories(UserDataFolder(), ec);
        if (ec) return false;
        ReplaceFile(LearntRatesFile(), Text(f));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// ARVALE_DATA_HOME is used exactly as given, even when relative. XDG_DATA_HOME is used only when
// it is absolute. With no HOME, the folder is relative to the current directory.
std::string UserDataFolder() {
    if (const std::string own = Env("ARVALE_DATA_HOME"); !own.empty()) return own;
    if (const std::string xdg = Env("XDG_DATA_HOME"); !xdg.empty() && xdg[0] == '/') return xdg + "/arvale";
    const std::string home = Env("HOME");
    return (home.empty() ? std::string(".") : home) + "/.local/share/arvale";
}

std::string LearntRatesFile() { return UserDataFolder() + "/learnt_rates.csv"; }

LearntFigures LoadLearntFigures() {
    LearntFigures f;
    const std::string path = LearntRatesFile();
    try {
        // A missing file, a folder or a device at this path counts as no figures at all.
        CheckRegularFile(path);  // never wait on a pipe put there
    } catch (const std::exception&) {
        return f;
    }
    std::ifstream in(path);
    std::string line;
    int lines = 0;
    // Lines after the 100000th are never looked at, so a huge file cannot hold up the load.
    while (std::getline(in, line) && ++lines <= 100000) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto v = Fields(line);
        if (v.size() == 4 && v[0] == "rate") {
            const auto year = Whole(v[1], 4);
            const auto month = Whole(v[2], 2);
            const auto tenths = PublishedTenths(v[3]);
            if (!year || !month || !tenths) continue;
            const YearMonth ym{static_cast<int>(*year), static_cast<int>(*month)};
            // When a month appears twice, the later line wins.
            if (Plausible(ym)) f.rateTenths[Key(ym)] = *tenths;
        } else if (v.size() == 3 && (v[0] == "exemption" || v[0] == "credit")) {
            const auto year = Whole(v[1], 4);
            const auto amount = Whole(v[2], 15);
            // Year and amount use the same bounds as RememberAmount: a year of four digits from
            // 1977, and a positive amount of at most 15 digits.
            if (!year || !amount || *year < 1977 || *amount <= 0) continue;
            (v[0] == "exemption" ? f.exemptionEquivalent : f.unifiedCredit)[static_cast<int>(*year)] = *amount;
        }
    }
    return f;
}

// These checks match PublishedTenths, so every rate stored here reads back on the next load. An
// unchanged value returns true without a write; otherwise the result is whether Save succeeded.
bool RememberRate(YearMonth ym, int tenths) {
    if (!Plausible(ym) || tenths <= 0 || tenths > 300 || tenths % 2 != 0) return false;
    if (HistoryRateText(ym)) return false;  // the carried history answers it already
    LearntFigures f = LoadLearntFigures();
    const auto it = f.rateTenths.find(Key(ym));
    if (it != f.rateTenths.end() && it->second == tenths) return true;
    f.rateTenths[Key(ym)] = tenths;
    return Save(f);
}

// The year range matches the loader's four-digit limit, so a stored amount is never dropped when
// read back.
bool RememberAmount(bool exemption, int year, long long amount) {
    if (year < 1977 || year > 9999 || amount <= 0) return false;
    if (HistoryAmounts(year)) return false;
    LearntFigures f = LoadLearntFigures();
    auto& map = exemption ? f.exemptionEquivalent : f.unifiedCredit;
    const auto it = map.find(year);
    if (it != map.end() && it->second == amount) return true;
    map[year] = amount;
    return Save(f);
}

// Learnt rates can only move the month past the end of the history, never before it.
YearMonth LatestKnownMonth() {
    const LearntFigures f = LoadLearntFigures();
    YearMonth last = HistoryLastMonth();
    if (!f.rateTenths.empty() && f.rateTenths.rbegin()->first > Key(last)) last = MonthOf(f.rateTenths.rbegin()->first);
    return last;
}

// The learnt map is ordered, so the last qualifying year wins. An exemption for 2027 with no
// credit for 2027 leaves the built-in year. A complete 2029 counts even when 2028 is missing.
int LatestKnownYear() {
    const LearntFigures f = LoadLearntFigures();
    int last = history_data::kYears[history_data::kYearCount - 1].year;
    // A year is known when both its figures are.
    for (const auto& [year, amount] : f.exemptionEquivalent)
        if (year > last && f.unifiedCredit.count(year) != 0) last = year;
    return last;
}

// Only the parts that go beyond the built-in history are added: with learnt rates alone, the text
// ends "; learnt from a rate server: rates to <month> <year>", with no exclusion part and no
// comma.
std::string RateCoverageText() {
    const YearMonth builtIn = HistoryLastMonth();
    const int builtInYear = history_data::kYears[history_data::kYearCount - 1].year;
    std::string text = "Section 7520 rates to " + MonthName(builtIn.month) + " " + std::to_string(builtIn.year) +
                       ", exclusion amounts to " + std::to_string(builtInYear) + " built in";
    const YearMonth month = LatestKnownMonth();
    const int year = LatestKnownYear();
    if (!(month == builtIn) || year != builtInYear) {
        text += "; learnt from a rate server: ";
        if (!(month == builtIn)) text += "rates to " + MonthName(month.month) + " " + std::to_string(month.year);
        if (!(month == builtIn) && year != builtInYear) text += ", ";
        if (year != builtInYear) text += "exclusion amounts to " + std::to_string(year);
    }
    return text;
}

}  // namespace arvale::rates
