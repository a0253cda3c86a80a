// The grantor retained annuity trust and the qualified personal residence trust.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calculators/grantor/grat.h"
#include "calculators/grantor/qprt.h"
#include "core/factors.h"
#include "core/numbers.h"

#include "../window_test.h"

namespace {

using arvale::form::CalculatorForm;
using arvale::test::Inputs;
using arvale::test::Texts;
namespace calc = arvale::calculators;

const arvale::MortalityTable& Cm2000() { return arvale::MortalityTable::ForCode(arvale::kTable2000CM); }

// ---------------------------------------------------------------------------------------------------
// GRAT

TEST(GratFactors, IncrementsAreDeferredLevelAnnuities) {
    const double i = 0.022, v = 1 / 1.022;
    const auto c = [&](int k) { return arvale::TermAnnuityFactor(i, k); };
    EXPECT_EQ(calc::GratTermCertainFactor(i, 0, 10), c(10));
    EXPECT_EQ(calc::GratTermCertainFactor(i, 0.10, 3),
              arvale::Round(c(3) + 0.1L * v * c(2) + 0.11L * v * v * c(1), 4));
    // With mortality a level annuity is the term-or-life annuity of the grantor.
    EXPECT_EQ(calc::GratMortalityFactor(Cm2000(), 65, i, 0, 10),
              arvale::Round(arvale::TermOrLifeIncomeFactor(Cm2000(), 65, 10, i) / i, 4));
    // Aged 109 the grantor is paid one year at the most.
    EXPECT_EQ(calc::GratMortalityFactor(Cm2000(), 109, i, 0, 10), calc::GratMortalityFactor(Cm2000(), 109, i, 0, 1));
    EXPECT_LT(calc::GratMortalityFactor(Cm2000(), 109, i, 0, 10), 1);
}

TEST(Grat, ExhaustionLimitsTheValueToWhatTheTrustCanPay) {
    calc::GratInput in;
    in.i = 0.022;
    in.term = 10;
    in.transfer = 1000000;
    in.table = &Cm2000();
    in.age = 65;
    in.annuity = 200000;  // the corpus runs out in the sixth year
    const double full = calc::Grat(in).annuityValue;
    in.exhaustion = true;
    const calc::GratResults r = calc::Grat(in);
    EXPECT_LT(r.annuityValue, full);
    EXPECT_EQ(r.factor, calc::GratMortalityFactor(Cm2000(), 65, 0.022, 0, 10));  // the full-term factor is shown

    // Five full payments leave B; the sixth pays what is left: (A - P) a(x, 5) + P a(x, 6).
    long double b = 1000000;
    for (int j = 0; j < 5; ++j) b = 1.022L * b - 200000;
    const long double last = 1.022L * b;
    const auto a = [](int k) { return arvale::Round(arvale::TermOrLifeIncomeFactor(Cm2000(), 65, k, 0.022) / 0.022, 4); };
    EXPECT_NEAR(r.annuityValue, static_cast<double>((200000 - last) * a(5) + last * a(6)), 1e-6);

    // An annuity above the first year's whole corpus: valued at no more than what was transferred.
    in.annuity = 1100000;
    EXPECT_EQ(calc::Grat(in).annuityValue, 1000000);
    EXPECT_EQ(calc::Grat(in).taxableGift, 0);
}

TEST(Grat, ProjectionPaysWhatTheTrustHas) {
    calc::GratInput in;
    in.i = 0.05;
    in.term = 4;
    in.transfer = 100000;
    in.annuity = 40000;
    in.growth = 0.05;
    const calc::GratResults r = calc::Grat(in);
    ASSERT_EQ(r.years.size(), 4u);
    EXPECT_NEAR(r.years[0].closing, 65000, 1e-9);
    EXPECT_NEAR(r.years[1].closing, 28250, 1e-9);
    EXPECT_NEAR(r.years[2].payment, 29662.5, 1e-9);  // less than the annuity: all there is
    EXPECT_EQ(r.years[2].closing, 0);
    EXPECT_EQ(r.years[3].payment, 0);
    EXPECT_EQ(r.endValue, 0);  // never below 0
}

class GratWindow : public arvale::test::WindowTest {
protected:
    Texts results() {
        return {text("recannuitystring"), text("annuityanswerstring"), text("annuityvaluestring"),
                text("taxablegiftstring"), text("endvaluestring")};
    }
};

TEST_F(GratWindow, ZeroedOutLevelAnnuityAndItsProjection) {
    CalculatorForm& win = open("Tform17");
    EXPECT_EQ(win["calcbutton"].caption, "&Calculate");
    EXPECT_FALSE(win["agestring"].enabled);
    EXPECT_FALSE(win["exhaustionbutton"].enabled);
    EXPECT_FALSE(win["currentmortalitybutton"].enabled);

    enter({{"interestrate", "2.2"}, {"termstring", "10"}, {"transferamountstring", "1000000"}});
    EXPECT_EQ(text("recannuitystring"), "$112,494.80");  // shown on leaving the amount
    ASSERT_TRUE(calculate({{"annualannuitystring", "112494.80"}, {"growthratestring", "5"}}));
    EXPECT_EQ(results(), (Texts{"$112,494.80", "8.8893", "$1,000,000.00", "$0.00", "$213,947.12"}));
    EXPECT_EQ(win["calcbutton"].caption, "Calculate");

    const auto& grid = win["ecogrid"];
    ASSERT_EQ(grid.rowCount(), 12);
    EXPECT_EQ(grid.cell(0, 0), "    Year");
    EXPECT_EQ(grid.cell(0, 2), "        1");
    EXPECT_EQ(grid.cell(0, 11), "      10");
    EXPECT_EQ(grid.cell(1, 2), "   $1,000,000");
    EXPECT_EQ(grid.cell(2, 2), "   $50,000");
    EXPECT_EQ(grid.cell(3, 2), "    $112,495");
    EXPECT_EQ(grid.cell(4, 11), "   $213,947");

    // The growth rate touches only the end value.
    enter({{"growthratestring", "6"}});
    EXPECT_EQ(win["calcbutton"].caption, "Recalculate");
    EXPECT_EQ(win["endvaluestring"].colour, arvale::form::colour::Silver);
    EXPECT_EQ(win["taxablegiftstring"].colour, arvale::form::colour::White);

    // The economic page calculates when chosen.
    win.switchPage("TabbedNotebook1", 1);
    EXPECT_TRUE(win.resultsCurrent());
    EXPECT_EQ(win.focused(), "ecogrid");

    const Texts page = reportTexts(win);
    for (const char* t : {"Grantor Retained Annuity Trust (\"GRAT\")", "GRAT Economic Analysis", "$112,494.80", "N/A",
                          "Opening Balance", "      10"})
        EXPECT_TRUE(arvale::test::Contains(page, t)) << t;
}

TEST_F(GratWindow, OptionsChecksAndCaseFile) {
    CalculatorForm& win = open("Tform17");
    enter({{"mortalitybutton", "1"}});
    EXPECT_TRUE(win["agestring"].enabled);
    EXPECT_EQ(win.focused(), "agestring");
    EXPECT_TRUE(win["exhaustionbutton"].enabled);
    const std::vector<std::pair<Inputs, std::string>> checks = {
        {{{"termstring", "1"}}, "Term must be greater than one year!"},
        {{{"agestring", "110"}}, "Maximum Age = 109!"},
        {{{"increasestring", "21"}}, "May not exceed 20%!"},
    };
    for (const auto& [inputs, message] : checks) {
        enter(inputs);
        EXPECT_EQ(messages(), Texts{message});
        EXPECT_EQ(win.focused(), inputs[0].first);
        win.type(inputs[0].first, "2");
    }
    ASSERT_TRUE(calculate({{"interestrate", "2.2"}, {"termstring", "10"}, {"agestring", "65"}, {"increasestring", "0"},
                           {"transferamountstring", "1000000"}, {"annualannuitystring", "200000"},
                           {"exhaustionbutton", "1"}, {"table2000cmbutton", "1"}}));
    const Texts shown = results();

    const std::string saved = (dir / "case.qvh").string();
    saveCase(win, saved);
    EXPECT_EQ(arvale::test::FileBytes(saved),
              arvale::test::FileBytes(
                  writeCase("expected.qvh", {11, 2.2, 65, 10, 0, 1000000, 200000, 0, 1, 1, 1}, /*real48=*/true)));
    CalculatorForm& reopened = openedCase("Tform17", saved);
    EXPECT_TRUE(reopened["mortalitybutton"].checked);
    EXPECT_TRUE(reopened["exhaustionbutton"].checked);
    EXPECT_TRUE(reopened["agestring"].enabled);
    EXPECT_TRUE(reopened["table2000cmbutton"].checked);
    EXPECT_EQ(results(), shown);

    // Turning mortality off clears the exhaustion option and locks the age and the tables.
    enter({{"mortalitybutton", "0"}});
    EXPECT_FALSE(reopened["exhaustionbutton"].checked);
    EXPECT_FALSE(reopened["agestring"].enabled);
    EXPECT_FALSE(reopened["Table90cmbutton"].enabled);

    openCase(reopened, writeCase("other.qvh", {12, 2.2}, true));
    EXPECT_EQ(messages(), Texts{"Wrong input for GRATs"});

    // Clear leaves nothing a Calculate could use unseen; a term of 0 is refused, not divided by.
    reopened.click("clearbutton");
    EXPECT_EQ(reopened.amount("transferamountstring"), 0);
    enter({{"interestrate", "2.2"}, {"termstring", "0"}, {"increasestring", "0"}, {"growthratestring", "0"}});
    messages();
    reopened.click("calcbutton");
    EXPECT_EQ(messages(), Texts{"Term must be greater than one year!"});
    EXPECT_FALSE(reopened.resultsCurrent());
}

// ---------------------------------------------------------------------------------------------------
// QPRT

TEST(Qprt, RetainedInterestsAndGift) {
    const double i = 0.022;
    // Aged 109 for a year: the residence returns for certain, no gift.
    calc::QprtResults r = calc::Qprt(Cm2000(), {109}, 1, i, 500000);
    EXPECT_EQ(r.giftFactor, 0);
    EXPECT_EQ(r.gift, 0);
    EXPECT_EQ(r.retainedValue, 500000);

    // One life: the income is the term-or-life income factor, gift and retained value add up.
    r = calc::Qprt(Cm2000(), {60}, 10, i, 500000);
    EXPECT_EQ(r.income, arvale::Round(arvale::TermOrLifeIncomeFactor(Cm2000(), 60, 10, i), 5));
    EXPECT_EQ(r.gift + r.retainedValue, 500000);
    EXPECT_EQ(r.gift, std::round(r.gift));

    // A term past the table: nobody outlasts it, so nothing passes.
    EXPECT_EQ(calc::Qprt(Cm2000(), {100}, 20, i, 500000).gift, 0);
    // Two lives, the first past the table at the term's end: the second may still outlast it.
    EXPECT_GT(calc::Qprt(Cm2000(), {100, 60}, 20, i, 500000).gift, 0);
    // Two young lives, a short term: the chance both die is too small to keep.
    EXPECT_EQ(calc::Qprt(Cm2000(), {20, 20}, 2, i, 500000).reversion, 0);
}

class QprtWindow : public arvale::test::WindowTest {};

TEST_F(QprtWindow, LivesChecksCaseFileAndReport) {
    CalculatorForm& win = open("TQform");
    EXPECT_EQ(win.caption, "Qualified Personal Residence Trust (\"QPRT\")");
    EXPECT_FALSE(win["agestring2"].visible);
    enter({{"numberoflivesstring", "2"}});
    EXPECT_TRUE(win["agestring2"].visible);
    enter({{"numberoflivesstring", "3"}});
    EXPECT_EQ(messages(), Texts{"Maximum number of lives = 2!"});
    enter({{"numberoflivesstring", "1"}, {"termstring", "0"}});
    EXPECT_EQ(messages(), Texts{"Impermissible term length"});
    enter({{"termstring", "10"}, {"agestring", "-1"}});
    EXPECT_EQ(messages(), Texts{"Maximum Age = 109!"});
    win.type("agestring", "109");

    ASSERT_TRUE(calculate({{"interestrate", "2.2"}, {"agestring", "109"}, {"termstring", "1"},
                           {"residencevaluestring", "500000"}, {"table2000cmbutton", "1"}}));
    EXPECT_EQ(text("Giftstring"), "0");
    EXPECT_EQ(text("residencegiftstring"), "$0");
    EXPECT_EQ(text("retainedvalue"), "$500,000");
    EXPECT_EQ(text("AnnuityPayablestring"), "$1,022,077");

    // Six 6-byte values, then the number of lives and the second age.
    const std::string saved = (dir / "case.qvg").string();
    saveCase(win, saved);
    EXPECT_EQ(arvale::test::FileBytes(saved),
              arvale::test::FileBytes(writeCase("expected.qvg", {2001, 2.2, 109, 1, 500000, 1, 1, 0}, true)));
    // An older file of six values leaves the lives as the window shows them.
    CalculatorForm& two = open("TQform");
    enter(two, "numberoflivesstring", "2");
    enter(two, "agestring2", "60");
    openCase(two, writeCase("older.qvg", {2001, 2.2, 109, 1, 500000, 1}, true));
    EXPECT_EQ(two["numberoflivesstring"].text, "2");
    EXPECT_EQ(two["interestrate"].text, "2.2");
    EXPECT_NE(two["Giftstring"].text, "0");  // computed for two lives, the second aged 60
    openCase(two, writeCase("other.qvg", {2002}, true));
    EXPECT_EQ(messages(), Texts{"Wrong input for QPRT"});

    const Texts page = reportTexts(two);
    for (const char* t : {"Qualified Personal Residence Trust (\"QPRT\")", "(Assumes Retained Reversion)", "60",
                          "Table 2000CM", "Annuity Payable if Trust Ceases to Qualify  as a QPRT:"})
        EXPECT_TRUE(arvale::test::Contains(page, t)) << t;
}

}  // namespace
