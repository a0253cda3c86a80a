// The time value of a single sum: the formulas against their closed forms, each unknown solved in
// the window, the window's states, its refusals, case files and report.

#include "calculators/finance/time_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "shell/form/registry.h"

#include "solved_window.h"

namespace {

using arvale::test::Inputs;
using arvale::test::Texts;
namespace colour = arvale::form::colour;

TEST(SingleSum, AgreesWithTheClosedForms) {
    using namespace arvale::calculators;
    // =FV(5%, 10, 0, -1000) and =FV(5%/12, 120, 0, -1000).
    EXPECT_NEAR(SumFutureValue(1000, 0.05, 1, 10), 1000 * std::pow(1.05, 10), 1e-9);
    EXPECT_NEAR(SumFutureValue(1000, 0.05, 12, 10), 1000 * std::pow(1 + 0.05 / 12, 120), 1e-9);
    // 1000 × 1.05^10 = 1,628.894626777442, shown in the window as $1,628.89.
    EXPECT_NEAR(SumFutureValue(1000, 0.05, 1, 10), 1628.894626777442, 1e-9);
    EXPECT_NEAR(SumPresentValue(1628.89, 0.05, 1, 10), 1628.89 / std::pow(1.05, 10), 1e-9);
    // SumAnnualPercent returns a percentage, not a fraction: (1.62889^0.1 − 1) × 100 ≈ 4.99998,
    // which the window shows as 5.000.
    EXPECT_NEAR(SumAnnualPercent(1000, 1628.89, 1, 10), (std::pow(1.62889, 0.1) - 1) * 100, 1e-10);
    // SumYears takes the rate as the fraction 0.05: ln 1.62889 / ln 1.05 ≈ 10.000 years.
    EXPECT_NEAR(SumYears(1000, 1628.89, 0.05, 1), std::log(1.62889) / std::log(1.05), 1e-10);
    // Weekly compounding and a fractional term.
    EXPECT_NEAR(SumFutureValue(2500, 0.035, 52, 7.5), 2500 * std::pow(1 + 0.035 / 52, 390), 1e-8);
}

// figures() reads these four fields in this order: present value, rate, future value, term. This
// differs from the stream window's order.
const std::vector<const char*> kFields = {"presentvaluestring", "intereststring", "futurevaluestring", "termstring"};
const std::vector<const char*> kButtons = {"PVButton", "INTButton", "FVButton", "YRSButton"};

class SingleSumWindow : public arvale::test::SolvedWindowTest {
protected:
    // SetUp opens "TTimeValue" before every test in this fixture.
    SingleSumWindow() : SolvedWindowTest("TTimeValue", kFields) {}
};

TEST_F(SingleSumWindow, OpensWithTheFutureValueUnknownAndEveryFieldEmpty) {
    EXPECT_EQ(w().caption, "Time Value of Fixed Sum");
    EXPECT_EQ(w().heading, "PRESENT AND FUTURE VALUE OF A SUM CERTAIN ");
    EXPECT_EQ(w().helpContext, 209);
    EXPECT_EQ(arvale::form::Registry::instance().findByMenuItem("FixedSum1")->className, "TTimeValue");
    EXPECT_EQ(figures(), (Texts{"", "", "", ""}));
    EXPECT_TRUE(w()["FVButton"].checked);
    EXPECT_FALSE(w()["futurevaluestring"].enabled);
    EXPECT_EQ(w()["futurevaluestring"].colour, colour::Silver);
    EXPECT_EQ(text("freqbox"), "Annual");
    EXPECT_EQ(w()["freqbox"].items.size(), 5u);
    EXPECT_EQ(w()["presentvaluestring"].helpContext, 205);
    EXPECT_EQ(w()["futurevaluestring"].helpContext, 211);
    EXPECT_EQ(w()["calcbutton"].caption, "&Calculate");
    EXPECT_EQ(w().findMenu("Exit1")->caption, "&Exit");
    EXPECT_EQ(w().findMenu("Print1")->caption, "&Preview and print");
    EXPECT_EQ(w()["BitBtn3"].hint, "Preview and Print File");
    EXPECT_FALSE(w().has("BitBtn4"));
}

TEST_F(SingleSumWindow, SolvesEachUnknownOfTheWorkedSum) {
    // PV 1,000 at 5% for 10 years: 1,628.89 compounded annually, 1,647.01 monthly.
    solve("FVButton", {{"presentvaluestring", "1000"}, {"intereststring", "5"}, {"termstring", "10"}});
    EXPECT_EQ(figures(), (Texts{"$1,000.00", "5.000", "$1,628.89", "10.00"}));
    EXPECT_TRUE(w()["futurevaluestring"].enabled);
    EXPECT_EQ(w()["futurevaluestring"].colour, colour::White);
    EXPECT_EQ(w()["calcbutton"].caption, "Calculate");
    // Only the frequency changes; the present value, rate and term entered above stay. The future
    // value becomes 1,647.01, as in the formula test.
    solve("FVButton", {{"freqbox", "Monthly"}});
    EXPECT_EQ(text("futurevaluestring"), "$1,647.01");

    // Back from 1,628.89 annually: the rate 5.000, the years 10.00, the present value 1,000.00.
    struct Back {
        const char* button;
        const char* field;
        const char* shown;
    };
    // Compounding goes back to annual so that 1,628.89 matches the figures entered. Each solve in
    // the loop also keeps the figures the previous one left.
    enter({{"freqbox", "Annual"}});
    // 1,628.89 is rounded from 1,628.8946, so the solved rate is about 4.99998 and shows as 5.000.
    // The years and present value are then solved from that shown rate.
    for (const Back& b : {Back{"INTButton", "intereststring", "5.000"}, Back{"YRSButton", "termstring", "10.00"},
                          Back{"PVButton", "presentvaluestring", "$1,000.00"}}) {
        SCOPED_TRACE(b.button);
        solve(b.button, {{"futurevaluestring", "1628.89"}});
        EXPECT_EQ(text(b.field), b.shown);
    }
}

TEST_F(SingleSumWindow, MarkingAnUnknownEmptiesAndDisablesItsField) {
    solve("FVButton", {{"presentvaluestring", "1000"}, {"intereststring", "5"}, {"termstring", "10"}});
    w().click("INTButton");
    EXPECT_EQ(figures(), (Texts{"$1,000.00", "", "$1,628.89", "10.00"}));
    for (std::size_t k = 0; k < kFields.size(); ++k) {
        // Index 1 is intereststring, the marked unknown. Only that field is disabled and Silver;
        // the other three stay enabled and White.
        EXPECT_EQ(w()[kFields[k]].enabled, k != 1) << kFields[k];
        EXPECT_EQ(w()[kFields[k]].colour, k != 1 ? colour::White : colour::Silver) << kFields[k];
    }
    EXPECT_EQ(w()["calcbutton"].caption, "Recalculate");
    EXPECT_FALSE(w()["BitBtn3"].enabled);
    EXPECT_FALSE(w()["BitBtn2"].enabled);

    // Leaving a field rewrites it: the rate to three decimals, the years to two.
    enter({{"termstring", "7.125"}, {"presentvaluestring", "2,500"}});
    // 7.125 is shown to two decimals as 7.13. The comma in "2,500" is accepted, giving $2,500.00.
    EXPECT_EQ(text("termstring"), "7.13");
    EXPECT_EQ(text("presentvaluestring"), "$2,500.00");
    // Marking the years as the unknown enables the rate field again, so a rate can be entered and
    // rewritten to 4.123.
    w().click("YRSButton");
    enter({{"intereststring", "4.1234"}});
    EXPECT_EQ(text("intereststring"), "4.123");
}

TEST_F(SingleSumWindow, RefusesWhatWouldFaultAndLeavesTheUnknownAsItWas) {
    solve("FVButton", {{"presentvaluestring", "1000"}, {"intereststring", "5"}, {"termstring", "10"}});
    // Each refusal must leave all four figures as they were. The last two cases show that the
    // lower bound on the rate scales with the frequency: annually −100% is refused, because 1 +
    // (−1) = 0. Monthly, −1200% / 12 is −100% a period and is refused the same way.
    expectRefusals({
        // The years of a future value of 0 cannot be found: they stay as they were, with a message.
        {"YRSButton",
         {{"presentvaluestring", "1000"}, {"futurevaluestring", "0"}},
         "Enter a future value greater than zero.",
         "futurevaluestring"},
        {"YRSButton",
         {{"futurevaluestring", "1628.89"}, {"intereststring", "0"}},
         "Enter an interest rate: at 0% the present value never grows.",
         "intereststring"},
        {"INTButton",
         {{"presentvaluestring", "0"}, {"termstring", "10"}},
         "Enter a present value greater than zero.",
         "presentvaluestring"},
        {"INTButton",
         {{"presentvaluestring", "1000"}, {"termstring", "0"}},
         "Enter a number of years greater than zero.",
         "termstring"},
        {"FVButton",
         {{"intereststring", "-100"}, {"termstring", "10"}},
         "Enter an interest rate above -100%.",
         "intereststring"},
        {"PVButton",
         {{"freqbox", "Monthly"}, {"intereststring", "-1200"}, {"futurevaluestring", "1000"}},
         "Enter an interest rate above -1200%.",
         "intereststring"},
    });

    // A field emptied as the unknown and then known again is the runtime's conversion message, not
    // the rate it no longer shows.
    enter({{"intereststring", "5"}});
    w().click("INTButton");
    // Marking the rate as the unknown empties it. Marking the future value afterwards leaves the
    // rate empty, not restored.
    w().click("FVButton");
    EXPECT_EQ(text("intereststring"), "");
    w().click("calcbutton");
    // The present value was emptied when the last refusal marked it. Of the empty fields, only the
    // present value is named.
    EXPECT_EQ(messages(), Texts{"Enter the present value."});
    // The refused calculation writes no future value.
    EXPECT_EQ(text("futurevaluestring"), "");
}

TEST_F(SingleSumWindow, ClearStartsFromOneDollarOfNothing) {
    solve("FVButton", {{"presentvaluestring", "1000"}, {"intereststring", "5"}, {"termstring", "10"}});
    w().click("clearbutton");
    // Clear does not empty the fields. It sets both values to $0.00 and both the rate and the term
    // to 1.
    EXPECT_EQ(figures(), (Texts{"$0.00", "1", "$0.00", "1"}));
    // The cleared figures are the ones calculated with: 1% for a year on the present value entered.
    solve("FVButton", {{"presentvaluestring", "100"}});
    // 100 × 1.01^1 = 101.00: the 1% and 1 year left by Clear are used as entered figures.
    EXPECT_EQ(text("futurevaluestring"), "$101.00");
}

TEST_F(SingleSumWindow, CaseFilesKeepEverythingButTheFutureValue) {
    solve("FVButton",
          {{"presentvaluestring", "1000"}, {"intereststring", "5"}, {"termstring", "10"}, {"freqbox", "Monthly"}});
    const std::string path = (dir / "sum.tv1").string();
    saveCase(w(), path);
    EXPECT_EQ(services.dialogs.back().filter, "Time Value Sum Certain|*.tv1");
    // The five values, then the unknown (3, the future value) and the future value.
    EXPECT_EQ(arvale::test::FileBytes(path).substr(0, 6 * 6),
              arvale::test::FileBytes(writeCase("expected", {2473, 5, 1000, 10, 12, 3}, true)));
    // The file holds seven 6-byte values: the five inputs, the unknown and the future value.
    // Monthly is stored as 12 here, while the stream file stores it as 4.
    EXPECT_EQ(arvale::test::FileBytes(path).size(), 7u * 6);

    auto& opened = open("TTimeValue");
    openCase(opened, path);
    EXPECT_EQ(services.dialogs.back().filter, "Time Value Money Sum Certain|*.tv1");
    EXPECT_EQ(messages(), Texts{});
    // The future value comes back from the file and the results count as current. The term shows
    // "10" as stored, not "10.00".
    EXPECT_EQ(figures(opened), (Texts{"$1,000.00", "5.000", "$1,647.01", "10"}));
    EXPECT_TRUE(opened.resultsCurrent());

    // An older file holds neither the unknown nor the future value: solving for the present value
    // after opening one uses the future value already in the window; a window that shows none says so.
    const std::string older = writeCase("older.tv1", {2473, 5, 1000, 10, 12}, true);
    auto& other = open("TTimeValue");
    other.click("PVButton");
    openCase(other, older);
    // A window with the present value marked and no future value shown cannot use an older file
    // alone: it asks for the future value and its results stay stale.
    EXPECT_EQ(messages(), Texts{"Enter the future value."});
    EXPECT_FALSE(other.resultsCurrent());
    solve("FVButton",
          {{"presentvaluestring", "1000"}, {"intereststring", "5"}, {"termstring", "10"}, {"freqbox", "Monthly"}});
    // After the solve shows a future value of 1,647.01, reopening the older file with the present
    // value marked keeps that future value, and the present value shows $1,000.00.
    other.click("PVButton");
    openCase(other, older);
    EXPECT_EQ(messages(), Texts{});
    EXPECT_EQ(other["presentvaluestring"].text, "$1,000.00");
    EXPECT_EQ(other["futurevaluestring"].text, "$1,647.01");

    // A file laid out like the stream window's .tv2 case is refused.
    openCase(other, writeCase("other.tv1", {2016, 5, 100, 10, 0, 0, 1}, true));
    EXPECT_EQ(messages(), Texts{"Wrong input for this factor"});
}

TEST_F(SingleSumWindow, ReportShowsTheFieldsAsOnScreen) {
    solve("FVButton",
          {{"presentvaluestring", "1000"}, {"intereststring", "5"}, {"termstring", "10"}, {"freqbox", "Weekly"}});
    // The future value is taken from the screen, so this check asserts only that the report copies
    // it. The weekly figure itself is pinned by the page search below.
    arvale::test::ExpectReportValues(w(), {{"pv", "$1,000.00"},
                                           {"FV", text("futurevaluestring")},
                                           {"interest", "5.000 %"},
                                           {"frequency", "Weekly"},
                                           {"years", "10.00"}});
    const Texts page = reportTexts(w());
    // 1000 × (1 + 0.05/52)^520 ≈ 1,648.33 for ten years compounded weekly.
    for (const char* t : {"Time Value of Money", "Compounding Frequency: ", "$1,648.33", "5.000 %"})
        EXPECT_TRUE(arvale::test::Contains(page, t)) << t;
}

}  // namespace
