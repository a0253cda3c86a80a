// The two discounted survival windows: the value at age X of $1.00 at age Y (a pure endowment) and
// the value of $1.00 at the death of Y if X survives Y (a contingent reversion).

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "calculators/survival/value_if_x_survives_y.h"
#include "calculators/survival/x_survives_y.h"
#include "core/mortality.h"
#include "core/numbers.h"
#include "rates/rate_client.h"

#include "survival_test.h"

namespace {

using arvale::FormatFixed;
using arvale::form::CalculatorForm;
using arvale::test::Inputs;
using arvale::test::Texts;

// Fixture with result(), expectLeaving() and the 2000CM table t2000 from SurvivalTest. Each
// result() call opens a new window, enters the inputs in order and must calculate.
class ContingentValues : public arvale::test::SurvivalTest {};

// ---------------------------------------------------------------------------------------------------
// Value at age X of $1.00 at age Y

TEST_F(ContingentValues, PureEndowment) {
    // One calculation: the inputs in the order they are entered, the exact text expected in
    // answerstring, and a label that SCOPED_TRACE attaches to any failure.
    struct Case {
        Inputs inputs;
        std::string shown;
        const char* why;
    };
    // The first expectation is derived from the table, so it follows the 2000CM values. The
    // zero-interest case is the plain survival ratio l(65) / l(50) = 82224 / 93591 = 0.878546,
    // shown to five places as 0.87855.
    const std::vector<Case> cases = {
        {{{"interestrate", "10"}, {"agexstring", "60"}, {"ageystring", "61"}, {"table2000cmbutton", "1"}},
         FormatFixed(t2000.lx(61) / (1.1 * t2000.lx(60)), 5),
         "one year at 10 %: l(61) / (1.1 l(60))"},
        {{{"interestrate", "2.2"}, {"agexstring", "60"}, {"ageystring", "70"}, {"table2000cmbutton", "1"}},
         "0.68688",
         "ten years at 2.2 %"},
        {{{"interestrate", "2.2"}, {"agexstring", "0"}, {"ageystring", "109"}, {"table2000cmbutton", "1"}},
         "0.00001",
         "the smallest survival ratio, discounted 109 years"},
        {{{"interestrate", "0"}, {"agexstring", "50"}, {"ageystring", "65"}, {"table2000cmbutton", "1"}},
         "0.87855",
         "no interest: the probability of survival"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(result("Tform13", c.inputs, "answerstring"), c.shown);
        // After a successful calculation the focus returns to the rate field.
        EXPECT_EQ(w().focused(), "interestrate");
    }
}

TEST_F(ContingentValues, PureEndowmentAgeChecks) {
    CalculatorForm& w = open("Tform13");
    // Order matters here: age X is set to 60 before age Y is tried, so Y = 60 and Y = 59 both fail
    // the rule that Y must exceed X. Only a failing check keeps the focus in its field.
    expectLeaving(w, {
                         {"agexstring", "110", "Maximum Age = 109!"},
                         {"agexstring", "-1", "Must be greater than zero!"},
                         {"agexstring", "60", ""},
                         {"ageystring", "110", "Maximum Age = 109!"},
                         {"ageystring", "60", "Age Y Must Be Greater Than Age X!"},
                         {"ageystring", "59", "Age Y Must Be Greater Than Age X!"},
                         {"ageystring", "61", ""},
                         {"agexstring", "0", ""},  // passes, whatever the message's words
                     });

    // Calculate does not discount backwards or divide by the lx of 110 (each case in a window of its own).
    for (const auto& [x, y, message, focus] : std::vector<std::tuple<double, double, const char*, const char*>>{
             {60, 60, "Age Y Must Be Greater Than Age X!", "ageystring"},
             {60, 50, "Age Y Must Be Greater Than Age X!", "ageystring"},
             {110, 111, "Maximum Age = 109!", "agexstring"},
             {-1, 10, "Must be greater than zero!", "agexstring"}}) {
        // Each bad case gets a new window, so one refusal's messages and field texts cannot carry
        // into the next.
        CalculatorForm& fresh = open("Tform13");
        const std::string before = fresh[focus].text;
        // The case file places x and y among fixed values with a 2.2 rate. Opening it must apply
        // the same age rules as leaving the fields and report the one rule that fails.
        openCase(fresh, writeCase("bad.qvo", {7, 2.2, x, y, 5}, true));
        EXPECT_EQ(messages(), Texts{message});
        EXPECT_EQ(fresh[focus].text, before);  // refused before any field changed
        // Because the file was refused, nothing is shown as a current result.
        EXPECT_FALSE(fresh.resultsCurrent());
    }
}

// In each of the three windows, choosing a month loads that month's rate, checks the table the
// test pairs with that month and moves the focus to the first age field.
TEST_F(ContingentValues, ATransactionMonthChecksItsTableAndMovesToAgeX) {
    struct Month {
        int year, month;
        const char* button;
    };
    for (const Month& m : {Month{2009, 4, "table90cmbutton"}, Month{2009, 5, "table2000cmbutton"},
                           Month{2023, 6, "currentmortalitybutton"}}) {
        // Today is set and the reply for the month's rate URL is registered before the windows
        // open, so picking the month puts the reply text 5.0 into interestrate.
        services.setToday({2024, 1, 15});
        services.replies[arvale::rates::MonthlyRateUrl(m.year, m.month)] = {true, 200, "5.0", ""};
        for (const char* cls : {"Tform13", "Tform18", "Tform4"}) {
            SCOPED_TRACE(std::string(cls) + " " + std::to_string(m.year) + "-" + std::to_string(m.month));
            CalculatorForm& w = open(cls);
            w.click("choosemonth");
            // The month picker is indexed from zero, so April (month 4) is item 3.
            w.select("Monthpicker", m.month - 1);
            w.selectText("yearpicker", std::to_string(m.year));
            w.click("Okbutton");
            EXPECT_EQ(messages(), Texts{});
            EXPECT_EQ(w["interestrate"].text, "5.0");
            EXPECT_TRUE(arvale::form::FindControl(w, m.button)->checked);
            // The first age field has a different name in each window: age in Tform4, agexstring
            // in Tform13 and age_x_string in Tform18.
            EXPECT_EQ(w.focused(), cls == std::string("Tform4")
                                       ? "age"
                                       : (cls == std::string("Tform13") ? "agexstring" : "age_x_string"));
        }
    }
}

// Each window names its clear button and age fields differently, so the tuple carries them. The
// checks after the click are the same for all three.
TEST_F(ContingentValues, ClearEmptiesRateAndAgesQuietly) {
    for (const auto& [cls, clear, ages] : std::vector<std::tuple<const char*, const char*, arvale::test::Names>>{
             {"Tform13", "BitBtn8", {"agexstring", "ageystring"}},
             {"Tform18", "clearbutton", {"age_x_string", "age_y_string"}},
             {"Tform4", "BitBtn8", {"age"}}}) {
        SCOPED_TRACE(cls);
        CalculatorForm& w = open(cls);
        // A non-default state (a rate, the 90CM table and a visible month label) is set first, so
        // that each reset below can be observed.
        enter({{"interestrate", "2.2"}, {"table90cmbutton", "1"}});
        w["monthlabel"].visible = true;
        w.click(clear);
        EXPECT_EQ(messages(), Texts{});
        EXPECT_EQ(w["interestrate"].text, "");
        for (const char* age : ages) EXPECT_EQ(w[age].text, "") << age;
        EXPECT_TRUE(w["currentmortalitybutton"].checked);
        EXPECT_FALSE(w["monthlabel"].visible);
        EXPECT_EQ(w.focused(), "interestrate");
        // With the rate emptied, Calculate stops at the rate and reports only that message.
        w.click("calcbutton");
        EXPECT_EQ(messages(), Texts{"Enter the Section 7520 rate."});
    }
}

// ---------------------------------------------------------------------------------------------------
// Value of $1.00 if X survives Y

TEST_F(ContingentValues, ContingentReversion) {
    // At 2.2 % the one-year discount factor v is 1 / 1.022, about 0.97847, and (1 + i/2) v = 1.011
    // / 1.022, about 0.98924.
    const double i = 0.022, v = 1 / 1.022;
    // For X at 60 over one year: the fraction still alive, and half of the fraction that dies.
    const double xAlive = t2000.lx(61) / t2000.lx(60), xDiesHalf = (t2000.lx(60) - t2000.lx(61)) / t2000.lx(60) / 2;
    // The fraction of Y at 60 that dies within the year, used when X is 109.
    const double yDies = (t2000.lx(60) - t2000.lx(61)) / t2000.lx(60);
    struct Case {
        Inputs inputs;
        std::string shown;
        const char* why;
    };
    // With one life at 109 the value covers a single year. Y at 109 gives (1 + i/2) v times X's
    // survivors plus half of X's deaths. X at 109 gives (1 + i/2) v times half of Y's deaths. Each
    // is rounded to five places before formatting.
    const std::vector<Case> cases = {
        {{{"age_x_string", "60"}, {"age_y_string", "109"}},
         FormatFixed(arvale::Round((1 + i / 2) * v * (xAlive + xDiesHalf), 5), 5),
         "Y aged 109: one year"},
        {{{"age_x_string", "109"}, {"age_y_string", "60"}},
         FormatFixed(arvale::Round((1 + i / 2) * v * yDies / 2, 5), 5),
         "X aged 109: half of Y's first year"},
        {{{"age_x_string", "60"}, {"age_y_string", "70"}}, "0.55728", "2.2 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The rate and table are entered before each case's ages, which are appended in the case's
        // order.
        Inputs inputs = {{"interestrate", "2.2"}, {"table2000cmbutton", "1"}};
        inputs.insert(inputs.end(), c.inputs.begin(), c.inputs.end());
        // Tform18 shows its value in valueanswerstring.
        EXPECT_EQ(result("Tform18", inputs, "valueanswerstring"), c.shown);
        EXPECT_EQ(w().focused(), "interestrate");
    }
    // Without interest it is the probability that X survives Y.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{65, 70}, {40, 80}, {90, 30}})
        EXPECT_EQ(arvale::calculators::ValueIfXSurvivesY(t2000, x, y, 0),
                  arvale::calculators::ProbabilityXSurvivesY(t2000, x, y))
            << x << " " << y;
}

// In this window an age below zero draws the same 'Maximum Age = 109!' message as one above 109,
// and the focus stays in the field either way.
TEST_F(ContingentValues, ContingentReversionAgeChecks) {
    CalculatorForm& w = open("Tform18");
    for (const char* age : {"age_x_string", "age_y_string"}) {
        for (const char* out : {"110", "-1"}) {
            w.type(age, out);
            w.leave(age);
            EXPECT_EQ(messages(), Texts{"Maximum Age = 109!"}) << age << "=" << out;
            EXPECT_EQ(w.focused(), age);
        }
        w.type(age, "60");
        w.leave(age);
        EXPECT_EQ(messages(), Texts{});
    }
    // Age X is read at each change; age Y only when used.
    w.type("age_x_string", "");
    // The message comes from typing alone, with no leave, because emptying age X is checked on the
    // change itself.
    EXPECT_EQ(messages(), Texts{"Enter the age X."});
    w.type("age_y_string", "");
    EXPECT_EQ(messages(), Texts{});
}

}  // namespace
