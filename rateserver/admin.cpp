/*
 * Implements the add-rate and add-exclusion commands of arvale-rated and a watcher of the two data
 * files. Each command reads its options and words with ParseCommon, checks the figure, loads the
 * current data to require that a new month or year directly follows the last one held or that
 * --replace names a held one, rewrites the CSV file with WriteAtomically, then loads the data
 * again. Any refusal is thrown as Refusal and turned by Report into a message and an exit status.
 * DataWatcher keeps the modification time and size of both files and reports when either differs
 * from the last look.
 */
#include "admin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace arvale::rated {

namespace {

namespace fs = std::filesystem;

const std::array<const char*, 12> kMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};

// Reads the key as a year times 12 plus a month index from 0: 24322 is 2026 remainder 10, so
// "November 2026".
std::string MonthText(int key) { return std::string(kMonthNames[key % 12]) + " " + std::to_string(key / 12); }

// Groups digits in threes from the right: for "15000000" (8 digits) commas go before index 2 and
// 5, giving "$15,000,000".
std::string Dollars(long long amount) {
    std::string digits = std::to_string(amount), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return "$" + out;
}

// Status 1 refuses the data or the files; status 2 is a usage mistake, which Report follows with
// the usage line.
struct Refusal {
    std::string why;
    int status = 1;
};

// An empty string is not digits, so a missing field is refused rather than read as 0.
bool Digits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// "15000000" or "15,000,000": whole dollars.
long long ParseDollars(const std::string& text, const std::string& what) {
    std::string digits;
    for (char c : text)
        if (c != ',') digits += c;
    if (!Digits(digits) || digits.size() > 13)
        throw Refusal{"'" + text + "' is not " + what + " in whole dollars"};
    return std::stoll(digits);
}

struct Common {
    std::vector<std::string> words;
    std::string dataDir;
    bool replace = false;
    std::optional<std::string> credit;
};

// Options may be written "--data=DIR" or "--data DIR"; --credit is taken only when withCredit is
// set, and anything else starting with '-' is refused unless the rest is digits, so "-5" stays a
// word for the later checks.
Common ParseCommon(const std::vector<std::string>& args, const std::string& defaultDataDir, bool withCredit) {
    Common c;
    c.dataDir = defaultDataDir;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i], value;
        bool hasValue = false;
        // Only an argument starting with "--" and holding '=' is split, so "--replace=yes" keeps
        // its value and ends as an unknown option.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.erase(eq);
            hasValue = true;
        }
        // A repeated --data or --credit overwrites the earlier value; emplace creates the credit
        // on first use.
        if (arg == "--replace" && !hasValue) {
            c.replace = true;
        } else if (arg == "--data" || (withCredit && arg == "--credit")) {
            if (!hasValue) {
                if (i + 1 >= args.size()) throw Refusal{arg + " needs a value", 2};
                value = args[++i];
            }
            if (value.empty()) throw Refusal{arg + " needs a value", 2};
            (arg == "--data" ? c.dataDir : c.credit.emplace()) = value;
        } else if (arg.size() > 1 && arg[0] == '-' && !Digits(arg.substr(1))) {
            throw Refusal{"unknown option '" + arg + "'", 2};
        } else {
            c.words.push_back(args[i]);
        }
    }
    return c;
}

// Read in binary so carriage returns survive and WithRow can keep each line as written.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Refusal{"cannot read " + file.string()};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the file with `text`, all or nothing: a temporary file beside it, flushed to the disk,
// renamed over it. A running server never sees half a file.
void WriteAtomically(const fs::path& file, const std::string& text) {
    // The temporary file sits in the same directory so the final rename stays on one file system
    // and replaces the file in one step; the leading dot hides it from listings.
    const std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw Refusal{"cannot write in " + file.parent_path().string() + ": " + std::strerror(errno)};
    const auto fail = [&](const char* step) {
        const int e = errno;
        ::close(fd);
        ::unlink(name.data());
        throw Refusal{"cannot " + std::string(step) + " " + file.string() + ": " + std::strerror(e) +
                      " (the file is unchanged)"};
    };
    struct stat st {};
    // Carries the permission bits of the existing file over; without one, the mode mkstemp gave is
    // kept.
    if (::stat(file.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
    std::size_t done = 0;
    // write may take only part of the text or be interrupted, so the loop continues from what was
    // written and retries on EINTR.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("write");
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushing before the rename means the new name never points at data not yet on the disk.
    if (::fsync(fd) != 0) fail("write");
    // The fail lambda would close the descriptor a second time, so a failed close is handled on
    // its own.
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(name.data());
        throw Refusal{"cannot write " + file.string() + ": " + std::strerror(e) + " (the file is unchanged)"};
    }
    if (::rename(name.data(), file.c_str()) != 0) {
        const int e = errno;
        ::unlink(name.data());
        throw Refusal{"cannot replace " + file.string() + ": " + std::strerror(e) + " (the file is unchanged)"};
    }
}

// The file's lines with the row whose first fields are `key` replaced by `row`, or `row` appended.
std::string WithRow(const std::string& text, const std::string& key, const std::string& row, bool replace) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        std::string bare = line;
        if (!bare.empty() && bare.back() == '\r') bare.pop_back();
        if (replace && bare.rfind(key + ",", 0) == 0) {
            out += row + "\n";
            continue;
        }
        out += line + "\n";
    }
    if (!replace) out += row + "\n";
    return out;
}

// Turns any error of the loader into a Refusal so the command reports it with status 1.
RateData Load(const std::string& dir) {
    try {
        return LoadRateData(dir);
    } catch (const std::exception& e) {
        throw Refusal{std::string("cannot read the rate data: ") + e.what()};
    }
}

int Report(const Refusal& r, const char* command, std::ostream& err) {
    err << "arvale-rated " << command << ": " << r.why << "\n";
    if (r.status == 2) {
        err << (std::string(command) == "add-rate"
                    ? "usage: arvale-rated add-rate YYYY-MM RATE [--data DIR] [--replace]\n"
                    : "usage: arvale-rated add-exclusion YEAR AMOUNT [--credit CREDIT] [--data DIR] [--replace]\n");
    }
    return r.status;
}

}  // namespace

// Takes the last bracket whose start is at most the exclusion, then adds its percent of the excess
// rounded half up: 15,000,000 from 2013 falls in the 1,000,000 bracket, 345,800 + 14,000,000 × 40
// % = 5,945,800. Years before 2013 use the 2010 to 2012 schedule.
long long UnifiedCreditFor(int year, long long exclusion) {
    struct Bracket {
        long long from, base;
        int percent;
    };
    // 2013 on: up to 40 % over $1,000,000; 2010 to 2012: 35 % over $500,000.
    static const std::vector<Bracket> kFrom2013 = {
        {0, 0, 18},          {10000, 1800, 20},    {20000, 3800, 22},    {40000, 8200, 24},
        {60000, 13000, 26},  {80000, 18200, 28},   {100000, 23800, 30},  {150000, 38800, 32},
        {250000, 70800, 34}, {500000, 155800, 37}, {750000, 248300, 39}, {1000000, 345800, 40}};
    static const std::vector<Bracket> k2010To2012 = {
        {0, 0, 18},          {10000, 1800, 20},    {20000, 3800, 22},   {40000, 8200, 24},
        {60000, 13000, 26},  {80000, 18200, 28},   {100000, 23800, 30}, {150000, 38800, 32},
        {250000, 70800, 34}, {500000, 155800, 35}};
    const auto& brackets = year >= 2013 ? kFrom2013 : k2010To2012;
    const Bracket* in = &brackets.front();
    for (const Bracket& b : brackets)
        if (exclusion >= b.from) in = &b;
    return in->base + ((exclusion - in->from) * in->percent + 50) / 100;
}

int AddRateCommand(const std::vector<std::string>& args, const std::string& defaultDataDir, std::ostream& out,
                   std::ostream& err) {
    try {
        const Common c = ParseCommon(args, defaultDataDir, false);
        if (c.words.size() != 2) throw Refusal{"expected a month and a rate", 2};
        const std::string& month = c.words[0];
        const std::string& rate = c.words[1];
        // Accepts "2026-3" and "2026-03": four digits, a dash, then one or two digits from 1 to
        // 12.
        if (month.size() < 6 || month.size() > 7 || month[4] != '-' || !Digits(month.substr(0, 4)) ||
            !Digits(month.substr(5)) || std::stoi(month.substr(5)) < 1 || std::stoi(month.substr(5)) > 12)
            throw Refusal{"'" + month + "' is not a month written YYYY-MM (2026-11)", 2};
        const int year = std::stoi(month.substr(0, 4));
        const int m = std::stoi(month.substr(5));
        const int key = RateData::Key(year, m);

        // The rate: percent with at most one decimal, on the 0.2 grid, above 0 and at most 30.
        const auto dot = rate.find('.');
        const std::string whole = rate.substr(0, dot), fraction = dot == std::string::npos ? "" : rate.substr(dot + 1);
        if (!Digits(whole) || whole.size() > 3 || (dot != std::string::npos && !Digits(fraction)))
            throw Refusal{"'" + rate + "' is not a rate in percent (5.4)"};
        // Decimals after the first must all be 0, so "5.40" passes and "5.45" is refused.
        if (fraction.size() > 1 && fraction.find_first_not_of('0', 1) != std::string::npos)
            throw Refusal{rate + " is not a multiple of 0.2 percent: published rates are (5.2, 5.4, 5.6)"};
        // Only the first decimal counts: "5.4" is 54 tenths, even and so accepted; "5.3" gives 53
        // and is refused.
        const int tenths = std::stoi(whole) * 10 + (fraction.empty() ? 0 : fraction[0] - '0');
        if (tenths % 2 != 0)
            throw Refusal{rate + " is not a multiple of 0.2 percent: published rates are (5.2, 5.4, 5.6)"};
        if (tenths == 0) throw Refusal{"a published rate is above 0 percent"};
        if (tenths > 300) throw Refusal{rate + " is above 30 percent, the highest rate the program takes"};

        const RateData data = Load(c.dataDir);
        const fs::path file = fs::path(c.dataDir) / "section7520_rates.csv";
        const auto held = data.rateTenths.find(key);
        // Replacing needs a held month; an equal rate returns 0 without touching the file. Adding
        // needs the month right after the last held, so the months keep running without a gap.
        if (c.replace) {
            if (held == data.rateTenths.end())
                throw Refusal{MonthText(key) + " is not held, so there is nothing to replace; the months held run from " +
                              MonthText(data.FirstKey()) + " to " + MonthText(data.LastKey())};
            if (held->second == tenths) {
                out << MonthText(key) << " is " << RateText(tenths) << " % already; " << file.string()
                    << " is unchanged\n";
                return 0;
            }
        } else if (held != data.rateTenths.end()) {
            throw Refusal{MonthText(key) + " is held already (" + RateText(held->second) +
                          " %); add --replace to change it"};
        } else if (key != data.LastKey() + 1) {
            throw Refusal{"the next month to add is " + MonthText(data.LastKey() + 1) + " (the last held is " +
                          MonthText(data.LastKey()) + "): the months follow one another without a gap"};
        }
        // Written without a leading zero, whatever form the matched row had.
        const std::string key2 = std::to_string(year) + "," + std::to_string(m);
        std::string text = ReadAll(file);
        if (c.replace) {
            // The row may be written with a leading zero (2026,03); find it by its numbers.
            std::istringstream in(text);
            std::string line, rebuilt;
            while (std::getline(in, line)) {
                std::istringstream fields(line);
                std::string y, mo;
                if (std::getline(fields, y, ',') && std::getline(fields, mo, ',') && Digits(y) && Digits(mo) &&
                    mo.size() <= 2 && std::stoi(y) == year && std::stoi(mo) == m)
                    line = key2 + "," + RateText(tenths);
                rebuilt += line + "\n";
            }
            text = rebuilt;
        } else {
            // Without this a row would be joined onto a last line lacking its newline.
            if (!text.empty() && text.back() != '\n') text += '\n';
            text += key2 + "," + RateText(tenths) + "\n";
        }
        WriteAtomically(file, text);
        // Loading again makes the loader check the written file; its error becomes a refusal with
        // status 1.
        Load(c.dataDir);  // what was written reads back
        out << (c.replace ? "replaced " : "added ") << MonthText(key) << ": " << RateText(tenths) << " % in "
            << file.string() << "\n"
            << "A running arvale-rated serving " << c.dataDir << " answers it within seconds.\n";
        return 0;
    } catch (const Refusal& r) {
        return Report(r, "add-rate", err);
    }
}

int AddExclusionCommand(const std::vector<std::string>& args, const std::string& defaultDataDir, std::ostream& out,
                        std::ostream& err) {
    try {
        const Common c = ParseCommon(args, defaultDataDir, true);
        if (c.words.size() != 2) throw Refusal{"expected a year and an exclusion amount", 2};
        if (c.words[0].size() != 4 || !Digits(c.words[0]))
            throw Refusal{"'" + c.words[0] + "' is not a four-digit year", 2};
        const int year = std::stoi(c.words[0]);
        const long long amount = ParseDollars(c.words[1], "an exclusion amount");
        // Every exclusion since 2002 has been between these; anything else is a slip of the keyboard.
        if (amount < 1000000 || amount > 100000000)
            throw Refusal{Dollars(amount) + " is not a plausible exclusion amount ($1,000,000 to $100,000,000)"};
        // Only years from 2013 on are taken, so the credit always comes from the 2013 schedule.
        if (year < 2013)
            throw Refusal{"the schedule of " + std::to_string(year) +
                          " is not the current one; add years from 2013 on"};
        const long long credit = UnifiedCreditFor(year, amount);
        // A given credit is only checked against the computed one; the computed credit is what is
        // written.
        if (c.credit) {
            const long long given = ParseDollars(*c.credit, "a unified credit");
            if (given != credit)
                throw Refusal{"the unified credit of an exclusion of " + Dollars(amount) + " is " + Dollars(credit) +
                              " under the transfer tax schedule, not " + Dollars(given)};
        }

        const RateData data = Load(c.dataDir);
        const fs::path file = fs::path(c.dataDir) / "exclusion_credit.csv";
        const auto held = data.amounts.find(year);
        // The last year held decides which year may be added next.
        const int last = data.amounts.rbegin()->first;
        if (c.replace) {
            if (held == data.amounts.end())
                throw Refusal{std::to_string(year) + " is not held, so there is nothing to replace; the years held run to " +
                              std::to_string(last)};
            // Nothing is written only when both the amount and the credit already match.
            if (held->second.exemptionEquivalent == amount && held->second.unifiedCredit == credit) {
                out << std::to_string(year) << " is " << Dollars(amount) << " already; " << file.string()
                    << " is unchanged\n";
                return 0;
            }
        } else if (held != data.amounts.end()) {
            throw Refusal{std::to_string(year) + " is held already (" + Dollars(held->second.exemptionEquivalent) +
                          "); add --replace to change it"};
        } else if (year != last + 1) {
            throw Refusal{"the next year to add is " + std::to_string(last + 1) + " (the last held is " +
                          std::to_string(last) + "): the years follow one another without a gap"};
        }
        const std::string row = std::to_string(year) + "," + std::to_string(amount) + "," + std::to_string(credit);
        std::string text = ReadAll(file);
        if (!text.empty() && text.back() != '\n') text += '\n';
        WriteAtomically(file, WithRow(text, std::to_string(year), row, c.replace));
        Load(c.dataDir);
        out << (c.replace ? "replaced " : "added ") << year << ": exclusion " << Dollars(amount) << ", unified credit "
            << Dollars(credit) << " in " << file.string() << "\n"
            << "A running arvale-rated serving " << c.dataDir << " answers it within seconds.\n";
        return 0;
    } catch (const Refusal& r) {
        return Report(r, "add-exclusion", err);
    }
}

// last_ starts from the files as found, so the first changed() reports only what has changed since
// construction.
DataWatcher::DataWatcher(fs::path dir) : dir_(std::move(dir)), last_(stamps()) {}

std::vector<DataWatcher::Stamp> DataWatcher::stamps() const {
    std::vector<Stamp> out;
    for (const char* name : {"section7520_rates.csv", "exclusion_credit.csv"}) {
        std::error_code ec;
        Stamp s;
        // A file that cannot be read leaves a default-constructed stamp, so a file vanishing or
        // reappearing differs from the stored stamp.
        s.time = fs::last_write_time(dir_ / name, ec);
        if (!ec) s.size = fs::file_size(dir_ / name, ec);
        out.push_back(s);
    }
    return out;
}

// The new stamps are stored, so each change is reported by one call only.
bool DataWatcher::changed() {
    auto now = stamps();
    if (now == last_) return false;
    last_ = std::move(now);
    return true;
}

}  // namespace arvale::rated
