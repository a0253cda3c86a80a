// The trust inclusion amount and the income interest with a five-and-five power.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calculators/grantor/five_and_five.h"
#include "calculators/grantor/inclusion.h"
#include "core/factors.h"
#include "core/numbers.h"
#include "core/unitrust.h"

#include "../window_test.h"

namespace {

using arvale::form::CalculatorForm;
using arvale::form::Date;
using arvale::test::Inputs;
using arvale::test::Texts;
namespace calc = arvale::calculators;

const arvale::MortalityTable& Cm2000() { return arvale::MortalityTable::ForCode(arvale::kTable2000CM); }

// ---------------------------------------------------------------------------------------------------
// Five-and-five power

TEST(FiveAndFive, TheCorpusShrinksByTheWithdrawals) {
    // Age 109 at 10 percent: the first year's withdrawal is half the $5,000 floor, discounted by
    // 1.05, and the holder dies within the year.
    calc::FiveAndFiveResults r = calc::FiveAndFive(Cm2000(), 109, 100000, 0.10);
    EXPECT_EQ(arvale::FormatCurrency(r.remainder), "$93,181.82");
    EXPECT_EQ(arvale::FormatCurrency(r.lifeEstate), "$6,818.18");

    // Nothing to withdraw, nothing to value.
    r = calc::FiveAndFive(Cm2000(), 60, 0, 0.05);
    EXPECT_EQ(r.remainder, 0);
    EXPECT_EQ(r.lifeEstate, 0);

    // A negative corpus is never drawn on: the remainder is the corpus times the life remainder factor.
    r = calc::FiveAndFive(Cm2000(), 60, -10000, 0.05);
    EXPECT_NEAR(r.remainder, -10000 * arvale::RemainderFactor(Cm2000(), {60}, 0.05), 1e-8);

    // Below the floor the first year takes half, the second the rest: only a death in the first
    // year leaves anything.
    const double p1 = 4000 - 2000 / 1.025;
    r = calc::FiveAndFive(Cm2000(), 60, 4000, 0.05);
    const double q = 1 - Cm2000().lx(61) / Cm2000().lx(60);
    EXPECT_NEAR(r.remainder, 1.025 * q * p1 / 1.05, 1e-9);

    // A larger corpus is drawn on at 5 percent, so more of it is the holder's.
    EXPECT_GT(calc::FiveAndFive(Cm2000(), 60, 1000000, 0.05).lifeEstate / 1000000,
              calc::FiveAndFive(Cm2000(), 60, 100000, 0.05).lifeEstate / 100000 - 1);
}

class FiveAndFiveWindow : public arvale::test::WindowTest {
protected:
    Texts texts() { return {text("lifeanswerstring"), text("remainderanswerstring")}; }
};

TEST_F(FiveAndFiveWindow, CalculatesChecksSavesAndPrints) {
    CalculatorForm& win = open("Tform14");
    EXPECT_EQ(win.caption, "Value of Income Interest Plus Five and Five Power");
    EXPECT_EQ(win["initstring"].helpContext, 135);
    EXPECT_EQ(win["lifeanswerstring"].helpContext, 137);
    EXPECT_TRUE(win.has("Table90cmbutton"));
    ASSERT_TRUE(calculate({{"table2000cmbutton", "1"}, {"interestrate", "10"}, {"agestring", "109"},
                           {"initstring", "100,000"}}));
    EXPECT_EQ(win["initstring"].text, "$100,000.00");
    EXPECT_EQ(texts(), (Texts{"$6,818.18", "$93,181.82"}));

    // Age 0 and ages above 109 are turned away on leaving the field.
    for (const char* age : {"0", "110"}) {
        win.type("agestring", age);
        win.leave("agestring");
        EXPECT_EQ(messages(), Texts{"Maximum Age = 109!"}) << age;
        EXPECT_EQ(win.focused(), "agestring");
    }
    win.type("agestring", "109");

    const std::string saved = (dir / "case.qvk").string();
    win.click("calcbutton");
    saveCase(win, saved);
    EXPECT_EQ(arvale::test::FileBytes(saved),
              arvale::test::FileBytes(writeCase("expected.qvk", {8, 10, 109, 100000, 1}, /*real48=*/true)));
    CalculatorForm& reopened = openedCase("Tform14", saved);
    EXPECT_EQ(reopened["interestrate"].text, "10.0");
    EXPECT_EQ(reopened["initstring"].text, "$100,000.00");
    EXPECT_EQ(reopened["remainderanswerstring"].text, "$93,181.82");
    openCase(reopened, writeCase("other.qvk", {9, 10, 109, 100000, 1}, true));
    EXPECT_EQ(messages(), Texts{"Wrong input for this factor"});

    // An age out of the table from a case file is refused, not calculated.
    openCase(reopened, writeCase("old.qvk", {8, 10, 150, 100000, 1}, true));
    EXPECT_EQ(messages(), Texts{"Maximum Age = 109!"});

    const Texts page = reportTexts(win);
    for (const char* text : {"10.0  %", "$100,000.00", "109", "$6,818.18", "$93,181.82", "Table 2000CM"})
        EXPECT_TRUE(arvale::test::Contains(page, text)) << text;

    // Clear leaves nothing a later Calculate could use unseen.
    win.click("clearbutton");
    EXPECT_EQ(win["initstring"].text, "0");
    EXPECT_EQ(win.amount("initstring"), 0);
    EXPECT_EQ(win.focused(), "interestrate");
}

// ---------------------------------------------------------------------------------------------------
// Inclusion amount

TEST(InclusionAmount, EachKindOfTrust) {
    calc::InclusionInput in;
    in.i = 0.06;
    in.trustValue = 2000000;
    in.annuity = 60000;
    EXPECT_NEAR(calc::IncludibleAmount(in).includible, 1000000, 1e-6);
    in.trustValue = 900000;
    EXPECT_EQ(calc::IncludibleAmount(in).includible, 900000);  // never more than the trust

    in.kind = calc::RetainedInterest::Unitrust;
    in.trustValue = 1000000;
    in.payout = 5;
    const calc::InclusionResults u = calc::IncludibleAmount(in);
    EXPECT_EQ(u.adjustedPayout, 0.05);
    EXPECT_EQ(u.equivalentRate, 0.05263);
    EXPECT_NEAR(u.includible, 1000000 * 0.05263 / 0.06, 1e-6);

    // A graduated annuity without growth is a level annuity, whatever the payments left.
    in.kind = calc::RetainedInterest::GraduatedAnnuity;
    in.trustValue = 5000000;
    in.annuity = 60000;
    in.increase = 0;
    in.remaining = 12;
    in.death = {2016, 3, 1};
    in.nextPayment = {2016, 9, 1};
    EXPECT_NEAR(calc::IncludibleAmount(in).includible, 1000000, 1e-6);
    // One increase of 20 percent, due half a year (184 of 366 days) after the death.
    in.increase = 0.2;
    in.remaining = 1;
    const double f = 184.0 / 366;
    EXPECT_NEAR(calc::IncludibleAmount(in).includible, 1000000 + 12000 / 0.06 / std::pow(1.06, f), 1e-6);
}

TEST(InclusionAmount, YearFractionCountsTheDaysAcrossAYearEnd) {
    EXPECT_DOUBLE_EQ(calc::YearFractionToNextPayment({2015, 3, 1}, {2015, 9, 1}), 184.0 / 365);
    EXPECT_DOUBLE_EQ(calc::YearFractionToNextPayment({2015, 12, 1}, {2016, 1, 1}), 31.0 / 365);
}

class InclusionWindow : public arvale::test::WindowTest {
protected:
    Texts texts() { return {text("IncludibleAmountText"), text("adj_payratestring"), text("equi_rate")}; }
};

TEST_F(InclusionWindow, KindsChecksCaseFileAndReports) {
    CalculatorForm& win = open("Tform8");
    EXPECT_EQ(win.heading, "AMOUNT OF UNITRUST OR ANNUITY TRUST INCLUDIBLE IN GROSS ESTATE");
    EXPECT_TRUE(win["AnnuityBox"].visible);
    EXPECT_FALSE(win["GradBox"].visible);
    EXPECT_EQ(win["DateTimePicker1"].date, (Date{2016, 1, 15}));  // today

    ASSERT_TRUE(calculate({{"interestrate", "6.0"}, {"trustvaluetext", "2000000"}, {"annuity_amount_text", "60000"}}));
    EXPECT_EQ(texts(), (Texts{"$1,000,000.00", "N/A", "N/A"}));
    EXPECT_TRUE(arvale::test::Contains(reportTexts(win), "Estate Includible Amount of Trust With Retained Annuity"));

    enter({{"unitrustbutton", "1"}, {"freqbox", "Quarterly"}, {"payratestring", "5"}});
    EXPECT_TRUE(win["unitrustbox"].visible);
    EXPECT_FALSE(win["AnnuityBox"].visible);
    // A lag longer than a quarter is said on leaving the field, which keeps the focus.
    enter({{"lagstring", "4"}});
    EXPECT_EQ(messages(), Texts{"Cannot exceed number of months in payment period!"});
    EXPECT_EQ(win.focused(), "lagstring");
    // Fitting an annual payment, then quarterly again: Calculate refuses it as leaving the field does.
    enter({{"lagstring", "2"}, {"freqbox", "Annual"}, {"lagstring", "4"}, {"freqbox", "Quarterly"}});
    EXPECT_EQ(messages(), Texts{});
    win.click("calcbutton");
    EXPECT_EQ(messages(), Texts{"Cannot exceed number of months in payment period!"});
    EXPECT_FALSE(win.resultsCurrent());
    EXPECT_EQ(win.focused(), "lagstring");
    enter({{"lagstring", "3"}});
    ASSERT_TRUE(win.calculate());
    const double adjusted = arvale::Round(0.05L * arvale::UnitrustAdjustmentFactor(0.06, 4, 3), 5);
    EXPECT_EQ(texts()[1], arvale::FormatFixed(100 * adjusted, 3));
    EXPECT_TRUE(arvale::test::Contains(reportTexts(win),
                                       "Estate Includible Amount of Trust With Retained Unitrust Interest"));
    enter({{"lagstring", "2"}, {"payratestring", "100"}});
    expectRefused(win, "Enter a payout rate of at least 0% and below 100%.",
                  {"IncludibleAmountText", "adj_payratestring", "equi_rate"}, texts());

    enter({{"gradbutton", "1"}, {"GRAD_amount_text", "60000"}, {"Grad_percent", "20"}, {"GRAT_Years", "1"},
           {"DateTimePicker1", "2016-03-01"}, {"DateTimePicker2", "2016-02-01"}});
    EXPECT_EQ(messages(), Texts{"Next payment date must follow date of death"});
    EXPECT_EQ(win.focused(), "DateTimePicker2");
    enter({{"DateTimePicker2", "2016-09-01"}});
    ASSERT_TRUE(calculate());
    const Texts graduated = texts();

    // Thirteen values, 8 bytes each; older files hold 6-byte reals. The frequency is its item.
    const std::string saved = (dir / "case.inc").string();
    saveCase(win, saved);
    const std::vector<double> values = {1947, 6.0, 2000000, 2, 3, 100, 2, 60000, 60000, 0.2, 1,
                                        arvale::form::DateSerial({2016, 3, 1}), arvale::form::DateSerial({2016, 9, 1})};
    EXPECT_EQ(arvale::test::FileBytes(saved), arvale::test::FileBytes(writeCase("expected.inc", values, false)));
    for (bool real48 : {false, true}) {
        CalculatorForm& reopened = openedCase("Tform8", writeCase("older.inc", values, real48));
        EXPECT_TRUE(reopened["gradbutton"].checked);
        EXPECT_TRUE(reopened["GradBox"].visible);
        EXPECT_EQ(reopened["freqbox"].text, "Quarterly");
        EXPECT_EQ(reopened["Grad_percent"].text, "20");
        EXPECT_EQ(texts(), graduated);
        const Texts page = reportTexts(reopened);
        for (const char* text : {"Estate Includible Amount of Trust With Retained Graduated Annuity", "20  %",
                                 "3/1/2016", "9/1/2016"})
            EXPECT_TRUE(arvale::test::Contains(page, text)) << text;
    }
    // The oldest 6-byte files hold only the first 8 values (an annuity trust): they open, the rest as
    // the window shows it.
    std::vector<double> eight(values.begin(), values.begin() + 8);
    eight[4] = static_cast<double>(arvale::calculators::RetainedInterest::Annuity);
    CalculatorForm& oldest = openedCase("Tform8", writeCase("oldest.inc", eight, true));
    EXPECT_TRUE(oldest["annuitybutton"].checked);
    EXPECT_EQ(oldest["freqbox"].text, "Quarterly");
    EXPECT_EQ(oldest.amount("annuity_amount_text"), 60000);
    openCase(win, writeCase("other.inc", {1946, 6}, false));
    EXPECT_EQ(messages(), Texts{"Wrong input for term of years factors"});
}

}  // namespace
