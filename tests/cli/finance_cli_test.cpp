// The loan, time-value and days-between-dates windows through arvale-calc: each window's worked
// values on standard output (every figure of the loan or sum, the solved one among them), refusals
// with exit status 1, case files between runs and the printed schedule.

#include <fstream>

#include "run_cli.h"

namespace {

using namespace arvale::cli_test;

// Each test runs the calculator through calc() from RunCli and checks the exit status, standard
// error and standard output that it returns.
class FinanceCli : public RunCli {};

// Each case names a window class and then field=value settings. A button set to 1 picks the
// unknown to solve for. The expected output lists every field of the window as name, tab and
// formatted value, one per line.
TEST_F(FinanceCli, WorkedValuesOfEachWindow) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // $599.55 is the monthly payment that repays 100,000 at 6% over 360 months. In the time-value
    // cases 1,647.01 is 1000 × (1 + 0.05/12)^120 and 1,628.89 is 1000 × 1.05^10, so without
    // freqbox the solved 5.000 is a yearly-compounded rate.
    const std::vector<Case> cases = {
        {{"Tamortform", "principalstring=100000", "intereststring=6", "Termstring=30"},
         "principalstring\t$100,000.00\nintereststring\t6.000\nTermstring\t30.00\npaymentstring\t$599.55\n"},
        // The rate solved back from the payment is 6.000 percent (not 5.998).
        {{"Tamortform", "interestbutton=1", "principalstring=100000", "Termstring=30", "paymentstring=599.55"},
         "principalstring\t$100,000.00\nintereststring\t6.000\nTermstring\t30.00\npaymentstring\t$599.55\n"},
        {{"TTimeValue", "presentvaluestring=1000", "intereststring=5", "termstring=10", "freqbox=Monthly"},
         "presentvaluestring\t$1,000.00\nintereststring\t5.000\nfuturevaluestring\t$1,647.01\ntermstring\t10.00\n"},
        {{"TTimeValue", "INTButton=1", "presentvaluestring=1000", "futurevaluestring=1628.89", "termstring=10"},
         "presentvaluestring\t$1,000.00\nintereststring\t5.000\nfuturevaluestring\t$1,628.89\ntermstring\t10.00\n"},
        {{"TStream", "paymentstring=100", "intereststring=5", "termstring=10", "PmtFreq=Monthly", "compfreq=Monthly",
          "endorbeg=Beginning (annuity due)"},
         "paymentstring\t$100.00\nintereststring\t5.000\ntermstring\t10.00\npresentvaluestring\t\n"
         "futurevaluestring\t$15,592.93\n"},
        {{"TStream", "pvbutton=1", "paymentstring=100", "intereststring=5", "termstring=10", "PmtFreq=Monthly",
          "compfreq=Monthly"},
         "paymentstring\t$100.00\nintereststring\t5.000\ntermstring\t10.00\npresentvaluestring\t$9,428.14\n"
         "futurevaluestring\t\n"},
        {{"TForm19", "DateTimePicker1=2016-01-31", "DateTimePicker2=2015-01-31", "Include_box=1"},
         "answer_string\t366\n"},
    };
    // In the stream cases, whichever of the present and future value is not solved for prints as
    // an empty field. The days case puts the later date first and still answers with a positive
    // count: 365 days, plus the one that Include_box adds.
    for (const Case& c : cases) {
        const CliOutcome r = calc(c.args);
        // A successful run exits 0 with nothing on standard error. The window class is streamed
        // with each failure so the failing case is named.
        EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }

    // --list prints each registered window as its class name, a tab and its title, one per line.
    // Only these four lines are looked for, not the whole list.
    const CliOutcome list = calc({"--list"});
    for (const char* line : {"Tamortform\tAmortization\n", "TForm19\tDays Between Dates\n",
                             "TStream\tTime Value of Stream of Payments\n", "TTimeValue\tTime Value of Fixed Sum\n"})
        EXPECT_NE(list.out.find(line), std::string::npos) << line;
}

TEST_F(FinanceCli, RefusalsAndProblemsWithoutAnswerExitWith1) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // A payment of 250 cannot repay 100,000 over 360 months even at zero interest, since 100,000 /
    // 360 is 277.78, so no rate solves it. Likewise, ten years of payments of 100 already add up
    // past a future value of 100.
    const std::vector<Case> cases = {
        {{"Tamortform", "principalstring=100000", "intereststring=0", "Termstring=30"},
         "error: Enter an interest rate greater than zero.\n"},
        {{"Tamortform", "interestbutton=1", "principalstring=100000", "Termstring=30", "paymentstring=250"},
         "error: Answer out of range\n"},
        {{"TTimeValue", "YRSButton=1", "presentvaluestring=1000", "futurevaluestring=0", "intereststring=5"},
         "error: Enter a future value greater than zero.\n"},
        {{"TStream", "interestbutton=1", "paymentstring=100", "termstring=10", "futurevaluestring=100"},
         "error: Answer out of range\n"},
        {{"TStream", "paymentstring=100", "termstring=10"}, "error: Enter the annual interest rate.\n"},
    };
    for (const Case& c : cases) {
        const CliOutcome r = calc(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
    }
    // The unknown cannot be typed into: a mistake in the command, told before anything is calculated.
    const CliOutcome r = calc({"Tamortform", "paymentstring=599.55"});
    // Status 2, unlike 1, marks a mistake in the command line itself. The payment is the
    // amortization window's unknown until another button is chosen, so it cannot be typed.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("'paymentstring' cannot be set now: it is disabled, read-only or hidden"), std::string::npos)
        << r.err;
}

TEST_F(FinanceCli, CaseFilesTravelBetweenRuns) {
    const std::string loan = (dir / "loan.amt").string();
    CliOutcome r = calc({"Tamortform", "principalstring=250000", "intereststring=4.25", "Termstring=15",
                         "DateTimePicker1=2016-06-30", "--save", loan});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::file_size(loan), 8u * 6);  // seven values, then the unknown solved for
    // Opened without naming the window, then solved for the term instead.
    r = calc({"--open", loan, "termbutton=1", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    // rfind at position 0 checks that the JSON begins with the window class, which came from the
    // file because the command named none. Solving for the term from the payment of 1,880.70 gives
    // back 15.00.
    EXPECT_EQ(r.out.rfind("{\"window\": \"Tamortform\"", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\"DateTimePicker1\": \"2016-06-30\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"Termstring\": \"15.00\", \"paymentstring\": \"$1,880.70\""), std::string::npos) << r.out;

    const std::string stream = (dir / "stream.tv2").string();
    // This case is saved without endorbeg, and its future value is 15,528.23. That value times 1 +
    // 0.05/12 is the 15,592.93 of the annuity-due case above, the one-period shift between end and
    // beginning payments.
    r = calc({"TStream", "paymentstring=100", "intereststring=5", "termstring=10", "PmtFreq=Monthly",
              "compfreq=Monthly", "--save", stream});
    ASSERT_EQ(r.status, 0) << r.err;
    r = calc({"--open", stream});
    EXPECT_NE(r.out.find("futurevaluestring\t$15,528.23\n"), std::string::npos) << r.out;
    // Naming the fixed-sum window for a stream file is refused with exit 1.
    r = calc({"TTimeValue", "--open", stream});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Wrong input for this factor\n");
}

TEST_F(FinanceCli, ScheduleReportRunsOverPages) {
#ifdef ARVALE_CLI_WITH_REPORT
    const fs::path pdf = dir / "loan.pdf";
    // The summary page chosen last: its report schedules the annual summary.
    for (const std::string page : {"0", "Annual Payment Summary"}) {
        const CliOutcome r = calc({"Tamortform", "principalstring=100000", "intereststring=6", "Termstring=30",
                                   "TabbedNotebook1=" + page, "--report", pdf.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string bytes = Slurp(pdf);
        EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
        EXPECT_GT(bytes.size(), 2000u);
    }
    for (const std::string first : {"TTimeValue presentvaluestring=100", "TStream paymentstring=100"}) {
        // Each string holds a window class and its first field, split at the one blank into two
        // arguments.
        const std::size_t blank = first.find(' ');
        const CliOutcome r = calc({first.substr(0, blank), first.substr(blank + 1), "intereststring=5", "termstring=10",
                                   "--report", pdf.string()});
        EXPECT_EQ(r.status, 0) << first << ": " << r.err;
        EXPECT_EQ(Slurp(pdf).rfind("%PDF", 0), 0u);
    }
#else
    GTEST_SKIP() << "built without the report renderer";
#endif
}

}  // namespace
