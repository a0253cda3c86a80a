// The rate history the program carries, and the fallback to it when the rate server fails.

#include "rates/rate_history.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "child_server.h"
#include "rates/learnt_rates.h"

namespace arvale::rates {
namespace {

namespace fs = std::filesystem;

// Reads a CSV, skipping the header line and any blank line, and splits each row on commas with no
// quoting; an empty field after a final comma is not produced by getline.
std::vector<std::vector<std::string>> ReadCsv(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::stringstream s(line);
        for (std::string f; std::getline(s, f, ',');) fields.push_back(f);
        rows.push_back(fields);
    }
    return rows;
}

// The compiled-in history answers every figure of the files the rate server reads, as the
// server writes it ("5.0", not "5"), and nothing outside them.
TEST(RateHistory, HoldsEveryFigureOfTheRateServersData) {
    const fs::path data = ARVALE_TEST_DATA_DIR;
    const auto rates = ReadCsv(data / "section7520_rates.csv");
    ASSERT_FALSE(rates.empty());
    for (const auto& row : rates) {
        const YearMonth ym{std::stoi(row[0]), std::stoi(row[1])};
        // The server writes a whole rate with one decimal place, so a CSV value "5" is expected as
        // "5.0", while "2.2" stays as it is.
        std::string expected = row[2].find('.') == std::string::npos ? row[2] + ".0" : row[2];
        EXPECT_EQ(HistoryRateText(ym).value_or("none"), expected) << row[0] << "-" << row[1];
    }
    // The history's first and last months must match the first and last CSV rows, which needs the
    // file in date order; the months just outside that span, and a month 13, have no rate.
    EXPECT_EQ(HistoryFirstMonth(), (YearMonth{std::stoi(rates.front()[0]), std::stoi(rates.front()[1])}));
    EXPECT_EQ(HistoryLastMonth(), (YearMonth{std::stoi(rates.back()[0]), std::stoi(rates.back()[1])}));
    EXPECT_FALSE(HistoryRateText(PreviousMonth(HistoryFirstMonth())));
    const YearMonth last = HistoryLastMonth();
    EXPECT_FALSE(HistoryRateText(last.month == 12 ? YearMonth{last.year + 1, 1} : YearMonth{last.year, last.month + 1}));
    EXPECT_FALSE(HistoryRateText({2016, 13}));
    // HistoryMark words the note: a monthly file names its month and year, while amount files
    // (month 0) name only the year, and the source picks "from the built-in rate history" or
    // "learnt from a rate server".
    EXPECT_EQ(HistoryMark({RateFile::MonthlyRate, 2016, 1}, FigureSource::BuiltIn),
              "January 2016 rate from the built-in rate history");
    EXPECT_EQ(HistoryMark({RateFile::UnifiedCredit, 2027, 0}, FigureSource::Learnt), "2027 amount learnt from a rate server");

    // Every year in the exclusion file is carried with both figures as whole numbers, and 1900
    // lies outside the history.
    for (const auto& row : ReadCsv(data / "exclusion_credit.csv")) {
        const auto amounts = HistoryAmounts(std::stoi(row[0]));
        ASSERT_TRUE(amounts) << row[0];
        EXPECT_EQ(amounts->exemptionEquivalent, std::stoll(row[1]));
        EXPECT_EQ(amounts->unifiedCredit, std::stoll(row[2]));
    }
    EXPECT_FALSE(HistoryAmounts(1900));
}

TEST(RateHistory, KnowsTheRateServersFilesByTheirAddress) {
    struct Case {
        std::string url;
        std::optional<RateFile> file;
    };
    // A file is recognised by its last path parts whatever prefix the base has. The month must be
    // 1..12 with no leading zero, so 112016 reads as November 2016 and 132016 and 012016 are
    // refused. A file with no month part, a two-digit year, a page, or a non-address gives
    // nullopt.
    const std::vector<Case> cases = {
        {"http://127.0.0.1:8520/7520Rates/12016.rate", RateFile{RateFile::MonthlyRate, 2016, 1}},
        {"http://h/firm/rates/7520Rates/112016.rate", RateFile{RateFile::MonthlyRate, 2016, 11}},
        {"http://h/Exemption_equivalent/2013.rate", RateFile{RateFile::ExemptionEquivalent, 2013, 0}},
        {"http://h/Unified_credit/2013.rate", RateFile{RateFile::UnifiedCredit, 2013, 0}},
        {"http://h/7520Rates/132016.rate", std::nullopt},
        {"http://h/7520Rates/012016.rate", std::nullopt},
        {"http://h/7520Rates/2016.rate", std::nullopt},
        {"http://h/Unified_credit/13.rate", std::nullopt},
        {"http://h/7520.htm", std::nullopt},
        {"http://h/", std::nullopt},
        {"not an address", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto file = RateFileOf(c.url);
        ASSERT_EQ(file.has_value(), c.file.has_value()) << c.url;
        if (!file) continue;
        EXPECT_EQ(file->kind, c.file->kind) << c.url;
        EXPECT_EQ(file->year, c.file->year) << c.url;
        EXPECT_EQ(file->month, c.file->month) << c.url;
    }
}

// Builds replies for the fake servers below; a Failed reply with status 0 is a failure that had no
// HTTP reply at all.
HttpReply Ok(const std::string& body) { return HttpReply{true, 200, body, {}}; }
HttpReply Failed(int status, const std::string& error) { return HttpReply{false, status, {}, error}; }

// For a month the history carries, the carried rate wins: a server that agrees is used, any other
// answer (another rate, "Unissued", an improper one, a failure) is replaced by the carried rate and
// said why.
TEST(GetWithHistory, ACarriedMonthKeepsItsPublishedRateWhateverTheServerSays) {
    const std::string month = "http://127.0.0.1:8520/7520Rates/12016.rate";  // 2.2 in the history
    const std::string refused = "Could not connect to the rate server at 127.0.0.1:8520: connection refused";
    struct Case {
        const char* what;
        HttpReply server;
        std::string body;
        bool fromHistory;
    };
    // Agreement is judged by value, so "2.20", or "2.2" with a trailing newline, passes through
    // exactly as sent. Any other body, even a rate that is valid in general such as 30, yields the
    // carried 2.2 with a note and an error saying why.
    const std::vector<Case> cases = {
        {"the server agrees", Ok("2.2"), "2.2", false},
        {"the server's line break is its business", Ok("2.2\n"), "2.2\n", false},
        {"the same rate written longer", Ok("2.20"), "2.20", false},
        {"another published rate", Ok("9.8"), "2.2", true},
        {"a rate in bounds but not this month's", Ok("30"), "2.2", true},
        {"unissued although published", Ok("Unissued"), "2.2", true},
        {"refused", Failed(0, refused), "2.2", true},
        {"timed out", Failed(0, "No answer from the rate server at 127.0.0.1:8520 within 5 seconds"), "2.2", true},
        {"an error status", Failed(503, "HTTP 503 Service Unavailable"), "2.2", true},
        {"a web page instead of a rate", Ok("<html><body>It works!</body></html>"), "2.2", true},
        {"an empty reply", Ok(""), "2.2", true},
        {"a number with a sign", Ok("-2.2"), "2.2", true},
    };
    // Each case records the URLs its fake is asked for, showing that the server is queried exactly
    // once even when the history holds the month.
    for (const auto& c : cases) {
        std::vector<std::string> asked;
        const HttpReply reply = GetWithHistory(month, [&](const std::string& url) {
            asked.push_back(url);
            return c.server;
        });
        EXPECT_EQ(asked, std::vector<std::string>{month}) << c.what;  // the server is always asked first
        EXPECT_TRUE(reply.ok) << c.what;
        EXPECT_EQ(reply.body, c.body) << c.what;
        EXPECT_EQ(reply.note, c.fromHistory ? "January 2016 rate from the built-in rate history" : "") << c.what;
        if (c.fromHistory) {
            EXPECT_FALSE(reply.error.empty()) << c.what << ": why the server was not used";
        }
    }

    // The garbage and the disagreement are named, so the firm's administrator can find the broken server.
    EXPECT_EQ(GetWithHistory(month, [](const std::string&) { return Ok("<html>\n"); }).error,
              "The rate server at 127.0.0.1:8520 sent '<html>?', which is not a published rate");
    // The first error shows the body's control character as '?'; the second names the month and
    // gives the carried figure beside the server's.
    EXPECT_EQ(GetWithHistory(month, [](const std::string&) { return Ok("30"); }).error,
              "The rate server at 127.0.0.1:8520 sent '30' as the rate for January 2016, which differs from the "
              "published 2.2");
}

// For a month the history does not carry, the server's answer is used when it can be a published
// rate (or "Unissued"); anything else is a bad answer like a failure, never a figure.
TEST(GetWithHistory, AMonthBeyondTheHistoryTakesOnlyAProperRate) {
    // For a month past the history, the cases show what counts as proper: a multiple of 0.2 above
    // 0 and at most 30, or "Unissued". Such a body passes through unchanged, whitespace included.
    // Bodies such as 31, 0, 2.3, a signed number, NaN, inf, exponent form or a comma make the
    // reply fail with the history's explanation, never with a figure.
    const YearMonth last = HistoryLastMonth();
    const YearMonth after = last.month == 12 ? YearMonth{last.year + 1, 1} : YearMonth{last.year, last.month + 1};
    const std::string month = MonthlyRateUrl(after.year, after.month, "http://127.0.0.1:8520/");
    for (const char* proper : {"5.6", "0.2", "30", "30.0", "Unissued", " 4.8\r\n"}) {
        const HttpReply reply = GetWithHistory(month, [&](const std::string&) { return Ok(proper); });
        EXPECT_TRUE(reply.ok) << proper;
        EXPECT_EQ(reply.body, proper);
        EXPECT_EQ(reply.note, "");
    }
    for (const char* improper : {"31", "0", "0.0", "2.21", "2.3", "-5", "NaN", "inf", "1e1", "2,2", "", "garbage"}) {
        const HttpReply reply = GetWithHistory(month, [&](const std::string&) { return Ok(improper); });
        EXPECT_FALSE(reply.ok) << improper;
        EXPECT_NE(reply.error.find("which is not a published rate. The built-in rate history"), std::string::npos)
            << reply.error;
    }
}

// Exclusions and credits: within the bounds the law has had, and for a carried year the carried figure.
TEST(GetWithHistory, ExclusionsAndCreditsAreCheckedAsRatesAre) {
    // For a carried year, any differing body (larger, overflowing, fractional or negative) is
    // replaced by the carried 5450000, while "5450000.00" equals it in value and is used with no
    // note.
    const std::string carried = ExemptionEquivalentUrl(2016, "http://h/");
    for (const char* reply : {"31", "99999999999999999999", "5450001", "0", "-5450000", "5450000.5"}) {
        const HttpReply r = GetWithHistory(carried, [&](const std::string&) { return Ok(reply); });
        EXPECT_TRUE(r.ok) << reply;
        EXPECT_EQ(r.body, "5450000") << reply;
        EXPECT_EQ(r.note, "2016 amount from the built-in rate history") << reply;
    }
    EXPECT_EQ(GetWithHistory(carried, [](const std::string&) { return Ok("5450000.00"); }).note, "");

    // For a year past the history, an amount must be whole and within bounds: 6145800 passes,
    // while 31, 29999, 40000001, an overflowing number, exponent form and a fraction all fail.
    const std::string future = UnifiedCreditUrl(2999, "http://h/");
    EXPECT_TRUE(GetWithHistory(future, [](const std::string&) { return Ok("6145800"); }).ok);
    for (const char* reply : {"31", "29999", "40000001", "99999999999999999999", "1e7", "6145800.5"}) {
        const HttpReply r = GetWithHistory(future, [&](const std::string&) { return Ok(reply); });
        EXPECT_FALSE(r.ok) << reply;
        EXPECT_NE(r.error.find("which is not a possible amount"), std::string::npos) << r.error;
    }
}

// When neither the server nor the history has the figure, the error joins the server's own error,
// the span the history covers and the missing month or year, then tells the user to enter it or
// ask again.
TEST(GetWithHistory, SaysPlainlyWhenTheHistoryHasNoFigureEither) {
    const auto dead = [](const std::string&) {
        return Failed(0, "Could not connect to the rate server at 127.0.0.1:8520: connection refused");
    };
    const YearMonth first = HistoryFirstMonth();
    const YearMonth last = HistoryLastMonth();
    const std::string span = MonthName(first.month) + " " + std::to_string(first.year) + " to " +
                             MonthName(last.month) + " " + std::to_string(last.year);
    const YearMonth after = last.month == 12 ? YearMonth{last.year + 1, 1} : YearMonth{last.year, last.month + 1};

    const HttpReply ahead = GetWithHistory(MonthlyRateUrl(after.year, after.month, "http://127.0.0.1:8520/"), dead);
    EXPECT_FALSE(ahead.ok);
    EXPECT_EQ(ahead.note, "");
    EXPECT_EQ(ahead.error, "Could not connect to the rate server at 127.0.0.1:8520: connection refused. The built-in "
                           "rate history (" + span + ") has no rate for " + MonthName(after.month) + " " +
                               std::to_string(after.year) +
                               " either, nor has this computer learnt it from a rate server: enter it yourself, or "
                               "ask again when the rate server answers.");

    const HttpReply before = GetWithHistory(MonthlyRateUrl(1989, 1, "http://h/"), dead);
    EXPECT_FALSE(before.ok);
    EXPECT_NE(before.error.find("has no rate for January 1989 either"), std::string::npos) << before.error;

    const HttpReply credit = GetWithHistory(UnifiedCreditUrl(1990, "http://h/"), dead);
    EXPECT_FALSE(credit.ok);
    EXPECT_NE(credit.error.find("has no unified credit for 1990 either"), std::string::npos) << credit.error;

    // Only the rate server's files have a history; a page fails as it failed.
    const HttpReply page = GetWithHistory(Section7520PageUrl("http://h/"), [](const std::string&) {
        return Failed(404, "HTTP 404 Not Found");
    });
    EXPECT_FALSE(page.ok);
    EXPECT_EQ(page.error, "HTTP 404 Not Found");
}

TEST(GetWithHistory, ExclusionsAndCreditsFallBackToo) {
    // FetchExclusionAndCredit accepts any get function, so wrapping GetWithHistory around a dead
    // server shows both amounts falling back to the history, converted to double, with one note
    // for the pair.
    const auto dead = [](const std::string&) { return Failed(0, "refused"); };
    const auto history = HistoryAmounts(2013);
    ASSERT_TRUE(history);
    const ExclusionAndCredit both = FetchExclusionAndCredit(
        2013, [&](const std::string& url) { return GetWithHistory(url, dead); }, "http://h/");
    ASSERT_TRUE(both.ok) << both.error;
    EXPECT_EQ(both.exemptionEquivalent, static_cast<double>(history->exemptionEquivalent));
    EXPECT_EQ(both.unifiedCredit, static_cast<double>(history->unifiedCredit));
    EXPECT_EQ(both.note, "2013 amount from the built-in rate history");
}

// End to end over real sockets: nothing listening, then a real rate server whose figure for a
// month differs from the history (the carried one is used, and the difference said).
TEST(GetWithHistory, AsksARealServerFirstAndFallsBackWhenNoneListens) {
    // UnusedLoopbackPort gives a port with no listener, so the real request is refused, and the
    // carried January 2016 rate comes back with the refusal in its error.
    const std::string deadBase = "http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort()) + "/";
    const HttpReply fallback = GetWithHistory(MonthlyRateUrl(2016, 1, deadBase));
    EXPECT_TRUE(fallback.ok);
    EXPECT_EQ(fallback.body, "2.2");
    EXPECT_EQ(fallback.note, "January 2016 rate from the built-in rate history");
    EXPECT_NE(fallback.error.find("connection refused"), std::string::npos) << fallback.error;

    // The server gets its own data folder, whose rates file holds only January 2016 at 9.8,
    // against the carried 2.2; the amounts file is copied in beside it.
    const fs::path dir = fs::temp_directory_path() / ("arvale-history-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::copy_file(fs::path(ARVALE_TEST_DATA_DIR) / "exclusion_credit.csv", dir / "exclusion_credit.csv",
                  fs::copy_options::overwrite_existing);
    {
        std::ofstream rates(dir / "section7520_rates.csv");
        rates << "year,month,rate_percent\n2016,1,9.8\n";
    }
    {
        // The server lives inside this block, so it is stopped before the folder is removed.
        auto server = testing::ChildServer::Start(dir.string());
        const HttpReply served = GetWithHistory(MonthlyRateUrl(2016, 1, server->base()));
        EXPECT_TRUE(served.ok);  // the published rate of a month the program carries is not the server's to change
        EXPECT_EQ(served.body, "2.2");
        EXPECT_EQ(served.note, "January 2016 rate from the built-in rate history");
        EXPECT_NE(served.error.find("sent '9.8' as the rate for January 2016, which differs"), std::string::npos)
            << served.error;
    }
    fs::remove_all(dir);
}

// A folder of its own for what this computer learns from a rate server, for one test.
class LearntFolder {
public:
    // Points ARVALE_DATA_HOME at a fresh folder under the temporary directory, saving any earlier
    // value, so learnt figures neither come from nor go into the user's own file; the destructor
    // restores the variable and deletes the folder.
    LearntFolder() : dir_(fs::temp_directory_path() / ("arvale-learnt-" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        if (const char* old = std::getenv("ARVALE_DATA_HOME")) saved_ = old;
        ::setenv("ARVALE_DATA_HOME", (dir_ / "data").c_str(), 1);
    }
    ~LearntFolder() {
        if (saved_) ::setenv("ARVALE_DATA_HOME", saved_->c_str(), 1); else ::unsetenv("ARVALE_DATA_HOME");
        fs::remove_all(dir_);
    }
    // Asks for the path again on each call, so it follows the variable set in the constructor.
    std::string file() const { return LearntRatesFile(); }

private:
    fs::path dir_;
    std::optional<std::string> saved_;
};

// Reads a whole file as text; a missing file gives an empty string.
std::string Contents(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a server told us beyond the built-in history is kept and answers later without it; what the
// history holds is never copied, and a month the server has not been given yet is answered too.
TEST(LearntRates, AMonthOrYearFromAServerAnswersLaterWithoutIt) {
    LearntFolder folder;
    const YearMonth last = HistoryLastMonth();
    const YearMonth next = last.month == 12 ? YearMonth{last.year + 1, 1} : YearMonth{last.year, last.month + 1};
    // next is the month after the history and nextYear the year after the latest known one, both
    // beyond anything carried, so only learning can supply them.
    const int nextYear = LatestKnownYear() + 1;
    const std::string base = "http://h/";
    const auto dead = [](const std::string&) { return Failed(0, "refused"); };
    const auto unissued = [](const std::string&) { return Ok("Unissued"); };

    // Before: nothing known.
    EXPECT_FALSE(GetWithHistory(MonthlyRateUrl(next.year, next.month, base), dead).ok);
    EXPECT_EQ(LatestKnownMonth(), last);

    // A built-in month from a server is not kept; the next one is, and so is a new year's pair.
    EXPECT_EQ(GetWithHistory(MonthlyRateUrl(2016, 1, base), [](const std::string&) { return Ok("2.2"); }).body, "2.2");
    EXPECT_FALSE(fs::exists(folder.file()));
    EXPECT_EQ(GetWithHistory(MonthlyRateUrl(next.year, next.month, base), [](const std::string&) { return Ok("5.4\n"); }).body,
              "5.4\n");
    EXPECT_EQ(GetWithHistory(ExemptionEquivalentUrl(nextYear, base), [](const std::string&) { return Ok("15000000"); }).body,
              "15000000");
    EXPECT_EQ(GetWithHistory(UnifiedCreditUrl(nextYear, base), [](const std::string&) { return Ok("5945800"); }).body,
              "5945800");
    // Garbage and improper rates are not learnt.
    const YearMonth after = next.month == 12 ? YearMonth{next.year + 1, 1} : YearMonth{next.year, next.month + 1};
    // The month after next is never learnt: the admin rules refuse 5.5 as not a multiple of 0.2
    // and 0.0 as not above zero, abc is not a number, and Unissued is no figure. The search for
    // "rate,2016" checks that no carried month was copied.
    for (const char* bad : {"5.5", "0.0", "abc", "Unissued"})
        (void)GetWithHistory(MonthlyRateUrl(after.year, after.month, base), [&](const std::string&) { return Ok(bad); });
    EXPECT_EQ(Contents(folder.file()).find("rate,2016"), std::string::npos);

    // Later, with no server, or one that has not been given the month: the learnt figure, marked so.
    const std::string month = MonthName(next.month) + " " + std::to_string(next.year);
    // Both a dead server and one answering Unissued now get the learnt 5.4, without the newline it
    // was learnt with, and the note says it was learnt.
    for (const auto& server : {HttpGetFunction(dead), HttpGetFunction(unissued)}) {
        const HttpReply r = GetWithHistory(MonthlyRateUrl(next.year, next.month, base), server);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.body, "5.4");
        EXPECT_EQ(r.note, month + " rate learnt from a rate server");
    }
    EXPECT_FALSE(GetWithHistory(MonthlyRateUrl(after.year, after.month, base), dead).ok);
    const ExclusionAndCredit amounts = FetchExclusionAndCredit(
        nextYear, [&](const std::string& url) { return GetWithHistory(url, dead); }, base);
    ASSERT_TRUE(amounts.ok) << amounts.error;
    EXPECT_EQ(amounts.exemptionEquivalent, 15000000.0);
    EXPECT_EQ(amounts.unifiedCredit, 5945800.0);
    EXPECT_EQ(amounts.note, std::to_string(nextYear) + " amount learnt from a rate server");

    // Learning moves LatestKnownMonth and LatestKnownYear forward, and the coverage text reports
    // how far the learnt figures reach.
    EXPECT_EQ(LatestKnownMonth(), next);
    EXPECT_EQ(LatestKnownYear(), nextYear);
    EXPECT_NE(RateCoverageText().find("learnt from a rate server: rates to " + month + ", exclusion amounts to " +
                                      std::to_string(nextYear)),
              std::string::npos)
        << RateCoverageText();

    // A damaged line costs only itself.
    {
        // Appends a month 13, a short line, a line of stray bytes and a negative credit; each bad
        // line is skipped on reading, so the learnt month still answers and LatestKnownMonth stays
        // where it was.
        std::ofstream out(folder.file(), std::ios::app);
        out << "rate,2027,13,5.0\nrate,x\n\xff\xfe\ncredit,2030,-5\n";
    }
    EXPECT_EQ(GetWithHistory(MonthlyRateUrl(next.year, next.month, base), dead).body, "5.4");
    EXPECT_EQ(LatestKnownMonth(), next);
}

// LearntRatesFile prefers ARVALE_DATA_HOME, then XDG_DATA_HOME with arvale added, then HOME's
// .local/share/arvale, using the current folder when HOME is unset. This test changes both
// variables directly, so it saves and restores them itself.
TEST(LearntRates, TheUsersDataFolder) {
    const char* own = std::getenv("ARVALE_DATA_HOME");
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> savedOwn = own ? std::optional<std::string>(own) : std::nullopt;
    const std::optional<std::string> savedXdg = xdg ? std::optional<std::string>(xdg) : std::nullopt;
    ::unsetenv("ARVALE_DATA_HOME");
    ::setenv("XDG_DATA_HOME", "/x/share", 1);
    EXPECT_EQ(LearntRatesFile(), "/x/share/arvale/learnt_rates.csv");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(LearntRatesFile(), std::string(std::getenv("HOME") ? std::getenv("HOME") : ".") + "/.local/share/arvale/learnt_rates.csv");
    ::setenv("ARVALE_DATA_HOME", "/y", 1);
    EXPECT_EQ(LearntRatesFile(), "/y/learnt_rates.csv");
    if (savedOwn) ::setenv("ARVALE_DATA_HOME", savedOwn->c_str(), 1); else ::unsetenv("ARVALE_DATA_HOME");
    if (savedXdg) ::setenv("XDG_DATA_HOME", savedXdg->c_str(), 1);
}

}  // namespace
}  // namespace arvale::rates
