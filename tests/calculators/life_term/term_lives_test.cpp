// The windows for a term of years cut short by death: income or annuity until the prior death of
// a person, the reversion, and the first or second of two persons to die.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculators/life_term/term_or_death.h"
#include "calculators/life_term/two_lives_term.h"
#include "core/factors.h"
#include "core/numbers.h"

#include "../window_test.h"

namespace {

using arvale::form::CalculatorForm;
using arvale::test::Inputs;
using arvale::test::Texts;

struct Worked {
    const char* name;
    const char* window;
    Inputs inputs;
    std::vector<std::pair<const char*, const char*>> results;
};

class TermLivesWorked : public arvale::test::WindowTest, public ::testing::WithParamInterface<Worked> {};

// Entered as a user enters them, on Table 2000CM at 2.2 percent unless the case says otherwise.
TEST_P(TermLivesWorked, GiveThePublishedValues) {
    // Each case opens its own window; the 2000CM table and the 2.2 rate go in before the case
    // inputs, so a case that names another table or rate overrides them.
    const Worked& c = GetParam();
    open(c.window);
    enter({{"table2000cmbutton", "1"}, {"interestrate", "2.2"}});
    // A refused calculation stops this case, and the messages it left are printed so the reason
    // shows in the failure.
    ASSERT_TRUE(calculate(c.inputs)) << ::testing::PrintToString(messages());
    EXPECT_EQ(messages(), Texts{});
    // Field names must match exactly: the first-to-die and second-to-die windows name the income
    // result with a capital I, while the prior-death window uses a lower-case one.
    for (const auto& [field, text] : c.results) EXPECT_EQ(w()[field].text, text) << field;
}

// Each test takes its name from Worked::name, so every name must be unique and made only of
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Cases, TermLivesWorked,
    ::testing::Values(
        // Age 109 dies within the first year: the sum is v (1 + i/2).
        Worked{"PriorDeathAge109", "Tform5", {{"agestring", "109"}, {"termstring", "1"}},
               {{"incomeanswerstring", "0.01076"}, {"annuityanswerstring", "0.4892"}}},
        Worked{"ReversionAge0OneYear", "Tform7", {{"agestring", "0"}, {"termstring", "1"}}, {{"answerstring", "0.00688"}}},
        Worked{"ReversionAge109", "Tform7", {{"agestring", "109"}, {"termstring", "1"}}, {{"answerstring", "0.98924"}}},
        Worked{"FirstToDie65And60", "Tform15", {{"agestring", "65"}, {"agestring2", "60"}, {"termstring", "10"}},
               {{"Incomeanswerstring", "0.16692"}, {"annuityanswerstring", "7.5873"}}},
        Worked{"SecondToDie65And60", "Tform16", {{"agestring", "65"}, {"agestring2", "60"}, {"termstring", "10"}},
               {{"Incomeanswerstring", "0.19392"}, {"annuityanswerstring", "8.8146"}}},
        Worked{"FirstToDie80And75", "Tform15", {{"agestring", "80"}, {"agestring2", "75"}, {"termstring", "20"}},
               {{"Incomeanswerstring", "0.12137"}, {"annuityanswerstring", "5.5168"}}},
        Worked{"SecondToDie80And75", "Tform16", {{"agestring", "80"}, {"agestring2", "75"}, {"termstring", "20"}},
               {{"Incomeanswerstring", "0.24161"}, {"annuityanswerstring", "10.9821"}}},
        // A term of 0 years values nothing, in every window.
        Worked{"PriorDeathNoTerm", "Tform5", {{"agestring", "65"}, {"termstring", "0"}},
               {{"incomeanswerstring", "0.00000"}, {"annuityanswerstring", "0.0000"}}},
        Worked{"FirstToDieNoTerm", "Tform15", {{"agestring", "65"}, {"agestring2", "60"}, {"termstring", "0"}},
               {{"Incomeanswerstring", "0.00000"}}}),
    [](const ::testing::TestParamInfo<Worked>& row) { return std::string(row.param.name); });

// A term past the table is a life interest: survival to its end counts as 0 and later deaths add
// nothing, so each factor meets the life factor of the same lives.
TEST(TermPastTheTable, MeetsTheLifeFactors) {
    const arvale::MortalityTable& t = arvale::MortalityTable::ForCode(arvale::kTable2000CM);
    const double i = 0.022;
    // Age 65 with a 60-year term runs past age 109. The term-or-death income and the life
    // remainder then split the whole: income plus remainder makes 1. The 1e-15 tolerance asks for
    // the same arithmetic, not a near match.
    EXPECT_NEAR(arvale::calculators::TermOrPriorDeath(t, 65, 60, i).income, 1 - arvale::RemainderFactor(t, {65}, i),
                1e-15);
    // With the same age and term, the reversion is the life remainder factor itself.
    EXPECT_NEAR(arvale::calculators::Reversion(t, 65, 60, i), arvale::RemainderFactor(t, {65}, i), 1e-15);
    // Ages 65 and 60 with a 99-year term: the second-to-die income is the complement of the
    // two-life remainder factor.
    EXPECT_NEAR(arvale::calculators::TermOrSecondDeath(t, 65, 60, 99, i).income,
                1 - arvale::RemainderFactor(t, {65, 60}, i), 1e-15);
}

class TermLivesWindows : public arvale::test::WindowTest {};

TEST_F(TermLivesWindows, OpenWithTheirFramesAndDefaults) {
    // One row per window. It holds the window's caption and heading, the hint on BitBtn3, the
    // caption of the Print1 menu, the help context and the name of the button that clears it.
    // These differ from window to window, so each is checked separately.
    struct Frame {
        const char* window;
        const char* caption;
        std::string heading;
        const char* previewHint;
        const char* previewMenu;
        int help;
        const char* clear;
    };
    for (const Frame& f :
         {Frame{"Tform5", "Annuity or Income for Term of Years or Until Prior Death",
                "VALUE OF ANNUITY OR INCOME FOR TERM OF YEARS\nOR UNTIL THE PRIOR DEATH OF A PERSON", "Preview and Print ",
                "&Preview and Print", 18, "BitBtn8"},
          Frame{"Tform7", "Reversion",
                "WORTH of $1.00  DUE ON THE DEATH OF A PERSON PROVIDED\nTHE DEATH OCCURS WITHIN X NUMBER OF YEARS\n(REVERSION)",
                "Preview and Print File", "&Print", 27, "BitBtn8"},
          Frame{"Tform15", "Income or Annuity for Term of Years or Until the First to Die of Two Persons",
                "VALUE OF INCOME OR ANNUITY FOR TERM OF YEARS OR UNTIL \nTHE FIRST TO DIE OF TWO PERSONS", "Print File",
                "&Print", 29, "BitBtn8"},
          Frame{"Tform16", "Income or Annuity for Term of Years or Until the Second to Die of Two Persons",
                "VALUE OF INCOME OR ANNUITY FOR TERM OF YEARS OR UNTIL \nTHE SECOND TO DIE OF TWO PERSONS",
                "Preview and Print File", "&Print", 31, "BitBtn9"}}) {
        SCOPED_TRACE(f.window);
        CalculatorForm& win = open(f.window);
        EXPECT_EQ(win.caption, f.caption);
        EXPECT_EQ(win.heading, f.heading);
        EXPECT_EQ(win["BitBtn3"].hint, f.previewHint);
        EXPECT_EQ(win.findMenu("Print1")->caption, f.previewMenu);
        EXPECT_EQ(win.helpContext, f.help);
        // The clear button is BitBtn8 in three windows and BitBtn9 in the second-to-die window,
        // which ClearAndTheReport clicks.
        EXPECT_TRUE(win.has(f.clear));
        // Every one of these windows opens on the current-mortality table, an empty term and age
        // "0", and puts the focus in the rate.
        EXPECT_TRUE(win["currentmortalitybutton"].checked);
        EXPECT_EQ(win["termstring"].text, "");
        EXPECT_EQ(win["termstring"].helpContext, 22);
        EXPECT_EQ(win["agestring"].text, "0");
        EXPECT_EQ(win["agestring"].helpContext, 20);
        EXPECT_TRUE(win["agestring"].ageField);
        EXPECT_EQ(win.focused(), "interestrate");
    }
    // This window writes its Calculate caption without the accelerator until it first calculates.
    CalculatorForm& prior = open("Tform5");
    EXPECT_EQ(prior["calcbutton"].caption, "Calculate");
    enter(prior, "interestrate", "2.2");
    // A term must be entered so that the click can calculate; only then does the caption gain its
    // accelerator.
    enter(prior, "termstring", "10");
    prior.click("calcbutton");
    EXPECT_EQ(prior["calcbutton"].caption, "&Calculate");
}

TEST_F(TermLivesWindows, AgeAndTermChecks) {
    struct Check {
        const char* window;
        const char* field;
        const char* text;
        Texts messages;
        // The default of true covers each row that leaves an entry out of its last member.
        bool keepsFocus = true;  // a check on leaving keeps the focus; a message while typing does not
    };
    // The same bad age gets different texts in different windows. An age of -1 gives the
    // maximum-age message in the prior-death window and "Must be greater than zero!" in the
    // reversion window.
    const std::vector<Check> checks = {
        {"Tform5", "agestring", "110", {"Maximum Age = 109!"}},
        {"Tform5", "agestring", "-1", {"Maximum Age = 109!"}},
        {"Tform7", "agestring", "110", {"Maximum Age = 109!"}},
        {"Tform7", "agestring", "-1", {"Must be greater than zero!"}},
        {"Tform15", "agestring2", "120", {"Maximum Age = 109!"}},
        {"Tform15", "agestring", "", {}, false},  // an emptied first age is left alone
        {"Tform16", "agestring", "109", {}, false},
        // The term is read as it changes (these two windows) or as it is left (the second to die).
        {"Tform5", "termstring", "1x", {"'1x' is not a valid integer value (length of term)"}, false},
        {"Tform7", "termstring", "x", {"'x' is not a valid integer value (length of term)"}, false},
        {"Tform16", "termstring", "x", {"'x' is not a valid integer value (length of term)"}},
        {"Tform15", "termstring", "x", {}, false},
    };
    for (const Check& c : checks) {
        SCOPED_TRACE(std::string(c.window) + " " + c.field + "=" + c.text);
        CalculatorForm& win = open(c.window);
        // Typing then leaving fires both the checks made while typing and those made on leaving.
        // The messages seen are the sum of both.
        win.type(c.field, c.text);
        win.leave(c.field);
        EXPECT_EQ(messages(), c.messages);
        // The check compares whether the focus stayed in the field with the row's keepsFocus, so a
        // row can also assert that the focus moved away.
        EXPECT_EQ(win.focused() == c.field, c.keepsFocus);
    }
}

TEST_F(TermLivesWindows, CalculateRefusesWhatNoTableCanValue) {
    CalculatorForm& win = open("Tform15");
    // A valid calculation first fills the results; a refusal later must be judged against these
    // figures.
    ASSERT_TRUE(calculate({{"interestrate", "2.2"}, {"agestring", "65"}, {"agestring2", "60"}, {"termstring", "10"}}));
    const Texts before = {win["Incomeanswerstring"].text, win["annuityanswerstring"].text};
    win.type("agestring2", "-4");  // this window checks only the top of the range on leaving
    // An age of -4 passes the check on leaving, so only Calculate catches it. The earlier result
    // texts go to expectRefused, so the refusal is judged against them.
    expectRefused(win, "Minimum Age = 0!", {"Incomeanswerstring", "annuityanswerstring"}, before);
    EXPECT_EQ(win.focused(), "agestring2");
    // The age is made valid again, so the next refusal can only be about the term.
    win.type("agestring2", "60");
    win.type("termstring", "-1");
    expectRefused(win, "Minimum Term = 0!", {"Incomeanswerstring", "annuityanswerstring"}, before);
}

TEST_F(TermLivesWindows, CaseFilesKeepTheirLayoutAndTable) {
    struct Layout {
        const char* window;
        const char* extension;
        // The last value is a table code. It is passed to MortalityTable::ForCode to build the
        // expected table name.
        std::vector<double> values;  // as the window writes them
        Inputs shown;
    };
    for (const Layout& l :
         {Layout{"Tform5", "qv3", {16, 2.2, 10, 65, 1}, {{"interestrate", "2.2"}, {"termstring", "10"}, {"agestring", "65"}}},
          Layout{"Tform7", "qv4", {18, 4.2, 5, 70, 2}, {{"interestrate", "4.2"}, {"termstring", "5"}, {"agestring", "70"}}},
          Layout{"Tform15", "qv5", {9, 2.2, 65, 60, 10, 3},
                 {{"agestring", "65"}, {"agestring2", "60"}, {"termstring", "10"}}},
          Layout{"Tform16", "qv6", {10, 2.2, 65, 60, 10, 5},
                 {{"agestring", "65"}, {"agestring2", "60"}, {"termstring", "10"}}}}) {
        SCOPED_TRACE(l.window);
        // Each case file is written both ways the writeCase flag allows. Opening must show the
        // same fields and table either way.
        for (bool real48 : {false, true}) {
            CalculatorForm& opened = openedCase(l.window, writeCase(std::string("case.") + l.extension, l.values, real48));
            for (const auto& [field, text] : l.shown) EXPECT_EQ(opened[field].text, text) << field;
            EXPECT_EQ(opened.frxReport1GetValue("mortalitytable"),
                      "Table " + arvale::MortalityTable::ForCode(static_cast<int>(l.values.back())).name());
            EXPECT_TRUE(opened.resultsCurrent());  // opening calculates
        }
        const std::string saved = (dir / (std::string("saved.") + l.extension)).string();
        // The window still holds the last opening, which was written with the flag set. Its saved
        // bytes must equal a file written with the flag clear, so saving always writes that one
        // form.
        saveCase(w(), saved);
        EXPECT_EQ(arvale::test::FileBytes(saved), arvale::test::FileBytes(writeCase("again", l.values, false)));
    }
    // The reversion opens its rate with one decimal; another calculator's file is refused.
    CalculatorForm& reversion = openedCase("Tform7", writeCase("r.qv4", {18, 4, 5, 70, 1}, false));
    EXPECT_EQ(reversion["interestrate"].text, "4.0");
    // A prior-death (qv3) file is opened in the reversion window. It must be refused, and the rate
    // loaded before must stay as it was.
    openCase(reversion, writeCase("other.qv3", {16, 2.2, 10, 65, 1}, false));
    EXPECT_EQ(messages(), Texts{"Wrong input for this factor"});
    EXPECT_EQ(reversion["interestrate"].text, "4.0");
}

TEST_F(TermLivesWindows, ClearAndTheReport) {
    CalculatorForm& win = open("Tform16");
    // A table other than the default is chosen, so the report shows that the table name comes from
    // the choice made.
    ASSERT_TRUE(calculate({{"interestrate", "2.2"}, {"agestring", "65"}, {"agestring2", "60"}, {"termstring", "10"},
                           {"table90cmbutton", "1"}}));
    const Texts page = reportTexts(win);
    for (const char* text : {"Value of Income or Annuity for Term of Years or Until", "the Second to Die of Two Persons",
                             "2.2  %", "65", "60", "10", "Table 90CM"})
        EXPECT_TRUE(arvale::test::Contains(page, text)) << text;
    EXPECT_TRUE(arvale::test::Contains(page, win["annuityanswerstring"].text));

    win.click("BitBtn9");
    // Clearing sets every entry, the term included, to "0", unlike opening, which leaves the term
    // empty.
    for (const char* field : {"interestrate", "agestring", "agestring2", "termstring"}) EXPECT_EQ(win[field].text, "0");
    EXPECT_TRUE(win["currentmortalitybutton"].checked);
    // The results are no longer current after clearing, but the report figures are not checked
    // again here.
    EXPECT_FALSE(win.resultsCurrent());
    EXPECT_EQ(win.focused(), "interestrate");
}

}  // namespace
