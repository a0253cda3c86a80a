// The life-expectancy window: one life and joint and survivor on the four valuation tables and on
// the Section 72 table, the lives buttons, the age checks and what Calculate refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calculators/survival/life_expectancy.h"
#include "core/factors.h"
#include "core/mortality.h"
#include "core/numbers.h"

#include "../window_test.h"

namespace {

namespace colour = arvale::form::colour;
using arvale::form::CalculatorForm;
using arvale::test::Inputs;
using arvale::test::Texts;

// The field from which every test reads the expectancy.
constexpr const char* kResult = "lifeexpectancystring";

// window() opens a new Tform10 on each call, so each loop case below starts from the window's
// initial state.
class LifeExpectancy : public arvale::test::WindowTest {
protected:
    CalculatorForm& window() { return open("Tform10"); }
};

// One life uses agestring1 alone; a joint case also sets jointbutton and agestring2.
struct Expectancy {
    const char* table;  // the button
    Inputs ages;        // agestring1 (and agestring2 with jointbutton)
    const char* shown;
    const char* why;
};

// Each table gives its own value at 65. At 109 the valuation tables show 0.50, one half for a life
// that dies within the year. Joint and survivor at 65 and 65 exceeds the single life on the same
// table: 24.16 against 19.11 on 2010CM.
TEST_F(LifeExpectancy, OneLifeAndJointOnEveryTable) {
    const std::vector<Expectancy> cases = {
        {"currentmortalitybutton", {{"agestring1", "65"}}, "19.11", "2010CM"},
        {"table2000cmbutton", {{"agestring1", "65"}}, "17.77", "2000CM"},
        {"table90cmbutton", {{"agestring1", "65"}}, "17.28", "90CM"},
        {"table80cnsmtbutton", {{"agestring1", "65"}}, "16.51", "80CNSMT"},
        {"mortality72button", {{"agestring1", "65"}}, "19.96", "Section 72: the multiple 20.0"},
        {"mortality72button", {{"agestring1", "70"}}, "16.04", "Section 72: the multiple 16.0"},
        {"mortality72button", {{"agestring1", "90"}}, "4.99", "Section 72: the multiple 5.0"},
        {"mortality72button", {{"agestring1", "109"}}, "1.15", "Section 72: the multiple 1.1"},
        {"mortality72button", {{"agestring1", "5"}}, "76.62", "the first age of the Section 72 column"},
        {"table2000cmbutton", {{"agestring1", "109"}}, "0.50", "dies within the year: one half"},
        {"currentmortalitybutton", {{"agestring1", "109"}}, "0.50", "dies within the year: one half"},
        {"currentmortalitybutton",
         {{"jointbutton", "1"}, {"agestring1", "65"}, {"agestring2", "65"}},
         "24.16",
         "joint exceeds the single life"},
        {"table2000cmbutton", {{"jointbutton", "1"}, {"agestring1", "65"}, {"agestring2", "65"}}, "22.80", "2000CM"},
        {"table90cmbutton", {{"jointbutton", "1"}, {"agestring1", "65"}, {"agestring2", "65"}}, "22.40", "90CM"},
        {"table80cnsmtbutton", {{"jointbutton", "1"}, {"agestring1", "65"}, {"agestring2", "65"}}, "21.56", "80CNSMT"},
        {"table2000cmbutton",
         {{"jointbutton", "1"}, {"agestring1", "109"}, {"agestring2", "109"}},
         "0.50",
         "both die within the year"},
        {"mortality72button",
         {{"jointbutton", "1"}, {"agestring1", "65"}, {"agestring2", "65"}},
         "25.03",
         "Section 72: the multiple 25.0"},
        {"mortality72button",
         {{"jointbutton", "1"}, {"agestring1", "90"}, {"agestring2", "50"}},
         "33.17",
         "Section 72: the younger life alone once the older is past 115: the multiple 33.2"},
    };
    for (const Expectancy& c : cases) {
        SCOPED_TRACE(c.why);
        CalculatorForm& w = window();
        // The table is chosen first, then the ages, in a new window for each case.
        enter({{c.table, "1"}});
        enter(c.ages);
        // If the calculation fails, the pending messages are printed to show why.
        ASSERT_TRUE(calculate()) << ::testing::PrintToString(messages());
        EXPECT_EQ(w[kResult].text, c.shown);
        // A current result is shown on white; a stale one turns silver, as the lives-button test
        // checks.
        EXPECT_EQ(w[kResult].colour, colour::White);
        EXPECT_EQ(w.focused(), "agestring1");
    }
}

// Section 72 expectancies shown to two places round once more to the table's one-decimal
// multiples: 19.96 becomes 20.0, 4.99 becomes 5.0 and 25.03 becomes 25.0.
TEST_F(LifeExpectancy, Section72ValuesRoundToTheExpectedReturnMultiples) {
    // The multiples of the Section 72 table (one decimal) are these values rounded once more.
    const std::vector<std::pair<std::vector<int>, double>> multiples = {
        {{65}, 20.0}, {{70}, 16.0}, {{90}, 5.0}, {{109}, 1.1}, {{65, 65}, 25.0}, {{90, 50}, 33.2}};
    for (const auto& [ages, multiple] : multiples) {
        // One age selects the single-life Section 72 function; two ages select the joint one.
        const double e = ages.size() == 1 ? arvale::calculators::Section72Expectancy(ages[0])
                                          : arvale::calculators::Section72JointExpectancy(ages[0], ages[1]);
        EXPECT_EQ(arvale::Round(e, 1), multiple) << ages[0];
    }
    // One life on a valuation table is not rounded before it is shown.
    const double e = arvale::LifeExpectancy(arvale::MortalityTable::ForCode(arvale::kTable2000CM), 65);
    // The 2000CM value at 65 is about 17.7696 and has more than two decimals, so the 17.77 shown
    // in the first test comes from formatting, not from a rounded value.
    EXPECT_NE(e, arvale::Round(e, 2));
    EXPECT_NEAR(e, 17.7696, 5e-5);
}

TEST_F(LifeExpectancy, LivesButtonsEnableTheSecondAgeAndGreyTheResult) {
    CalculatorForm& w = window();
    // At the start one life is selected and the second age is disabled and silver.
    EXPECT_TRUE(w["onelifebutton"].checked);
    EXPECT_FALSE(w["agestring2"].enabled);
    EXPECT_EQ(w["agestring2"].colour, colour::Silver);
    enter({{"agestring1", "65"}});
    ASSERT_TRUE(calculate());

    // Switching to joint enables the second age and marks the earlier one-life result stale: it
    // turns silver, the button reads Recalculate, and BitBtn2 stays disabled until the next
    // calculation.
    w.click("jointbutton");
    EXPECT_TRUE(w["agestring2"].enabled);
    EXPECT_EQ(w["agestring2"].colour, colour::White);
    EXPECT_EQ(w.focused(), "agestring1");
    EXPECT_EQ(w["calcbutton"].caption, "&Recalculate");
    EXPECT_EQ(w[kResult].colour, colour::Silver);
    EXPECT_FALSE(w["BitBtn2"].enabled);

    enter({{"agestring2", "60"}});
    ASSERT_TRUE(calculate());
    // The joint result is kept to show that switching back recalculates from age 65 alone.
    const std::string joint = w[kResult].text;
    // Going back to one life disables agestring2 but keeps its text, and the new result differs
    // from the joint one.
    w.click("onelifebutton");
    EXPECT_FALSE(w["agestring2"].enabled);
    EXPECT_EQ(w["agestring2"].text, "60");  // kept for the next joint calculation
    ASSERT_TRUE(calculate());
    EXPECT_NE(w[kResult].text, joint);
    EXPECT_EQ(messages(), Texts{});
}

TEST_F(LifeExpectancy, TheSecondAgeIsReadAtEachChangeAndByEveryCalculation) {
    CalculatorForm& w = window();
    enter({{"jointbutton", "1"}, {"agestring1", "65"}});
    // This call takes the messages raised so far, so the checks below see only those from the
    // edits.
    messages();
    w.type("agestring2", "");  // an edit that leaves it momentarily empty: named by its box
    EXPECT_EQ(messages(), Texts{"Enter the ages."});
    // A non-integer is reported at once, quoting the text and the field's name.
    w.type("agestring2", "6x");
    EXPECT_EQ(messages(), Texts{"'6x' is not a valid integer value (ages)"});

    // Read (and saved) with one life as well: a second age that is no number stops a one-life calculation.
    w.click("onelifebutton");
    EXPECT_EQ(messages(), Texts{"'6x' is not a valid integer value (ages)"});  // the field was left
    // Calculate reads the bad second age even with one life, so it refuses and no result becomes
    // current.
    w.click("calcbutton");
    EXPECT_EQ(messages(), Texts{"'6x' is not a valid integer value (ages)"});
    EXPECT_FALSE(w.resultsCurrent());
}

TEST_F(LifeExpectancy, AgeChecksAndRefusals) {
    CalculatorForm& w = window();
    // Joint is selected each time so that agestring2 is enabled. 110 is refused on leaving and
    // keeps the focus; 109 passes.
    for (const char* age : {"agestring1", "agestring2"}) {
        enter({{"jointbutton", "1"}});
        w.type(age, "110");
        w.leave(age);
        EXPECT_EQ(messages(), Texts{"Maximum Age = 109!"}) << age;
        EXPECT_EQ(w.focused(), age);
        w.type(age, "109");
        w.leave(age);
        EXPECT_EQ(messages(), Texts{}) << age;
    }

    // What no table can value is refused by Calculate, with the focus on the age.
    struct Refusal {
        Inputs inputs;
        const char* message;
        const char* focus;
    };
    // The Section 72 column starts at age 5, so 4 and 3 are refused only on that table. -1 and -2
    // draw the general minimum of 0, and 200 in agestring2 is refused by Calculate with the
    // maximum.
    const std::vector<Refusal> refusals = {
        {{{"agestring1", "-1"}}, "Minimum Age = 0!", "agestring1"},
        {{{"agestring1", "4"}, {"mortality72button", "1"}}, "Minimum Age = 5!", "agestring1"},
        {{{"agestring1", "65"}, {"agestring2", "3"}, {"mortality72button", "1"}}, "Minimum Age = 5!", "agestring2"},
        {{{"agestring1", "65"}, {"agestring2", "-2"}}, "Minimum Age = 0!", "agestring2"},
        {{{"agestring1", "65"}, {"agestring2", "200"}}, "Maximum Age = 109!", "agestring2"},
    };
    for (const Refusal& r : refusals) {
        CalculatorForm& fresh = window();
        enter({{"jointbutton", "1"}});
        enter(r.inputs);
        // Earlier messages are taken first, so only Calculate's refusal is compared.
        messages();
        fresh.click("calcbutton");
        EXPECT_EQ(messages(), Texts{r.message}) << r.message;
        EXPECT_EQ(fresh.focused(), r.focus);
        // A refused calculation leaves the result field empty.
        EXPECT_EQ(fresh[kResult].text, "");
    }
    // With one life a young second age is not used and not refused.
    CalculatorForm& one = window();
    enter({{"agestring1", "65"}, {"mortality72button", "1"}});
    EXPECT_TRUE(calculate());
    EXPECT_EQ(one[kResult].text, "19.96");
}

TEST_F(LifeExpectancy, ClearRestoresTheStartAndACaseReopensAsSaved) {
    CalculatorForm& w = window();
    enter({{"jointbutton", "1"}, {"agestring1", "70"}, {"agestring2", "68"}, {"table90cmbutton", "1"}});
    w.click("BitBtn7");
    // After BitBtn7 both ages read 0, not empty, and the window is back to one life on the current
    // table.
    EXPECT_EQ(arvale::test::FieldTexts(w, {"agestring1", "agestring2"}), (Texts{"0", "0"}));
    EXPECT_TRUE(w["onelifebutton"].checked);
    EXPECT_FALSE(w["agestring2"].enabled);
    EXPECT_TRUE(w["currentmortalitybutton"].checked);
    EXPECT_EQ(w.focused(), "agestring1");
    EXPECT_EQ(messages(), Texts{});

    // One life with a second age kept: it comes back, disabled, and both buttons as stored.
    CalculatorForm& opened = openedCase("Tform10", writeCase("one.qvl", {4, 1, 65, 60, 4}, true));
    EXPECT_TRUE(opened["onelifebutton"].checked);
    EXPECT_FALSE(opened["jointbutton"].checked);
    EXPECT_FALSE(opened["agestring2"].enabled);
    EXPECT_EQ(opened["agestring2"].text, "60");
    EXPECT_TRUE(opened["mortality72button"].checked);
    EXPECT_EQ(opened[kResult].text, "19.96");

    // A stored second age that its field could not hold refuses the file, before any field changes.
    CalculatorForm& odd = open("Tform10");
    enter(odd, "jointbutton", "1");
    enter(odd, "agestring2", "abc");
    messages();
    openCase(odd, writeCase("odd.qvl", {4, 2, 65, 60.5, 2}, true));
    // 60.5 does not fit the three-character ages field, so the whole file is refused and joint,
    // the table and abc all stay as they were.
    EXPECT_EQ(messages(), Texts{"This case holds '60.5' for the ages, longer than the field allows (3 characters)."});
    EXPECT_TRUE(odd["jointbutton"].checked);
    EXPECT_FALSE(odd["table90cmbutton"].checked);
    EXPECT_EQ(odd["agestring2"].text, "abc");
}

}  // namespace
