// The pooled income fund and residence remainder windows, driven as a user drives them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculators/charitable/pooled.h"
#include "calculators/charitable/remres.h"
#include "shell/form/rate_group.h"
#include "core/factors.h"
#include "core/mortality.h"
#include "core/numbers.h"
#include "rates/rate_client.h"
#include "shell/form/services.h"

#include "../window_test.h"

namespace {

namespace colour = arvale::form::colour;
using arvale::test::FieldTexts;
using arvale::test::Inputs;
using arvale::test::Names;
using arvale::test::Texts;

const Names kPooledResults = {"lifeestateanswerstring", "remainderanswerstring", "incomedollarstring",
                              "remainderdollarstring"};
const Names kResidenceResults = {"depreciableanswerstring", "nondepreciableanswerstring", "depporstring",
                                 "nondepporstring", "deductionindollarstring"};

struct ResultCase {
    const char* why;
    Inputs inputs;
    Texts results;  // "*" = not checked here
};

class Charitable : public arvale::test::WindowTest {
protected:
    // A window on Table 2000CM, whose values the worked cases are.
    void openOn2000CM(const char* className) {
        // The window starts on another table, so the 2000CM button is clicked first; reading
        // messages() here clears what the switch produced, so later message checks see only newer
        // messages.
        open(className);
        enter({{"table2000cmbutton", "1"}});
        messages();
    }
    // Each case opens a fresh window, so no input carries over from the case before; a case that
    // leaves out numberoflivesstring gets the new window's default of one life.
    void checkResults(const char* className, const Names& names, const std::vector<ResultCase>& cases) {
        for (const ResultCase& c : cases) {
            SCOPED_TRACE(c.why);
            openOn2000CM(className);
            // A refused calculation stops this case and prints the messages that explain it,
            // instead of comparing results that were never produced.
            ASSERT_TRUE(calculate(c.inputs)) << ::testing::PrintToString(messages());
            arvale::test::ExpectFieldTexts(w(), names, c.results, "*");
        }
    }
    // Table 2000CM, shared by the tests that call the factor functions directly to check the
    // windows' arithmetic.
    const arvale::MortalityTable& cm2000 = arvale::MortalityTable::ForCode(arvale::kTable2000CM);
};

// ---------------------------------------------------------------------------------------------------
// Pooled income fund

class PooledIncomeFund : public Charitable {};

// At 5.3 percent the remainder factor is the mean of its bracket factors, (0.44827 + 0.43662) / 2
// = 0.442445, shown as 0.44244; the life estate is 1 - 0.44244 = 0.55756, and each dollar figure
// is its factor times the 100,000 contribution.
TEST_F(PooledIncomeFund, WorkedValuesOnAndBetweenTheGrid) {
    checkResults("Tform11", kPooledResults,
                 {{"6.0 percent is on the grid: no interpolation",
                   {{"interestrate", "6.0"}, {"agestring1", "65"}, {"contributionstring", "100000"}},
                   {"0.59580", "0.40420", "$59,580.00", "$40,420.00"}},
                  {"5.3 percent: halfway between 0.44827 and 0.43662",
                   {{"interestrate", "5.3"}, {"agestring1", "65"}, {"contributionstring", "100000"}},
                   {"0.55756", "0.44244", "$55,756.00", "$44,244.00"}},
                  {"three lives: the last survivor",
                   {{"interestrate", "5.3"}, {"numberoflivesstring", "3"}, {"agestring1", "65"}, {"agestring2", "70"},
                    {"agestring3", "72"}, {"contributionstring", "100000"}},
                   {"0.66648", "0.33352", "$66,648.00", "$33,352.00"}}});
}

// Rates off the 0.2 grid are interpolated linearly between the two neighbouring multiples of 0.2,
// using their factors already rounded to five places; the weight is the rate's distance above the
// lower multiple over 0.2, so 5.347 gives 0.147 / 0.2 = 0.735.
TEST_F(PooledIncomeFund, InterpolationBetweenNeighbouringMultiples) {
    const int sixtyFive[] = {65};
    const auto at = [&](double rate) {
        return arvale::Round(arvale::RemainderFactor(cm2000, sixtyFive, rate / 100), 5);
    };
    using arvale::calculators::PooledIncomeRemainderFactor;
    struct Case {
        double rate, lower, upper, weight;
    };
    // The brackets of 9.9 are 9.8 and 10.0; of 12.35, 12.2 and 12.4 with weight 0.75.
    for (const Case& c : {Case{9.9, 9.8, 10.0, 0.5}, Case{12.35, 12.2, 12.4, 0.75}, Case{5.347, 5.2, 5.4, 0.735}}) {
        SCOPED_TRACE(c.rate);
        // The lower factor minus the weighted drop to the upper one; for 9.9 that is halfway
        // between the factors at 9.8 and 10.0.
        const double expected = at(c.lower) - c.weight * (at(c.lower) - at(c.upper));
        // The tolerance of half a unit in the fifth decimal lets the function round its
        // interpolated value to five places.
        EXPECT_NEAR(PooledIncomeRemainderFactor(cm2000, sixtyFive, c.rate), expected, 0.5e-5 + 1e-12);
    }
    // Exact text checks pin down how the two grid-bracket cases round, beyond what the tolerance
    // above allows.
    EXPECT_EQ(arvale::FormatFixed(PooledIncomeRemainderFactor(cm2000, sixtyFive, 9.9), 5), "0.26038");
    EXPECT_EQ(arvale::FormatFixed(PooledIncomeRemainderFactor(cm2000, sixtyFive, 12.35), 5), "0.20715");
    // Aged 40 at 4.5 percent: halfway between 0.22137 and 0.20878 is 0.215075, which the 1E-8
    // reduction takes down to 0.21507 (to the even neighbour it would go up).
    const int forty[] = {40};
    EXPECT_EQ(arvale::FormatFixed(PooledIncomeRemainderFactor(cm2000, forty, 4.5), 5), "0.21507");
    // On the grid: the plain factor.
    EXPECT_EQ(PooledIncomeRemainderFactor(cm2000, sixtyFive, 5.2), at(5.2));
}

TEST_F(PooledIncomeFund, ChecksAndRefusals) {
    openOn2000CM("Tform11");
    // A newly opened pooled window starts with a 10 percent rate and a zero contribution.
    EXPECT_EQ(text("interestrate"), "10");
    EXPECT_EQ(text("contributionstring"), "0");
    // The lives limit is 10, which matches the ten age slots saved in the case file.
    enter({{"numberoflivesstring", "11"}});
    EXPECT_EQ(messages(), (Texts{"Maximum Number of Lives = 10", "Maximum Number of Lives = 10"}));
    enter({{"numberoflivesstring", "0"}});
    EXPECT_EQ(messages(), Texts{"Impermissible response"});
    // Four lives enable the fourth age; the fifth stays silver, the colour of an unused age.
    enter({{"numberoflivesstring", "4"}});
    EXPECT_TRUE(w()["agestring4"].enabled);
    EXPECT_EQ(w()["agestring5"].colour, colour::Silver);
    enter({{"agestring4", "110"}});
    EXPECT_EQ(messages(), Texts{"Maximum Age = 109!"});

    // A contribution of 0 values nothing; a negative rate or contribution is refused.
    ASSERT_TRUE(calculate({{"agestring4", "70"}}));
    // A zero contribution is accepted and gives zero dollars, whatever the factors are.
    EXPECT_EQ(text("remainderdollarstring"), "$0.00");
    // Later refusals are checked against these results, to show that a refused calculation leaves
    // the results unchanged.
    const Texts before = FieldTexts(w(), kPooledResults);
    enter({{"interestrate", "-1"}});
    arvale::test::ExpectCalculateRefused(w(), services, {"Enter a fund rate of return of 0% or more."}, kPooledResults, before);
    // The rate is put back to 6, so the negative contribution is the only fault in this step.
    enter({{"interestrate", "6"}, {"contributionstring", "-5"}});
    arvale::test::ExpectCalculateRefused(w(), services, {"Enter a trust contribution of zero or more."}, kPooledResults, before);
    // Text that is not a number is reported when it is entered, before any calculation, and the
    // message names the field.
    enter({{"contributionstring", "abc"}});
    EXPECT_EQ(messages(), Texts{"'abc' is not a valid floating point value (trust contribution)"});
}

TEST_F(PooledIncomeFund, ClearCaseFileAndReport) {
    openOn2000CM("Tform11");
    ASSERT_TRUE(calculate({{"interestrate", "5.3"}, {"numberoflivesstring", "2"}, {"agestring1", "65"},
                           {"agestring2", "70"}, {"contributionstring", "250000"}}));
    const Texts saved = FieldTexts(w(), kPooledResults);
    // With two lives the third age slot in the report is empty.
    arvale::test::ExpectReportValues(
        w(), {{"interest", "5.3"}, {"contribution", "$250,000.00"}, {"numberoflives", "2"}, {"agelabel", "Ages:"},
              {"age1", "65"}, {"age2", "70"}, {"age3", ""}, {"lifeestate", saved[0]}, {"remainder", saved[1]},
              {"incomevalue", saved[2]}, {"deduction", saved[3]}, {"mortalitytable", "Table 2000CM"}});
    EXPECT_TRUE(arvale::test::Contains(reportTexts(w()), saved[3]));

    // Fifteen 8-byte values, opened again by a new window with the same results; older 6-byte files too.
    const std::string file = (dir / "case.qvc").string();
    w().saveCaseFileAt(file);
    // The leading 5 marks a pooled income case (residence files lead with 14); then the rate, the
    // number of lives, ten age slots with unused ones stored as 0, the contribution and the table
    // code.
    const std::vector<double> values = {5, 5.3, 2, 65, 70, 0, 0, 0, 0, 0, 0, 0, 0, 250000, arvale::kTable2000CM};
    EXPECT_EQ(arvale::test::FileBytes(file), arvale::test::FileBytes(writeCase("expected", values, false)));
    // Both the new 8-byte file and the older 6-byte layout (true) must reopen in a fresh window to
    // the same results.
    for (const std::string& path : {file, writeCase("older", values, true)}) {
        openedCase("Tform11", path);
        EXPECT_EQ(FieldTexts(w(), kPooledResults), saved);
        EXPECT_EQ(text("contributionstring"), "$250,000.00");
        EXPECT_EQ(text("interestrate"), "5.3");
    }
    // Another calculator's file says so and changes nothing.
    const std::string foreign = writeCase("foreign", {14, 2.2, 1, 65, 0, 30, 1, 1, 1}, false);
    EXPECT_FALSE(w().openCaseFileAt(foreign));
    EXPECT_EQ(messages(), Texts{"Wrong input for pooled income fund"});
    EXPECT_EQ(text("agestring1"), "65");

    w().click("clearbutton");
    // Clear resets the pooled fields to "0", with one life; the residence window clears its fields
    // to empty text instead.
    EXPECT_EQ(FieldTexts(w(), {"interestrate", "numberoflivesstring", "agestring1", "agestring2", "contributionstring"}),
              (Texts{"0", "1", "0", "0", "0"}));
    EXPECT_EQ(w().amount("contributionstring"), 0);
    // Clear also moves the table choice back to the current mortality table, away from 2000CM.
    EXPECT_TRUE(w()["currentmortalitybutton"].checked);
    EXPECT_FALSE(w().resultsCurrent());
    EXPECT_EQ(w().focused(), "interestrate");
}

// ---------------------------------------------------------------------------------------------------
// Residence remainder

class ResidenceRemainder : public Charitable {};

// Dollar figures are factor times value: 0.13673 × 200,000 = 27,346, plus 0.58606 × 50,000 =
// 29,303, for a total deduction of 56,649.
TEST_F(ResidenceRemainder, WorkedValues) {
    checkResults("Tform3", kResidenceResults,
                 {{"two lives, a building of 30 years",
                   {{"interestrate", "2.2"}, {"numberoflivesstring", "2"}, {"agestring", "65"}, {"agestring2", "60"},
                    {"depreciablelifestring", "30"}, {"depreciabledollarstring", "200000"},
                    {"nondepreciabledollarstring", "50000"}},
                   {"0.13673", "0.58606", "$27,346.00", "$29,303.00", "$56,649.00"}},
                  {"a building of one year: half of it stands through the one year that counts",
                   {{"interestrate", "2.2"}, {"agestring", "65"}, {"depreciablelifestring", "1"},
                    {"depreciabledollarstring", "100000"}, {"nondepreciabledollarstring", "50000"}},
                   {"0.00787", "*", "$787.00", "*", "*"}},
                  {"a building that outlasts every life: the years past 109 add nothing",
                   {{"interestrate", "5.0"}, {"agestring", "105"}, {"depreciablelifestring", "99"},
                    {"depreciabledollarstring", "100000"}, {"nondepreciabledollarstring", "0"}},
                   {"0.91311", "*", "$91,311.00", "$0.00", "$91,311.00"}}});

    // One year: (1 + i/2) v q(65) / 2.
    const int sixtyFive[] = {65};
    // q is the one-year probability of death at 65, taken from the table's lx column.
    const double q = 1 - cm2000.lx(66) / cm2000.lx(65);
    // For a one-year building, (1 + 0.011) / 1.022 × q × 0.5, worked in long double and rounded to
    // five places, must match the function exactly.
    EXPECT_EQ(arvale::calculators::DepreciableRemainderFactor(cm2000, sixtyFive, 0.022, 1),
              arvale::Round(1.011L / 1.022L * q * 0.5L, 5));
}

TEST_F(ResidenceRemainder, LivesUsefulLifeAndRefusals) {
    openOn2000CM("Tform3");
    // With one life the second age is disabled; raising the lives to 2 enables it and turns it
    // white.
    EXPECT_FALSE(w()["agestring2"].enabled);
    enter({{"numberoflivesstring", "2"}});
    EXPECT_TRUE(w()["agestring2"].enabled);
    EXPECT_EQ(w()["agestring2"].colour, colour::White);
    enter({{"numberoflivesstring", "3"}});
    EXPECT_EQ(messages(), (Texts{"Maximum Number of Lives = 2", "Maximum Number of Lives = 2"}));
    enter({{"numberoflivesstring", "1"}});
    EXPECT_FALSE(w()["agestring2"].enabled);
    EXPECT_EQ(w()["agestring2"].colour, colour::Silver);
    enter({{"agestring", "110"}});
    EXPECT_EQ(messages(), Texts{"Maximum Age = 109!"});
    // A zero useful life is refused on entry, and the focus goes back to the field so it can be
    // corrected.
    enter({{"agestring", "65"}, {"depreciablelifestring", "0"}});
    EXPECT_EQ(messages(), Texts{"Must be greater than zero!"});
    EXPECT_EQ(w().focused(), "depreciablelifestring");

    ASSERT_TRUE(calculate({{"depreciablelifestring", "30"}, {"interestrate", "2.2"},
                           {"depreciabledollarstring", "200000"}, {"nondepreciabledollarstring", "50000"}}));
    const Texts before = FieldTexts(w(), kResidenceResults);
    // Each step puts the previous bad field right (lives back to 1, value back to 1), so only one
    // fault is present at a time; each entry lists its inputs, the expected message and the field
    // that should receive the focus.
    expectEachRefused({{{{"numberoflivesstring", "0"}}, "Impermissible response", "numberoflivesstring"},
                       {{{"numberoflivesstring", "1"}, {"depreciabledollarstring", "-1"}},
                        "Enter a value of zero or more.", "depreciabledollarstring"},
                       {{{"depreciabledollarstring", "1"}, {"interestrate", "-2.2"}},
                        arvale::form::kImproperRateExplained, "interestrate"}},
                      kResidenceResults, before);
    // A useful life of 0 that reached Calculate unchecked is refused there: it would divide by zero.
    enter({{"interestrate", "2.2"}});
    // Typing without leaving the field skips the entry check; the click is fired directly, so only
    // Calculate's own check can refuse the zero.
    w().type("depreciablelifestring", "0");
    messages();
    w().fire("calcbuttonClick");
    EXPECT_EQ(messages(), Texts{"Must be greater than zero!"});
    EXPECT_EQ(FieldTexts(w(), kResidenceResults), before);
}

TEST_F(ResidenceRemainder, ClearCaseFileAndReport) {
    openOn2000CM("Tform3");
    ASSERT_TRUE(calculate({{"interestrate", "2.2"}, {"numberoflivesstring", "2"}, {"agestring", "65"},
                           {"agestring2", "60"}, {"depreciablelifestring", "30"}, {"depreciabledollarstring", "200000"},
                           {"nondepreciabledollarstring", "50000"}}));
    const Texts saved = FieldTexts(w(), kResidenceResults);
    arvale::test::ExpectReportValues(
        w(), {{"interest", "2.2"}, {"number", "2"}, {"ages", "Ages"}, {"age1", "65"}, {"age2", "60"},
              {"years", "30"}, {"valuedep", "$200,000.00"}, {"valuenp", "$50,000.00"}, {"depfactor", saved[0]},
              {"nondepfactor", saved[1]}, {"depdeduction", saved[2]}, {"nondepdeduction", saved[3]},
              {"deduction", saved[4]}, {"mortalitytable", "Table 2000CM"}});
    EXPECT_TRUE(arvale::test::Contains(reportTexts(w()), "$56,649.00"));

    const std::string file = (dir / "case.qvd").string();
    w().saveCaseFileAt(file);
    // Nine values: the calculator code 14, the rate, the lives, two ages, the useful life, the
    // depreciable and nondepreciable values, and the table code.
    const std::vector<double> values = {14, 2.2, 2, 65, 60, 30, 200000, 50000, arvale::kTable2000CM};
    EXPECT_EQ(arvale::test::FileBytes(file), arvale::test::FileBytes(writeCase("expected", values, false)));
    for (const std::string& path : {file, writeCase("older", values, true)}) {
        openedCase("Tform3", path);
        EXPECT_EQ(FieldTexts(w(), kResidenceResults), saved);
        EXPECT_EQ(text("depreciabledollarstring"), "$200,000.00");
        // The saved two-life case re-enables the second age when it is opened.
        EXPECT_TRUE(w()["agestring2"].enabled);
    }
    // A fifteen-value file led by 5 is a pooled income case and is refused here.
    EXPECT_FALSE(w().openCaseFileAt(writeCase("foreign", {5, 6, 1, 65, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, false)));
    EXPECT_EQ(messages(), Texts{"Wrong input for this factor"});

    // Clear empties the fields; a one-life case calculated after it saves the empty second age as 0.
    w().click("clearbutton");
    EXPECT_EQ(FieldTexts(w(), {"interestrate", "numberoflivesstring", "agestring", "agestring2",
                               "depreciablelifestring", "depreciabledollarstring", "nondepreciabledollarstring"}),
              (Texts{"", "1", "", "", "", "", ""}));
    // After Clear there are no current results, and BitBtn2 is disabled.
    EXPECT_FALSE(w()["BitBtn2"].enabled);
    EXPECT_EQ(w().focused(), "interestrate");
    // With the rate field empty, Calculate names the rate that is missing.
    w().click("calcbutton");
    EXPECT_EQ(messages(), Texts{"Enter the Section 7520 rate."});
    // The cleared dollar fields are never filled in, yet the calculation succeeds with a zero
    // deduction.
    ASSERT_TRUE(calculate({{"interestrate", "2.2"}, {"agestring", "70"}, {"depreciablelifestring", "20"}}));
    EXPECT_EQ(text("deductionindollarstring"), "$0.00");
    w().saveCaseFileAt(file);
    openedCase("Tform3", file);
    // The empty second age of this one-life case is saved as 0 and reads back as "0".
    EXPECT_EQ(text("agestring2"), "0");
}

TEST_F(ResidenceRemainder, ThreeMonthElectionTakesTheLowestRate) {
    // Today is fixed at 7 June 2016, so the election covers June, May and April, and each month's
    // rate is answered below.
    services.setToday({2016, 6, 7});
    open("Tform3");
    rateReply(2016, 6, "2.2");
    rateReply(2016, 5, "2.4");
    rateReply(2016, 4, "2.0");
    w().click("choosecurrent");
    // April's 2.0 is the lowest of 2.2, 2.4 and 2.0, so its button is marked BEST and preselected.
    EXPECT_EQ(w()["rate_3_button"].caption, "April ---  2.0 % BEST*");
    EXPECT_TRUE(w()["rate_3_button"].checked);
    // Accepting the election copies the chosen rate into the rate field and moves the focus on to
    // the number of lives.
    w().click("rate_button");
    EXPECT_EQ(text("interestrate"), "2.0");
    EXPECT_EQ(w().focused(), "numberoflivesstring");
}

}  // namespace
