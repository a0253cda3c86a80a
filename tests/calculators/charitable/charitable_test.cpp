// The charitable remainder annuity trust and unitrust windows, driven as a user drives them.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calculators/charitable/crat.h"
#include "calculators/charitable/crut.h"
#include "core/mortality.h"
#include "core/real48.h"
#include "rates/rate_client.h"
#include "shell/form/registry.h"
#include "shell/form/services.h"
#include "shell/report/report.h"

#include "../window_test.h"

namespace {

namespace fs = std::filesystem;
using arvale::form::CalculatorForm;
using arvale::form::MessageKind;
namespace colour = arvale::form::colour;
using arvale::test::FieldTexts;
using arvale::test::Names;
using arvale::test::Texts;

using arvale::test::Inputs;

// The annuity trust window's result fields, in the order that results() reads them and that each
// ResultCase row lists them. The last field, probexhstring, holds the probability of exhaustion;
// the term-of-years cases expect it to be empty.
const Names kCratResults = {"payratestring",     "annuityanswerstring", "annuityadjustmentanswerstring",
                            "adjustedannuityanswerstring", "annuityvaluetext", "remaindervaluetext",
                            "probexhstring"};
// The unitrust window's six result fields, in row order. The life factor and the remainder factor
// sum to 1, so 0.55546 pairs with 0.44454. The two dollar values are those factors times the
// contribution: 0.55546 × 100000 = $55,546.00.
const Names kCrutResults = {"adjstring",           "adjustedpayratestring", "lifefactorstring",
                            "remainderanswerstring", "unitrustvaluestring", "remaindervaluestring"};

// One row of a worked-value table. The label goes to SCOPED_TRACE, the inputs go to calculate, and
// the expected texts are matched by position against resultNames.
struct ResultCase {
    const char* why;
    Inputs inputs;
    Texts results;  // in the window's result order; "*" = not checked here
};

// A trust case file of 20 six-byte reals: the file code, then 1 in every field.
void WriteCaseFile(const fs::path& path, int code) {
    // Every value starts at 1 and only values[0] is then overwritten. The first value, the file
    // code, is therefore all that tells one trust's file from the other's.
    std::vector<double> values(20, 1);
    values[0] = code;
    // Six-byte reals give a 120-byte file (20 × 6), the size the annuity round-trip test asserts
    // for a saved case.
    arvale::test::WriteCaseFile(path, values, /*real48=*/true);
}

// The shared window fixture, one trust window at a time, with the checks the trust windows share.
class Window : public arvale::test::WindowTest {
protected:
    void open(const char* className) {
        // Today's date is fixed before opening, so the three-month rate panel lists June, May and
        // April 2016 on every run, matching the rate replies the tests queue.
        services.setToday({2016, 6, 7});
        // Only "Tformcrat" selects the annuity names; any other class, such as "Tform12", gets the
        // unitrust names. This is set before the window opens because results() and every refusal
        // check read it.
        resultNames = std::string(className) == "Tformcrat" ? kCratResults : kCrutResults;
        WindowTest::open(className);
    }
    // Two calls compare equal only if every result field's text is unchanged, which is how
    // refusals are shown to keep the previous results.
    Texts results() { return FieldTexts(w(), resultNames); }

    // Each case in a fresh window of the class, its results against the case's row. The worked
    // values are those of Table 2000CM, chosen first (the window opens on the current table).
    void checkResultTable(const char* className, const std::vector<ResultCase>& cases) {
        for (const ResultCase& c : cases) {
            SCOPED_TRACE(c.why);
            // Each case gets a fresh window, so no lives, frequency, timing or period chosen by an
            // earlier case carries into the next one.
            open(className);
            // The window opens on the current table, and the worked values belong to Table 2000CM,
            // so that button is set first in every case.
            enter({{"table2000cmbutton", "1"}});
            // Reading the messages here drains whatever opening and the table choice produced, so
            // a failed calculate prints only its own messages.
            messages();
            ASSERT_TRUE(calculate(c.inputs)) << ::testing::PrintToString(messages());
            // A "*" in the row skips that field, so a case may pin only the results it is about.
            arvale::test::ExpectFieldTexts(w(), resultNames, c.results, "*");
        }
    }

    // Each refusal's inputs are entered in turn, and the results must still equal before. The
    // caller must therefore take before from a successful calculation.
    void expectRefusals(const Texts& before, const std::vector<arvale::test::Refusal>& refusals) {
        expectEachRefused(refusals, resultNames, before);
    }

    // The other trust's file (its file code) is refused with its message.
    void expectCaseFileRefused(int code) {
        // The file name carries the code, so the two codes never share a file in dir.
        const fs::path other = dir / ("other-" + std::to_string(code));
        WriteCaseFile(other, code);
        messages();
        // A refused open returns false with one message. The same text is expected whether the
        // code is 6 or 99.
        EXPECT_FALSE(w().openCaseFileAt(other.string()));
        EXPECT_EQ(messages(), Texts{"Wrong input for life unitrust"});
    }

    // Each report variable gives the text of its field on screen.
    void expectReportShowsFields(const std::vector<std::pair<const char*, const char*>>& variables) {
        arvale::test::ReportValues values;
        // Each field's text is read now, after the calculation, so the report variable must return
        // exactly what the screen shows, formatting included.
        for (const auto& [variable, field] : variables) values.emplace_back(variable, text(field));
        arvale::test::ExpectReportValues(w(), values);
    }

    Texts texts(std::initializer_list<const char*> names) {
        Texts out;
        for (const char* n : names) out.emplace_back(text(n));
        return out;
    }

    // Set by open from the class name; empty until the first open.
    Names resultNames;
};

// Both trust windows refuse at Calculate the lives, ages and term their field checks let through
// (a negative age or term passes on leaving the field), with the message and the focus on the field,
// and keep the previous results.
class TrustWindows : public Window {};

// Each window is first calculated with valid inputs so there are real results to keep. Each
// refusal row then names the inputs, the message and the field that must get the focus. The age
// row sets two lives so that agestring2 is read, and the term row selects combobutton so that the
// term is read at all.
TEST_F(TrustWindows, RefuseLivesAgesAndTermAtCalculate) {
    struct Trust {
        const char* className;
        Inputs valid;
    };
    for (const Trust& t : {Trust{"Tformcrat",
                                 {{"interestrate", "2.2"}, {"agestring1", "60"}, {"trustcontributiontext", "100000"},
                                  {"annualannuitytext", "10000"}}},
                           Trust{"Tform12",
                                 {{"interestrate", "2.2"}, {"payratestring", "5"}, {"agestring1", "65"},
                                  {"contributionstring", "100000"}}}}) {
        SCOPED_TRACE(t.className);
        open(t.className);
        ASSERT_TRUE(calculate(t.valid)) << ::testing::PrintToString(messages());
        const Texts before = results();
        expectRefusals(before,
                       {{{{"numberoflivesstring", "0"}}, "Impermissible response", "numberoflivesstring"},
                        {{{"numberoflivesstring", "11"}}, "Maximum Number of Lives = 10", "numberoflivesstring"},
                        {{{"numberoflivesstring", "2"}, {"agestring2", "-1"}}, "Minimum Age = 0!", "agestring2"},
                        {{{"numberoflivesstring", "1"}, {"combobutton", "1"}, {"termstring", "-1"}},
                         "Minimum Term = 0!", "termstring"}});
    }
}

// ---------------------------------------------------------------------------------------------------
// Annuity trust

class AnnuityTrust : public Window {
protected:
    void SetUp() override { open("Tformcrat"); }
};

TEST_F(AnnuityTrust, WorkedValuesForEachPeriodAndTiming) {
    // Worked traces for these rows. For one life, 5000 × 14.0065 = $70,032.50, and 100000 −
    // 70032.50 = $29,967.50. For the quarterly case, 7.4223 × 1.0368 = 7.6954, giving 1000 ×
    // 7.6954 = $7,695.40. Paying at the beginning adds one quarterly payment, 1000 / 4 = 250,
    // giving $7,945.40. In the exhaustion case 10000 × 16.3460 exceeds the corpus, so the
    // remainder is −$63,460.00. For a term paid at the beginning of each year, 8.8893 × 1.022 =
    // 9.0849, and × 6000 = $54,509.40.
    const std::vector<ResultCase> cases = {
        {"one life, annual, end of period",
         {{"interestrate", "2.2"}, {"agestring1", "65"}, {"trustcontributiontext", "100000"}, {"annualannuitytext", "5000"}},
         {"5.000", "14.0065", "1.0000", "14.0065", "$70,032.50", "$29,967.50", "*"}},
        {"two lives",
         {{"interestrate", "2.2"}, {"numberoflivesstring", "2"}, {"agestring1", "65"}, {"agestring2", "60"},
          {"trustcontributiontext", "1000000"}, {"annualannuitytext", "50000"}},
         {"5.000", "18.8156", "1.0000", "18.8156", "$940,780.00", "$59,220.00", "*"}},
        {"a life aged 109 dies within the year",
         {{"interestrate", "2.2"}, {"agestring1", "109"}, {"trustcontributiontext", "100000"}, {"annualannuitytext", "6000"}},
         {"6.000", "0.4892", "1.0000", "0.4892", "$2,935.20", "$97,064.80", "*"}},
        {"quarterly at the end at 10 percent",
         {{"interestrate", "10"}, {"freqbox", "Quarterly"}, {"agestring1", "65"}, {"trustcontributiontext", "100000"},
          {"annualannuitytext", "1000"}},
         {"1.000", "7.4223", "1.0368", "7.6954", "$7,695.40", "$92,304.60", "*"}},
        {"lives paid at the beginning: end-of-period adjustment plus one payment",
         {{"interestrate", "10"}, {"freqbox", "Quarterly"}, {"payatbeginningbutton", "1"}, {"agestring1", "65"},
          {"trustcontributiontext", "100000"}, {"annualannuitytext", "1000"}},
         {"1.000", "7.4223", "1.0368", "7.6954", "$7,945.40", "$92,054.60", "*"}},
        {"the exhaustion example: the corpus runs out in year 12",
         {{"interestrate", "2.2"}, {"agestring1", "60"}, {"trustcontributiontext", "100000"}, {"annualannuitytext", "10000"}},
         {"10.000", "16.3460", "1.0000", "16.3460", "$163,460.00", "-$63,460.00", "81.160"}},
        {"shorter of life or term; the corpus outlasts the term",
         {{"interestrate", "2.2"}, {"combobutton", "1"}, {"agestring1", "70"}, {"termstring", "10"},
          {"trustcontributiontext", "100000"}, {"annualannuitytext", "6000"}},
         {"6.000", "7.6517", "1.0000", "7.6517", "$45,910.20", "$54,089.80", "0.000"}},
        {"shorter of life or term at the beginning of each quarter",
         {{"interestrate", "2.2"}, {"combobutton", "1"}, {"freqbox", "Quarterly"}, {"payatbeginningbutton", "1"},
          {"agestring1", "70"}, {"termstring", "10"}, {"trustcontributiontext", "100000"}, {"annualannuitytext", "6000"}},
         {"6.000", "7.6517", "1.0137", "7.7565", "$46,539.00", "$53,461.00", "0.000"}},
        {"term of years: general number format, payout without decimals",
         {{"interestrate", "2.2"}, {"termofyearsbutton", "1"}, {"freqbox", "Quarterly"}, {"termstring", "10"},
          {"trustcontributiontext", "100000"}, {"annualannuitytext", "6000"}},
         {"6", "8.8893", "1.0082", "8.9622", "$53,773.20", "$46,226.80", ""}},
        {"term of years paid at the beginning of each year: the adjustment is 1 + i",
         {{"interestrate", "2.2"}, {"termofyearsbutton", "1"}, {"payatbeginningbutton", "1"}, {"termstring", "10"},
          {"trustcontributiontext", "100000"}, {"annualannuitytext", "6000"}},
         {"6", "8.8893", "1.022", "9.0849", "$54,509.40", "$45,490.60", ""}},
    };
    // The payout rate is the annuity over the contribution as a percent: 5000 / 100000 shows as
    // "5.000". Term-of-years rows show it without decimals, as "6".
    checkResultTable("Tformcrat", cases);
}

TEST_F(AnnuityTrust, ExhaustionTestFollowsTheCorpusPeriodByPeriod) {
    using arvale::calculators::ProbabilityOfExhaustion;
    // Each call below uses the same table, corpus, payout and rate. Only the number of lives and
    // the optional trailing term change what the result means.
    const arvale::MortalityTable& cm2000 = arvale::MortalityTable::ForCode(arvale::kTable2000CM);
    const int sixty[] = {60};
    // Balance 92,200 after year 1 and 4,110.82 after year 11; negative in year 12: l(72) / l(60).
    EXPECT_DOUBLE_EQ(ProbabilityOfExhaustion(cm2000, 100000, 10000, 0.022, 1, false, sixty), 81.16);
    // So low a payout never exhausts the corpus: every life is past 109.
    EXPECT_EQ(ProbabilityOfExhaustion(cm2000, 100000, 100, 0.05, 12, false, sixty), 0);
    // Two lives: at least one of them is still living.
    const int two[] = {60, 60};
    // From the first call, one life aged 60 outlives exhaustion in year 12 with probability
    // 0.8116, so 0.1884 is the chance it does not. Exhaustion is escaped only if both lives are
    // gone, which gives 100 × (1 − 0.1884²), about 96.45.
    EXPECT_NEAR(ProbabilityOfExhaustion(cm2000, 100000, 10000, 0.022, 1, false, two), 100 * (1 - 0.1884 * 0.1884), 1e-9);
    // The shorter of life and a term: a corpus still positive when the term ends gives 0.
    EXPECT_EQ(ProbabilityOfExhaustion(cm2000, 100000, 10000, 0.022, 1, false, sixty, 5), 0);
    // A 15-year term runs past year 12, when the corpus goes negative, so the result equals the
    // life-only 81.16. The 5-year term above ends while the balance is still positive, so it gives
    // 0.
    EXPECT_DOUBLE_EQ(ProbabilityOfExhaustion(cm2000, 100000, 10000, 0.022, 1, false, sixty, 15), 81.16);
}

TEST_F(AnnuityTrust, QualificationWarningsComeInTheirOrderAfterTheResults) {
    struct Case {
        const char* why;
        Inputs inputs;
        Texts warnings;
        // False cases put a term of 25 into the field directly and fire the click handler,
        // bypassing the field check that refuses a term above 20 on leaving the field.
        bool throughTheButton = true;
    };
    // Expected order: the exhaustion, remainder and payout warnings, in that order. The term
    // warning comes first for the shorter of life or term, and last (with its own wording) for a
    // term of years. A 60000 payout on 100000 is 60%, above the 50% limit, and 4000 is 4%, below
    // 5%.
    const std::vector<Case> cases = {
        {"exhaustion, remainder and high payout",
         {{"interestrate", "2.2"}, {"agestring1", "60"}, {"trustcontributiontext", "100000"}, {"annualannuitytext", "60000"}},
         {"Flunks 5% probability of exhaustion test! Probability is 97.826%.",
          "Remainder in remainder trust must be at least 10%!", "Payout in remainder trust may not exceed 50%!"}},
        {"a payout below 5 percent",
         {{"interestrate", "2.2"}, {"agestring1", "60"}, {"trustcontributiontext", "100000"}, {"annualannuitytext", "4000"}},
         {"Payout in remainder trust must be at least 5% of trust contribution!"}},
        {"a qualifying trust: at 10 percent a 5 percent payout never exhausts the corpus",
         {{"interestrate", "10"}, {"agestring1", "60"}, {"trustcontributiontext", "100000"}, {"annualannuitytext", "5000"}},
         {}},
        // A term above 20 is refused on leaving the field; it reaches Calculate from a case file.
        {"shorter of life or term over 20 years: the term warning first",
         {{"interestrate", "2.2"}, {"combobutton", "1"}, {"agestring1", "60"}, {"trustcontributiontext", "100000"},
          {"annualannuitytext", "5000"}},
         {"Term of remainder trust may not exceed 20 years!"},
         false},
        {"term of years over 20 years: the term warning last",
         {{"interestrate", "2.2"}, {"termofyearsbutton", "1"}, {"trustcontributiontext", "100000"},
          {"annualannuitytext", "60000"}},
         {"Remainder in remainder trust must be at least 10%!", "Payout in remainder trust may not exceed 50%!",
          "Term for remainder trust may not exceed 20 years"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        open("Tformcrat");
        enter({{"table2000cmbutton", "1"}});
        enter(c.inputs);
        if (!c.throughTheButton) w()["termstring"].text = "25";
        messages();
        if (c.throughTheButton) w().click("calcbutton");
        else w().fire("calcbuttonClick");
        // Warnings do not stop the calculation: the results are current whatever was warned.
        EXPECT_TRUE(w().resultsCurrent());
        EXPECT_EQ(messages(), c.warnings);
        // Every message a qualification check gives is of the Warning kind, unlike the refusals,
        // which block Calculate.
        for (const auto& m : services.messages) EXPECT_EQ(m.kind, MessageKind::Warning);
        // After the warnings the focus returns to the rate field, whether or not any warning was
        // given.
        EXPECT_EQ(w().focused(), "interestrate");
    }
}

TEST_F(AnnuityTrust, RefusesAZeroContributionOrLifeAnnuityBeforeCalculating) {
    ASSERT_TRUE(calculate(
        {{"interestrate", "2.2"}, {"agestring1", "60"}, {"trustcontributiontext", "100000"}, {"annualannuitytext", "5000"}}));
    const Texts before = results();
    // The rows are entered cumulatively. The third row relies on the annuity of 0 left by the
    // second, showing that the shorter-of-life-or-term period refuses it too.
    expectRefusals(
        before,
        {{{{"trustcontributiontext", "0"}}, "Enter a trust contribution greater than zero.", "trustcontributiontext"},
         {{{"trustcontributiontext", "100000"}, {"annualannuitytext", "0"}}, "Enter an annual annuity greater than zero.",
          "annualannuitytext"},
         {{{"combobutton", "1"}, {"termstring", "10"}}, "Enter an annual annuity greater than zero.",
          "annualannuitytext"}});
    // A term of years values an annuity of 0 as 0: nothing is divided by it.
    EXPECT_TRUE(calculate({{"termofyearsbutton", "1"}})) << ::testing::PrintToString(messages());
    // The annuity of 0 left by the refusals above is still in place: 0 × the term factor shows as
    // $0.00.
    EXPECT_EQ(text("annuityvaluetext"), "$0.00");
}

TEST_F(AnnuityTrust, ClearEmptiesTheFieldsCalculateThenStopsOnTheFirstEmptyOne) {
    ASSERT_TRUE(calculate({{"interestrate", "2.2"}, {"combobutton", "1"}, {"numberoflivesstring", "2"},
                           {"agestring1", "60"}, {"agestring2", "62"}, {"termstring", "10"},
                           {"trustcontributiontext", "100000"}, {"annualannuitytext", "5000"}, {"freqbox", "Monthly"},
                           {"table80cnsmtbutton", "1"}, {"payatbeginningbutton", "1"}}));
    const Texts before = results();
    messages();

    // Clicking BitBtn8 gives no message and resets every input, choice and enabled state checked
    // below.
    w().click("BitBtn8");
    EXPECT_EQ(messages(), Texts{});
    // Lives go back to "1", frequency to "Annual", and the two amounts to "0" rather than empty.
    // This is why Calculate later stops on them as not above zero, not as empty fields.
    EXPECT_EQ(texts({"interestrate", "termstring", "numberoflivesstring", "agestring1", "agestring2", "freqbox",
                     "trustcontributiontext", "annualannuitytext"}),
              (Texts{"", "", "1", "", "", "Annual", "0", "0"}));
    EXPECT_TRUE(w()["lifebutton"].checked);
    EXPECT_TRUE(w()["currentmortalitybutton"].checked);
    EXPECT_TRUE(w()["payatendbutton"].checked);
    EXPECT_FALSE(w()["agestring2"].enabled);
    EXPECT_FALSE(w()["termstring"].enabled);
    EXPECT_EQ(w().focused(), "interestrate");
    EXPECT_FALSE(w().resultsCurrent());

    // Each empty field the chosen period reads stops Calculate with the runtime's message in turn;
    // the term of a life trust is not read.
    w().click("calcbutton");
    EXPECT_EQ(messages(), Texts{"Enter the Section 7520 rate."});
    EXPECT_EQ(w().focused(), "interestrate");
    enter({{"interestrate", "2.2"}});
    w().click("calcbutton");
    EXPECT_EQ(messages(), Texts{"Enter the Age 1."});
    EXPECT_EQ(w().focused(), "agestring1");
    enter({{"agestring1", "60"}});
    // The 0 contribution left by the clear is refused with the greater-than-zero message, not an
    // empty-field one.
    arvale::test::ExpectCalculateRefused(w(), services, {"Enter a trust contribution greater than zero."}, resultNames,
                                         before);
    // Every field still holds what was entered after the clear, so entering both amounts is enough
    // for Calculate to succeed.
    EXPECT_TRUE(calculate({{"trustcontributiontext", "100000"}, {"annualannuitytext", "5000"}}));
}

TEST_F(AnnuityTrust, PaymentPeriodEnablesItsControls) {
    struct Case {
        const char* button;
        bool lives, term;
    };
    // Life and combobutton enable the lives controls, while term of years and combobutton enable
    // the term. The combination button is the only one that enables both.
    for (const Case& c : {Case{"termofyearsbutton", false, true}, Case{"combobutton", true, true},
                          Case{"lifebutton", true, false}}) {
        SCOPED_TRACE(c.button);
        w().click(c.button);
        EXPECT_EQ(w()["mortalitybox"].enabled, c.lives);
        EXPECT_EQ(w()["numberoflivesstring"].enabled, c.lives);
        EXPECT_EQ(w()["agestring1"].enabled, c.lives);
        // A disabled entry field is painted Silver and an enabled one White, so the colour follows
        // the enabled state checked on the line above.
        EXPECT_EQ(w()["agestring1"].colour, c.lives ? colour::White : colour::Silver);
        EXPECT_EQ(w()["probexhstring"].enabled, c.lives);
        EXPECT_EQ(w()["termstring"].enabled, c.term);
        EXPECT_EQ(w()["termstring"].colour, c.term ? colour::White : colour::Silver);
    }
    // A count of 3 enables the first three age fields and no more.
    enter({{"numberoflivesstring", "3"}});
    EXPECT_TRUE(w()["agestring3"].enabled);
    EXPECT_FALSE(w()["agestring4"].enabled);
    // Retyping the count passes through an empty field without a message.
    w().type("numberoflivesstring", "");
    // Only the final count, 12, is checked and refused; the empty step in between gives nothing.
    w().type("numberoflivesstring", "12");
    EXPECT_EQ(messages(), Texts{"Maximum Number of Lives = 10"});
    enter({{"numberoflivesstring", "2"}, {"agestring1", "110"}});
    EXPECT_EQ(messages(), Texts{"Maximum Age = 109!"});
    EXPECT_EQ(w().focused(), "agestring1");
    // On leaving the field, a term above 20 is refused with a different wording from the Calculate
    // warnings.
    enter({{"agestring1", "60"}, {"combobutton", "1"}, {"termstring", "21"}});
    EXPECT_EQ(messages(), Texts{"May not exceed 20 years!"});
    EXPECT_EQ(w().focused(), "termstring");
}

TEST_F(AnnuityTrust, ThreeMonthRatesMarkTheHighestBestAndCutRepliesTo8Characters) {
    // Replies are queued per year and month; the panel asks for the three months ending in today's
    // month, June 2016.
    rateReply(2016, 6, "2.2");
    rateReply(2016, 5, "2.4");
    rateReply(2016, 4, "2.4");
    w().click("choosecurrent");
    EXPECT_EQ(w()["rate_1_button"].caption, "June ---  2.2 %");
    // May and April tie at the highest rate, so both are marked BEST*, and the first of them, May,
    // is the one checked.
    EXPECT_EQ(w()["rate_2_button"].caption, "May ---  2.4 % BEST*");
    EXPECT_EQ(w()["rate_3_button"].caption, "April ---  2.4 % BEST*");
    EXPECT_TRUE(w()["rate_2_button"].checked);
    // The checked rate is copied into the rate field, and the focus moves to the first field the
    // life period reads.
    w().click("rate_button");
    EXPECT_EQ(text("interestrate"), "2.4");
    EXPECT_EQ(w().focused(), "numberoflivesstring");

    // After OK in the month panel the mark is " BEST"; a term trust goes on to the term.
    rateReply(2016, 4, "2.6000001");  // cut to "2.600000"
    // This reply of 9 characters is cut to its first 8, which is what the caption and the rate
    // field show.
    rateReply(2016, 3, "2.0");
    rateReply(2016, 2, "2.0");
    w().click("termofyearsbutton");
    w().click("choosemonth");
    w().selectText("Monthpicker", "April");
    w().selectText("yearpicker", "2016");
    // Picking April 2016 and clicking BitBtn9 puts April on the first rate button. Its mark is "
    // BEST", without the asterisk the three-month panel adds.
    w().click("BitBtn9");
    EXPECT_EQ(w()["rate_1_button"].caption, "April ---  2.600000 % BEST");
    w().click("rate_button");
    EXPECT_EQ(text("interestrate"), "2.600000");
    // A term-of-years trust has no lives to read, so the focus goes to the term instead.
    EXPECT_EQ(w().focused(), "termstring");
}

TEST_F(AnnuityTrust, CaseFileOf19SixByteValuesRoundTrips) {
    ASSERT_TRUE(calculate({{"interestrate", "2.2"}, {"combobutton", "1"}, {"freqbox", "Weekly"},
                           {"numberoflivesstring", "2"}, {"agestring1", "70"}, {"agestring2", "68"}, {"termstring", "15"},
                           {"Table90CMbutton", "1"}, {"trustcontributiontext", "250000"},
                           {"annualannuitytext", "12500.5"}, {"payatbeginningbutton", "1"}}));
    const Texts saved = results();
    const fs::path file = dir / "case.qv7";
    w().saveCaseFileAt(file.string());
    // The 19 values, then the timing (1, the beginning of each period).
    ASSERT_EQ(fs::file_size(file), 20u * 6);
    std::ifstream in(file, std::ios::binary);
    unsigned char bytes[20 * 6];
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    std::vector<double> values;
    for (int k = 0; k < 20; ++k) values.push_back(arvale::DecodeReal48(bytes + 6 * k));
    EXPECT_EQ(values[19], 1);
    // 99 is the annuity trust's file code; the unitrust window refuses a file with it.
    EXPECT_EQ(values[0], 99);
    // The number of lives is stored as a plain number, 2, and the first age is stored as 70.
    EXPECT_EQ(values[3], 2);
    EXPECT_EQ(values[4], 70);
    EXPECT_EQ(values[6], 0);  // the third age, empty or not, is "0"
    // The frequency is stored as payments per year: Weekly is 52 here, and the unitrust file below
    // stores Quarterly as 4.
    EXPECT_EQ(values[14], 52);
    EXPECT_EQ(values[16], 12500.5);
    EXPECT_EQ(values[17], 2);
    EXPECT_EQ(values[18], 2);

    // A new window opens it with everything as saved, the timing too.
    open("Tformcrat");
    // Opening shows the amounts in currency format and the results as current, equal to the saved
    // ones.
    ASSERT_TRUE(w().openCaseFileAt(file.string()));
    EXPECT_EQ(texts({"interestrate", "termstring", "numberoflivesstring", "agestring1", "agestring2", "freqbox",
                     "trustcontributiontext", "annualannuitytext"}),
              (Texts{"2.2", "15", "2", "70", "68", "Weekly", "$250,000.00", "$12,500.50"}));
    EXPECT_TRUE(w()["combobutton"].checked);
    EXPECT_TRUE(w()["Table90CMbutton"].checked);
    EXPECT_TRUE(w()["payatbeginningbutton"].checked);
    EXPECT_TRUE(w()["agestring2"].enabled);
    EXPECT_TRUE(w().resultsCurrent());
    EXPECT_EQ(results(), saved);
    // An older file of 19 values leaves the timing as the window shows it.
    w().click("payatendbutton");
    // Only the first 19 values are written, with no timing value. The payatend choice clicked just
    // before must therefore survive the open.
    const std::string older = writeCase("older.qv7", std::vector<double>(values.begin(), values.begin() + 19), true);
    ASSERT_TRUE(w().openCaseFileAt(older));
    EXPECT_TRUE(w()["payatendbutton"].checked);

    // A unitrust file is refused and changes nothing.
    expectCaseFileRefused(6);
    EXPECT_EQ(text("agestring1"), "70");
    fs::remove(file);
}

TEST_F(AnnuityTrust, ReportValuesAreTheTextsOnScreen) {
    ASSERT_TRUE(calculate({{"interestrate", "2.2"}, {"agestring1", "60"}, {"trustcontributiontext", "100000"},
                           {"annualannuitytext", "10000"}, {"freqbox", "Semiannual"}}));
    // With one life, age2 is empty and the term is "N/A", since the life period reads no term.
    arvale::test::ExpectReportValues(w(), {{"Heading", "Charitable Remainder Annuity Trust for a Life or Lives"},
                                           {"interest", "2.2"},
                                           {"FREQUENCY", "Semiannual"},
                                           {"beginorend", "End of Period"},
                                           {"numberoflives", "1"},
                                           {"agelabel", "Age:"},
                                           {"age1", "60"},
                                           {"age2", ""},
                                           {"term", "N/A"},
                                           {"contribution", "$100,000.00"},
                                           {"annualannuity", "$10,000.00"}});
    expectReportShowsFields({{"p/o rate", "payratestring"},
                             {"factor", "annuityanswerstring"},
                             {"adjustment", "annuityadjustmentanswerstring"},
                             {"adjustedfactor", "adjustedannuityanswerstring"},
                             {"annuityvalue", "annuityvaluetext"},
                             {"charitableremainder", "remaindervaluetext"}});
    // The exhaustion variable is the field text followed by two spaces and "%". The 10000 payout
    // is the exhaustion example with a negative remainder, so both failure messages are set.
    arvale::test::ExpectReportValues(
        w(), {{"exhaustion", text("probexhstring") + "  %"},
              {"exhaustmessage", "Flunks 5% probability of exhaustion test!"},
              {"tenpercentmessage", "Trust doesn\"t meet IRS requirement that remainder equal at least 10%"}});

    // The call switches to a term of years. The lives, ages and exhaustion report as "N/A"
    // (exhaustion padded with spaces), and both messages become empty.
    calculate({{"termofyearsbutton", "1"}, {"termstring", "10"}, {"annualannuitytext", "5000"}});
    arvale::test::ExpectReportValues(w(), {{"heading", "Charitable Remainder Annuity Trust for a Term of Years"},
                                           {"numberoflives", "N/A"},
                                           {"age1", "N/A"},
                                           {"term", "10"},
                                           {"exhaustion", "N/A        "},
                                           {"exhaustmessage", ""},
                                           {"tenpercentmessage", ""}});

    // The template lays out with every value in it.
    const auto tmpl = arvale::report::ParseTemplate(arvale::report::TemplateText("crat"), "crat");
    arvale::report::Bindings b;
    // The report values come from the same frxReport1GetValue the checks above use, so the
    // laid-out page must carry the screen texts.
    b.values = [&](const std::string& n) { return w().frxReport1GetValue(n); };
    const auto prepared = arvale::report::Prepare(tmpl, b);
    // The prepared report must fit on one page, and that page must contain the three field texts
    // and the term-of-years heading.
    ASSERT_EQ(prepared.pages.size(), 1u);
    std::string all;
    for (const auto& t : prepared.pages[0].texts) all += t.text + "\n";
    for (const char* field : {"annuityanswerstring", "annuityvaluetext", "remaindervaluetext"})
        EXPECT_NE(all.find(text(field)), std::string::npos) << field;
    EXPECT_NE(all.find("Charitable Remainder Annuity Trust for a Term of Years"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------
// Unitrust

class UnitrustWindow : public Window {
protected:
    void SetUp() override { open("Tform12"); }
};

TEST_F(UnitrustWindow, WorkedValues) {
    const std::vector<ResultCase> cases = {
        {"5 percent, annual, no lag: on the grid, no interpolation (any rate)",
         {{"interestrate", "7.0"}, {"payratestring", "5"}, {"agestring1", "65"}, {"contributionstring", "100000"}},
         {"1.000000", "5.000", "0.55546", "0.44454", "$55,546.00", "$44,454.00"}},
        {"adjusted payout 5.347 percent: interpolated between 5.2 and 5.4",
         {{"interestrate", "2.2"}, {"payratestring", "5.347"}, {"agestring1", "65"}, {"contributionstring", "100000"}},
         {"1.000000", "5.347", "0.57724", "0.42276", "$57,724.00", "$42,276.00"}},
        {"quarterly at 2.2 percent",
         {{"interestrate", "2.2"}, {"payratestring", "5"}, {"freqbox", "Quarterly"}, {"agestring1", "65"},
          {"contributionstring", "100000"}},
         {"0.991891", "4.959", "*", "*", "*", "*"}},
        {"a term of 20 years at an exact multiple: (1 - 0.05)^20 to 6 decimals",
         {{"interestrate", "2.2"}, {"payratestring", "5"}, {"termofyearsbutton", "1"}, {"termstring", "20"},
          {"contributionstring", "100000"}},
         {"1.000000", "5.000", "0.641514", "0.358486", "$64,151.40", "$35,848.60"}},
        {"shorter of life or term longer than any life: the plain life factor",
         {{"interestrate", "2.2"}, {"payratestring", "5"}, {"combobutton", "1"}, {"agestring1", "100"},
          {"termstring", "20"}, {"contributionstring", "100000"}},
         {"*", "*", "*", "*", "*", "*"}},
    };
    // A fatal failure inside the table stops here, because the check below reads the window left
    // by the last case.
    ASSERT_NO_FATAL_FAILURE(checkResultTable("Tform12", cases));
    // The last case: no life aged 100 lives 20 more years, so the term changes nothing.
    const Texts shorterOf = results();
    enter({{"lifebutton", "1"}});
    w().click("calcbutton");
    // Recalculating the last case as a life-only trust must give identical results.
    EXPECT_EQ(results(), shorterOf);
}

TEST_F(UnitrustWindow, PayoutAndLagChecks) {
    const std::string atLeast5 =
        "You may proceed with the calculation but remember the payout from a qualifying charitable remainder unitrust "
        "must be at least 5%!";
    struct Case {
        Inputs inputs;
        Texts messages;
    };
    // The rows run cumulatively in one window, so each row builds on the entries of the rows
    // before it. A Monthly period has one month, so a lag of 2 exceeds it. An Annual period has
    // twelve, so a lag of 12 passes. A lag of 13 exceeds any period and is also an impermissible
    // entry, so it gets both messages.
    const std::vector<Case> cases = {
        {{{"payratestring", "60"}},
         {"You may proceed with the calculation but remember the payout from a qualifying charitable remainder trust "
          "may not exceed 50%!"}},
        {{{"payratestring", "4.5"}}, {atLeast5}},
        {{{"payratestring", "abc"}}, {atLeast5}},
        // An empty payout is not a payout of at least 5 percent either.
        {{{"payratestring", ""}}, {atLeast5}},
        {{{"payratestring", "5"}, {"freqbox", "Monthly"}, {"lagstring", "2"}},
         {"Cannot exceed number of months in payment period!"}},
        {{{"lagstring", "0"}, {"freqbox", "Annual"}, {"lagstring", "12"}}, {}},
        // Above 12 months is also above the months of any period: both checks speak.
        {{{"lagstring", "13"}}, {"Cannot exceed number of months in payment period!", "Impermissible entry!"}},
        {{{"lagstring", "-1"}}, {"Impermissible entry!"}},
    };
    for (const Case& c : cases) {
        enter(c.inputs);
        // The last input is streamed so a failure names the row.
        EXPECT_EQ(messages(), c.messages) << c.inputs.back().first << "=" << c.inputs.back().second;
        // The focus is checked only when a lag was refused; payout warnings do not move it.
        if (!c.messages.empty() && c.inputs.back().first == "lagstring") {
            EXPECT_EQ(w().focused(), "lagstring");
        }
    }

    // A lag that fitted the frequency chosen before is refused at Calculate, as leaving the field
    // refuses it: nothing is calculated with it.
    open("Tform12");
    // A lag of 2 fits the three months of Quarterly, so it passes on leaving the field. The change
    // to Monthly afterwards makes it too long, and only Calculate catches that.
    enter({{"interestrate", "2.2"}, {"payratestring", "5"}, {"freqbox", "Quarterly"}, {"lagstring", "2"},
           {"agestring1", "65"}, {"contributionstring", "100000"}, {"freqbox", "Monthly"}});
    messages();
    w().click("calcbutton");
    EXPECT_EQ(messages(), Texts{"Cannot exceed number of months in payment period!"});
    EXPECT_FALSE(w().resultsCurrent());
    EXPECT_EQ(w().focused(), "lagstring");  // where the correction belongs
}

TEST_F(UnitrustWindow, QualificationWarningsAndRefusals) {
    struct Case {
        Inputs inputs;
        Texts messages;
        bool current;
    };
    const Inputs base = {{"interestrate", "2.2"}, {"payratestring", "5"}, {"agestring1", "65"},
                         {"contributionstring", "100000"}};
    // A payout of 4 or 60 is warned about but still calculated. A contribution of 0 or −1, or a
    // payout of 100, is refused with no results.
    const std::vector<Case> cases = {
        {{{"payratestring", "4"}}, {"Payout in remainder trust must be at least 5%!"}, true},
        {{{"payratestring", "60"}},
         {"Remainder in remainder trust must be at least 10%!", "Payout in remainder trust may not exceed 50%!"},
         true},
        {{{"contributionstring", "0"}}, {"Enter a trust contribution greater than zero."}, false},
        {{{"contributionstring", "-1"}}, {"Enter a trust contribution greater than zero."}, false},
        {{{"payratestring", "100"}}, {"Enter a payout rate of at least 0% and below 100%."}, false},
    };
    // Each case gets a fresh window holding the valid base entries, so only the case's own inputs
    // differ.
    for (const Case& c : cases) {
        open("Tform12");
        enter(base);
        enter(c.inputs);
        messages();
        w().click("calcbutton");
        EXPECT_EQ(messages(), c.messages) << c.inputs.front().second;
        EXPECT_EQ(w().resultsCurrent(), c.current);
    }
    // The term warning belongs to a term of years; such a term reaches Calculate from a case file.
    open("Tform12");
    enter({{"interestrate", "2.2"}, {"payratestring", "5"}, {"termofyearsbutton", "1"}, {"contributionstring", "100000"}});
    // The term of 25 goes into the field directly and the handler is fired, since the field check
    // would refuse a term above 20.
    w()["termstring"].text = "25";
    messages();
    w().fire("calcbuttonClick");
    EXPECT_EQ(messages(), Texts{"Term of remainder trust may not exceed 20 years!"});
}

TEST_F(UnitrustWindow, ClearEmptiesTheInputsAndCalculateAsksForThemAgain) {
    ASSERT_TRUE(calculate({{"interestrate", "2.2"}, {"payratestring", "5"}, {"agestring1", "65"},
                           {"contributionstring", "100000"}, {"numberoflivesstring", "2"}, {"agestring2", "60"}}));
    const Texts before = results();
    messages();
    w().click("BitBtn8");
    EXPECT_EQ(messages(), Texts{});
    // Unlike the annuity window, the clear leaves the lives count empty and the frequency
    // Quarterly; only the contribution becomes "0".
    EXPECT_EQ(texts({"interestrate", "termstring", "numberoflivesstring", "agestring1", "agestring2", "payratestring",
                     "lagstring", "contributionstring", "freqbox"}),
              (Texts{"", "", "", "", "", "", "", "0", "Quarterly"}));
    EXPECT_TRUE(w()["agestring1"].enabled);
    EXPECT_FALSE(w()["agestring2"].enabled);
    EXPECT_EQ(w().focused(), "interestrate");
    enter({{"interestrate", "2.2"}});
    // With the rate entered, the empty lives count is the first thing Calculate asks for.
    arvale::test::ExpectCalculateRefused(w(), services, {"Enter the number of lives."}, resultNames, before);
}

TEST_F(UnitrustWindow, CaseFileOpensAndRoundTrips) {
    // A file as a unitrust window writes it: 20 six-byte reals.
    const fs::path file = dir / "case.qve";
    // Twenty values: code 6, rate 2.2, two lives aged 70 and 65, Quarterly stored as 4, lag 1,
    // contribution 250000 and payout rate 6.5. The screen shows exactly these after the open.
    arvale::test::WriteCaseFile(file, {6, 2.2, 0, 2, 70, 65, 0, 0, 0, 0, 0, 0, 0, 0, 4, 1, 250000, 6.5, 1, 3},
                                /*real48=*/true);
    ASSERT_TRUE(w().openCaseFileAt(file.string()));
    EXPECT_EQ(texts({"interestrate", "numberoflivesstring", "agestring1", "agestring2", "freqbox", "lagstring",
                     "contributionstring", "payratestring"}),
              (Texts{"2.2", "2", "70", "65", "Quarterly", "1", "$250,000.00", "6.5"}));
    EXPECT_TRUE(w()["lifebutton"].checked);
    EXPECT_TRUE(w().resultsCurrent());
    const Texts saved = results();

    const fs::path copy = dir / "copy.qve";
    w().saveCaseFileAt(copy.string());
    // Saving the opened case must reproduce the file byte for byte.
    EXPECT_EQ(arvale::test::FileBytes(copy), arvale::test::FileBytes(file));
    open("Tform12");
    ASSERT_TRUE(w().openCaseFileAt(copy.string()));
    EXPECT_EQ(results(), saved);

    // An annuity trust file is not a unitrust case.
    expectCaseFileRefused(99);
    for (const auto& p : {file, copy}) fs::remove(p);
}

TEST_F(UnitrustWindow, ReportValuesAreTheTextsOnScreen) {
    ASSERT_TRUE(calculate({{"interestrate", "2.2"}, {"payratestring", "5"}, {"agestring1", "65"},
                           {"contributionstring", "100000"}, {"combobutton", "1"}, {"termstring", "15"}}));
    // With combobutton selected, the heading names both the life and the term, and the term
    // reports as 15.
    arvale::test::ExpectReportValues(
        w(), {{"heading", "Charitable Remainder Unitrust for Shorter of a Life or Lives or a Term of Years"},
              {"term", "15"},
              {"agelabel", "Age:"},
              {"frequency", "Annual"},
              {"tenpercentmessage", ""}});
    expectReportShowsFields({{"interest", "interestrate"},
                             {"contribution", "contributionstring"},
                             {"payrate", "payratestring"},
                             {"lag", "lagstring"},
                             {"adjustment", "adjstring"},
                             {"adjustedpayrate", "adjustedpayratestring"},
                             {"lifefactor", "lifefactorstring"},
                             {"remainderfactor", "remainderanswerstring"},
                             {"unitrustvalue", "unitrustvaluestring"},
                             {"deduction", "remaindervaluestring"},
                             {"age1", "agestring1"},
                             {"numberoflives", "numberoflivesstring"}});

    // A payout of 40 leaves too little remainder, so the ten-percent message is set. It is written
    // with a plain apostrophe.
    calculate({{"payratestring", "40"}});
    EXPECT_EQ(w().frxReport1GetValue("tenpercentmessage"),
              "Trust doesn't meet IRS requirement that remainder equal at least 10%");
    // The File menu of this window has its own item names; the preview is enabled with the results.
    for (const char* item : {"Fileopen", "Filesave", "Print", "Exit2"}) {
        // The check fails at the first missing item, before reading its enabled flag.
        ASSERT_NE(w().findMenu(item), nullptr) << item;
        EXPECT_TRUE(w().findMenu(item)->enabled) << item;
    }
    // The unitrust template must parse without throwing.
    EXPECT_NO_THROW(arvale::report::ParseTemplate(arvale::report::TemplateText("crut"), "crut"));
}

}  // namespace
