// arvale-calc against a rate server that answers what it should not, or trickles its reply a byte at
// a time: nothing it says overrules a published figure the program carries, an improper answer is a
// bad answer (never a figure), and no request outlives its deadline.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "run_cli.h"
#include "tests/rates/misbehaving_server.h"

namespace {

using namespace arvale::cli_test;
using arvale::rates::testing::MisbehavingServer;
using arvale::rates::testing::Misbehaviour;
using namespace std::chrono_literals;

class MisbehavingServerCli : public RunCli {
protected:
    // Nothing learnt from one lying server may answer for the next: no user data folder.
    void SetUp() override {
        RunCli::SetUp();
        setenv("ARVALE_DATA_HOME", "/dev/null/arvale-tests", 1);
    }
    CliOutcome calcAgainst(const MisbehavingServer& server, const std::vector<std::string>& args) {
        const char* old = std::getenv("ARVALE_RATE_SERVER");
        const std::string saved = old ? old : "";
        setenv("ARVALE_RATE_SERVER", server.base().c_str(), 1);
        CliOutcome r = calc(args);
        if (old) setenv("ARVALE_RATE_SERVER", saved.c_str(), 1);
        else unsetenv("ARVALE_RATE_SERVER");
        return r;
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    // The carried figures of 2016 and January 2016, as an honest server sends them.
    static Misbehaviour Honest(const std::string& path) {
        if (Has(path, "Exemption_equivalent/2016")) return {"5450000"};
        if (Has(path, "Unified_credit/2016")) return {"2125800"};
        if (Has(path, "7520Rates/12016")) return {"2.2"};
        return {"Unissued"};
    }
};

// An exclusion or credit the program carries is not the server's to change: whatever it answers, the
// 2016 estate and net gift come out as with an honest server, and the run says what the server sent.
TEST_F(MisbehavingServerCli, ExclusionsAndCreditsOfACarriedYearKeepTheirPublishedFigures) {
    const MisbehavingServer honest(Honest);
    const std::vector<std::vector<std::string>> runs = {
        {"Testate_tax_form", "year_of_death_string=2016", "gross_estate_string=20000000"},
        {"TForm9", "transfer_year_string=2016", "taxable_gift=8000000"},
    };
    for (const auto& args : runs) {
        const CliOutcome expected = calcAgainst(honest, args);
        ASSERT_EQ(expected.status, 0) << expected.err;
        ASSERT_EQ(expected.err, "");
        for (const std::string answer : {"31", "99999999999999999999", "5450001", "0"}) {
            SCOPED_TRACE(args[0] + " answered " + answer);
            const MisbehavingServer liar([&](const std::string&) { return Misbehaviour{answer}; });
            const CliOutcome r = calcAgainst(liar, args);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, expected.out);
            EXPECT_TRUE(Has(r.err, "note: The rate server at 127.0.0.1:")) << r.err;
            EXPECT_TRUE(Has(r.err, "sent '" + answer.substr(0, 40) + "'")) << r.err;
            EXPECT_TRUE(Has(r.err, "; answered with the 2016 amount from the built-in rate history")) << r.err;
        }
    }
    EXPECT_TRUE(Has(calcAgainst(honest, runs[0]).out, "unified_credit_string_answer\t$2,125,800\n"));
}

// A year the program does not carry takes only an amount the law could have; "31" is no answer.
TEST_F(MisbehavingServerCli, AnImpossibleAmountForAYearNotCarriedIsRefused) {
    const MisbehavingServer liar([](const std::string&) { return Misbehaviour{"31"}; });
    const CliOutcome r = calcAgainst(liar, {"Testate_tax_form", "year_of_death_string=2031", "gross_estate_string=20000000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "sent '31', which is not a possible amount. The built-in rate history (2011 to 2026) has no "
                           "exclusion amount for 2031 either"))
        << r.err;
    EXPECT_TRUE(Has(r.out, "estate_tax_string\t\n")) << r.out;
}

// One rule for rates: a carried month keeps its published rate whatever the server says; a month
// not carried takes a published rate only, and anything else falls back like any bad answer.
TEST_F(MisbehavingServerCli, RatesFollowOneRule) {
    const std::vector<std::string> january2016 = {"TForm1", "--json", "choosemonth=1", "Monthpicker=January",
                                                   "yearpicker=2016", "Okbutton=1", "agestring1=65"};
    for (const std::string answer : {"30", "31", "0", "2.21", "-5", "NaN", "garbage", "Unissued"}) {
        SCOPED_TRACE(answer);
        const MisbehavingServer liar([&](const std::string&) { return Misbehaviour{answer}; });
        const CliOutcome r = calcAgainst(liar, january2016);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Has(r.out, "\"interestrate\": \"2.2\"")) << r.out;
        EXPECT_TRUE(Has(r.out, "\"remainderanswerstring\": \"0.69186\"")) << r.out;
        EXPECT_TRUE(Has(r.err, "sent '" + answer + "'")) << r.err;
        EXPECT_FALSE(Has(r.err, "Improper Section 7520 rate")) << r.err;
    }

    // The month after the last one carried.
    std::ifstream rates(std::string(ARVALE_TEST_DATA_DIR) + "/section7520_rates.csv");
    std::string line, last;
    while (std::getline(rates, line))
        if (!line.empty()) last = line;
    int year = std::stoi(last.substr(0, 4)), month = std::stoi(last.substr(5, last.find(',', 5) - 5)) + 1;
    if (month == 13) month = 1, ++year;
    static const char* names[] = {"January", "February", "March", "April", "May", "June", "July",
                                  "August", "September", "October", "November", "December"};
    const std::vector<std::string> beyond = {"TForm1", "--json", "choosemonth=1", std::string("Monthpicker=") + names[month - 1],
                                             "yearpicker=" + std::to_string(year), "Okbutton=1", "agestring1=65"};
    {
        const MisbehavingServer proper([](const std::string&) { return Misbehaviour{"9.8"}; });
        const CliOutcome r = calcAgainst(proper, beyond);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(Has(r.out, "\"interestrate\": \"9.8\"")) << r.out;
    }
    for (const std::string answer : {"31", "0", "2.21", "-5", "NaN", "garbage"}) {
        SCOPED_TRACE(answer);
        const MisbehavingServer liar([&](const std::string&) { return Misbehaviour{answer}; });
        const CliOutcome r = calcAgainst(liar, beyond);
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(Has(r.err, "sent '" + answer + "', which is not a published rate. The built-in rate history")) << r.err;
        EXPECT_FALSE(Has(r.err, "Improper Section 7520 rate")) << r.err;
    }
}

// A server that trickles its reply a byte at a time, status line included, is given up at the
// request's one deadline (3 s to connect and 5 s to read: 8 seconds), and the history answers.
TEST_F(MisbehavingServerCli, ATricklingServerIsGivenUpAtTheDeadline) {
    const MisbehavingServer trickler([](const std::string&) {
        Misbehaviour m;
        m.trickle = 100ms;
        return m;
    });
    const auto start = std::chrono::steady_clock::now();
    const CliOutcome r = calcAgainst(trickler, {"TForm1", "--json", "choosemonth=1", "Monthpicker=January",
                                                "yearpicker=2016", "Okbutton=1", "agestring1=65"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.err, "did not complete its answer within 8 seconds; answered with the January 2016 rate from the built-in rate history"))
        << r.err;
    EXPECT_TRUE(Has(r.out, "\"interestrate\": \"2.2\"")) << r.out;
    EXPECT_LT(took, 30s);  // no hang: the deadline is 8 s; the margin is for a busy machine
}

}  // namespace
