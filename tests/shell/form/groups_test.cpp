// The shared control groups: lives and ages, mortality tables, payment frequency and timing.

#include <gtest/gtest.h>

#include "test_form.h"

namespace arvale::form::testing {
namespace {

using Strings = std::vector<std::string>;
using LivesTest = FormFixture;

// Lowering the count from 3 to 2 disables the third age box and greys it from White to Silver, yet
// its typed 71 stays; the count read back follows the text at once, with no message.
TEST_F(LivesTest, FewerLivesDisableTheAgesAboveButKeepTheirText) {
    form.type("numberoflivesstring", "3");
    form.type("agestring3", "71");
    EXPECT_TRUE(form["agestring3"].enabled);
    EXPECT_EQ(form["agestring3"].colour, colour::White);
    EXPECT_FALSE(form["agestring4"].enabled);

    form.type("numberoflivesstring", "2");
    EXPECT_FALSE(form["agestring3"].enabled);
    EXPECT_EQ(form["agestring3"].colour, colour::Silver);
    EXPECT_EQ(form["agestring3"].text, "71");
    EXPECT_TRUE(form["agestring2"].enabled);
    EXPECT_EQ(form.lives.lives(), 2);
    EXPECT_FALSE(form.resultsCurrent());
    // messages() hands back the boxes shown since its last call and empties them; the range loops
    // below call it bare to drop a case's leftovers.
    EXPECT_TRUE(messages().empty());
}

TEST_F(LivesTest, TwelveLivesWarnOnTheSecondDigitAndAgainOnLeaving) {
    // The text is cleared directly rather than typed, so the first character makes the text "1"
    // instead of adding to whatever the fixture started with.
    form["numberoflivesstring"].text.clear();
    // typeChars feeds one character at a time, so the change check runs on "1", which is within 1
    // to 10, and again on "12", which is not.
    form.typeChars("numberoflivesstring", "1");
    EXPECT_TRUE(messages().empty());
    form.typeChars("numberoflivesstring", "2");
    EXPECT_EQ(messages(), Strings{"Maximum Number of Lives = 10"});
    EXPECT_TRUE(form["agestring10"].enabled);  // the ages follow the number all the same
    // Leaving repeats the message, holds the focus in the box and keeps "12" as typed rather than
    // cutting it to 10.
    form.leave("numberoflivesstring");
    EXPECT_EQ(messages(), Strings{"Maximum Number of Lives = 10"});
    EXPECT_EQ(form.focused(), "numberoflivesstring");
    EXPECT_EQ(form["numberoflivesstring"].text, "12");
}

TEST_F(LivesTest, LeavingTheCountChecksItsRange) {
    struct Case {
        const char* typed;
        Strings expected;
    };
    // 0 and -1 fail only on leaving; 11 fails on typing and again on leaving, as does the
    // conversion of "x", so those messages come twice; 10 and 1 are the bounds that pass.
    const Case cases[] = {
        {"0", {"Impermissible response"}},
        {"-1", {"Impermissible response"}},
        {"11", {"Maximum Number of Lives = 10", "Maximum Number of Lives = 10"}},  // typing, then leaving
        {"10", {}},
        {"1", {}},
        {"x", {"'x' is not a valid integer value (number of lives)", "'x' is not a valid integer value (number of lives)"}},  // Change, then Exit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        form.type("numberoflivesstring", c.typed);
        form.leave("numberoflivesstring");
        EXPECT_EQ(messages(), c.expected);
        EXPECT_EQ(form.focused() == "numberoflivesstring", !c.expected.empty());
        form.type("numberoflivesstring", "1");
        messages();
    }
}

TEST_F(LivesTest, AgeChecksOnLeaving) {
    struct Case {
        const char* typed;
        Strings expected;
    };
    // 109 is the highest age taken and 0 is taken with the default options; "6a" fails the integer
    // conversion under the label "Age 1". No case expects a message from typing alone.
    const Case cases[] = {
        {"109", {}},
        {"110", {"Maximum Age = 109!"}},
        {"999", {"Maximum Age = 109!"}},
        {"0", {}},
        {"6a", {"'6a' is not a valid integer value (Age 1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        form.type("agestring1", c.typed);
        form.leave("agestring1");
        EXPECT_EQ(messages(), c.expected);
        EXPECT_EQ(form.focused() == "agestring1", !c.expected.empty());
        EXPECT_EQ(form["agestring1"].text, c.typed);
    }
}

// A two-life window with its own texts (a gift annuity style group) and a minimum age.
TEST(LivesOptions, TwoLifeGroupUsesItsOwnLimitsAndTexts) {
    struct Window : CalculatorForm {
        // The immediately invoked lambda builds the options inside the member initialiser: two age
        // boxes, at most two lives, the group's own change and exit texts, 3 as the count answered
        // with Impermissible response on leaving, and a minimum age of 5.
        LivesGroup lives{*this, [] {
                             LivesGroup::Options o;
                             o.ages = 2;
                             o.maxLives = 2;
                             o.tooManyOnChange = "Gift annuities may not be issued for more than 2 lives";
                             o.tooManyOnExit = "Gift Annuities May Not Be Issued for More than 2 Lives";
                             o.impermissibleFrom = 3;
                             o.minAge = 5;
                             o.minAgeMessage = "Minimum Age = 5!";
                             return o;
                         }()};
        Window() : CalculatorForm("TTwo", "Two", 1) {
            addFrame("TWO");
            lives.add();
            add(Button("calcbutton", kCalculateCaption));
        }
    } w;
    RecordingServices services;
    w.setServices(&services);
    w.create();
    EXPECT_FALSE(w.has("agestring3"));
    w.type("numberoflivesstring", "3");
    EXPECT_EQ(services.takeMessages(), Strings{"Gift annuities may not be issued for more than 2 lives"});
    // The count 3 is over the maximum, yet the second box, the last one declared, stays enabled.
    EXPECT_TRUE(w["agestring2"].enabled);
    w.leave("numberoflivesstring");
    // On leaving, the impermissible message comes before the group's exit text, and the expected
    // vector keeps that order.
    EXPECT_EQ(services.takeMessages(),
              (Strings{"Impermissible response", "Gift Annuities May Not Be Issued for More than 2 Lives"}));
    w.type("numberoflivesstring", "1");
    EXPECT_FALSE(w["agestring2"].enabled);
    w.type("agestring1", "4");
    w.leave("agestring1");
    // 4 is under the minimum age of 5, so the minimum message is shown and the focus stays in the
    // age box.
    EXPECT_EQ(services.takeMessages(), Strings{"Minimum Age = 5!"});
    EXPECT_EQ(w.focused(), "agestring1");
}

using TablesTest = FormFixture;

// Each entry of MortalityTableButtons() must match a declared radio button by name, caption and
// parent box, and buttonName must map the entry's code back to that name.
TEST_F(TablesTest, ButtonsAreTheTableOfTables) {
    const auto& buttons = MortalityTableButtons();
    ASSERT_EQ(buttons.size(), 4u);
    for (const TableButton& b : buttons) {
        EXPECT_EQ(form[b.name].caption, b.caption);
        EXPECT_EQ(form[b.name].parent, "mortalitybox");
        EXPECT_EQ(form.tables.buttonName(b.code), b.name);
    }
    EXPECT_EQ(form["mortalitybox"].caption, "Mortality Assumptions");
    // The current table is 2010CM; 2000CM, the current table before June 2023, has a button of its own.
    const std::vector<std::pair<std::string, int>> expected = {{"Current Mortality Table", 5},
                                                               {"Mortality Table 2000CM", 1},
                                                               {"Mortality Table 90CM", 2},
                                                               {"Mortality Table 80CNSMT", 3}};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(buttons[k].caption, expected[k].first);
        EXPECT_EQ(buttons[k].code, expected[k].second);
    }
    // With nothing clicked the group names the table of code 5, the first entry.
    EXPECT_EQ(form.tables.tableName(), "Table 2010CM");
}

TEST_F(TablesTest, ClickSetsTheCodeAndCheckByCodeIgnoresUnknownCodes) {
    calculated();
    form.click("table80cnsmtbutton");
    EXPECT_EQ(form.tables.selectedTableCode(), 3);
    EXPECT_FALSE(form.resultsCurrent());

    // checkTableForCode switches the check as well as the code: 90CM on, 80CNSMT off.
    EXPECT_TRUE(form.tables.checkTableForCode(2));
    EXPECT_TRUE(form["table90cmbutton"].checked);
    EXPECT_FALSE(form["table80cnsmtbutton"].checked);
    EXPECT_EQ(form.tables.table().code(), 2);
    // The codes in use are 1, 2, 3 and 5, so 4, the gap, is refused like 0, 6 and -1, and each
    // refusal leaves code 2 selected.
    for (int bad : {0, 4, 6, -1}) {
        EXPECT_FALSE(form.tables.checkTableForCode(bad));
        EXPECT_EQ(form.tables.selectedTableCode(), 2);
    }
}

// Two windows share one services object but not their table: a picks code 2, b is reset to code 5,
// so rate 2.2 and age 65 give different factors, and a's second Calculate keeps code 2.
TEST(TablesAcrossWindows, EachCalculationUsesItsOwnWindowsTable) {
    RecordingServices services;
    TestForm a, b;
    for (TestForm* f : {&a, &b}) {
        f->setServices(&services);
        f->create();
        f->type("interestrate", "2.2");
        f->type("agestring1", "65");
    }
    a.click("table90cmbutton");
    b.tables.reset();  // a Clear in b cannot reach a's choice
    a.click("calcbutton");
    EXPECT_EQ(a.tableUsed, 2);
    b.click("calcbutton");
    EXPECT_EQ(b.tableUsed, 5);
    EXPECT_NE(a["factorstring"].text, b["factorstring"].text);
    a.click("calcbutton");
    EXPECT_EQ(a.tableUsed, 2);
    EXPECT_TRUE(services.takeMessages().empty());
}

TEST(TablesOptions, RenamedButton) {
    struct Window : CalculatorForm {
        // The last option maps code 2 to a name differing only in case; help context 25 reaches
        // that button, and since lookup is case-sensitive the default lower-case name is absent.
        MortalityGroup tables{*this, MortalityGroup::Options{"mortalitybox", "Mortality Assumptions", {}, 25,
                                                             {{2, "Table90CMbutton"}}}};
        Window() : CalculatorForm("TRenamed", "Renamed", 1) { tables.add(); }
    } w;
    RecordingServices services;
    w.setServices(&services);
    w.create();
    EXPECT_TRUE(w.has("Table90CMbutton"));
    EXPECT_FALSE(w.has("table90cmbutton"));
    EXPECT_EQ(w["Table90CMbutton"].helpContext, 25);
    w.click("Table90CMbutton");
    EXPECT_EQ(w.tables.selectedTableCode(), 2);
}

using FrequencyTest = FormFixture;

TEST_F(FrequencyTest, ButtonsSetMAndMarkStale) {
    const std::pair<const char*, int> buttons[] = {
        {"semiannualbutton", 2}, {"quarterlybutton", 4}, {"monthlybutton", 12}, {"weeklybutton", 52}, {"annualbutton", 1}};
    // Each button is clicked after calculated(), so every one is shown to mark results stale; the
    // loop ends on annual, leaving m at 1.
    for (const auto& [name, m] : buttons) {
        SCOPED_TRACE(name);
        calculated();
        form.click(name);
        EXPECT_EQ(form.frequency.m(), m);
        EXPECT_EQ(form.frequency.checkedM(), m);
        EXPECT_FALSE(form.resultsCurrent());
    }
    EXPECT_EQ(form["monthlybutton"].caption, "&Monthly");
    // checkForM(52) checks weekly and returns true; 3 is no frequency, so it returns false and m
    // stays 52.
    EXPECT_TRUE(form.frequency.checkForM(52));
    EXPECT_EQ(form.frequency.word(), "Weekly");
    EXPECT_FALSE(form.frequency.checkForM(3));
    EXPECT_EQ(form.frequency.m(), 52);
}

// Word and frequency map both ways on the five frequencies; 3 has no word, the lookup is
// case-sensitive with 0 for no match, and MonthsPerPeriod gives 12 / m, as 12 / 4 = 3.
TEST(FrequencyWords, MapBothWays) {
    const std::pair<int, const char*> words[] = {
        {1, "Annual"}, {2, "Semiannual"}, {4, "Quarterly"}, {12, "Monthly"}, {52, "Weekly"}};
    for (const auto& [m, word] : words) {
        EXPECT_EQ(FrequencyWord(m), word);
        EXPECT_EQ(FrequencyFromWord(word), m);
    }
    EXPECT_EQ(FrequencyWord(3), "");
    EXPECT_EQ(FrequencyFromWord("annual"), 0);
    EXPECT_EQ(MonthsPerPeriod(1), 12);
    EXPECT_EQ(MonthsPerPeriod(2), 6);
    EXPECT_EQ(MonthsPerPeriod(4), 3);
    EXPECT_EQ(MonthsPerPeriod(12), 1);
}

TEST(FrequencyVariants, WithoutWeeklyAndTheList) {
    struct Window : CalculatorForm {
        // The first option false leaves weekly out of both the buttons and the list; the buttons
        // also take their own caption for monthly.
        FrequencyButtons buttons{*this, FrequencyButtons::Options{false, "M&onthly", "frequencybox",
                                                                  "Payment Frequency", {}, 30}};
        FrequencyList list{*this, FrequencyList::Options{false, "freqbox", "Payment Frequency", {}, {}, {}, 33}};
        Window() : CalculatorForm("TVariants", "Variants", 1) {
            addFrame("VARIANTS");
            buttons.add();
            list.add();
        }
    } w;
    RecordingServices services;
    w.setServices(&services);
    w.create();
    EXPECT_FALSE(w.has("weeklybutton"));
    EXPECT_EQ(w["monthlybutton"].caption, "M&onthly");
    EXPECT_FALSE(w.buttons.checkForM(52));

    EXPECT_EQ(w["freqbox"].items, (Strings{"Annual", "Semiannual", "Quarterly", "Monthly"}));
    EXPECT_EQ(w["freqbox"].text, "Annual");
    EXPECT_EQ(w.list.m(), 1);
    w.selectText("freqbox", "Quarterly");
    EXPECT_EQ(w.list.m(), 4);
    EXPECT_FALSE(w.resultsCurrent());
    EXPECT_FALSE(w.list.selectForM(52));
    EXPECT_EQ(w.list.word(), "Quarterly");
    EXPECT_TRUE(w.list.selectForM(12));
    EXPECT_EQ(w["freqbox"].text, "Monthly");
    w.list.reset();
    EXPECT_EQ(w.list.m(), 1);
}

TEST(TimingVariants, NamesOrderAndDefault) {
    struct Window : CalculatorForm {
        // Names picks the control names: EndPeriod gives endperiodbutton and
        // beginningperiodbutton, Plain gives endbutton and beginningbutton.
        TimingButtons a{*this, TimingButtons::Options{TimingButtons::Names::EndPeriod, "E&nd of period",
                                                      "&Beginning of Period", false, "boxa", "Annuity Payable At", {}, 30}};
        TimingButtons b{*this, TimingButtons::Options{TimingButtons::Names::Plain, "End of Period",
                                                      "Beginning of Period", true, "boxb", "Annuity Payable At", {}, 0}};
        Window() : CalculatorForm("TTiming", "Timing", 1) {
            a.add();
            b.add();
        }
    } w;
    RecordingServices services;
    w.setServices(&services);
    w.create();
    EXPECT_TRUE(w["endperiodbutton"].checked);
    EXPECT_EQ(w["endperiodbutton"].caption, "E&nd of period");
    EXPECT_FALSE(w.a.atBeginning());
    EXPECT_TRUE(w["endbutton"].checked);
    // b, with its fourth option true, puts the beginning button first in tab order; a, with it
    // false, puts the end button first.
    EXPECT_LT(w["beginningbutton"].tabOrder, w["endbutton"].tabOrder);
    EXPECT_LT(w["endperiodbutton"].tabOrder, w["beginningperiodbutton"].tabOrder);
    w.click("beginningperiodbutton");
    EXPECT_TRUE(w.a.atBeginning());
    EXPECT_FALSE(w.b.atBeginning());  // each pair is its own group
    EXPECT_EQ(w.a.word(), "Beginning of Period");
    w.a.reset();
    EXPECT_FALSE(w.a.atBeginning());
}

}  // namespace
}  // namespace arvale::form::testing
