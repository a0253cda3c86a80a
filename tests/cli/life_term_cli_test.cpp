// The life-factor and term-factor windows through arvale-calc: what a user sees on the terminal,
// the exit status, and the case files and report the run leaves behind.

#include "run_cli.h"
#include "shell/form/rate_group.h"

namespace {

using namespace arvale::cli_test;

class LifeTermCli : public RunCli {};

TEST_F(LifeTermCli, ResultsAreThoseOnScreen) {
    // The life estate and remainder factors add to 1 (0.30814 + 0.69186), and the adjustment of
    // 1.0000 leaves the annuity factor unchanged.
    CliOutcome r = calc({"TForm1", "interestrate=2.2", "agestring1=65", "table2000cmbutton=1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "lifeestateanswerstring\t0.30814\nremainderanswerstring\t0.69186\nannuityanswerstring\t14.0065\n"
              "annuityadjustmentanswerstring\t1.0000\nadjustedannuityanswerstring\t14.0065\n");

    // The current table is 2010CM: the values published with the 2023 regulations.
    r = calc({"TForm1", "interestrate=3.2", "agestring1=75"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "lifeestateanswerstring\t0.30097\nremainderanswerstring\t0.69903\nannuityanswerstring\t9.4053\n"
              "annuityadjustmentanswerstring\t1.0000\nadjustedannuityanswerstring\t9.4053\n");

    // The lower-case class name ttermform is accepted. 0.804435 is 1.022^-10, 0.195565 is its
    // complement to 1, and 8.8893 is 0.195565 / 0.022.
    r = calc({"ttermform", "--json", "interestrate=2.2", "termlength=10"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"results\": {\"termanswer\": \"0.195565\", \"remainderanswer\": \"0.804435\", "
                         "\"annuityanswer\": \"8.8893\", \"adjustmentanswer\": \"1\", \"adjustedanswer\": \"8.8893\"}"),
              std::string::npos)
        << r.out;

    r = calc({"--list"});
    EXPECT_NE(r.out.find("TForm1\tFactors for a Life or Lives\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Ttermform\tTerm of Years Factors\n"), std::string::npos) << r.out;
}

TEST_F(LifeTermCli, ChecksAndFaultsExitWith1AndNoResults) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The first three cases are field checks and the fourth is an arithmetic fault. The last two
    // are rates the program will not take; 2.3 is refused, though 2.2 and 3.2 are accepted above.
    const std::vector<Case> cases = {
        {{"TForm1", "interestrate=2.2", "agestring1=110"}, "error: Maximum Age = 109!\n"},
        {{"TForm1", "interestrate=2.2", "numberoflivesstring=0"}, "error: Impermissible response\n"},
        {{"TForm1", "interestrate=0", "agestring1=65", "table2000cmbutton=1"}, "error: Floating point division by zero\n"},
        {{"Ttermform", "interestrate=2.2", "termlength="}, "error: Enter the length of term.\n"},
        {{"Ttermform", "interestrate=2.3", "termlength=10"}, std::string("error: ") + arvale::form::kImproperRateExplained + "\n"},
        {{"TForm1", "interestrate=-0.2", "agestring1=65"}, std::string("error: ") + arvale::form::kImproperRateExplained + "\n"},
    };
    for (const Case& c : cases) {
        CliOutcome r = calc(c.args);
        // args[2] labels each failure, because the first argument repeats across cases.
        EXPECT_EQ(r.status, 1) << c.args[2];
        EXPECT_EQ(r.err, c.err) << c.args[2];
        // No factor, which would print as 0. followed by digits, may reach standard output once
        // the run fails.
        EXPECT_EQ(r.out.find("0."), std::string::npos) << c.args[2] << "\n" << r.out;
    }
}

TEST_F(LifeTermCli, CaseFilesTravelBetweenRunsAndStayWithTheirCalculator) {
    const std::string life = (dir / "two.qv2").string();
    CliOutcome r = calc({"TForm1", "interestrate=2.2", "numberoflivesstring=2", "agestring1=65", "agestring2=60",
                         "table2000cmbutton=1", "--save", life});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::file_size(life), 15u * 8u);

    // Table 2000CM is stored as 1, as files saved when it was the current table have it: it opens on 2000CM.
    r = calc({"TForm1", "--open", life});
    EXPECT_EQ(r.status, 0) << r.err;
    // 0.58606 is the two-life remainder for ages 65 and 60 at 2.2%, so the reopened file still
    // chose 2000CM.
    EXPECT_NE(r.out.find("remainderanswerstring\t0.58606\n"), std::string::npos) << r.out;

    r = calc({"Ttermform", "--open", life});
    // The term window refuses a life case file. The message is checked only as a substring of
    // standard error.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("error: Wrong input for term of years factors\n"), std::string::npos) << r.err;

    // Without a class the file names its calculator: by its extension, else by its code.
    const std::string renamed = (dir / "two.bak").string();
    // The copy's .bak extension names no calculator, so opening it must fall back on the code in
    // the file to find TForm1.
    fs::copy_file(life, renamed);
    for (const std::string& file : {life, renamed}) {
        // The original and the copy must answer alike. weeklybutton=1, set on top of the reopened
        // case, moves the adjusted annuity factor to 19.0169.
        r = calc({"--json", "--open", file, "weeklybutton=1"});
        EXPECT_EQ(r.status, 0) << file << ": " << r.err;
        EXPECT_EQ(r.out.rfind("{\"window\": \"TForm1\"", 0), 0u) << file << "\n" << r.out;
        EXPECT_NE(r.out.find("\"adjustedannuityanswerstring\": \"19.0169\""), std::string::npos) << r.out;
    }
    const std::string stranger = (dir / "notes.txt").string();
    // A plain text file has neither a known extension nor a code, so the command is refused with
    // status 2.
    std::ofstream(stranger) << "not a case file";
    r = calc({"--open", stranger});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot tell which calculator"), std::string::npos) << r.err;
}

TEST_F(LifeTermCli, ReportIsWritten) {
#ifdef ARVALE_CLI_WITH_REPORT
    const std::vector<std::vector<std::string>> runs = {{"TForm1", "interestrate=2.2", "agestring1=65"},
                                                        {"Ttermform", "interestrate=2.2", "termlength=10"}};
    // args is copied for each run so the report arguments can be appended. Each PDF is named after
    // its window class.
    for (std::vector<std::string> args : runs) {
        const fs::path pdf = dir / (args[0] + ".pdf");
        args.insert(args.end(), {"--report", pdf.string()});
        CliOutcome r = calc(args);
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
        EXPECT_EQ(Slurp(pdf).rfind("%PDF", 0), 0u) << args[0];
    }
#else
    GTEST_SKIP() << "built without the report renderer";
#endif
}

}  // namespace

// Nothing answers at the configured address: the month's rate comes from the built-in history, the
// run says so on standard error, and the calculation goes on with it.
TEST_F(LifeTermCli, ADeadRateServerIsReplacedByTheBuiltInHistory) {
    // The variable is saved and then restored around the run, so later tests see the rate server
    // setting they started with.
    const char* old = std::getenv("ARVALE_RATE_SERVER");
    const std::string saved = old ? old : "";
    setenv("ARVALE_RATE_SERVER", "http://127.0.0.1:9/", 1);  // the discard port: nothing listens here
    CliOutcome r = calc({"TForm1", "--json", "choosemonth=1", "Monthpicker=January", "yearpicker=2016", "Okbutton=1",
                         "agestring1=65"});
    // Restoring before the checks keeps the environment right whatever the checks find.
    if (old) setenv("ARVALE_RATE_SERVER", saved.c_str(), 1);
    else unsetenv("ARVALE_RATE_SERVER");

    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("note: Could not connect to the rate server at 127.0.0.1:9"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; answered with the January 2016 rate from the built-in rate history"), std::string::npos)
        << r.err;
    // The January 2016 rate from the history is 2.2, which gives the same remainder, 0.69186, as
    // the first run with 2.2 typed in.
    EXPECT_NE(r.out.find("\"interestrate\": \"2.2\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"remainderanswerstring\": \"0.69186\""), std::string::npos) << r.out;
}
