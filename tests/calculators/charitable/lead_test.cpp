// The charitable lead annuity trust (with its shark-fin payments and economic analysis) and the lead
// unitrust, driven as a user drives them. Worked values are on Table 2000CM unless a case says
// otherwise.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "calculators/charitable/lead_annuity.h"
#include "calculators/charitable/lead_economics.h"
#include "calculators/charitable/shark_fin.h"
#include "core/factors.h"
#include "core/mortality.h"
#include "core/numbers.h"
#include "core/real48.h"
#include "rates/rate_client.h"
#include "shell/form/report_bindings.h"
#include "shell/report/report.h"

#include "../window_test.h"

namespace {

namespace fs = std::filesystem;
namespace colour = arvale::form::colour;
using arvale::form::HttpResult;
using arvale::test::FieldTexts;
using arvale::test::Inputs;
using arvale::test::Names;
using arvale::test::Texts;
using namespace arvale::calculators;

// Result fields of the lead annuity window, in the order each ResultCase lists its expected texts:
// payout rate, annuity factor, adjustment, adjusted factor, annuity value, the eroding-corpus
// limit, remainder.
const Names kLeadResults = {"payratestring",     "annuityanswerstring", "annuityadjustmentanswerstring",
                            "adjustedannuityanswerstring", "annuityvaluetext", "charitable_annuity",
                            "remaindervaluetext"};
// Result fields of the lead unitrust window, in ResultCase order: adjustment factor, adjusted
// payout rate, two factors, then the lead interest's value and the remainder's value in dollars.
const Names kUnitrustResults = {"adjstring",           "adjustedpayratestring", "lifefactorstring",
                                "remainderanswerstring", "unitrustvaluestring", "remaindervaluestring"};

// "$1,234.56" as a number.
double Dollars(std::string text) {
    // Both signs are stripped before parsing, so "$1,234.56" becomes "1234.56" and then 1234.56. A
    // minus sign is left in place and still parses.
    std::erase(text, '$');
    std::erase(text, ',');
    return arvale::StrToFloat(text);
}

// Every case that does not pick its own table uses 2000CM. This fetches the same table object for
// the direct factor calls.
const arvale::MortalityTable& Cm2000() { return arvale::MortalityTable::ForCode(arvale::kTable2000CM); }

// One row of a table-driven window test. `why` labels the failure trace, `inputs` are typed in
// order, and `results` pairs position by position with the field names given to checkResultTable.
struct ResultCase {
    const char* why;
    Inputs inputs;
    Texts results;  // "*" = not checked here
};

// The regulation's own example of the eroding corpus: a life aged 60, $1,000,000 paying $100,000 at
// the end of each year, 6.8 percent, Table 2000CM.
const Inputs kExample5 = {{"table2000cmbutton", "1"},         {"interestrate", "6.8"},
                          {"agestring1", "60"},               {"trustcontributiontext", "1000000"},
                          {"annualannuitytext", "100000"}};

// Base fixture for all four suites. It adds result reading and the grid-row helper to the window
// harness's open/enter/calculate/messages calls.
class LeadWindow : public arvale::test::WindowTest {
protected:
    // Reads the display texts of the named fields in order, for whole-result comparisons before
    // and after a step.
    Texts results(const Names& names) { return FieldTexts(w(), names); }

    // Each case gets a fresh window so no earlier case's inputs or period buttons leak in. The
    // table button is pressed before the case's own inputs, so a case can still override it.
    void checkResultTable(const char* className, const Names& names, const std::vector<ResultCase>& cases) {
        for (const ResultCase& c : cases) {
            SCOPED_TRACE(c.why);
            open(className);
            enter({{"table2000cmbutton", "1"}});
            // Drains messages left by opening and by choosing the table, so the check below sees
            // only what Calculate produced.
            messages();
            // On failure the pending messages are printed, since a refusal is the usual reason
            // Calculate returns false.
            ASSERT_TRUE(calculate(c.inputs)) << ::testing::PrintToString(messages());
            EXPECT_EQ(messages(), Texts{});  // these windows test nothing and warn of nothing
            // Any expected text equal to "*" is skipped, so a case can pin only the fields it is
            // about.
            arvale::test::ExpectFieldTexts(w(), names, c.results, "*");
        }
    }

    // Row `row` of the economic grid, its five cells.
    Texts gridRow(int row) {
        // The grid always has five columns: year, opening balance, growth, annuity and closing
        // balance, as the heading row in the economics test shows.
        Texts out;
        for (int c = 0; c < 5; ++c) out.push_back(w()["ecogrid"].cell(c, row));
        return out;
    }
};

// ---------------------------------------------------------------------------------------------------
// Lead annuity trust: values

class LeadAnnuity : public LeadWindow {};

// Traces for the first case: payout rate 100,000 / 1,000,000 = 10.00; annuity value 100,000 ×
// 10.3068 = $1,030,680.00; the limit $893,900.62 is smaller, so the remainder is 1,000,000 −
// 893,900.62 = $106,099.38. In the quarterly life case, 7.4223 × 1.0368 = 7.6954, and 1,000 ×
// 7.6954 = 7,695.40 plus the 250 quarterly payment gives $7,945.40.
TEST_F(LeadAnnuity, WorkedValuesForEachPeriodAndTiming) {
    // The term cases show the adjustment multiplying the factor. Quarterly, 8.8893 × 1.0082 =
    // 8.9622, so 6,000 × 8.9622 = $53,773.20. At the beginning of each year, 8.8893 × 1.022 =
    // 9.0849. At 20,000 a year the value of $177,786.00 exceeds the trust, and the remainder stops
    // at $0.00 rather than going negative.
    const std::vector<ResultCase> cases = {
        // Unlimited the annuity is worth more than the trust; limited by the corpus it is worth the
        // 17 full payments and a last partial one the corpus can make while the donor lives.
        {"the regulation's example: the corpus runs dry in year 18", kExample5,
         {"10.00", "10.3068", "1.0000", "10.3068", "$1,030,680.00", "$893,900.62", "$106,099.38"}},
        {"an annuity below the corpus's yield never exhausts it: the limit is the annuity itself",
         {{"interestrate", "2.2"}, {"agestring1", "65"}, {"trustcontributiontext", "100000"},
          {"annualannuitytext", "2000"}},
         {"2.00", "14.0065", "1.0000", "14.0065", "$28,013.00", "$28,013.00", "$71,987.00"}},
        // The annuity is the end-of-period one plus the first payment, the limit uses the
        // beginning-of-period adjustment: here, though the corpus is never exhausted, the limit is
        // the smaller and the remainder follows it.
        {"a life paid at the beginning",
         {{"interestrate", "10"}, {"freqbox", "Quarterly"}, {"payatbeginningbutton", "1"}, {"agestring1", "65"},
          {"trustcontributiontext", "100000"}, {"annualannuitytext", "1000"}},
         {"1.00", "7.4223", "1.0368", "7.6954", "$7,945.40", "$7,881.00", "$92,119.00"}},
        {"shorter of life or term",
         {{"interestrate", "2.2"}, {"combobutton", "1"}, {"agestring1", "70"}, {"termstring", "10"},
          {"trustcontributiontext", "100000"}, {"annualannuitytext", "6000"}},
         {"6.00", "7.6517", "1.0000", "7.6517", "$45,910.20", "$45,910.20", "$54,089.80"}},
        {"shorter of life or term at the beginning of each quarter",
         {{"interestrate", "2.2"}, {"combobutton", "1"}, {"freqbox", "Quarterly"}, {"payatbeginningbutton", "1"},
          {"agestring1", "70"}, {"termstring", "10"}, {"trustcontributiontext", "100000"},
          {"annualannuitytext", "6000"}},
         {"6.00", "7.6517", "1.0137", "7.7565", "$46,539.00", "*", "$53,461.00"}},
        // Past age 109 no one survives the term: the factor has no v^n term and is the life factor.
        {"shorter of life or term running past age 109",
         {{"interestrate", "5"}, {"combobutton", "1"}, {"agestring1", "105"}, {"termstring", "10"},
          {"trustcontributiontext", "100000"}, {"annualannuitytext", "1000"}},
         {"1.00", "1.4537", "1.0000", "1.4537", "$1,453.70", "*", "$98,546.30"}},
        {"the same life alone",
         {{"interestrate", "5"}, {"agestring1", "105"}, {"trustcontributiontext", "100000"},
          {"annualannuitytext", "1000"}},
         {"1.00", "1.4537", "1.0000", "1.4537", "$1,453.70", "$1,453.70", "$98,546.30"}},
        {"term of years: general number format, no eroding-corpus limit",
         {{"interestrate", "2.2"}, {"termofyearsbutton", "1"}, {"freqbox", "Quarterly"}, {"termstring", "10"},
          {"trustcontributiontext", "100000"}, {"annualannuitytext", "6000"}},
         {"6.00", "8.8893", "1.0082", "8.9622", "$53,773.20", "Not applicable", "$46,226.80"}},
        {"term of years paid at the beginning of each year: the adjustment is 1 + i",
         {{"interestrate", "2.2"}, {"termofyearsbutton", "1"}, {"payatbeginningbutton", "1"}, {"termstring", "10"},
          {"trustcontributiontext", "100000"}, {"annualannuitytext", "6000"}},
         {"6.00", "8.8893", "1.022", "9.0849", "$54,509.40", "Not applicable", "$45,490.60"}},
        {"a term-of-years annuity worth more than the trust leaves no remainder",
         {{"interestrate", "2.2"}, {"termofyearsbutton", "1"}, {"termstring", "10"},
          {"trustcontributiontext", "100000"}, {"annualannuitytext", "20000"}},
         {"20.00", "8.8893", "1", "8.8893", "$177,786.00", "Not applicable", "$0.00"}},
    };
    // The class name picks which window open() builds. The lead annuity window is named
    // Tlead_annuityform.
    checkResultTable("Tlead_annuityform", kLeadResults, cases);
}

// Calls the calculator functions directly, with no window, to pin the year count and the partial
// final payment separately from the displayed value.
TEST_F(LeadAnnuity, ErodingCorpusFollowsTheRegulationsExample) {
    const arvale::MortalityTable& table = Cm2000();
    // The arguments are contribution, annual annuity, rate as a fraction, payments per year,
    // timing, and age.
    EXPECT_EQ(ErodingCorpusYears(1000000, 100000, 0.068, 1, false, 60), 18);
    // The 1.0 is the end-of-period adjustment, and the 18 feeds back the year count found just
    // above.
    const ErodingCorpus e = ErodingCorpusValue(table, 1000000, 100000, 0.068, 1.0, 60, 18);
    EXPECT_NEAR(e.finalPayment, 32712.42, 0.005);
    EXPECT_NEAR(e.value, 893900.62, 0.005);
    // The regulation rounds its last payment otherwise and finds $893,900.68.
    EXPECT_NEAR(e.value, 893900.68, 0.10);
}

// The period counts in the first two cases convert to years by one-decimal rounding and then
// rounding up: 73 / 12 = 6.083 becomes 6.1 and then 7, while 72 / 12 = 6.0 stays 6. In both
// never-exhausted cases the count is 111 minus the age: 51 from 60 and 111 from 0.
TEST_F(LeadAnnuity, ErodingCorpusYearsCountPartYearsAndEndAtAge110) {
    struct Case {
        const char* why;
        double contribution, annuity, i;
        int m;
        bool atBeginning;
        int age, years;
    };
    // The annuity of 5,000 on 100,000 at 5 percent equals the yield exactly, so the balance never
    // falls. A beginning payment of 2,000 on 1,000 overdraws the trust before any interest, giving
    // zero years.
    const Case cases[] = {
        {"monthly, first overdrawn in period 73: 6.083 is 6.1, so 7 years", 100000, 19200, 0.05, 12, false, 60, 7},
        {"monthly, first overdrawn in period 72: 6.0 years exactly", 100000, 19300, 0.05, 12, false, 60, 6},
        {"an annuity equal to the yield keeps the corpus whole until age 110", 100000, 5000, 0.05, 1, false, 60, 51},
        {"never exhausted from age 0", 100000, 100, 0.05, 4, false, 0, 111},
        {"the first payment at the beginning is more than the corpus", 1000, 2000, 0.05, 1, true, 60, 0},
    };
    // The `why` text is streamed into each failure, so a failing row names itself without a scoped
    // trace.
    for (const Case& c : cases)
        EXPECT_EQ(ErodingCorpusYears(c.contribution, c.annuity, c.i, c.m, c.atBeginning, c.age), c.years) << c.why;

    // Never exhausted: both life annuities are the full life annuity, so the limit is the annuity.
    const ErodingCorpus whole = ErodingCorpusValue(Cm2000(), 100000, 5000, 0.05, 1.0, 60, 51);
    // RemainderFactor takes an array of ages, one per life, so a single life is passed as a
    // one-element array.
    const int sixty[] = {60};
    EXPECT_NEAR(whole.value, 5000 * arvale::LifeAnnuityFactor(arvale::RemainderFactor(Cm2000(), sixty, 0.05), 0.05),
                1e-6);
    // From age 0 at 12 percent the term-certain factors of years 110 and 111 are the same to four
    // decimals: the last payment cannot be told apart and the annuity is valued as full payments.
    EXPECT_EQ(ErodingCorpusYears(100000, 100, 0.12, 1, false, 0), 111);
    // Only finiteness and sign are checked here. The same-to-four-decimals factors must not lead
    // to a division that yields infinity or NaN.
    const ErodingCorpus far = ErodingCorpusValue(Cm2000(), 100000, 100, 0.12, 1.0, 0, 111);
    EXPECT_TRUE(std::isfinite(far.value));
    EXPECT_GT(far.value, 0);
    // Nothing left after the first payment: the charity receives the whole corpus at once.
    EXPECT_EQ(ErodingCorpusValue(Cm2000(), 1000, 2000, 0.05, 1.05, 60, 0).value, 1000);
}

// Goes through the window to check that the zero-year eroding corpus reaches the displayed fields.
// The charitable value is capped at the contribution, and the remainder is zero.
TEST_F(LeadAnnuity, LimitReplacesTheRemainderOnlyBelowBothTheAnnuityAndTheContribution) {
    // Paid at the beginning, the first payment alone exceeds the trust: the charity has it all.
    open("Tlead_annuityform");
    ASSERT_TRUE(calculate({{"table2000cmbutton", "1"}, {"interestrate", "5"}, {"payatbeginningbutton", "1"},
                           {"agestring1", "60"}, {"trustcontributiontext", "1000"}, {"annualannuitytext", "2000"}}));
    EXPECT_EQ(text("charitable_annuity"), "$1,000.00");
    EXPECT_EQ(text("remaindervaluetext"), "$0.00");
    // The payout rate is not capped: 2,000 / 1,000 is shown as 200.00 even though the trust cannot
    // pay it.
    EXPECT_EQ(text("payratestring"), "200.00");
}

// Each row gives, for one period button, the expected enabled or visible state of the timing
// group, age, term, annuity, growth and percent controls, the shark-fin button, and where focus
// lands. The caption check shows that every period change relabels Calculate as Recalculate.
TEST_F(LeadAnnuity, PaymentPeriodEnablesItsControls) {
    struct Case {
        const char* button;
        bool timing, age, term, annuity, growth, percent, sharkButton;
        const char* focus;
    };
    const Case cases[] = {
        {"sharkbutton", false, false, true, false, true, true, true, "termstring"},
        {"combobutton", true, true, true, true, true, false, false, "combobutton"},  // the focus stays
        {"termofyearsbutton", true, false, true, true, true, false, false, "termstring"},
        {"lifebutton", true, true, false, true, false, false, false, "agestring1"},
    };
    // The state right after opening: life period, term disabled and grey, and an economic grid
    // pre-sized to 10,000 rows whose first column numbers the rows.
    open("Tlead_annuityform");
    EXPECT_EQ(w().focused(), "interestrate");
    EXPECT_FALSE(w()["termstring"].enabled);
    EXPECT_EQ(w()["termstring"].colour, colour::Silver);
    EXPECT_EQ(w()["charitable_annuity"].colour, colour::Silver);
    EXPECT_EQ(w()["ecogrid"].rowCount(), 10000);
    EXPECT_EQ(w()["ecogrid"].cell(0, 9999), "9999");
    // The buttons are clicked in sequence in one window, so each row's expectations also cover the
    // switch from the previous period. For example, combobutton after sharkbutton leaves focus on
    // combobutton.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        w().click(c.button);
        EXPECT_EQ(w()["GroupBox4"].enabled, c.timing);
        EXPECT_EQ(w()["mortalitybox"].enabled, c.age);
        EXPECT_EQ(w()["agestring1"].enabled, c.age);
        EXPECT_EQ(w()["agestring1"].colour, c.age ? colour::White : colour::Silver);
        EXPECT_EQ(w()["termstring"].enabled, c.term);
        EXPECT_EQ(w()["termstring"].colour, c.term ? colour::White : colour::Silver);
        EXPECT_EQ(w()["annualannuitytext"].enabled, c.annuity);
        EXPECT_EQ(w()["growth_rate"].visible, c.growth);
        EXPECT_EQ(w()["pct_sign"].visible, c.percent);
        EXPECT_EQ(w()["see_shark_pmts"].visible, c.sharkButton);
        EXPECT_EQ(w().focused(), c.focus);
        EXPECT_EQ(w()["calcbutton"].caption, "&Recalculate");
    }
    // The timing keeps its setting while the shark-fin period disables it.
    w().click("payatbeginningbutton");
    w().click("sharkbutton");
    EXPECT_TRUE(w()["payatbeginningbutton"].checked);
}

// Field checks run when a field is entered and keep focus on the bad field. Refusals at Calculate
// must leave every result field as the last good calculation left it.
TEST_F(LeadAnnuity, FieldChecksAndRefusalsKeepThePreviousResults) {
    open("Tlead_annuityform");
    // 110 is one past the highest age the field accepts. The message names 109.
    enter({{"agestring1", "110"}});
    EXPECT_EQ(messages(), Texts{"Maximum Age = 109!"});
    EXPECT_EQ(w().focused(), "agestring1");
    enter({{"agestring1", "60"}, {"termofyearsbutton", "1"}, {"termstring", "41"}});
    EXPECT_EQ(messages(), Texts{"Maximum Term = 40!"});
    EXPECT_EQ(w().focused(), "termstring");

    open("Tlead_annuityform");
    ASSERT_TRUE(calculate(kExample5));
    const Texts before = results(kLeadResults);
    struct Refusal {
        Inputs inputs;
        const char* message;
        const char* focus;
    };
    // The refusals run in order in one window. Each one restores the field the previous row broke
    // before breaking another, so exactly one input is bad at each Calculate. The last row's "*"
    // focus skips the focus check.
    const Refusal refusals[] = {
        {{{"trustcontributiontext", "0"}}, "Enter a trust contribution greater than zero.", "trustcontributiontext"},
        {{{"trustcontributiontext", "1000000"}, {"annualannuitytext", "-1"}}, "Enter an annual annuity of zero or more.",
         "annualannuitytext"},
        {{{"annualannuitytext", "100000"}, {"interestrate", "0"}}, "Enter a Section 7520 rate greater than zero.",
         "interestrate"},
        {{{"interestrate", "6.8"}, {"agestring1", "-1"}}, "Minimum Age = 0!", "agestring1"},
        {{{"agestring1", "60"}, {"combobutton", "1"}, {"termstring", ""}}, "Enter the length of term.", "*"},
    };
    // expectRefused presses Calculate and checks both the message and that every kLeadResults
    // field still equals `before`.
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.message);
        enter(r.inputs);
        expectRefused(w(), r.message, kLeadResults, before);
        if (std::string(r.focus) != "*") {
            EXPECT_EQ(w().focused(), r.focus);
        }
    }
    // A term the field check never saw (a case file, a field not yet left) is refused at Calculate.
    w()["termstring"].text = "0";
    expectRefused(w(), "Minimum Term = 1!", kLeadResults, before);
    w()["termstring"].text = "45";
    expectRefused(w(), "Maximum Term = 40!", kLeadResults, before);
}

// Clear must reset the period, table and timing buttons and the frequency too, not only the text
// fields. The final Calculate shows the contribution really returned to zero.
TEST_F(LeadAnnuity, ClearResetsTheInputsAndTheKeptAmounts) {
    open("Tlead_annuityform");
    ASSERT_TRUE(calculate({{"interestrate", "2.2"}, {"combobutton", "1"}, {"agestring1", "60"}, {"termstring", "10"},
                           {"trustcontributiontext", "100000"}, {"annualannuitytext", "5000"}, {"freqbox", "Monthly"},
                           {"table80cnsmtbutton", "1"}, {"payatbeginningbutton", "1"}}));
    messages();
    // BitBtn8 is the window's clear button. The messages() call before it drains earlier output,
    // so the empty check means Clear itself raised nothing.
    w().click("BitBtn8");
    EXPECT_EQ(messages(), Texts{});
    EXPECT_EQ(FieldTexts(w(), {"interestrate", "termstring", "agestring1", "freqbox", "trustcontributiontext",
                               "annualannuitytext"}),
              (Texts{"", "", "", "Annual", "0", "0"}));
    EXPECT_TRUE(w()["lifebutton"].checked);
    EXPECT_TRUE(w()["currentmortalitybutton"].checked);
    EXPECT_TRUE(w()["payatendbutton"].checked);
    EXPECT_EQ(w().focused(), "interestrate");
    EXPECT_FALSE(w().resultsCurrent());
    // Only the rate and age are given again. The default life period then needs no term, so the
    // first missing input Calculate reaches is the contribution.
    enter({{"interestrate", "2.2"}, {"agestring1", "60"}});
    w().click("calcbutton");
    EXPECT_EQ(messages(), Texts{"Enter a trust contribution greater than zero."});
}

// Fetches the rate for the month of today and the two months before through the faked HTTP
// replies. The lowest rate is captioned BEST* and selected, and applying it fills the rate field.
TEST_F(LeadAnnuity, ThreeMonthRatesMarkTheLowestBest) {
    open("Tlead_annuityform");
    // Fixing today makes the three requested month URLs deterministic, so the replies registered
    // below are the ones the window asks for.
    services.setToday({2016, 6, 7});
    services.replies[arvale::rates::MonthlyRateUrl(2016, 6)] = HttpResult{true, 200, "2.2", {}};
    services.replies[arvale::rates::MonthlyRateUrl(2016, 5)] = HttpResult{true, 200, "2.4", {}};
    services.replies[arvale::rates::MonthlyRateUrl(2016, 4)] = HttpResult{true, 200, "2.4", {}};
    w().click("choosecurrent");
    EXPECT_EQ(w()["rate_1_button"].caption, "June ---  2.2 % BEST*");
    EXPECT_EQ(w()["rate_2_button"].caption, "May ---  2.4 %");
    EXPECT_TRUE(w()["rate_1_button"].checked);
    // Applying the chosen rate copies it into interestrate and moves focus on to the next input,
    // freqbox.
    w().click("rate_button");
    EXPECT_EQ(text("interestrate"), "2.2");
    EXPECT_EQ(w().focused(), "freqbox");
}

// ---------------------------------------------------------------------------------------------------
// Shark-fin payments

class SharkFin : public LeadWindow {
protected:
    // A shark-fin trust of `term` years with its box open.
    void openBox(const std::string& term, const std::string& contribution = "1000000") {
        // A rate, the shark-fin period, a term and a contribution are all the box needs. After the
        // term, focus moves to the button that opens the payment schedule.
        open("Tlead_annuityform");
        enter({{"interestrate", "5"}, {"sharkbutton", "1"}, {"termstring", term},
               {"trustcontributiontext", contribution}});
        EXPECT_EQ(w().focused(), "see_shark_pmts");
        w().click("see_shark_pmts");
        EXPECT_TRUE(w()["sharkbox"].visible);
    }
};

// Only the first `term` year fields are enabled. With nine payments given, zeroing out solves the
// tenth as the amount that makes the present value equal the contribution.
TEST_F(SharkFin, ZeroingOutTheFinalPaymentBringsTheValueToTheContribution) {
    openBox("10");
    for (int year = 1; year <= 40; ++year)
        EXPECT_EQ(w()[SharkFinBox::yearName(year)].enabled, year <= 10) << year;
    // Year field names come from SharkFinBox::yearName, so the test follows whatever naming the
    // box uses.
    Inputs years;
    for (int year = 1; year <= 9; ++year) years.emplace_back(SharkFinBox::yearName(year), "10000");
    enter(years);
    // The zero-out button stays disabled until its box is ticked.
    enter({{"zerocalcbox", "1"}});
    EXPECT_TRUE(w()["zerocalcbutton"].enabled);
    w().click("zerocalcbutton");
    EXPECT_TRUE(w().resultsCurrent()) << ::testing::PrintToString(messages());
    // 10,000 a year for nine years at 5 percent is worth 71,078.22; the rest comes in year 10.
    const double last = (1000000 - 71078.2167) * std::pow(1.05, 10);
    EXPECT_EQ(text("year10"), arvale::FormatCurrency(last));
    EXPECT_NEAR(w()["year10"].amount, last, 0.01);
    EXPECT_EQ(text("annuityvaluetext"), "$1,000,000.00");
    EXPECT_EQ(text("remaindervaluetext"), "$0.00");
    // A shark-fin trust has no single rate or factor, so every per-payment figure shows N/A.
    for (const char* name : {"payratestring", "annuityanswerstring", "annuityadjustmentanswerstring",
                             "adjustedannuityanswerstring", "charitable_annuity"})
        EXPECT_EQ(text(name), "N/A") << name;
    // Zeroing out is one-shot: afterwards the box is unticked and its button disabled again.
    EXPECT_FALSE(w()["zerocalcbox"].checked);
    EXPECT_FALSE(w()["zerocalcbutton"].enabled);

    // Closing the box marks the results stale even though the payments are unchanged.
    // Recalculating must give the same values from the stored amounts.
    w().click("shark_button");
    EXPECT_FALSE(w()["sharkbox"].visible);
    EXPECT_EQ(w().focused(), "growth_rate");
    EXPECT_FALSE(w().resultsCurrent());
    // Calculated again from the payments kept: the same values.
    w().click("calcbutton");
    EXPECT_EQ(text("annuityvaluetext"), "$1,000,000.00");
    EXPECT_EQ(text("remaindervaluetext"), "$0.00");
}

// With percentage entry, typing year 1 fills years 2 to `term` by compounding the percentage:
// 1,000, then 1,100, then 1,210. Years beyond the term are not touched.
TEST_F(SharkFin, PercentageIncreasesFillTheYearsOfTheTerm) {
    openBox("3");
    messages();
    // The amount is set directly on a year outside the three-year term, to show the fill stops at
    // the term.
    w()["year4"].amount = 777;  // whatever a later year held stays
    w().click("percent_entry");
    EXPECT_TRUE(w()["Increase_percent"].enabled);
    EXPECT_EQ(w()["Increase_percent"].colour, colour::White);
    EXPECT_EQ(w().focused(), "Increase_percent");
    // Entering the percentage moves focus to year1, ready for the base amount.
    enter({{"Increase_percent", "10"}});
    EXPECT_EQ(w().focused(), "year1");
    enter({{"year1", "1000"}});
    // Focus ends on the last filled year, year3, not on year2.
    EXPECT_EQ(FieldTexts(w(), {"year1", "year2", "year3"}), (Texts{"$1,000.00", "$1,100.00", "$1,210.00"}));
    EXPECT_EQ(w()["year4"].amount, 777);
    EXPECT_EQ(w().focused(), "year3");
    ASSERT_TRUE(calculate());
    // 1,000 / 1.05 + 1,100 / 1.1025 + 1,210 / 1.157625 ≈ 952.38 + 997.73 + 1,045.24 = $2,995.36,
    // the payments discounted at the 5 percent rate with each year's payment at its end.
    const double pv = 1000 / 1.05 + 1100 / std::pow(1.05, 2) + 1210 / std::pow(1.05, 3);
    EXPECT_EQ(text("annuityvaluetext"), arvale::FormatCurrency(pv));

    // Switching back to dollar entry disables and greys the percentage field. From then on each
    // year is typed on its own, and focus steps one year forward.
    w().click("dollar_entry");
    EXPECT_FALSE(w()["Increase_percent"].enabled);
    EXPECT_EQ(w()["Increase_percent"].colour, colour::Silver);
    EXPECT_EQ(w().focused(), "year1");
    enter({{"year1", "500"}});
    EXPECT_EQ(w().focused(), "year2");
    EXPECT_EQ(text("year2"), "$1,100.00");  // dollar amounts leave the later years alone
}

// 800 / 1.05 + 800 / 1.1025 ≈ 1,487.53 exceeds the 1,000 trust, so the annuity value is capped at
// the contribution and the remainder is $0.00.
TEST_F(SharkFin, PaymentsWorthMoreThanTheTrustAndOneYearTerm) {
    openBox("2", "1000");
    enter({{"year1", "800"}, {"year2", "800"}});
    ASSERT_TRUE(calculate());
    EXPECT_EQ(text("annuityvaluetext"), "$1,000.00");
    EXPECT_EQ(text("remaindervaluetext"), "$0.00");

    // Earlier payments already worth more than the trust leave no final payment to zero it out: a
    // negative one is refused and the year keeps its amount.
    enter({{"year1", "2000"}, {"zerocalcbox", "1"}});
    messages();
    // Year 1 alone is worth 2,000 / 1.05 ≈ 1,904.76, more than 1,000, so the solved year-2 payment
    // would be negative. It is refused, year2 keeps $800.00, and focus goes to it.
    w().click("zerocalcbutton");
    EXPECT_EQ(messages(), Texts{"The earlier payments are worth more than the trust contribution: no final payment "
                                "can zero out the trust."});
    EXPECT_EQ(text("year2"), "$800.00");
    EXPECT_FALSE(w().resultsCurrent());
    EXPECT_EQ(w().focused(), "year2");

    // A negative payment is no annuity: refused at Calculate, in the box opened again.
    enter({{"zerocalcbox", "0"}, {"year1", "-100"}});
    // The box is closed first so the test can show that a refusal at Calculate opens it again and
    // focuses the bad year.
    w().click("shark_button");
    messages();
    w().click("calcbutton");
    EXPECT_EQ(messages(), Texts{"Enter a payment of zero or more for each year of the term."});
    EXPECT_TRUE(w()["sharkbox"].visible);
    EXPECT_EQ(w().focused(), "year1");

    // Zeroing out a one-year term sets its only payment.
    openBox("1", "1000");
    // With one year there are no earlier payments, so the year-1 amount of 100 is replaced by
    // 1,000 × 1.05 = $1,050.00.
    enter({{"year1", "100"}, {"zerocalcbox", "1"}});
    messages();
    w().click("zerocalcbutton");
    EXPECT_EQ(messages(), Texts{});
    EXPECT_EQ(text("year1"), "$1,050.00");
    EXPECT_EQ(text("annuityvaluetext"), "$1,000.00");
}

// ---------------------------------------------------------------------------------------------------
// Economic analysis

class Economics : public LeadWindow {};

// In six years of 25,000 from 100,000 with no growth, the closing balances are 75,000, 50,000,
// 25,000, 0 and −25,000. Year 6 opens at −25,000 but is computed from zero.
TEST_F(Economics, ProjectionCarriesANegativeBalanceOnceThenStartsFromZero) {
    const std::vector<double> pay(6, 25000);
    // The arguments are opening balance, growth rate as a fraction, periods per year, and one
    // payment per year. One projected year comes back for each payment.
    const std::vector<EconomicYear> years = ProjectTrust(100000, 0, 1, pay);
    ASSERT_EQ(years.size(), 6u);
    EXPECT_EQ(years[3].closing, 0);
    EXPECT_EQ(years[4].closing, -25000);
    EXPECT_EQ(years[5].opening, -25000);
    EXPECT_EQ(years[5].closing, -25000);  // from 0, less the year's payment

    // Monthly payments without growth: each year the balance falls by the annual annuity exactly.
    const std::vector<EconomicYear> monthly = ProjectTrust(120000, 0, 12, std::vector<double>(3, 12000));
    // With no growth the period split cannot change the totals: after year r + 1 the balance is
    // exactly 120,000 − 12,000 × (r + 1).
    for (std::size_t r = 0; r < monthly.size(); ++r) EXPECT_EQ(monthly[r].closing, 120000 - 12000.0 * (r + 1)) << r;

    // Growth accrues each period on the balance at its start and is credited at the year's end.
    const std::vector<EconomicYear> grown = ProjectTrust(100000, 0.12, 2, std::vector<double>(1, 10000));
    // Two periods at 12 percent accrue 6 percent each: 6,000 on 100,000, then 5,000 is paid, then
    // 5,700 on 95,000. So growth is 11,700 and the closing balance is 101,700.
    EXPECT_DOUBLE_EQ(grown[0].growth, 6000 + 0.06 * 95000);
    EXPECT_DOUBLE_EQ(grown[0].closing, 100000 - 10000 + 6000 + 5700);
}

// Runs the same six-year schedule through the window. The grid shows a heading row, one row per
// year and a trailing blank row, and the chart plots payments against balances.
TEST_F(Economics, GridShowsTheProjectionAndTheChartFollowsIt) {
    open("Tlead_annuityform");
    ASSERT_TRUE(calculate({{"interestrate", "2.2"}, {"termofyearsbutton", "1"}, {"termstring", "6"},
                           {"trustcontributiontext", "100000"}, {"annualannuitytext", "25000"}, {"growth_rate", "0"}}));
    const arvale::form::Control& grid = w()["ecogrid"];
    // Eight rows: the heading, six years and the blank row.
    EXPECT_EQ(grid.rowCount(), 8);
    EXPECT_EQ(gridRow(0), (Texts{"    Year", "Opening Balance", "  0% Growth", "    Annuity", "Closing Balance"}));
    EXPECT_EQ(gridRow(1), (Texts{"       1", "   $100,000", "    $0", "    $25,000", "   $75,000"}));
    EXPECT_EQ(gridRow(5), (Texts{"       5", "   $0", "    $0", "    $25,000", "   -$25,000"}));
    EXPECT_EQ(gridRow(6), (Texts{"       6", "   -$25,000", "    $0", "    $25,000", "   -$25,000"}));
    EXPECT_EQ(gridRow(7), (Texts{"   ", "   ", "   ", "   ", "   "}));
    EXPECT_EQ(grid.fontColour, 8388608u);  // navy

    const arvale::report::Chart& chart = w()["ecochart"].chart;
    ASSERT_EQ(chart.categories.size(), 6u);
    EXPECT_EQ(chart.categories.front(), "1");
    ASSERT_EQ(chart.series.size(), 2u);
    // The first series holds the annual payments, the second the closing balances.
    EXPECT_EQ(chart.series[0].values, std::vector<double>(6, 25000));
    // The trust runs dry in year 4: the line stays on zero where the schedule shows the shortfall.
    EXPECT_EQ(chart.series[1].values, (std::vector<double>{75000, 50000, 25000, 0, 0, 0}));
    EXPECT_TRUE(w()["ecochart"].visible);

    // Selecting the page calculates and gives the grid the focus; a 1-year term is one row and a
    // blank one, with the growth rate as typed in the heading.
    enter({{"termstring", "1"}, {"growth_rate", "5.5"}});
    // Page 1 of the notebook is the economic analysis. Switching to it recalculates with the
    // changed term and growth, then focuses the grid.
    w().switchPage("TabbedNotebook1", 1);
    EXPECT_TRUE(w().resultsCurrent());
    EXPECT_EQ(w().focused(), "ecogrid");
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(gridRow(0)[2], "  5.5% Growth");
    // Growth of 5.5 percent on 100,000 is 5,500, and 100,000 + 5,500 − 25,000 = $80,500.
    EXPECT_EQ(gridRow(1), (Texts{"       1", "   $100,000", "    $5,500", "    $25,000", "   $80,500"}));
    EXPECT_EQ(gridRow(2), (Texts{"   ", "   ", "   ", "   ", "   "}));

    // A trust for a life has no projection: a notice, and no chart.
    w().switchPage("TabbedNotebook1", 0);
    // A life period has no fixed term to project, so the grid shows only a two-cell notice and
    // blank rows, and the chart is emptied and hidden.
    enter({{"lifebutton", "1"}, {"agestring1", "60"}});
    w().switchPage("TabbedNotebook1", 1);
    EXPECT_TRUE(w().resultsCurrent());
    EXPECT_EQ(gridRow(0), (Texts{"For term ", "lead trusts only", "", "", ""}));
    for (int r = 1; r < grid.rowCount(); ++r) EXPECT_EQ(gridRow(r), (Texts{"", "", "", "", ""})) << r;
    EXPECT_TRUE(w()["ecochart"].chart.Empty());
    EXPECT_FALSE(w()["ecochart"].visible);
}

// ---------------------------------------------------------------------------------------------------
// Case file and report

class LeadCase : public LeadWindow {};

// The case file holds sixty values, each in the six-byte real format. Some are checked by index
// against the inputs: rate 5, term 3, contribution 100,000, the 1990 table code, payments 1,000
// and 90,000.50, and growth 4.25 percent stored as 0.0425. The "2,000" and "$90,000.50" entries
// show that typed commas and dollar signs are accepted.
TEST_F(LeadCase, SixtySixByteValuesRoundTripAndReopenTheSharkFinTrust) {
    open("Tlead_annuityform");
    enter({{"table90cmbutton", "1"}, {"interestrate", "5"}, {"freqbox", "Weekly"}, {"sharkbutton", "1"},
           {"termstring", "3"}, {"trustcontributiontext", "100000"}, {"growth_rate", "4.25"}});
    w().click("see_shark_pmts");
    enter({{"year1", "1000"}, {"year2", "2,000"}, {"year3", "$90,000.50"}});
    w().click("shark_button");
    ASSERT_TRUE(calculate());
    const Texts saved = results(kLeadResults);
    // `dir` is the fixture's scratch directory, so the saved files stay within this test.
    const fs::path file = dir / "case.lat";
    w().saveCaseFileAt(file.string());
    // 60 values × 6 bytes = 360 bytes, with no header or padding.
    ASSERT_EQ(fs::file_size(file), 60u * 6);
    const std::string bytes = arvale::test::FileBytes(file);
    std::vector<double> values;
    // Each value is decoded from its own six-byte slice at offset 6 × k.
    for (int k = 0; k < 60; ++k) values.push_back(arvale::DecodeReal48(reinterpret_cast<const unsigned char*>(bytes.data()) + 6 * k));
    EXPECT_EQ(values[0], 199);
    EXPECT_EQ(values[1], 5);
    EXPECT_EQ(values[2], 3);
    EXPECT_EQ(values[14], 52);
    EXPECT_EQ(values[15], 100000);
    EXPECT_EQ(values[17], arvale::kTable90CM);
    EXPECT_EQ(values[18], 4);
    EXPECT_EQ(values[19], 1000);
    EXPECT_EQ(values[21], 90000.5);
    EXPECT_NEAR(values[59], 0.0425, 1e-12);

    // A fresh window loads the file. Loading restores the fields, the period and table buttons,
    // and which year fields are enabled, and recalculates so the results match those saved. The
    // shark-fin box itself stays closed.
    open("Tlead_annuityform");
    ASSERT_TRUE(w().openCaseFileAt(file.string()));
    EXPECT_EQ(messages(), Texts{});
    EXPECT_EQ(FieldTexts(w(), {"interestrate", "termstring", "agestring1", "freqbox", "trustcontributiontext",
                               "annualannuitytext", "growth_rate", "year1", "year3"}),
              (Texts{"5.0", "3", "0", "Weekly", "$100,000.00", "0", "4.25", "$1,000.00", "$90,000.50"}));
    EXPECT_TRUE(w()["sharkbutton"].checked);
    EXPECT_TRUE(w()["Table90cmbutton"].checked);
    EXPECT_FALSE(w()["sharkbox"].visible);
    EXPECT_TRUE(w()["year3"].enabled);
    EXPECT_FALSE(w()["year4"].enabled);
    EXPECT_TRUE(w().resultsCurrent());
    EXPECT_EQ(results(kLeadResults), saved);
    EXPECT_EQ(w().focused(), "interestrate");

    // Another calculator's file changes nothing.
    const std::string other = writeCase("other.lat", std::vector<double>(60, 6), true);
    // This file repeats one value throughout, so its first value differs from a lead annuity trust
    // file's. It is refused with a message, and the term from the earlier load is unchanged.
    EXPECT_FALSE(w().openCaseFileAt(other));
    EXPECT_EQ(messages(), Texts{"Wrong input for lead annuity trust"});
    EXPECT_EQ(text("termstring"), "3");
    // A file too short for its sixty values is refused before any field changes.
    std::vector<double> shortFile(59, 0);
    // The first value is the one the lead annuity file saved above starts with, so the check on
    // the file's kind passes and reading fails only on the missing sixtieth value.
    shortFile[0] = 199;
    // guarded catches the read failure raised inside openCaseFileAt and reports it as false
    // instead of aborting the test.
    EXPECT_FALSE(w().guarded([&] { w().openCaseFileAt(writeCase("short.lat", shortFile, true)); }));
    EXPECT_EQ(messages(), Texts{"Read beyond end of file"});
    EXPECT_EQ(text("termstring"), "3");
}

// Checks the named report values for the shorter-of period, the printed texts, and the prepared
// two-page report with its projection table and chart. It then checks that the shark-fin and life
// periods blank out what they lack.
TEST_F(LeadCase, ReportValuesAndBothPages) {
    open("Tlead_annuityform");
    ASSERT_TRUE(calculate({{"table2000cmbutton", "1"}, {"interestrate", "2.2"}, {"combobutton", "1"},
                           {"agestring1", "70"}, {"termstring", "10"}, {"trustcontributiontext", "100000"},
                           {"annualannuitytext", "6000"}, {"growth_rate", "3"}}));
    // exh_rem and remainder are compared with the window's own fields, so the report must carry
    // exactly what is displayed.
    arvale::test::ExpectReportValues(
        w(), {{"heading", "Charitable Lead Annuity Trust for Shorter of a Life or a Term of Years"},
              {"interest", "2.2"},
              {"frequency", "Annual"},
              {"beginorend", "End of Period"},
              {"age", "70"},
              {"term", "10"},
              {"contribution", "$100,000.00"},
              {"annualannuity", "$6,000.00"},
              {"p/o rate", "6.00"},
              {"exh_rem", text("charitable_annuity")},
              {"remainder", text("remaindervaluetext")},
              {"mortalitytable", "Table 2000CM"},
              {"page2header", "Lead Annuity Trust Economic Analysis"},
              {"growthlabel", "Asset Growth Rate:"},
              {"growth", "3  %"}});
    // reportTexts gathers every printed text, so these checks find strings anywhere in the report,
    // including the regulation citation and a grid cell.
    const Texts texts = reportTexts(w());
    for (const char* expected : {"25.7520-3(b)(2)(v):", "Lead Annuity Trust Economic Analysis", "Opening Balance",
                                 "   $100,000", "       10", "$45,910.20"})
        EXPECT_TRUE(arvale::test::Contains(texts, expected)) << expected;
    // The second page carries the projection's rows and its chart.
    const arvale::form::ReportJob job = w().reportJob();
    // The report is prepared from the template text and this window's bindings, the same way
    // printing builds it, so page, table and chart counts can be checked.
    const arvale::form::ReportBindings b(job);
    const arvale::report::PreparedReport prepared = arvale::report::Prepare(
        arvale::report::ParseTemplate(arvale::report::TemplateText("lead_annuity"), "lead_annuity"), b.bindings());
    ASSERT_EQ(prepared.pages.size(), 2u);
    ASSERT_EQ(prepared.tables.size(), 1u);
    EXPECT_EQ(prepared.tables[0].rows.size(), 12u);  // headings, ten years, the blank row
    ASSERT_EQ(prepared.pages[1].charts.size(), 1u);
    EXPECT_FALSE(prepared.pages[1].charts[0].bars.empty());

    // Shark-fin and term trusts name no life; a life trust has an empty second page.
    enter({{"sharkbutton", "1"}, {"termstring", "2"}});
    // Without the box's payments the two shark-fin years are empty. The printed messages show why
    // if Calculate refuses.
    ASSERT_TRUE(calculate()) << ::testing::PrintToString(messages());
    arvale::test::ExpectReportValues(w(), {{"heading", "Shark Fin Charitable Lead Annuity Trust"},
                                           {"age", "N/A"},
                                           {"annualannuity", "Variable"},
                                           {"mortalitytable", "N/A"},
                                           {"p/o rate", "N/A"}});
    // For a life trust the template still prepares two pages, but the projection table has no rows
    // and the second page has no chart.
    enter({{"lifebutton", "1"}});
    ASSERT_TRUE(calculate());
    arvale::test::ExpectReportValues(w(), {{"heading", "Charitable Lead Annuity Trust for a Life"},
                                           {"term", "N/A"},
                                           {"page2header", ""},
                                           {"growthlabel", ""},
                                           {"growth", ""}});
    const arvale::form::ReportBindings life(w().reportJob());
    const arvale::report::PreparedReport lifeReport = arvale::report::Prepare(
        arvale::report::ParseTemplate(arvale::report::TemplateText("lead_annuity"), "lead_annuity"), life.bindings());
    ASSERT_EQ(lifeReport.pages.size(), 2u);
    EXPECT_TRUE(lifeReport.tables[0].rows.empty());
    EXPECT_TRUE(lifeReport.pages[1].charts.empty());
}

// ---------------------------------------------------------------------------------------------------
// Lead unitrust

class LeadUnitrust : public LeadWindow {};

TEST_F(LeadUnitrust, WorkedValues) {
    const std::vector<ResultCase> cases = {
        {"5 percent, annual, no lag: the remainder unitrust's factors, the values the other way round",
         {{"interestrate", "7.0"}, {"payratestring", "5"}, {"agestring1", "65"}, {"contributionstring", "100000"}},
         {"1.000000", "5.000", "0.55546", "0.44454", "$55,546.00", "$44,454.00"}},
        {"6 percent, annual, no lag: F is 1",
         {{"interestrate", "2.2"}, {"payratestring", "6"}, {"agestring1", "65"}, {"contributionstring", "100000"}},
         {"1.000000", "6.000", "*", "*", "*", "*"}},
        {"quarterly at 2.2 percent",
         {{"interestrate", "2.2"}, {"payratestring", "5"}, {"freqbox", "Quarterly"}, {"agestring1", "65"},
          {"contributionstring", "100000"}},
         {"0.991891", "4.959", "*", "*", "*", "*"}},
        {"a term of 25 years is accepted: (1 - 0.05)^25 to 6 decimals",
         {{"interestrate", "2.2"}, {"payratestring", "5"}, {"termofyearsbutton", "1"}, {"termstring", "25"},
          {"contributionstring", "100000"}},
         {"1.000000", "5.000", "0.72261", "0.27739", "$72,261.00", "$27,739.00"}},
    };
    // The lead unitrust window is Tleadunitrustform. It is opened fresh and has its table chosen
    // for each case, as for the annuity window.
    checkResultTable("Tleadunitrustform", kUnitrustResults, cases);

    // Shorter of life or term with a term no life of 100 outlasts: the life factor.
    open("Tleadunitrustform");
    // At age 100 on Table 2000CM no life outlasts 30 years, so the shorter-of result must equal
    // the life-only result field for field.
    ASSERT_TRUE(calculate({{"table2000cmbutton", "1"}, {"interestrate", "2.2"}, {"payratestring", "5"},
                           {"combobutton", "1"}, {"agestring1", "100"}, {"termstring", "30"},
                           {"contributionstring", "123456.78"}}));
    const Texts shorterOf = results(kUnitrustResults);
    enter({{"lifebutton", "1"}});
    ASSERT_TRUE(calculate());
    // Because both values come from one factor and its complement, they add back to the
    // contribution however the cents were rounded.
    EXPECT_EQ(results(kUnitrustResults), shorterOf);
    // The two values add up to the contribution.
    EXPECT_NEAR(Dollars(text("unitrustvaluestring")) + Dollars(text("remaindervaluestring")), 123456.78, 1e-6);
}

// The payment lag must fit in the months of one payment period. It is checked when typed and again
// at Calculate, since changing the frequency afterwards can leave a lag that no longer fits.
TEST_F(LeadUnitrust, ChecksPeriodsAndStaleResults) {
    open("Tleadunitrustform");
    EXPECT_TRUE(w()["lifebutton"].checked);
    EXPECT_FALSE(w()["termstring"].enabled);
    // A lag of 2 months does not fit a monthly period.
    enter({{"interestrate", "2.2"}, {"payratestring", "5"}, {"freqbox", "Monthly"}, {"lagstring", "2"}});
    EXPECT_EQ(messages(), Texts{"Cannot exceed number of months in payment period!"});
    EXPECT_EQ(w().focused(), "lagstring");
    // A lag that fitted the frequency chosen before is refused at Calculate, as a typed one is.
    open("Tleadunitrustform");
    // The lag is typed while the frequency is quarterly, where 2 fits. Switching to monthly
    // afterwards does not recheck it, so the refusal comes at Calculate.
    enter({{"interestrate", "2.2"}, {"payratestring", "5"}, {"freqbox", "Quarterly"}, {"lagstring", "2"},
           {"agestring1", "65"}, {"contributionstring", "100000"}, {"freqbox", "Monthly"}});
    messages();
    w().click("calcbutton");
    EXPECT_EQ(messages(), Texts{"Cannot exceed number of months in payment period!"});
    EXPECT_FALSE(w().resultsCurrent());
    EXPECT_EQ(w().focused(), "lagstring");

    // The lag is reset so the period clicks below run without a pending lag error.
    enter({{"lagstring", "0"}});
    w().click("termofyearsbutton");
    EXPECT_FALSE(w()["mortalitybox"].enabled);
    EXPECT_EQ(w()["agestring1"].colour, colour::Silver);
    EXPECT_TRUE(w()["termstring"].enabled);
    EXPECT_EQ(w().focused(), "termstring");
    // Shorter-of enables the age and table again but leaves focus where the term-of-years click
    // put it. Only the life click moves focus to the age.
    w().click("combobutton");
    EXPECT_TRUE(w()["mortalitybox"].enabled);
    EXPECT_TRUE(w()["agestring1"].enabled);
    EXPECT_EQ(w().focused(), "termstring");
    w().click("lifebutton");
    EXPECT_EQ(w().focused(), "agestring1");

    // Editing the term makes the results stale like any other input: a report must not pair a new
    // term with the old values.
    enter({{"combobutton", "1"}, {"termstring", "10"}});
    ASSERT_TRUE(calculate());
    // type() changes the text the way keystrokes do, without leaving the field. Results must turn
    // stale on the edit itself.
    w().type("termstring", "12");
    EXPECT_FALSE(w().resultsCurrent());

    // Clear resets the unitrust window to life and a quarterly frequency, with the contribution
    // showing 0.
    w().click("BitBtn8");
    EXPECT_EQ(FieldTexts(w(), {"interestrate", "termstring", "agestring1", "payratestring", "lagstring",
                               "contributionstring", "freqbox"}),
              (Texts{"", "", "", "", "", "0", "Quarterly"}));
    EXPECT_TRUE(w()["lifebutton"].checked);
    EXPECT_EQ(w().focused(), "interestrate");
}

// Lead and remainder unitrust use the same case-file layout, so a file written by the remainder
// window (Tform12) loads here with identical inputs and factors, and saving it here reproduces the
// file byte for byte.
TEST_F(LeadUnitrust, SharesTheRemainderUnitrustsCaseFile) {
    // Saved by the remainder unitrust for one life: opens here with the same factors.
    open("Tform12");
    // The lag of 1 fits the quarterly frequency, so this case also carries a nonzero lag through
    // the shared file.
    ASSERT_TRUE(calculate({{"interestrate", "2.2"}, {"payratestring", "5"}, {"freqbox", "Quarterly"},
                           {"lagstring", "1"}, {"combobutton", "1"}, {"agestring1", "70"}, {"termstring", "15"},
                           {"contributionstring", "250000"}}));
    messages();
    // Only the shared factor fields are compared. The dollar values are read the other way round
    // between the two windows.
    const Texts factors = FieldTexts(w(), {"adjstring", "adjustedpayratestring", "lifefactorstring", "remainderanswerstring"});
    const fs::path file = dir / "case.qve";
    w().saveCaseFileAt(file.string());

    open("Tleadunitrustform");
    ASSERT_TRUE(w().openCaseFileAt(file.string()));
    EXPECT_EQ(messages(), Texts{});
    EXPECT_TRUE(w()["combobutton"].checked);
    EXPECT_EQ(FieldTexts(w(), {"interestrate", "termstring", "agestring1", "freqbox", "lagstring", "payratestring",
                               "contributionstring"}),
              (Texts{"2.2", "15", "70", "Quarterly", "1", "5", "$250,000.00"}));
    EXPECT_EQ(FieldTexts(w(), {"adjstring", "adjustedpayratestring", "lifefactorstring", "remainderanswerstring"}),
              factors);
    // Saved here, byte for byte what the remainder unitrust writes for one life, and it opens there.
    const fs::path back = dir / "back.qve";
    w().saveCaseFileAt(back.string());
    // Byte equality shows that the lead window writes no field of its own into the shared format.
    EXPECT_EQ(arvale::test::FileBytes(back), arvale::test::FileBytes(file));
    open("Tform12");
    ASSERT_TRUE(w().openCaseFileAt(back.string()));
    EXPECT_EQ(messages(), Texts{});
    EXPECT_TRUE(w().resultsCurrent());

    // A case of two lives is refused whole: this window values one life.
    open("Tleadunitrustform");
    // The rate is typed first so the refusal below can be shown to leave it, and the blank
    // contribution, unchanged.
    enter({{"interestrate", "3.0"}});
    const std::string twoLives =
        writeCase("two.qve", {6, 2.2, 0, 2, 70, 65, 0, 0, 0, 0, 0, 0, 0, 0, 4, 1, 250000, 6.5, 1, 3}, true);
    // A two-life case passes the file-kind check but is refused before any field is written.
    EXPECT_FALSE(w().guarded([&] { w().openCaseFileAt(twoLives); }));
    EXPECT_EQ(messages(), Texts{"This unitrust case has 2 lives; the lead unitrust values one life."});
    EXPECT_EQ(text("interestrate"), "3.0");
    EXPECT_EQ(text("contributionstring"), "$0.00");
    // For a term of years the lives do not count.
    const std::string term =
        writeCase("term.qve", {6, 2.2, 25, 2, 70, 65, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 100000, 5, 1, 1}, true);
    // The life count is ignored for a term of years. The result matches the 25-year factor at 5
    // percent from the worked values.
    ASSERT_TRUE(w().openCaseFileAt(term));
    EXPECT_EQ(text("remainderanswerstring"), "0.27739");
    // An annuity trust file is not a unitrust case.
    EXPECT_FALSE(w().openCaseFileAt(writeCase("crat.qv7", std::vector<double>(20, 99), true)));
    // A file of another calculator's kind gets the unitrust window's generic wrong-input message.
    EXPECT_EQ(messages(), Texts{"Wrong input for life unitrust"});
}

// For 20 years at 5 percent, 0.95^20 ≈ 0.358486 gives a deduction of $35,848.60 on 100,000, and
// the lead interest is 100,000 − 35,848.60 = $64,151.40.
TEST_F(LeadUnitrust, ReportValues) {
    open("Tleadunitrustform");
    ASSERT_TRUE(calculate({{"table2000cmbutton", "1"}, {"interestrate", "2.2"}, {"payratestring", "5"},
                           {"termofyearsbutton", "1"}, {"termstring", "20"}, {"contributionstring", "100000"}}));
    arvale::test::ExpectReportValues(w(), {{"heading", "Charitable Lead Unitrust for a Term of Years"},
                                           {"age1", "N/A"},
                                           {"term", "20"},
                                           {"frequency", "Annual"},
                                           {"mortalitytable", "N/A"},
                                           {"unitrustvalue", "$64,151.40"},
                                           {"deduction", "$35,848.60"},
                                           {"payrate", "5"},
                                           {"lag", "0"}});
    const Texts texts = reportTexts(w());
    for (const char* expected : {"Value of Lead Interest:", "$64,151.40", "5.000  %",
                                 "Valuation Date for First Full Taxable  Year Precedes First Payment"})
        EXPECT_TRUE(arvale::test::Contains(texts, expected)) << expected;
    // Switching to a life makes the report name the age and table and drop the term.
    enter({{"lifebutton", "1"}, {"agestring1", "65"}});
    ASSERT_TRUE(calculate());
    arvale::test::ExpectReportValues(w(), {{"heading", "Charitable Lead Unitrust for a Life or Lives"},
                                           {"age1", "65"},
                                           {"term", "N/A"},
                                           {"mortalitytable", "Table 2000CM"}});
    // After a successful calculation the print menu item is enabled and carries its accelerator.
    EXPECT_TRUE(w().findMenu("Print1")->enabled);
    EXPECT_EQ(w().findMenu("Print1")->caption, "&Print");
}

}  // namespace
