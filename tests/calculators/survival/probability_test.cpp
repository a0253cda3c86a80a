// The two probability windows: the probability of surviving from one age to another, and the
// probability that X outlives Y.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculators/survival/x_survives_y.h"
#include "core/mortality.h"
#include "core/numbers.h"

#include "survival_test.h"

namespace {

namespace colour = arvale::form::colour;
using arvale::form::CalculatorForm;
using arvale::test::Texts;

// Fixture with result() and the t2000 table, shared with the contingent-value tests.
class Probability : public arvale::test::SurvivalTest {};

// Two ages on a table and the result shown.
struct TwoAges {
    // The table button, the two ages (first and second, or X and Y), the exact text expected and a
    // trace label.
    const char* table;
    const char* x;
    const char* y;
    std::string shown;
    const char* why;
};

// ---------------------------------------------------------------------------------------------------
// Probability of survival

TEST_F(Probability, SurvivalFromOneAgeToAnother) {
    // Survival is lx(y) / lx(x) shown to six places: 82224 / 93591 = 0.878546 on 2000CM. Equal
    // ages give 1.000000, and 0 to 109 gives 11 / 100000.
    const std::vector<TwoAges> cases = {
        {"table2000cmbutton", "50", "65", "0.878546", "82224 / 93591"},
        {"table80cnsmtbutton", "50", "65", "0.842460", "77107 / 91526: another table, another value"},
        {"currentmortalitybutton", "50", "65", "0.893830", "2010CM"},
        {"table2000cmbutton", "65", "65", "1.000000", "equal ages"},
        {"table2000cmbutton", "0", "109", "0.000110", "11 / 100000: the smallest value"},
    };
    for (const TwoAges& c : cases) {
        SCOPED_TRACE(c.why);
        // Tform6 takes agestring and age2string and shows the result in probanswer.
        EXPECT_EQ(result("Tform6", {{"agestring", c.x}, {"age2string", c.y}, {c.table, "1"}}, "probanswer"), c.shown);
        EXPECT_EQ(w().focused(), "agestring");
    }
}

TEST_F(Probability, SurvivalAgeChecksOnLeavingAndOnCalculate) {
    CalculatorForm& w = open("Tform6");
    // Unlike Tform13, equal ages pass here; only a second age below the first is refused. A
    // negative age draws 'Minimum Age = 0!'.
    expectLeaving(w, {
                         {"agestring", "110", "Maximum Age = 109!"},
                         {"agestring", "-1", "Minimum Age = 0!"},
                         {"agestring", "60", ""},
                         {"age2string", "110", "Maximum Age = 109!"},
                         {"age2string", "-5", "Minimum Age = 0!"},
                         {"age2string", "59", "Second age must be greater than first age!"},
                         {"age2string", "60", ""},
                         {"age2string", "61", ""},
                     });

    // A case file can bring what leaving the fields refuses: the file is refused with the same
    // message, before any field changes.
    struct Refusal {
        double x, y;
        const char* message;
        const char* focus;
    };
    // Each case breaks one rule and is opened in a new window, and the focused field keeps its
    // text.
    const std::vector<Refusal> refusals = {{70, 60, "Second age must be greater than first age!", "age2string"},
                                           {110, 115, "Maximum Age = 109!", "agestring"},
                                           {-1, 60, "Minimum Age = 0!", "agestring"}};
    for (const Refusal& r : refusals) {
        CalculatorForm& fresh = open("Tform6");
        const std::string before = fresh[r.focus].text;
        // The ages x and y are written into the case among fixed values.
        openCase(fresh, writeCase("bad.qvm", {17, r.x, r.y, 1}, true));
        EXPECT_EQ(messages(), Texts{r.message});
        EXPECT_EQ(fresh[r.focus].text, before);
        EXPECT_FALSE(fresh.resultsCurrent());
    }
}

// Editing either age makes the shown probability stale.
TEST_F(Probability, EditingEitherAgeGreysTheResultAndDisablesSaveAndPrint) {
    CalculatorForm& w = open("Tform6");
    enter({{"agestring", "50"}, {"age2string", "65"}});
    ASSERT_TRUE(calculate());
    for (const char* age : {"agestring", "age2string"}) {
        w.type(age, "40");
        EXPECT_EQ(w["probanswer"].colour, colour::Silver) << age;
        EXPECT_EQ(w["calcbutton"].caption, "&Recalculate");
        // A report of the new age beside the old probability would be wrong.
        EXPECT_FALSE(w["BitBtn2"].enabled || w["BitBtn3"].enabled) << age;
        // Save and Print in the menu are disabled along with the two buttons.
        EXPECT_FALSE(w.findMenu("Save1")->enabled || w.findMenu("Print1")->enabled) << age;
        // The age is restored and recalculated, so the next field starts from a current result.
        w.type(age, age == std::string("agestring") ? "50" : "65");
        ASSERT_TRUE(calculate());
    }

    w.click("clearbutton");
    // Clear empties both ages, and Calculate then asks for the first.
    EXPECT_EQ(arvale::test::FieldTexts(w, {"agestring", "age2string"}), (Texts{"", ""}));
    EXPECT_EQ(w.focused(), "agestring");
    w.click("calcbutton");
    EXPECT_EQ(messages(), Texts{"Enter the first age."});
}

// ---------------------------------------------------------------------------------------------------
// Probability X will survive Y

TEST_F(Probability, XSurvivesY) {
    // X aged 109 dies within the year: half of Y's deaths in that year come first.
    const double yDies60 = (t2000.lx(60) - t2000.lx(61)) / t2000.lx(60);
    // Y aged 109 dies within the year: X outlives Y unless X dies first in that year.
    const double xLives60 = (t2000.lx(61) + (t2000.lx(60) - t2000.lx(61)) / 2) / t2000.lx(60);
    // Results are percentages: 65 and 70 give 61.543, and the reverse gives 38.457, summing to
    // 100. With X at 109 the result is half of Y's first-year deaths; with Y at 109 it is X's
    // survivors plus half of X's deaths. Each is rounded to five places before scaling by 100.
    const std::vector<TwoAges> cases = {
        {"table2000cmbutton", "60", "60", "50", "equal ages: one half"},
        {"currentmortalitybutton", "85", "85", "50", "equal ages on any table"},
        {"table2000cmbutton", "65", "70", "61.543", "the younger outlives the older more often than not"},
        {"table2000cmbutton", "70", "65", "38.457", "and the two add up to 100"},
        {"table2000cmbutton", "109", "60", arvale::FormatGeneral(100 * arvale::Round(yDies60 / 2, 5)), "X aged 109"},
        {"table2000cmbutton", "60", "109", arvale::FormatGeneral(100 * arvale::Round(xLives60, 5)), "Y aged 109"},
    };
    for (const TwoAges& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(
            result("Tform20", {{"age_x_string", c.x}, {"age_y_string", c.y}, {c.table, "1"}}, "valueanswerstring"),
            c.shown);
        // Focus returns to age X after each calculation.
        EXPECT_EQ(w().focused(), "age_x_string");
    }
    // The function returns the fraction rounded to five places; the window multiplies it by 100
    // for display.
    EXPECT_EQ(arvale::calculators::ProbabilityXSurvivesY(t2000, 109, 60), arvale::Round(yDies60 / 2, 5));
}

TEST_F(Probability, XSurvivesYAgesAreReadAtEachChangeAndChecked) {
    CalculatorForm& w = open("Tform20");
    using Named = std::pair<const char*, const char*>;
    // Emptying each age draws its own message on the change itself, before any leave.
    for (const auto& [age, named] : {Named{"age_x_string", "Enter the age X."}, Named{"age_y_string", "Enter the age Y."}}) {
        w.type(age, "");
        EXPECT_EQ(messages(), Texts{named}) << age;
        for (const char* out : {"110", "-1"}) {
            w.type(age, out);
            w.leave(age);
            // Below 0 as well: the field's one message.
            EXPECT_EQ(messages(), Texts{"Maximum Age = 109!"}) << age << "=" << out;
            EXPECT_EQ(w.focused(), age);
        }
        w.type(age, "60");
        w.leave(age);
        EXPECT_EQ(messages(), Texts{});
    }
    // With age X left at 60, Y at 109 calculates.
    enter({{"age_y_string", "109"}});
    ASSERT_TRUE(calculate());

    // Clear empties both ages without a word and puts the focus on age X.
    w.click("BitBtn8");
    EXPECT_EQ(messages(), Texts{});
    EXPECT_EQ(arvale::test::FieldTexts(w, {"age_x_string", "age_y_string"}), (Texts{"", ""}));
    EXPECT_TRUE(w["currentmortalitybutton"].checked);
    EXPECT_EQ(w.focused(), "age_x_string");

    CalculatorForm& opened = open("Tform20");
    const Texts before = arvale::test::FieldTexts(opened, {"age_x_string", "age_y_string"});
    // A case holding -3 among its values is refused with the field's one message, and neither age
    // changes.
    openCase(opened, writeCase("bad.pxy", {1600, 60, -3, 5}, true));
    EXPECT_EQ(messages(), Texts{"Maximum Age = 109!"});
    EXPECT_EQ(arvale::test::FieldTexts(opened, {"age_x_string", "age_y_string"}), before);
}

}  // namespace
