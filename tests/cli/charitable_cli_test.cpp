// The charitable remainder trust windows through arvale-calc: results on standard output, the
// qualification notices as warnings on standard error.

#include "run_cli.h"

namespace {

using namespace arvale::cli_test;

class CharitableCli : public RunCli {};

TEST_F(CharitableCli, AnnuityTrustThatFlunksTheExhaustionTest) {
    const CliOutcome r = calc({"Tformcrat", "table2000cmbutton=1", "interestrate=2.2", "agestring1=60",
                               "trustcontributiontext=100000", "annualannuitytext=10000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("probexhstring\t81.160\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err,
              "warning: Flunks 5% probability of exhaustion test! Probability is 81.16%.\n"
              "warning: Remainder in remainder trust must be at least 10%!\n");
}

// A saved case reopens with its own calculation: each warning once, and control names in any case.
TEST_F(CharitableCli, OpenedCaseWarnsOnceAndNamesMatchRegardlessOfCase) {
    const std::string file = (dir / "flunks.qv7").string();
    CliOutcome r = calc({"Tformcrat", "InterestRate=2.2", "AGESTRING1=60", "trustContributionText=100000",
                         "annualannuitytext=10000", "table90cmbutton=1", "--save", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("probexhstring\t"), std::string::npos) << r.out;

    r = calc({"--open", file});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string warning = "warning: Flunks 5% probability of exhaustion test!";
    const auto first = r.err.find(warning);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(warning, first + 1), std::string::npos) << r.err;
}

TEST_F(CharitableCli, AnnuityTrustRefusesAZeroContribution) {
    const CliOutcome r = calc({"Tformcrat", "interestrate=2.2", "agestring1=60", "annualannuitytext=10000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Enter a trust contribution greater than zero.\n");
    EXPECT_NE(r.out.find("annuityvaluetext\t\n"), std::string::npos) << r.out;
}

// A reminder in an error box that lets the user go on is not a refusal: the values after it are
// entered and the calculation completes; a field check that keeps the focus stops the run.
TEST_F(CharitableCli, ReminderLetsTheCalculationGoOnAFieldCheckDoesNot) {
    CliOutcome r = calc({"Tform12", "interestrate=2.2", "payratestring=4", "agestring1=65",
                         "contributionstring=100000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("adjustedpayratestring\t4.000\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.rfind("error: You may proceed with the calculation", 0), 0u) << r.err;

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
    EXPECT_EQ(fs::file_size(file), 20u * 6);

    r = calc({"Tform12", "--open", file, "freqbox=Quarterly"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("adjstring\t0.991891\n"), std::string::npos) << r.out;

    r = calc({"Tformcrat", "--open", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: Wrong input for life unitrust\n");
}

}  // namespace
