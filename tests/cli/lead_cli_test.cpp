// The charitable lead trust windows through arvale-calc: worked values on standard output, a
// shark-fin schedule entered year by year, the unitrust case file the two unitrust windows share,
// and the lead annuity trust's two-page report with its economic analysis and chart.

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "run_cli.h"

namespace {

using namespace arvale::cli_test;

class LeadCli : public RunCli {};

TEST_F(LeadCli, LeadAnnuityLimitedByTheErodingCorpus) {
    // An annuity of 100,000 on 1,000,000 is the 10.00 pay rate. At factor 10.3068 it is worth
    // 1,030,680, more than the corpus, so the charity's share is 893,900.62, and it adds to the
    // remainder to make the 1,000,000 contribution.
    const CliOutcome r = calc({"Tlead_annuityform", "table2000cmbutton=1", "interestrate=6.8", "agestring1=60",
                               "trustcontributiontext=1000000", "annualannuitytext=100000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "payratestring\t10.00\nannuityanswerstring\t10.3068\nannuityadjustmentanswerstring\t1.0000\n"
              "adjustedannuityanswerstring\t10.3068\nannuityvaluetext\t$1,030,680.00\n"
              "charitable_annuity\t$893,900.62\nremaindervaluetext\t$106,099.38\n");
}

TEST_F(LeadCli, SharkFinZeroedOutThenSavedAndOpenedAgain) {
    const std::string file = (dir / "shark.lat").string();
    std::vector<std::string> args = {"Tlead_annuityform", "interestrate=5", "sharkbutton=1", "termstring=4",
                                     "trustcontributiontext=100000", "see_shark_pmts=1"};
    // Years 1 to 3 get fixed payments of 5000, and year 4 is left for the zeroed-out calculation
    // to solve. That is why the remainder comes out 0.00 and the annuity is worth the whole
    // 100,000.
    for (int year = 1; year <= 3; ++year) args.push_back("year" + std::to_string(year) + "=5000");
    for (const char* a : {"zerocalcbox=1", "zerocalcbutton=1", "shark_button=1", "--save"}) args.push_back(a);
    args.push_back(file);
    CliOutcome r = calc(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("annuityvaluetext\t$100,000.00\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("remaindervaluetext\t$0.00\n"), std::string::npos) << r.out;
    // The charitable annuity figure prints N/A for this shark-fin case.
    EXPECT_NE(r.out.find("charitable_annuity\tN/A\n"), std::string::npos) << r.out;

    // Opened again (the calculator found by the extension), the payments kept with the case give
    // the same value: the zeroed-out payment of year 4 went into the file as computed.
    r = calc({"--open", file, "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"window\": \"Tlead_annuityform\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"annuityvaluetext\": \"$100,000.00\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"remaindervaluetext\": \"$0.00\""), std::string::npos) << r.out;
}

TEST_F(LeadCli, RefusalsAndTheWrongCaseFile) {
    CliOutcome r = calc({"Tlead_annuityform", "interestrate=6.8", "agestring1=60", "annualannuitytext=100000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Enter a trust contribution greater than zero.\n");

    // A term of years is capped at 40, so 41 is refused.
    r = calc({"Tlead_annuityform", "termofyearsbutton=1", "termstring=41"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Maximum Term = 40!\n");

    const std::string unitrust = (dir / "case.qve").string();
    // A case saved from the lead unitrust window is refused by the lead annuity window, even when
    // that window is named.
    ASSERT_EQ(calc({"Tleadunitrustform", "interestrate=2.2", "payratestring=5", "agestring1=65",
                    "contributionstring=100000", "--save", unitrust})
                  .status,
              0);
    r = calc({"Tlead_annuityform", "--open", unitrust});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Wrong input for lead annuity trust\n");
}

TEST_F(LeadCli, LeadUnitrustOpensTheRemainderUnitrustsCase) {
    const std::string file = (dir / "remainder.qve").string();
    CliOutcome r = calc({"Tform12", "table2000cmbutton=1", "interestrate=2.2", "payratestring=5", "agestring1=65",
                         "contributionstring=100000", "--save", file});
    ASSERT_EQ(r.status, 0) << r.err;

    // The same file by its extension is the remainder unitrust's; the lead window is named.
    r = calc({"Tleadunitrustform", "--open", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "adjstring\t1.000000\nadjustedpayratestring\t5.000\nlifefactorstring\t0.55546\n"
              "remainderanswerstring\t0.44454\nunitrustvaluestring\t$55,546.00\nremaindervaluestring\t$44,454.00\n");
}

#ifdef ARVALE_CLI_WITH_REPORT
TEST_F(LeadCli, ReportHasTheEconomicAnalysisAndItsChart) {
    // pdftotext turns the report back into text; if it cannot run, the test is skipped.
    if (std::system("pdftotext -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
    const std::string pdf = (dir / "lead.pdf").string();
    const CliOutcome r = calc({"Tlead_annuityform", "interestrate=2.2", "termofyearsbutton=1", "termstring=12",
                               "trustcontributiontext=100000", "annualannuitytext=9000", "growth_rate=4",
                               "--report", pdf});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = [&] {
        std::string out;
        // pdftotext writes to standard output ('-') and the pipe is read 4096 bytes at a time. If
        // popen fails the text stays empty, and every check below then fails.
        if (FILE* pipe = popen(("pdftotext -layout " + Quote(pdf) + " -").c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
            pclose(pipe);
        }
        return out;
    }();
    // Each string must appear somewhere in the text; their order is not checked.
    for (const char* expected : {"Charitable Lead Annuity Trust for a Term of Years", "Asset Growth Rate:",
                                 "Lead Annuity Trust Economic Analysis", "Opening Balance", "4% Growth",
                                 "$100,000", "Projected Trust Balance and Annuity Payments", "Trust balance", "Mortality Table:"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // pdftotext ends each page with a form feed, so two of them mean a two-page report.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 2) << "two pages";
}
#endif

}  // namespace
