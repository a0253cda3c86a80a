// The life-factor and term-factor windows driven as a user drives them: typing, leaving fields,
// clicking, opening and saving case files and previewing the report.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calculators/life_term/life_factors.h"
#include "calculators/life_term/term_factors.h"
#include "core/real48.h"
#include "rates/rate_client.h"
#include "shell/form/rate_group.h"
#include "shell/form/registry.h"
#include "shell/form/services.h"
#include "shell/report/report.h"

#include "../window_test.h"

namespace {

namespace fs = std::filesystem;
namespace colour = arvale::form::colour;
using arvale::form::CalculatorForm;
using arvale::form::Date;
using arvale::form::RecordingServices;

using arvale::test::FieldTexts;
using arvale::test::Names;
using Strings = std::vector<std::string>;
using Fields = arvale::test::Inputs;

// Drives the life-factor window (TForm1) and the term-factor window (Ttermform) through the shared
// WindowTest fixture. Each test opens a window, types, clicks or leaves fields as a user would. It
// then reads back field texts, colours and focus, the messages, dialogs and windows recorded by
// the fixture's services, and the report's values and printed page. Two parameterised suites check
// worked factors typed in, and the other tests each follow one behaviour, from greying stale
// results to case files. Case files are written as lists of numbers, either as 8-byte doubles or
// in the older six-byte form, and saved files are read back as doubles to check their layout.
const Names kLifeResults = {"lifeestateanswerstring", "remainderanswerstring", "annuityanswerstring",
                            "annuityadjustmentanswerstring", "adjustedannuityanswerstring"};
// Result fields of the term window, in the order TermCase::expected lists its texts; the life list
// above follows LifeCase::expected in the same way.
const Names kTermResults = {"termanswer", "remainderanswer", "annuityanswer", "adjustmentanswer", "adjustedanswer"};

// The shared window fixture, with the checks these two windows add.
class Window : public arvale::test::WindowTest {
protected:
    // Reads the named fields' texts in the order given, so a whole result block can be kept and
    // compared with one EXPECT_EQ after a later step.
    static Strings texts(const CalculatorForm& w, const Names& names) { return FieldTexts(w, names); }

    // The help context of each field and the hint of each toolbar button.
    static void expectHelpAndHints(const CalculatorForm& w, const std::vector<std::pair<const char*, int>>& help,
                                   const std::vector<std::pair<const char*, const char*>>& hints) {
        // The streamed name tags each failure, so a wrong entry in a long table points straight at
        // its field.
        for (const auto& [name, context] : help) EXPECT_EQ(w[name].helpContext, context) << name;
        for (const auto& [name, hint] : hints) EXPECT_EQ(w[name].hint, hint) << name;
    }

    // Reads the whole file as bytes and decodes each complete 8-byte group as one double; a
    // trailing group shorter than 8 bytes is dropped. A saved life case of 15 values is 120 bytes
    // and gives 15 doubles. Only files the window itself saved are read through it here.
    static std::vector<double> readDoubles(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::vector<double> values;
        for (std::size_t k = 0; k + 8 <= bytes.size(); k += 8) values.push_back(arvale::DecodeDouble(&bytes[k]));
        return values;
    }

    // Saved through the toolbar's Save button, which offers the calculator's own file type.
    void saveCase(CalculatorForm& w, const std::string& path, const char* filter) {
        // Queues the path for the save dialog to answer with, before the click that asks for it.
        services.saveAnswers = {path};
        w.click("BitBtn2");
        // An ASSERT inside a void helper only ends the helper, so callers wrap saveCase in
        // ASSERT_NO_FATAL_FAILURE to stop the test when no dialog appeared or its filter differs.
        ASSERT_FALSE(services.dialogs.empty());
        ASSERT_EQ(services.dialogs.back().filter, filter);
    }

    static bool has(const Strings& s, const std::string& text) { return arvale::test::Contains(s, text); }
};

// ---------------------------------------------------------------------------------------------------
// Factors for a Life or Lives

struct LifeCase {
    const char* table;            // the table button: currentmortalitybutton (2010CM), table2000cmbutton...
    const char* rate;
    Strings ages;                 // the number of lives is their count
    const char* frequencyButton;  // annualbutton .. weeklybutton
    Strings expected;             // the five result texts; an empty text is not checked
    // Passed to SCOPED_TRACE, so every failure of the row carries this note.
    const char* why;
    const char* name;             // the test's name
};

// Runs each LifeCase as a separate test on the shared fixture.
class LifeWorkedValues : public Window, public ::testing::WithParamInterface<LifeCase> {};

TEST_P(LifeWorkedValues, TypedInAsAUserGivesThePublishedFactors) {
    const LifeCase& c = GetParam();
    SCOPED_TRACE(c.why);
    // The number of lives is the count of ages, and the ages fill agestring1 upward: {"65", "60"}
    // gives numberoflivesstring "2", agestring1 "65" and agestring2 "60".
    Fields fields = {{"interestrate", c.rate}, {"numberoflivesstring", std::to_string(c.ages.size())}};
    for (std::size_t k = 0; k < c.ages.size(); ++k) fields.emplace_back("agestring" + std::to_string(k + 1), c.ages[k]);
    // Buttons are clicked in the order listed, so the table and frequency are chosen before
    // calcbutton computes.
    CalculatorForm& w = filledIn("TForm1", fields, {c.table, c.frequencyButton, "calcbutton"});

    // A successful calculation shows no message at all.
    EXPECT_EQ(services.takeMessages(), Strings{});
    // The last argument is the text that marks an expected entry as unchecked, matching the empty
    // strings in LifeCase::expected.
    arvale::test::ExpectFieldTexts(w, kLifeResults, c.expected, "");
    EXPECT_TRUE(w.resultsCurrent());
    // After calculating, focus goes back to the rate field.
    EXPECT_EQ(w.focused(), "interestrate");
}

constexpr const char* k2000 = "table2000cmbutton";
constexpr const char* kCurrent = "currentmortalitybutton";  // Table 2010CM

// In these rows life estate and remainder sum to 1 (0.30814 + 0.69186), the annuity is the life
// estate over the rate (0.30814 / 0.022 ≈ 14.006, shown as 14.0065 from unrounded values), and the
// adjusted annuity is annuity times adjustment; every annual row shows an adjustment of 1.0000.
// The lambda makes each row's name the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LifeWorkedValues,
    ::testing::Values(
        LifeCase{k2000, "2.2", {"65"}, "annualbutton", {"0.30814", "0.69186", "14.0065", "1.0000", "14.0065"},
                 "one life", "OneLife2000CM"},
        LifeCase{k2000, "2.2", {"65", "60"}, "annualbutton", {"0.41394", "0.58606", "18.8156", "1.0000", "18.8156"},
                 "two lives: the younger one lowers the remainder", "TwoLives2000CM"},
        LifeCase{k2000, "2.2", Strings(10, "0"), "annualbutton", {"", "0.12692", "", "", ""}, "ten lives, 111 years",
                 "TenLivesAged0"},
        LifeCase{k2000, "2.2", {"109"}, "annualbutton", {"0.01076", "0.98924", "0.4892", "1.0000", "0.4892"},
                 "the oldest age dies within the year", "Age109"},
        LifeCase{k2000, "10", {"65"}, "monthlybutton", {"0.74223", "0.25777", "7.4223", "1.0450", "7.7563"},
                 "10 %, monthly: 7.4223 x 1.0450 = 7.75630", "Monthly"},
        LifeCase{k2000, "2.2", {"65"}, "quarterlybutton", {"", "", "14.0065", "1.0082", "14.1214"},
                 "quarterly: 14.0065 x 1.0082 = 14.12135 rounds up", "Quarterly"},
        LifeCase{k2000, "10", {"65"}, "weeklybutton", {"", "", "", "1.0482", ""}, "weekly", "Weekly"},
        LifeCase{k2000, "2.2", {"65"}, "semiannualbutton", {"", "", "", "1.0055", ""}, "semiannual", "Semiannual"},
        // Table 2010CM, the current table: values published with the 2023 regulations. The annuity
        // factor comes from the unrounded remainder.
        LifeCase{kCurrent, "3.2", {"75"}, "annualbutton", {"0.30097", "0.69903", "9.4053", "1.0000", "9.4053"},
                 "2010CM at 3.2 %, age 75", "Age75At3_2Percent2010CM"},
        LifeCase{kCurrent, "4.6", {"65"}, "annualbutton", {"", "0.45862", "", "", ""}, "2010CM at 4.6 %, age 65",
                 "Age65At4_6Percent2010CM"},
        LifeCase{kCurrent, "3.2", {"31"}, "annualbutton", {"0.76267", "", "", "", ""}, "2010CM at 3.2 %, age 31",
                 "Age31At3_2Percent2010CM"},
        LifeCase{kCurrent, "3.2", {"46"}, "annualbutton", {"", "", "20.0146", "", ""}, "2010CM at 3.2 %, age 46",
                 "Age46At3_2Percent2010CM"}),
    [](const ::testing::TestParamInfo<LifeCase>& row) { return std::string(row.param.name); });

// Checks the window as it opens: one age field for the default single life, the help contexts and
// hints, save and preview disabled, and the menu item registered for this class.
TEST_F(Window, LifeFactorsOpensWithItsDefaultsAndFrame) {
    CalculatorForm& w = open("TForm1");
    EXPECT_EQ(w.caption, "Factors for a Life or Lives");
    EXPECT_EQ(w.heading, "FACTORS FOR A LIFE OR LIVES");
    EXPECT_EQ(w["assumptionsbox"].caption, "Assumptions");
    EXPECT_EQ(w["resultsbox"].caption, "Results");
    EXPECT_EQ(w["numberoflivesstring"].text, "1");
    EXPECT_EQ(w["numberoflivesstring"].maxLength, 2);
    // Only agestring1 is enabled and white while the number of lives is 1; the other nine are
    // disabled and silver, and all ten hold "0" with room for three characters.
    for (int k = 1; k <= 10; ++k) {
        const auto& age = w["agestring" + std::to_string(k)];
        EXPECT_EQ(age.text, "0");
        EXPECT_EQ(age.maxLength, 3);
        EXPECT_EQ(age.enabled, k == 1) << k;
        EXPECT_EQ(age.colour, k == 1 ? colour::White : colour::Silver) << k;
    }
    EXPECT_TRUE(w["annualbutton"].checked);
    EXPECT_TRUE(w["currentmortalitybutton"].checked);
    EXPECT_EQ(w["mortalitybox"].caption, "Mortality Assumptions");
    EXPECT_EQ(w["frequencybox"].caption, "Payment Frequency");
    EXPECT_EQ(w["calcbutton"].caption, "&Calculate");
    EXPECT_EQ(w["BitBtn8"].caption, "C&lear");
    EXPECT_EQ(w.focused(), "interestrate");
    // Result fields start silver, the same colour stale results take after an input change.
    for (const char* r : kLifeResults) EXPECT_EQ(w[r].colour, colour::Silver) << r;

    // Help contexts of the fields, the toolbar and the menus.
    const std::vector<std::pair<const char*, int>> help = {
        {"interestrate", 10}, {"numberoflivesstring", 20}, {"agestring10", 20}, {"weeklybutton", 30},
        {"table80cnsmtbutton", 25}, {"lifeestateanswerstring", 13}, {"remainderanswerstring", 16},
        {"annuityanswerstring", 15}, {"annuityadjustmentanswerstring", 17}, {"adjustedannuityanswerstring", 19}};
    expectHelpAndHints(w, help,
                       {{"BitBtn1", "Open File"}, {"BitBtn2", "Save File"}, {"BitBtn3", "Preview and Print"},
                        {"BitBtn4", "7520 Rates"}, {"BitBtn6", "Calculator"}, {"BitBtn7", "Nearest Age Calculator"}});
    // Save and preview stay disabled until a calculation succeeds.
    EXPECT_FALSE(w["BitBtn2"].enabled);
    EXPECT_FALSE(w["BitBtn3"].enabled);
    EXPECT_EQ(w.findMenu("Print1")->caption, "&Preview and Print");
    EXPECT_EQ(w.findMenu("Help1")->group, 5);

    // The Help menu records a single help request; the nearest-age button records none and instead
    // opens the Tcalendar window.
    w.chooseMenu("Help1");
    w.click("BitBtn7");
    ASSERT_EQ(services.helpShown.size(), 1u);
    EXPECT_EQ(services.helpShown[0], (std::pair<std::string, int>{"arvale2016.chm", 11}));
    EXPECT_EQ(services.windowsOpened, Strings{"Tcalendar"});

    // The registry maps the Life1 menu item to the class that creates this window.
    const auto* wc = arvale::form::Registry::instance().findByMenuItem("Life1");
    ASSERT_NE(wc, nullptr);
    EXPECT_EQ(wc->className, "TForm1");
}

TEST_F(Window, AnInputChangeGreysTheResultsUntilTheNextCalculation) {
    CalculatorForm& w =
        filledIn("TForm1", {{"interestrate", "2.2"}, {"agestring1", "65"}}, {"table2000cmbutton", "calcbutton"});
    ASSERT_TRUE(w.resultsCurrent());
    EXPECT_TRUE(w["BitBtn2"].enabled && w["BitBtn3"].enabled);
    EXPECT_TRUE(w.findMenu("Save1")->enabled && w.findMenu("Print1")->enabled);

    // Choosing another table counts as an input change although no text was typed.
    w.click("table90cmbutton");
    EXPECT_EQ(w["calcbutton"].caption, "&Recalculate");
    EXPECT_EQ(w["remainderanswerstring"].text, "0.69186");  // still shown, greyed
    EXPECT_EQ(w["remainderanswerstring"].colour, colour::Silver);
    EXPECT_FALSE(w["BitBtn2"].enabled || w["BitBtn3"].enabled);
    EXPECT_FALSE(w.findMenu("Save1")->enabled || w.findMenu("Print1")->enabled);

    // Recalculating restores the caption and the white results and shows the new table's
    // remainder.
    w.click("calcbutton");
    EXPECT_EQ(w["calcbutton"].caption, "&Calculate");
    EXPECT_EQ(w["remainderanswerstring"].colour, colour::White);
    EXPECT_NE(w["remainderanswerstring"].text, "0.69186");  // Table 90CM now
}

// Two windows of the same class must each keep their own table: a chooses table80cnsmtbutton,
// while b keeps the default current table.
TEST_F(Window, EachWindowCalculatesOnItsOwnTableWhateverTheOtherChose) {
    CalculatorForm& a = open("TForm1");
    CalculatorForm& b = open("TForm1");
    for (CalculatorForm* w : {&a, &b}) {
        enter(*w, "interestrate", "2.2");
        enter(*w, "agestring1", "65");
    }
    a.click("table80cnsmtbutton");
    a.click("calcbutton");
    const std::string onOldTable = a["remainderanswerstring"].text;
    b.click("calcbutton");
    EXPECT_EQ(b["remainderanswerstring"].text, "0.67217");  // the current table, 2010CM
    // Typing another age and back marks a's results stale with the same input, so the
    // recalculation below shows whether a still uses its own table after b calculated.
    a.type("agestring1", "66");
    a.type("agestring1", "65");
    a.click("calcbutton");
    EXPECT_EQ(a["remainderanswerstring"].text, onOldTable);
    // Without this, both windows could use the same table and the equality above would prove
    // nothing.
    EXPECT_NE(onOldTable, "0.67217");
}

TEST_F(Window, AFaultInCalculateLeavesThePreviousResults) {
    CalculatorForm& w =
        filledIn("TForm1", {{"interestrate", "2.2"}, {"agestring1", "65"}}, {"table2000cmbutton", "calcbutton"});
    // The results of a good calculation, which each refused calculation below must leave
    // untouched.
    const Strings before = texts(w, kLifeResults);

    struct Fault {
        const char* field;
        const char* text;
        const char* message;
    };
    // A zero rate gets past the empty-field prompts and reports the division message; an empty
    // rate and an empty age each get their own prompt.
    const std::vector<Fault> faults = {
        {"interestrate", "0.0", "Floating point division by zero"},
        {"interestrate", "", "Enter the Section 7520 rate."},
        {"agestring1", "", "Enter the Age 1."},
    };
    // Each fault is typed alone and the old text restored after it, so only one input is wrong at
    // a time.
    for (const Fault& f : faults) {
        SCOPED_TRACE(std::string(f.field) + "=" + f.text);
        const std::string old = w[f.field].text;
        w.type(f.field, f.text);
        // expectRefused gets the expected message and the earlier result texts to compare with.
        expectRefused(w, f.message, kLifeResults, before);
        w.type(f.field, old);
    }
    // Every age field is read, also one beyond the number of lives (it still holds its "0").
    w.type("numberoflivesstring", "2");
    w.type("agestring2", "60");
    w.type("numberoflivesstring", "1");
    // With one life and age2 still holding 60, the calculation gives no message and the one-life
    // results from before.
    w.click("calcbutton");
    EXPECT_EQ(services.takeMessages(), Strings{});
    EXPECT_EQ(texts(w, kLifeResults), before);
}

TEST_F(Window, NumberOfLivesAndAgeChecks) {
    CalculatorForm& w = open("TForm1");

    // Typed key by key: the message comes with the second digit and again on leaving.
    w.pressKey("numberoflivesstring", '\b');
    EXPECT_EQ(services.takeMessages(), Strings{"Enter the number of lives."});  // momentarily empty
    // The message comes on the second digit, because 12 exceeds the maximum of 10, and focus stays
    // on the field.
    w.typeChars("numberoflivesstring", "12");
    EXPECT_EQ(services.takeMessages(), Strings{"Maximum Number of Lives = 10"});
    EXPECT_EQ(w.focused(), "numberoflivesstring");
    // Leaving with the value still too large repeats the message and keeps focus, so the user
    // cannot move on.
    w.leave("numberoflivesstring");
    EXPECT_EQ(services.takeMessages(), Strings{"Maximum Number of Lives = 10"});
    EXPECT_EQ(w.focused(), "numberoflivesstring");

    struct Check {
        const char* field;
        const char* text;
        Strings messages;
    };
    // The boundaries: 10 lives and age 109 are accepted, while 0, negatives and anything above are
    // refused; agestring10 is checked just like agestring1.
    const std::vector<Check> checks = {
        {"numberoflivesstring", "0", {"Impermissible response"}},
        {"numberoflivesstring", "-1", {"Impermissible response"}},
        {"numberoflivesstring", "99", {"Maximum Number of Lives = 10"}},
        {"numberoflivesstring", "10", {}},
        {"agestring1", "110", {"Maximum Age = 109!"}},
        {"agestring1", "109", {}},
        {"agestring10", "120", {"Maximum Age = 109!"}},
    };
    for (const Check& c : checks) {
        w.type(c.field, c.text);
        services.takeMessages();  // what typing said is checked above
        w.leave(c.field);
        EXPECT_EQ(services.takeMessages(), c.messages) << c.field << "=" << c.text;
        // Focus stays in the field exactly when leaving it produced a message.
        EXPECT_EQ(w.focused() == c.field, !c.messages.empty()) << c.field << "=" << c.text;
    }
}

TEST_F(Window, CalculateRefusesLivesOrAgesThatEscapedTheFieldChecks) {
    CalculatorForm& w = open("TForm1");
    enter(w, "interestrate", "2.2");
    // A case file can carry what no field check would have let through.
    struct Case {
        Strings values;  // lives, age 1
        const char* message;
        const char* focus;
    };
    const std::vector<Case> cases = {
        {{"0", "65"}, "Impermissible response", "numberoflivesstring"},
        {{"11", "65"}, "Maximum Number of Lives = 10", "numberoflivesstring"},
        {{"1", "110"}, "Maximum Age = 109!", "agestring1"},
        {{"1", "-1"}, "Minimum Age = 0!", "agestring1"},
    };
    for (const Case& c : cases) {
        // A life case of 15 numbers: the leading 100, the rate, the lives, ten ages with only age
        // 1 set, then the frequency and table codes; false writes them as 8-byte doubles.
        const std::string file = writeCase(
            "bad.qv2",
            {100, 2.2, std::stod(c.values[0]), std::stod(c.values[1]), 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, false);
        const std::string before = w[c.focus].text;
        openCase(w, file);
        const Strings messages = services.takeMessages();
        ASSERT_FALSE(messages.empty()) << c.message;
        EXPECT_EQ(messages.back(), c.message);
        EXPECT_EQ(w[c.focus].text, before) << c.message;  // refused before any field changed
        // A refused file leaves no results: they are not current, and every result field is empty
        // since nothing was calculated in this window.
        EXPECT_FALSE(w.resultsCurrent()) << c.message;
        for (const char* r : kLifeResults) EXPECT_EQ(w[r].text, "") << c.message;
    }
}

TEST_F(Window, FewerLivesKeepTheHiddenAgesTextAndTheReportLeavesThemOut) {
    CalculatorForm& w = filledIn("TForm1", {{"interestrate", "2.2"},
                                            {"numberoflivesstring", "3"},
                                            {"agestring1", "65"},
                                            {"agestring2", "60"},
                                            {"agestring3", "55"}},
                                 {"table2000cmbutton"});
    EXPECT_TRUE(w["agestring3"].enabled);
    EXPECT_EQ(w["agestring3"].colour, colour::White);
    // Lowering the lives disables and greys the third age field.
    enter(w, "numberoflivesstring", "2");
    EXPECT_FALSE(w["agestring3"].enabled);
    EXPECT_EQ(w["agestring3"].colour, colour::Silver);
    EXPECT_EQ(w["agestring3"].text, "55");
    w.click("calcbutton");
    // Ages 65 and 60 at 2.2 % on table2000cmbutton give the same remainder as the TwoLives2000CM
    // row.
    ASSERT_EQ(w["remainderanswerstring"].text, "0.58606");

    // The value handler answers with the texts on screen, names in any case.
    const arvale::test::ReportValues values = {
        {"interest", "2.2"}, {"Interest", "2.2"}, {"FREQUENCY", "Annual"}, {"numberoflives", "2"},
        {"agelabel", "Ages:"}, {"age1", "65"}, {"age2", "60"}, {"age3", ""}, {"age10", ""},
        {"lifeestate", w["lifeestateanswerstring"].text}, {"remainder", "0.58606"},
        {"annuity", w["annuityanswerstring"].text}, {"adjustment", w["annuityadjustmentanswerstring"].text},
        {"adjustedannuity", w["adjustedannuityanswerstring"].text}};
    arvale::test::ExpectReportValues(w, values);
    // An unknown variable gives no value at all, which differs from an empty text.
    EXPECT_EQ(w.frxReport1GetValue("nosuchvariable"), std::nullopt);

    // And the template prints them: labels, the two ages and no third one.
    const Strings page = reportTexts(w);
    for (const char* text : {"Factors for a Life or Lives", "Assumptions", "Results", "Interest rate:", "2.2 %",
                             "Payment Frequency:", "Annual", "Number of Lives:", "Ages:", "65", "60", "Life Estate:",
                             "0.41394", "Remainder:", "0.58606", "Annuity:", "18.8156", "Annuity Adjustment:",
                             "1.0000", "Adjusted Annuity:"})
        EXPECT_TRUE(has(page, text)) << text;
    // The hidden third age does not reach the printed page.
    EXPECT_FALSE(has(page, "55"));

    // One life: "Age:".
    enter(w, "numberoflivesstring", "1");
    w.click("calcbutton");
    EXPECT_EQ(w.frxReport1GetValue("agelabel"), "Age:");
    EXPECT_EQ(w.frxReport1GetValue("age2"), "");
}

TEST_F(Window, ClearAndActivateRestoreTheStartingState) {
    // Sets a value other than the default in each input Clear resets: rate, lives, a third age,
    // monthly payments and table90cmbutton.
    CalculatorForm& w = filledIn("TForm1", {{"interestrate", "4.2"}, {"numberoflivesstring", "3"}, {"agestring3", "70"}},
                                 {"monthlybutton", "table90cmbutton"});
    // The month label is made visible directly, so that Clear hiding it can be seen.
    w["monthlabel"].visible = true;

    w.click("BitBtn8");
    EXPECT_EQ(w["interestrate"].text, "0.0");
    EXPECT_EQ(w["numberoflivesstring"].text, "1");
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(w["agestring" + std::to_string(k)].text, "0") << k;
    EXPECT_FALSE(w["agestring3"].enabled);
    EXPECT_TRUE(w["annualbutton"].checked);
    EXPECT_TRUE(w["currentmortalitybutton"].checked);
    EXPECT_FALSE(w["monthlabel"].visible);
    EXPECT_EQ(w.focused(), "interestrate");
    EXPECT_EQ(services.takeMessages(), Strings{});

    // Cleared fields hold numbers: a zero rate is the only fault left.
    enter(w, "agestring1", "65");
    w.click("table2000cmbutton");
    w.click("calcbutton");
    EXPECT_EQ(services.takeMessages(), Strings{"Floating point division by zero"});

    // Activating the window resets the month picker to January and focus to the rate, wherever the
    // user left them.
    w.select("Monthpicker", 5);
    w.focusByUser("agestring1");
    w.activate();
    EXPECT_EQ(w["Monthpicker"].text, "January");
    EXPECT_EQ(w.focused(), "interestrate");
    EXPECT_EQ(w["calcbutton"].caption, "&Calculate");
}

TEST_F(Window, DoubleClickPastesTheNearestAgeIntoThatAgeField) {
    CalculatorForm& w = open("TForm1");
    // Seven lives enable agestring7, the field double-clicked below.
    enter(w, "numberoflivesstring", "7");
    services.clipboard = "72";
    w.dblClick("agestring7");
    EXPECT_EQ(w["agestring7"].text, "72");
    EXPECT_EQ(w["agestring6"].text, "0");
    // The double-click also closes the Tcalendar window.
    EXPECT_EQ(services.windowsClosed, Strings{"Tcalendar"});
    // Anything but an age on the clipboard (an amount, a sentence, a bigger number) leaves the field.
    for (const char* other : {"$1,000.00", "65 years", "1000", "", "-5"}) {
        services.clipboard = other;
        w.dblClick("agestring7");
        EXPECT_EQ(w["agestring7"].text, "72") << other;
    }
    // Surrounding spaces and a newline are trimmed, so a copied "68" still goes in.
    services.clipboard = " 68\n";
    w.dblClick("agestring7");
    EXPECT_EQ(w["agestring7"].text, "68");
}

TEST_F(Window, LifeCaseFilesRoundTripAndOlderSixByteFilesOpenAlike) {
    CalculatorForm& w = filledIn(
        "TForm1", {{"interestrate", "2.2"}, {"numberoflivesstring", "2"}, {"agestring1", "65"}, {"agestring2", "60"}},
        {"quarterlybutton", "table90cmbutton", "calcbutton"});
    const Strings results = texts(w, kLifeResults);
    const std::string saved = (dir / "case.qv2").string();
    ASSERT_NO_FATAL_FAILURE(saveCase(w, saved, "Life Factors|*.qv2"));
    // The saved layout: the leading 100, rate 2.2, two lives, ten ages (65, 60 and eight zeros),
    // then 4 for quarterly and 2 for table90cmbutton.
    EXPECT_EQ(readDoubles(saved), (std::vector<double>{100, 2.2, 2, 65, 60, 0, 0, 0, 0, 0, 0, 0, 0, 4, 2}));

    // The same values in the older six-byte form must open exactly as the saved doubles do.
    const std::string older =
        writeCase("older.qv2", {100, 2.2, 2, 65, 60, 0, 0, 0, 0, 0, 0, 0, 0, 4, 2}, /*real48=*/true);
    for (const std::string& file : {saved, older}) {
        SCOPED_TRACE(file);
        CalculatorForm& fresh = openedCase("TForm1", file);
        EXPECT_EQ(texts(fresh, {"interestrate", "numberoflivesstring", "agestring2"}), (Strings{"2.2", "2", "60"}));
        EXPECT_TRUE(fresh["agestring2"].enabled);
        EXPECT_TRUE(fresh["quarterlybutton"].checked);
        EXPECT_TRUE(fresh["table90cmbutton"].checked);
        // Opening a case calculates at once, so the results are current and match those the case
        // was saved from.
        EXPECT_TRUE(fresh.resultsCurrent());
        EXPECT_EQ(texts(fresh, kLifeResults), results);
        EXPECT_EQ(fresh.focused(), "interestrate");
    }
}

// The table a case was saved with is the table it opens with: the current table (2010CM) is stored
// as 5, and a 1 (the current table of files saved before June 2023) opens as Table 2000CM.
TEST_F(Window, CaseFilesKeepTheirTableAcrossTheChangeOfCurrentTable) {
    CalculatorForm& w = filledIn("TForm1", {{"interestrate", "3.2"}, {"agestring1", "75"}}, {"calcbutton"});
    const std::string saved = (dir / "current.qv2").string();
    ASSERT_NO_FATAL_FAILURE(saveCase(w, saved, "Life Factors|*.qv2"));
    // A case saved with the default current table ends in 5.
    EXPECT_EQ(readDoubles(saved).back(), 5);
    EXPECT_TRUE(openedCase("TForm1", saved)["currentmortalitybutton"].checked);

    // An old code of 1 opens as table2000cmbutton in both widths: 0.69186 is the OneLife2000CM
    // remainder, and the report names that table.
    for (bool real48 : {false, true}) {
        const std::string old =
            writeCase("old.qv2", {100, 2.2, 1, 65, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, real48);
        CalculatorForm& reopened = openedCase("TForm1", old);
        EXPECT_TRUE(reopened["table2000cmbutton"].checked);
        EXPECT_EQ(reopened["remainderanswerstring"].text, "0.69186");  // the 2000CM value
        EXPECT_EQ(reopened.frxReport1GetValue("mortalitytable"), "Table 2000CM");
    }
}

TEST_F(Window, AFileOfTheOtherCalculatorIsRefusedAndChangesNothing) {
    // A term case holds five values and a life case fifteen; each is offered to the other window
    // below.
    const std::string term = writeCase("term.qv1", {3, 2.2, 10, 1, 2}, false);
    const std::string life = writeCase("life.qv2", {100, 2.2, 1, 65, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, false);
    struct Case {
        const char* window;
        std::string file;
        const char* message;
        const char* field;  // an input that must keep its text
    };
    // Each window shows its own wrong-input message and keeps the rate and the named field as
    // typed.
    for (const Case& c : {Case{"TForm1", term, "Wrong input for life factors", "agestring1"},
                          Case{"Ttermform", life, "Wrong input for term of years factors", "termlength"}}) {
        CalculatorForm& w = open(c.window);
        enter(w, "interestrate", "4.2");
        enter(w, c.field, "33");
        openCase(w, c.file);
        EXPECT_EQ(services.takeMessages(), Strings{c.message}) << c.window;
        EXPECT_EQ(w["interestrate"].text, "4.2") << c.window;
        EXPECT_EQ(w[c.field].text, "33") << c.window;
        // Nothing was calculated, so the results stay not current.
        EXPECT_FALSE(w.resultsCurrent()) << c.window;
    }
}

// ---------------------------------------------------------------------------------------------------
// Term of Years Factors

struct TermCase {
    const char* rate;
    const char* years;
    const char* frequencyButton;
    // true selects beginningperiodbutton, false selects endperiodbutton.
    bool atBeginning;
    Strings expected;  // term, remainder, annuity, adjustment, adjusted; empty = not checked
    const char* why;
};

class TermWorkedValues : public Window, public ::testing::WithParamInterface<TermCase> {};

TEST_P(TermWorkedValues, TypedInAsAUserGivesTheFactors) {
    const TermCase& c = GetParam();
    SCOPED_TRACE(c.why);
    // Frequency first, then timing, then calcbutton, so both choices are in place when it
    // calculates.
    CalculatorForm& w =
        filledIn("Ttermform", {{"interestrate", c.rate}, {"termlength", c.years}},
                 {c.frequencyButton, c.atBeginning ? "beginningperiodbutton" : "endperiodbutton", "calcbutton"});

    EXPECT_EQ(services.takeMessages(), Strings{});
    arvale::test::ExpectFieldTexts(w, kTermResults, c.expected, "");
    // Each result field turns white with black text once calculated.
    for (const char* r : kTermResults) {
        EXPECT_EQ(w[r].colour, colour::White) << r;
        EXPECT_EQ(w[r].fontColour, colour::Black) << r;
    }
    EXPECT_EQ(w.focused(), "interestrate");
}

// In these rows the remainder is (1 + rate)^-years, so 1.1^-10 = 0.385543, and the term factor is
// 1 minus it. The annuity is the term factor over the rate (0.614457 / 0.1 = 6.14457, shown
// 6.1446), and the adjusted annuity is annuity times adjustment (6.1446 × 1.1 = 6.75906, shown
// 6.7591). Adjustments drop trailing zeros here, unlike the life window's four decimals.
INSTANTIATE_TEST_SUITE_P(
    Cases, TermWorkedValues,
    ::testing::Values(
        TermCase{"2.2", "10", "annualbutton", false, {"0.195565", "0.804435", "8.8893", "1", "8.8893"}, "ten years"},
        TermCase{"10", "10", "annualbutton", true, {"0.614457", "0.385543", "6.1446", "1.1", "6.7591"},
                 "beginning of period: 1.1000 shows in its shortest form"},
        TermCase{"10", "10", "monthlybutton", false, {"", "", "6.1446", "1.045", "6.4211"}, "1.0450 shows as 1.045"},
        TermCase{"10", "10", "weeklybutton", true, {"", "", "", "1.0502", ""}, "weekly at the beginning"},
        TermCase{"2.2", "0", "annualbutton", false, {"0.000000", "1.000000", "0", "1", "0.0000"}, "no term at all"},
        TermCase{"2.2", "99", "semiannualbutton", false, {"", "", "", "1.0055", ""}, "the longest term"}));

TEST_F(Window, TermFactorsOpensWithItsDefaultsAndItsOwnHelpFile) {
    CalculatorForm& w = open("Ttermform");
    EXPECT_EQ(w.caption, "Term of Years Factors");
    EXPECT_EQ(w.heading, "FACTORS FOR A TERM OF YEARS");
    EXPECT_EQ(w.helpFile, "arvale2013.chm");
    // The term field opens empty, whereas Clear later sets it to "0".
    EXPECT_EQ(w["termlength"].text, "");
    EXPECT_EQ(w["termlength"].caption, "Length of Term");
    // Two characters cap the term at 99 years, the longest term among the worked rows.
    EXPECT_EQ(w["termlength"].maxLength, 2);
    EXPECT_TRUE(w["annualbutton"].checked);
    EXPECT_TRUE(w["endperiodbutton"].checked);
    EXPECT_EQ(w["endperiodbutton"].caption, "E&nd of period");
    EXPECT_EQ(w["beginningperiodbutton"].caption, "&Beginning of Period");
    EXPECT_EQ(w["timingbox"].caption, "Annuity Payable At");
    EXPECT_EQ(w["adjustedanswer"].caption, "Adjusted Annuity ");
    EXPECT_EQ(w["clearbutton"].caption, "&Clear");
    EXPECT_EQ(w["calcbutton"].caption, "&Calculate");
    EXPECT_FALSE(w.has("BitBtn7"));  // no nearest-age button: there are no ages here
    EXPECT_FALSE(w.has("currentmortalitybutton"));

    const std::vector<std::pair<const char*, int>> help = {
        {"interestrate", 10}, {"termlength", 22}, {"monthlybutton", 30}, {"beginningperiodbutton", 30},
        {"termanswer", 21}, {"remainderanswer", 26}, {"annuityanswer", 15}, {"adjustmentanswer", 17},
        {"adjustedanswer", 19}};
    expectHelpAndHints(w, help,
                       {{"BitBtn1", "Open File"}, {"BitBtn2", "Save File"}, {"BitBtn3", "Preview and Print File"},
                        {"BitBtn6", "Calculator"}, {"BitBtn4", "7520 Rates"}});
    EXPECT_EQ(w.findMenu("Print1")->caption, "&Preview and print");
    // The Help menu sits in group 2 here, against group 5 in the life window.
    EXPECT_EQ(w.findMenu("Help1")->group, 2);

    // Help opens this window's own help file with its own context.
    w.chooseMenu("Help1");
    ASSERT_EQ(services.helpShown.size(), 1u);
    EXPECT_EQ(services.helpShown[0], (std::pair<std::string, int>{"arvale2013.chm", 12}));
    EXPECT_EQ(arvale::form::Registry::instance().findByMenuItem("TermFactors1")->className, "Ttermform");
}

TEST_F(Window, TermFaultsStopCalculateAndChangeNothing) {
    CalculatorForm& w = filledIn("Ttermform", {{"interestrate", "2.2"}, {"termlength", "10"}}, {"calcbutton"});
    const Strings before = texts(w, kTermResults);

    struct Fault {
        const char* rate;
        const char* years;
        const char* message;
    };
    // Each fault sets both fields, so one fault's text never carries into the next.
    for (const Fault& f : {Fault{"2.2", "", "Enter the length of term."},
                           Fault{"2.2", "x", "'x' is not a valid integer value (length of term)"},
                           Fault{"", "10", "Enter the Section 7520 rate."},
                           Fault{"0.0", "10", "Invalid floating point operation"},  // 0 / 0
                           Fault{"2.2", "-5", "Minimum Term = 0!"}}) {
        SCOPED_TRACE(std::string(f.rate) + " / " + f.years);
        w.type("interestrate", f.rate);
        w.type("termlength", f.years);
        expectRefused(w, f.message, kTermResults, before);
    }
}

TEST_F(Window, TermClearActivateAndRateRetrieval) {
    CalculatorForm& w = filledIn("Ttermform", {{"interestrate", "2.2"}, {"termlength", "10"}});
    w.click("monthlybutton");
    w.click("beginningperiodbutton");
    w.click("calcbutton");
    ASSERT_TRUE(w["BitBtn2"].enabled);

    // Switching to another window and back chooses annual payments again.
    w.select("Monthpicker", 4);
    w.activate();
    EXPECT_TRUE(w["annualbutton"].checked);
    EXPECT_FALSE(w["monthlybutton"].checked);
    EXPECT_EQ(w["Monthpicker"].text, "January");
    EXPECT_FALSE(w.resultsCurrent());

    // Clear sets the term to "0", not the empty text the window opens with, and disables Save
    // again.
    w.click("clearbutton");
    EXPECT_EQ(w["interestrate"].text, "0.0");
    EXPECT_EQ(w["termlength"].text, "0");
    EXPECT_TRUE(w["endperiodbutton"].checked);
    EXPECT_TRUE(w["annualbutton"].checked);
    EXPECT_FALSE(w["BitBtn2"].enabled);
    EXPECT_EQ(w.focused(), "interestrate");

    // "Use current 7520 rate" puts the month's rate in and moves on to the term.
    services.replies[arvale::rates::MonthlyRateUrl(2016, 1)] = {true, 200, "2.2", ""};
    w.click("choosecurrent");
    EXPECT_EQ(w["interestrate"].text, "2.2");
    EXPECT_TRUE(w["monthlabel"].visible);
    EXPECT_EQ(w.focused(), "termlength");

    // The life window takes the same rate, switches from table80cnsmtbutton to table2000cmbutton,
    // and moves focus to the lives field.
    CalculatorForm& life = open("TForm1");
    life.click("table80cnsmtbutton");
    life.click("choosecurrent");
    EXPECT_EQ(life["interestrate"].text, "2.2");
    EXPECT_EQ(life.focused(), "numberoflivesstring");
    EXPECT_TRUE(life["table2000cmbutton"].checked);  // the table in force in January 2016
    EXPECT_EQ(services.takeMessages(), Strings{});
}

TEST_F(Window, TermCaseFilesOfBothWidthsOpenAlike) {
    CalculatorForm& w = filledIn("Ttermform", {{"interestrate", "2.2"}, {"termlength", "10"}},
                                 {"quarterlybutton", "beginningperiodbutton", "calcbutton"});
    const Strings results = texts(w, kTermResults);
    const std::string saved = (dir / "case.qv1").string();
    ASSERT_NO_FATAL_FAILURE(saveCase(w, saved, "Term Factors|*.qv1"));
    // After the leading 3 come rate 2.2 and term 10, then 4 for quarterly and 1 for beginning of
    // period.
    EXPECT_EQ(readDoubles(saved), (std::vector<double>{3, 2.2, 10, 4, 1}));

    const std::string older = writeCase("older.qv1", {3, 2.2, 10, 4, 1}, /*real48=*/true);
    for (const std::string& file : {saved, older}) {
        SCOPED_TRACE(file);
        CalculatorForm& fresh = openedCase("Ttermform", file);
        EXPECT_EQ(texts(fresh, {"interestrate", "termlength"}), (Strings{"2.2", "10"}));
        EXPECT_TRUE(fresh["quarterlybutton"].checked);
        EXPECT_TRUE(fresh["beginningperiodbutton"].checked);
        EXPECT_TRUE(fresh.resultsCurrent());
        EXPECT_EQ(texts(fresh, kTermResults), results);
    }

    // Any timing code but 1 opens as end of period; a file too short is the runtime's read fault.
    CalculatorForm& fresh = open("Ttermform");
    fresh.click("beginningperiodbutton");
    // A timing of 7 turns the beginningperiodbutton chosen just before back to end of period.
    openCase(fresh, writeCase("odd.qv1", {3, 2.2, 10, 1, 7}, false));
    EXPECT_TRUE(fresh["endperiodbutton"].checked);
    // Three values stop before frequency and timing, so the read fails, and the rate keeps the 2.2
    // from the previous file instead of taking 4.4.
    openCase(fresh, writeCase("short.qv1", {3, 4.4, 10}, false));
    EXPECT_EQ(services.takeMessages(), Strings{"Read beyond end of file"});
    EXPECT_EQ(fresh["interestrate"].text, "2.2");
}

TEST_F(Window, TermReportShowsTheScreenAndTheTimingOfTheCalculation) {
    CalculatorForm& w = filledIn("Ttermform", {{"interestrate", "10"}, {"termlength", "10"}});
    w.click("beginningperiodbutton");
    w.click("calcbutton");

    // The rate is given with one decimal (10 gives "10.0"), and some variable names hold spaces
    // and capitals, such as "Term Factor" and "adjusted factor".
    const arvale::test::ReportValues values = {
        {"interest", "10.0"}, {"term", "10"}, {"frequency", "Annual"}, {"Term Factor", "0.614457"},
        {"remainder", "0.385543"}, {"annuity", "6.1446"}, {"adjustment", "1.1"}, {"adjusted factor", "6.7591"},
        {"period", "Beginning of period"}};
    arvale::test::ExpectReportValues(w, values);

    const Strings page = reportTexts(w);
    for (const char* text : {"Term of Years Factors", " Interest rate:", "10.0 %", " Term of Years:",
                             " Payment frequency:", "Annual", "Term:", "0.614457", "Remainder:", "0.385543",
                             "Annuity:", "6.1446", "Adjustment factor:", "1.1", "Adjusted annuity:", "6.7591",
                             " Annuity payable at: ", "Beginning of period"})
        EXPECT_TRUE(has(page, text)) << text;

    // Switching to end of period and recalculating changes the period text the report reads.
    enter(w, "termlength", "5");
    w.click("endperiodbutton");
    w.click("calcbutton");
    EXPECT_EQ(w.frxReport1GetValue("period"), "End of period");
}

}  // namespace
