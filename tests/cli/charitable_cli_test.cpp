// The charitable remainder trust windows through arvale-calc: results on standard output, the
// qualification notices as warnings on standard error.

#include <string>
#include <vector>

#include "run_cli.h"

namespace {

using namespace arvale::cli_test;

// CharitableCli adds no members to RunCli; the tests use its calc helper and dir.
class CharitableCli : public RunCli {};

TEST_F(CharitableCli, AnnuityTrustThatFlunksTheExhaustionTest) {
    // Age 60, a contribution of 100000 and an annuity of 10000 a year give two qualification
    // notices. They are warnings, not refusals, so the status stays 0 and both print in this
    // order.
    const CliOutcome r = calc({"Tformcrat", "table2000cmbutton=1", "interestrate=2.2", "agestring1=60",
                               "trustcontributiontext=100000", "annualannuitytext=10000"});
    EXPECT_EQ(r.status, 0) << r.err;
    // probexhstring prints the probability as 81.160, the figure the warning shows as 81.16%.
    EXPECT_NE(r.out.find("probexhstring\t81.160\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err,
              "warning: Flunks 5% probability of exhaustion test! Probability is 81.16%.\n"
              "warning: Remainder in remainder trust must be at least 10%!\n");
}

// A saved case reopens with its own calculation: each warning once, and control names in any case.
TEST_F(CharitableCli, OpenedCaseWarnsOnceAndNamesMatchRegardlessOfCase) {
    // The later --open names no window class, so the file alone must lead back to Tformcrat.
    const std::string file = (dir / "flunks.qv7").string();
    // Control names in mixed case must match the lowercase ones used elsewhere.
    CliOutcome r = calc({"Tformcrat", "InterestRate=2.2", "AGESTRING1=60", "trustContributionText=100000",
                         "annualannuitytext=10000", "table90cmbutton=1", "--save", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("probexhstring\t"), std::string::npos) << r.out;

    // Reopening the file runs its calculation again.
    r = calc({"--open", file});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string warning = "warning: Flunks 5% probability of exhaustion test!";
    // Search again past the first hit; a second hit means the notice printed more than once.
    const auto first = r.err.find(warning);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(warning, first + 1), std::string::npos) << r.err;
}

TEST_F(CharitableCli, AnnuityTrustRefusesAZeroContribution) {
    // No trustcontributiontext is given, so the calculation refuses with exit 1.
    const CliOutcome r = calc({"Tformcrat", "interestrate=2.2", "agestring1=60", "annualannuitytext=10000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Enter a trust contribution greater than zero.\n");
    // The result field stays empty because the run stopped before filling it.
    EXPECT_NE(r.out.find("annuityvaluetext\t\n"), std::string::npos) << r.out;
}

// A reminder in an error box that lets the user go on is not a refusal: the values after it are
// entered and the calculation completes; a field check that keeps the focus stops the run.
TEST_F(CharitableCli, ReminderLetsTheCalculationGoOnAFieldCheckDoesNot) {
    // A pay rate of 4 brings up a reminder the user may pass; the values after it are still
    // entered.
    CliOutcome r = calc({"Tform12", "interestrate=2.2", "payratestring=4", "agestring1=65",
                         "contributionstring=100000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("adjustedpayratestring\t4.000\n"), std::string::npos) << r.out;
    // rfind at position 0 checks that standard error starts with the reminder even though the run
    // exits 0.
    EXPECT_EQ(r.err.rfind("error: You may proceed with the calculation", 0), 0u) << r.err;

    // Age 200 fails the age check, so the run stops with exit 1 and no life factor.
    r = calc({"Tform12", "interestrate=2.2", "payratestring=5", "agestring1=200", "contributionstring=100000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Maximum Age = 109!\n");
    EXPECT_NE(r.out.find("lifefactorstring\t\n"), std::string::npos) << r.out;
}

TEST_F(CharitableCli, UnitrustCaseSavedAndOpenedAgain) {
    const std::string file = (dir / "case.qve").string();
    CliOutcome r = calc({"Tform12", "table2000cmbutton=1", "interestrate=2.2", "payratestring=5", "agestring1=65",
                         "contributionstring=100000", "--save", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "adjstring\t1.000000\nadjustedpayratestring\t5.000\nlifefactorstring\t0.55546\n"
              "remainderanswerstring\t0.44454\nunitrustvaluestring\t$55,546.00\nremaindervaluestring\t$44,454.00\n");
    // The size is checked as 20 × 6 = 120 bytes, so any change to the file layout fails here.
    EXPECT_EQ(fs::file_size(file), 20u * 6);

    // freqbox=Quarterly is entered after the file is read and moves the adjustment from 1.000000
    // to 0.991891.
    r = calc({"Tform12", "--open", file, "freqbox=Quarterly"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("adjstring\t0.991891\n"), std::string::npos) << r.out;

    // The same file opened in another window is refused by that window with exit 1.
    r = calc({"Tformcrat", "--open", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Wrong input for life unitrust\n");
}

// Gift annuities, the pooled income fund and the residence remainder: their worked values, a case
// file found by its extension, refusals and the printed report.
TEST_F(CharitableCli, GiftAnnuitiesPooledFundAndResidenceWorkedValues) {
    // Each run pairs its arguments with the exact standard output expected; the loop also requires
    // an empty standard error.
    struct Run {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Run> runs = {
        {{"TCGAform", "table2000cmbutton=1", "interestrate=2.2", "agestring1=65", "trustcontributiontext=100000",
          "annualannuitytext=5000", "capgainbutton=1", "basisstring=40000"},
         "annuityanswerstring\t14.0065\nannuityadjustmentanswerstring\t1.0000\nadjustedannuityanswerstring\t14.0065\n"
         "annuityvaluetext\t$70,032.50\nremaindervaluetext\t$29,967.50\nadjustedreturnmultiplestring\t19.5\n"
         "expectedreturnstring\t$97,500.00\nexclusionratiostring\t71.8\n"},
        {{"TCGAform1", "table2000cmbutton=1", "interestrate=2.2", "agestring1=60", "deferralstring=5",
          "trustcontributiontext=100000", "annualannuitytext=5000"},
         "adjustedannuityanswerstring\t11.7922\nannuityvaluetext\t$58,961.00\nremaindervaluetext\t$41,039.00\n"
         "adjustedreturnmultiplestring\t19.5\nexpectedreturnstring\t$97,500.00\nexclusionratiostring\t60.5\n"},
        {{"Tform11", "table2000cmbutton=1", "interestrate=5.3", "agestring1=65", "contributionstring=100000"},
         "lifeestateanswerstring\t0.55756\nremainderanswerstring\t0.44244\nincomedollarstring\t$55,756.00\n"
         "remainderdollarstring\t$44,244.00\n"},
        {{"Tform3", "table2000cmbutton=1", "interestrate=2.2", "numberoflivesstring=2", "agestring=65", "agestring2=60",
          "depreciablelifestring=30", "depreciabledollarstring=200000", "nondepreciabledollarstring=50000"},
         "depreciableanswerstring\t0.13673\nnondepreciableanswerstring\t0.58606\ndepporstring\t$27,346.00\n"
         "nondepporstring\t$29,303.00\ndeductionindollarstring\t$56,649.00\n"},
    };
    for (const Run& run : runs) {
        const CliOutcome r = calc(run.args);
        // args[0] is the window class, used to tell failures apart.
        EXPECT_EQ(r.status, 0) << run.args[0] << ": " << r.err;
        EXPECT_EQ(r.out, run.out) << run.args[0];
        EXPECT_EQ(r.err, "") << run.args[0];
    }
}

TEST_F(CharitableCli, GiftAnnuityCaseReportAndRefusals) {
    const std::string file = (dir / "annuity.qv9").string();
    CliOutcome r = calc({"TCGAform", "table2000cmbutton=1", "interestrate=2.2", "numberoflivesstring=2",
                         "agestring1=90", "agestring2=50", "monthlybutton=1", "trustcontributiontext=100000",
                         "annualannuitytext=3000", "--save", file});
    ASSERT_EQ(r.status, 0) << r.err;
    // Two lives and monthly payments; the file size is checked as 11 × 8 = 88 bytes.
    EXPECT_EQ(fs::file_size(file), 11u * 8);
    // Opened by its extension alone; the two-life multiple goes on past the elder's 115.
    r = calc({"--open", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("adjustedreturnmultiplestring\t33.2\n"), std::string::npos) << r.out;

    // A value worth more than 89 percent of the gift is reported after the results.
    r = calc({"TCGAform", "interestrate=2.2", "agestring1=65", "trustcontributiontext=100000", "annualannuitytext=9000"});
    // 9000 a year on 100000 leaves a remainder of $0.00, yet the run succeeds and the 90 percent
    // notice is only a warning.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("remaindervaluetext\t$0.00\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err,
              "warning: Annuity value must be less than 90% of contribution to avoid debt-financed income rules!  See "
              "Code section 514(c)(5).\n");

    // No annual annuity is given, so the run is refused with exit 1.
    r = calc({"TCGAform", "interestrate=2.2", "agestring1=65", "trustcontributiontext=100000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Enter an annual annuity greater than zero.\n");
    // Age 100 with a 10-year deferral puts the start age at 110, past the limit of 109.
    r = calc({"TCGAform1", "interestrate=2.2", "agestring1=100", "deferralstring=10", "trustcontributiontext=100000",
              "annualannuitytext=5000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Age when payments start may not exceed 109!\n");

#ifdef ARVALE_CLI_WITH_REPORT
    // Each entry lists a window class and its inputs; the loop adds --report with a PDF path named
    // after that class.
    const std::vector<std::vector<std::string>> reports = {
        {"TCGAform", "interestrate=2.2", "agestring1=60", "trustcontributiontext=100000", "annualannuitytext=5000",
         "capgainbutton=1", "basisstring=1000"},
        {"TCGAform1", "interestrate=2.2", "agestring1=60", "deferralstring=5", "trustcontributiontext=100000",
         "annualannuitytext=5000"},
        {"Tform11", "interestrate=5.3", "contributionstring=100000"},
        {"Tform3", "interestrate=2.2", "agestring=65", "depreciablelifestring=30"},
    };
    // args is taken by value so the --report pair can be appended without changing the list.
    for (std::vector<std::string> args : reports) {
        const fs::path pdf = dir / (args[0] + ".pdf");
        args.insert(args.end(), {"--report", pdf.string()});
        r = calc(args);
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
        // Only the %PDF signature at the start of the file is checked, not what it draws.
        EXPECT_EQ(Slurp(pdf).rfind("%PDF", 0), 0u) << args[0];
    }
#endif
}

}  // namespace
