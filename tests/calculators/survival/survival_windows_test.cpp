// What the seven survival and probability windows have in common, checked window by window from one
// table each: the frame (captions, toolbar, menus, help), the defaults, the case file (its name,
// width, layout and wrong-file message) and the printed report.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/real48.h"
#include "shell/form/registry.h"

#include "../window_test.h"

namespace {

namespace colour = arvale::form::colour;
using arvale::form::CalculatorForm;
using arvale::test::Inputs;
using arvale::test::Names;
using arvale::test::Texts;

// The empty body means these tests use WindowTest's setup and helpers as they stand: open, enter,
// calculate, messages, services, dir and the case-file writers.
class SurvivalWindows : public arvale::test::WindowTest {};

// ---------------------------------------------------------------------------------------------------
// Frame and defaults

struct Frame {
    // The form class name. Registry::findByMenuItem must map menuItem to this class, and open()
    // takes it.
    const char* cls;
    const char* menuItem;
    const char* caption;
    const char* heading;
    // The context expected in the last help request after Help1 is chosen. It is always paired
    // with the help file "arvale2016.chm".
    int helpTopic;
    // Order matters. The test collects the controls flagged as toolbar in controls() order,
    // requires the same count, and matches names and hints position by position.
    std::vector<std::pair<const char*, const char*>> toolbar;  // name, hint, in order
    // The caption expected on the Print1 menu. It is "&Print" or "&Preview and Print", depending
    // on the window.
    const char* previewMenu;
    // The Clear button has a different name in different windows (BitBtn7, clearbutton, BitBtn8),
    // so the row names it rather than the test.
    std::pair<const char*, const char*> clear;  // name, caption
    const char* focus;                          // after creation
    // Each of these must open holding "0", with a maximum length of 3 and help context 20. The
    // focused field is listed separately because three windows open on interestrate instead.
    Names ages;                                 // "0", three characters
    // Names are spelled exactly as each window has them; Tform4 capitalises two of them
    // differently. Every button here must carry tableHelp as its help context.
    Names tableButtons;                         // current first
    int tableHelp;
    // Pairs of extra field names and help contexts. Three windows add none.
    std::vector<std::pair<const char*, int>> help;  // further fields and their contexts
};

// The hint of the last toolbar button, which is BitBtn5 in Tform10 and BitBtn7 in the other six
// windows.
const char* const kNearest = "Nearest Age Calculator";

// There is one row per window, seven in all. Captions and headings are compared exactly, so
// trailing spaces matter: "Lx Table        " and "COMMUTATION TABLES " must stay as written.
const std::vector<Frame> kFrames = {
    {"Tform10",
     "LifeExpectancies1",
     "Life Expectancy",
     "LIFE EXPECTANCY",
     118,
     {{"BitBtn1", "Open File"},
      {"BitBtn2", "Save File"},
      {"BitBtn3", "Print File"},
      {"BitBtn6", "Calculator"},
      {"BitBtn5", kNearest}},
     "&Print",
     {"BitBtn7", "&Clear"},
     "agestring1",
     {"agestring1", "agestring2"},
     {"currentmortalitybutton", "table2000cmbutton", "table90cmbutton", "table80cnsmtbutton", "mortality72button"},
     119,
     {{"onelifebutton", 120}, {"jointbutton", 120}, {"lifeexpectancystring", 122}}},
    {"Tform2",
     "LxTabls1",
     "Lx Table        ",
     "LX TABLE",
     124,
     {{"BitBtn1", "Open File"},
      {"BitBtn2", "Save File"},
      {"printtable", "Preview and Print "},
      {"BitBtn6", "Calculator"},
      {"BitBtn7", kNearest}},
     "&Preview and Print",
     {"clearbutton", "C&lear"},
     "agestring",
     {"agestring"},
     {"currentmortalitybutton", "table2000cmbutton", "table90cmbutton", "table80cnsmtbutton"},
     25,
     {}},
    {"Tform6",
     "ProbabilityofSurvivalfromOneAgetoAnotherAge1",
     "Probability of Survival",
     "PROBABILITY OF SURVIVAL FROM\nONE AGE TO ANOTHER AGE",
     125,
     {{"BitBtn1", "Open File"},
      {"BitBtn2", "Save File"},
      {"BitBtn3", "Print File"},
      {"BitBtn6", "Calculator"},
      {"BitBtn7", kNearest}},
     "&Print",
     {"clearbutton", "C&lear"},
     "agestring",
     {"agestring", "age2string"},
     {"currentmortalitybutton", "table2000cmbutton", "table90cmbutton", "table80cnsmtbutton"},
     25,
     {}},
    {"Tform20",
     "ProbabilityXwillSurviveY1",
     "Probability X Will Survive Y",
     "PROBABILITY X WILL SURVIVE Y",
     127,
     {{"BitBtn1", "Open File"},
      {"BitBtn2", "Save File"},
      {"BitBtn3", "Print File"},
      {"BitBtn4", "7520 Rates"},
      {"BitBtn6", "Calculator"},
      {"BitBtn7", kNearest}},
     "&Print",
     {"BitBtn8", "C&lear"},
     "age_x_string",
     {"age_x_string", "age_y_string"},
     {"currentmortalitybutton", "table2000cmbutton", "table90cmbutton", "table80cnsmtbutton"},
     25,
     {}},
    {"Tform13",
     "ValueatAgeXof100atAgeY1",
     "Value at Age X of $1.00 at age Y",
     "WORTH OF RIGHT OF A PERSON AGE X, IF LIVING,\nTO RECEIVE $1.00 AT AGE Y",
     123,
     {{"BitBtn1", "Open File"},
      {"BitBtn2", "Save File"},
      {"BitBtn3", "Print File"},
      {"BitBtn4", "7520 Rates"},
      {"BitBtn6", "Calculator"},
      {"BitBtn7", kNearest}},
     "&Print",
     {"BitBtn8", "C&lear"},
     "interestrate",
     {"agexstring", "ageystring"},
     {"currentmortalitybutton", "table2000cmbutton", "table90cmbutton", "table80cnsmtbutton"},
     25,
     {{"interestrate", 10}}},
    {"Tform18",
     "Valuefo100ifXSurvuvesY1",
     "Value of $1.00 if X Survives Y",
     "WORTH  OF $1.00 AT DEATH OF Y\nIF X SURVIVES Y",
     128,
     {{"BitBtn1", "Open File"},
      {"BitBtn2", "Save File"},
      {"BitBtn3", "Preview and Print"},
      {"BitBtn4", "7520 Rates"},
      {"BitBtn6", "Calculator"},
      {"BitBtn7", kNearest}},
     "&Preview and Print",
     {"clearbutton", "C&lear"},
     "interestrate",
     {"age_x_string", "age_y_string"},
     {"currentmortalitybutton", "table2000cmbutton", "table90cmbutton", "table80cnsmtbutton"},
     25,
     {{"interestrate", 10}}},
    {"Tform4",
     "CommutationTables1",
     "Commutation Tables",
     "COMMUTATION TABLES ",
     129,
     {{"BitBtn1", "Open File"},
      {"BitBtn2", "Save File"},
      {"BitBtn3", "Preview and Print"},
      {"BitBtn4", "7520 Rates"},
      {"BitBtn6", "Calculator"},
      {"BitBtn7", kNearest}},
     "&Preview and Print",
     {"BitBtn8", "C&lear"},
     "interestrate",
     {"age"},
     {"currentmortalitybutton", "table2000cmbutton", "Table90CMbutton", "Table80cnsmtbutton"},
     25,
     {{"interestrate", 10}, {"dx_string", 139}, {"mx_string", 139}, {"nx_string", 139}, {"rx_string", 139}}},
};

// Each row is checked in turn. First the menu item must lead to the right class, then the opened
// window must show its frame, help links and defaults.
TEST_F(SurvivalWindows, EachOpensFromItsMenuItemWithItsFrameAndDefaults) {
    for (const Frame& f : kFrames) {
        SCOPED_TRACE(f.cls);
        const auto* wc = arvale::form::Registry::instance().findByMenuItem(f.menuItem);
        // An ASSERT inside the loop returns from the whole test, so a missing registration also
        // skips the windows after it.
        ASSERT_NE(wc, nullptr);
        EXPECT_EQ(wc->className, f.cls);

        CalculatorForm& w = open(f.cls);
        // Opening a window must raise no message.
        EXPECT_EQ(messages(), Texts{});
        EXPECT_EQ(w.caption, f.caption);
        EXPECT_EQ(w.heading, f.heading);
        EXPECT_EQ(w.focused(), f.focus);
        EXPECT_EQ(w["calcbutton"].caption, "&Calculate");
        EXPECT_EQ(w[f.clear.first].caption, f.clear.second);

        Names toolbar;
        for (const auto& c : w.controls())
            if (c->toolbar) toolbar.push_back(c->name.c_str());
        // Asserted first so that indexing f.toolbar[k] below stays in range.
        ASSERT_EQ(toolbar.size(), f.toolbar.size());
        for (std::size_t k = 0; k < toolbar.size(); ++k) {
            EXPECT_EQ(std::string(toolbar[k]), f.toolbar[k].first);
            EXPECT_EQ(w[f.toolbar[k].first].hint, f.toolbar[k].second);
        }
        EXPECT_EQ(w.findMenu("Print1")->caption, f.previewMenu);
        w.chooseMenu("Help1");
        // Asserted before back(), which would be undefined on an empty vector.
        ASSERT_FALSE(services.helpShown.empty());
        // The pair is parenthesised so its comma is not read as a separator between the macro's
        // arguments.
        EXPECT_EQ(services.helpShown.back(), (std::pair<std::string, int>{"arvale2016.chm", f.helpTopic}));

        for (const char* age : f.ages) {
            EXPECT_EQ(w[age].text, "0") << age;
            EXPECT_EQ(w[age].maxLength, 3) << age;
            EXPECT_EQ(w[age].helpContext, 20) << age;
        }
        // Every window opens with the current-mortality button checked.
        EXPECT_EQ(w.checkedIn("mortalitybox"), "currentmortalitybutton");
        EXPECT_EQ(w["mortalitybox"].caption, "Mortality Assumptions");
        for (const char* b : f.tableButtons) EXPECT_EQ(w[b].helpContext, f.tableHelp) << b;
        for (const auto& [name, context] : f.help) EXPECT_EQ(w[name].helpContext, context) << name;

        // Save and the report wait for a calculation.
        EXPECT_EQ(w["BitBtn2"].enabled, w.resultsCurrent());
        EXPECT_EQ(w.findMenu("Print1")->enabled, w.resultsCurrent());
    }
}

// ---------------------------------------------------------------------------------------------------
// Stale results

struct Staling {
    const char* cls;
    // Applied once by calculate(inputs) before the loop, so the first change is made over current
    // results.
    Inputs calculated;  // the calculation each change is made over
    // The changes are applied one at a time and recalculated after each, so they accumulate. By
    // the last change, every earlier changed value is still in force.
    Inputs changes;     // each entered in turn, then calculated again
    // Fields that are White while current and turn Silver once any input changes.
    Names results;
    // This is printtable for Tform2 and BitBtn3 for the others.
    const char* preview;  // the toolbar's report button
};

// Tform10 switches to onelifebutton and then back to jointbutton, so returning to an earlier
// choice must also count as a change. Tform2 changes only its age, because clicking one of its
// table buttons would recalculate at once and leave nothing stale.
const std::vector<Staling> kStaling = {
    {"Tform10",
     {{"jointbutton", "1"}, {"agestring1", "65"}, {"agestring2", "60"}},
     {{"agestring1", "66"},
      {"agestring2", "61"},
      {"table90cmbutton", "1"},
      {"mortality72button", "1"},
      {"onelifebutton", "1"},
      {"jointbutton", "1"}},
     {"lifeexpectancystring"},
     "BitBtn3"},
    // (Its table buttons calculate at once.)
    {"Tform2", {{"agestring", "65"}}, {{"agestring", "66"}}, {"lxanswerstring"}, "printtable"},
    {"Tform6",
     {{"agestring", "50"}, {"age2string", "65"}},
     {{"agestring", "51"}, {"age2string", "66"}, {"table90cmbutton", "1"}},
     {"probanswer"},
     "BitBtn3"},
    {"Tform20",
     {{"age_x_string", "65"}, {"age_y_string", "70"}},
     {{"age_x_string", "66"}, {"age_y_string", "71"}, {"table90cmbutton", "1"}},
     {"valueanswerstring"},
     "BitBtn3"},
    {"Tform13",
     {{"interestrate", "2.2"}, {"agexstring", "60"}, {"ageystring", "70"}},
     {{"interestrate", "2.4"}, {"agexstring", "61"}, {"ageystring", "71"}, {"table90cmbutton", "1"}},
     {"answerstring"},
     "BitBtn3"},
    {"Tform18",
     {{"interestrate", "2.2"}, {"age_x_string", "60"}, {"age_y_string", "70"}},
     {{"interestrate", "2.4"}, {"age_x_string", "61"}, {"age_y_string", "71"}, {"table90cmbutton", "1"}},
     {"valueanswerstring"},
     "BitBtn3"},
    {"Tform4",
     {{"interestrate", "4.4"}, {"age", "60"}},
     {{"interestrate", "4.6"}, {"age", "61"}, {"Table90CMbutton", "1"}},
     {"dx_string", "mx_string", "nx_string", "rx_string"},
     "BitBtn3"},
};

TEST_F(SurvivalWindows, EveryInputGreysTheResultsAndHoldsSaveAndPrintUntilRecalculated) {
    for (const Staling& s : kStaling) {
        SCOPED_TRACE(s.cls);
        CalculatorForm& w = open(s.cls);
        // Reads four switches in a fixed order: toolbar Save, the report button, the Save1 menu
        // and the Print1 menu. It is compared against vectors of four.
        const auto saveAndPrint = [&] {
            return std::vector<bool>{w["BitBtn2"].enabled, w[s.preview].enabled, w.findMenu("Save1")->enabled,
                                     w.findMenu("Print1")->enabled};
        };
        // On failure, the window's messages are printed to show why calculate refused.
        ASSERT_TRUE(calculate(s.calculated)) << ::testing::PrintToString(messages());
        for (const auto& [name, value] : s.changes) {
            SCOPED_TRACE(name);
            // Before each change, the results must be current. The first time this comes from
            // s.calculated; after that it comes from the recalculation at the end of the previous
            // pass.
            EXPECT_EQ(saveAndPrint(), std::vector<bool>(4, true));
            for (const char* r : s.results) EXPECT_EQ(w[r].colour, colour::White) << r;

            enter(w, name, value);
            EXPECT_FALSE(w.resultsCurrent());
            for (const char* r : s.results) EXPECT_EQ(w[r].colour, colour::Silver) << r;
            EXPECT_EQ(w["calcbutton"].caption, "&Recalculate");
            // A report of the new inputs beside the old results would be wrong.
            EXPECT_EQ(saveAndPrint(), std::vector<bool>(4, false));
            // calculate() with no inputs recalculates over whatever the fields now hold.
            ASSERT_TRUE(calculate()) << ::testing::PrintToString(messages());
            EXPECT_EQ(w["calcbutton"].caption, "&Calculate");
        }
        // No message may appear across any of the changes or recalculations.
        EXPECT_EQ(messages(), Texts{});
    }
}

// ---------------------------------------------------------------------------------------------------
// Case files

struct CaseLayout {
    const char* cls;
    Inputs inputs;  // entered before Calculate
    // Used both for the saved file's path and for the save dialog's expected initial name, "*."
    // plus the extension.
    const char* extension;
    // The open dialog's filter. It differs from saveFilter only for Tform20, where the two spell
    // "survives" with a different capital.
    const char* filter;
    const char* saveFilter;
    // The first stored value, which identifies the window. A foreign file is written starting with
    // code + 1.
    double code;
    // True means 6-byte Real48 values; false means 8-byte doubles, which only Tform2 uses.
    bool real48;
    // The last value tracks the checked table: 2000CM gives 1, 90CM 2, 80CNSMT 3, Section 72 4,
    // and the default current table 5. So Tform2's {13, 65, 2} has code 13, age 65 and table 90CM.
    std::vector<double> stored;  // every value of the file, the code first
    Names results;
    // Compared exactly with the one message shown when a file of another window is opened.
    const char* wrongMessage;
};

// One row per window, in the same order as kFrames.
const std::vector<CaseLayout> kLayouts = {
    {"Tform10",
     {{"jointbutton", "1"}, {"agestring1", "65"}, {"agestring2", "60"}, {"mortality72button", "1"}},
     "qvl",
     "Life Expectancy|*.qvl",
     "Life Expectancy|*.qvl",
     4,
     true,
     {4, 2, 65, 60, 4},
     {"lifeexpectancystring"},
     "Wrong input for life expectancy"},
    {"Tform2",
     {{"agestring", "65"}, {"table90cmbutton", "1"}},
     "qvi",
     "Lx Table|*.qvi",
     "Lx Table|*.qvi",
     13,
     false,
     {13, 65, 2},
     {"lxanswerstring"},
     "Wrong input for Lx Table"},
    {"Tform6",
     {{"agestring", "50"}, {"age2string", "65"}, {"table80cnsmtbutton", "1"}},
     "qvm",
     "Probability of Survival|*.qvm",
     "Probability of Survival|*.qvm",
     17,
     true,
     {17, 50, 65, 3},
     {"probanswer"},
     "Wrong input for probablity of survival"},
    {"Tform20",
     {{"age_x_string", "65"}, {"age_y_string", "70"}},
     "pxy",
     "Probability  X survives Y|*.pxy",
     "Probability  X Survives Y|*.pxy",
     1600,
     true,
     {1600, 65, 70, 5},
     {"valueanswerstring"},
     "Wrong input for this factor"},
    {"Tform13",
     {{"interestrate", "2.2"}, {"agexstring", "60"}, {"ageystring", "70"}, {"table2000cmbutton", "1"}},
     "qvo",
     "Value at X of $1 at Y|*.qvo",
     "Value at X of $1 at Y|*.qvo",
     7,
     true,
     {7, 2.2, 60, 70, 1},
     {"answerstring"},
     "Wrong input for this factor"},
    {"Tform18",
     {{"interestrate", "2.2"}, {"age_x_string", "60"}, {"age_y_string", "70"}, {"table90cmbutton", "1"}},
     "txy",
     "Value if X Survives Y|*.txy",
     "Value if X Survives Y|*.txy",
     1500,
     true,
     {1500, 2.2, 60, 70, 2},
     {"valueanswerstring"},
     "Wrong input for this factor"},
    {"Tform4",
     {{"interestrate", "4.4"}, {"age", "60"}},
     "qvj",
     "Commutation Factors|*.qvj",
     "Commutation Factors|*.qvj",
     15,
     true,
     {15, 4.4, 60, 5},
     {"dx_string", "mx_string", "nx_string", "rx_string"},
     "Wrong input for this commutation factors"},
};

// Splits the bytes into fixed-width records and decodes each one. A trailing partial record is
// dropped: 31 bytes at width 6 give five values. An empty string gives no values.
std::vector<double> ReadValues(const std::string& bytes, bool real48) {
    std::vector<double> values;
    const std::size_t width = real48 ? 6 : 8;
    for (std::size_t k = 0; k + width <= bytes.size(); k += width) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + k);
        values.push_back(real48 ? arvale::DecodeReal48(p) : arvale::DecodeDouble(p));
    }
    return values;
}

// Each window calculates, saves through the toolbar, and checks the saved bytes. A fresh window
// then reopens the file, and the original window is offered a foreign file and a short file.
TEST_F(SurvivalWindows, CaseFilesKeepTheirLayoutAndReopenToTheSameResults) {
    for (const CaseLayout& c : kLayouts) {
        SCOPED_TRACE(c.cls);
        CalculatorForm& w = open(c.cls);
        enter(c.inputs);
        ASSERT_TRUE(calculate()) << ::testing::PrintToString(messages());
        // Captured now so the reopened window can be compared text for text.
        const Texts results = arvale::test::FieldTexts(w, c.results);

        const std::string path = (dir / (std::string("case.") + c.extension)).string();
        // Queues the answer for the save dialog, so clicking BitBtn2 writes to this path without a
        // user.
        services.saveAnswers = {path};
        w.click("BitBtn2");
        ASSERT_FALSE(services.dialogs.empty());
        EXPECT_EQ(services.dialogs.back().filter, c.saveFilter);
        EXPECT_EQ(services.dialogs.back().initialName, std::string("*.") + c.extension);
        const std::string bytes = arvale::test::FileBytes(path);
        // The size must be the value count times the width: Tform10's five Real48 values give 30
        // bytes, and Tform2's three doubles give 24.
        EXPECT_EQ(bytes.size(), c.stored.size() * (c.real48 ? 6 : 8));
        std::vector<double> stored = c.stored;  // as the width holds them (a 6-byte 2.2 is not the double 2.2)
        if (c.real48)
            for (double& v : stored) v = arvale::DecodeReal48(arvale::EncodeReal48(v).data());
        EXPECT_EQ(ReadValues(bytes, c.real48), stored);

        // The last dialog is now the open dialog, which carries the open filter rather than the
        // save filter.
        CalculatorForm& fresh = openedCase(c.cls, path);
        EXPECT_EQ(services.dialogs.back().filter, c.filter);
        EXPECT_TRUE(fresh.resultsCurrent());
        EXPECT_EQ(arvale::test::FieldTexts(fresh, c.results), results);
        // Radio buttons listed among the inputs must also read back as "1" after reopening.
        for (const auto& [name, value] : c.inputs) EXPECT_EQ(arvale::form::InputText(fresh[name]), value) << name;

        // The file of another window, and a file cut short: a message, and the window as it was.
        const std::string foreign = writeCase("foreign.bin", {c.code + 1, 1, 1, 1, 1, 1}, c.real48);
        openCase(fresh, foreign);
        EXPECT_EQ(messages(), Texts{c.wrongMessage});
        // Written before the closed check, so it exists even when the loop moves on.
        const std::string shortFile = writeCase("short.bin", {c.code}, c.real48);
        // Skips the short-file checks for Tform2 only, since its window is gone after the foreign
        // file.
        if (fresh.closed()) continue;  // the Lx table window closes on a foreign file
        openCase(fresh, shortFile);
        // The failed read must leave the results current and unchanged.
        EXPECT_EQ(messages(), Texts{"Read beyond end of file"});
        EXPECT_TRUE(fresh.resultsCurrent());
        EXPECT_EQ(arvale::test::FieldTexts(fresh, c.results), results);
    }
}

TEST_F(SurvivalWindows, TheLxTableClosesOnAFileOfAnotherCalculator) {
    CalculatorForm& w = open("Tform2");
    // Six-byte values from another calculator, opened in a window whose own files hold doubles,
    // must still give the wrong-file message and close the window.
    openCase(w, writeCase("crat.qv7", {99, 2.2, 0, 1, 65}, true));
    EXPECT_EQ(messages(), Texts{"Wrong input for Lx Table"});
    EXPECT_TRUE(w.closed());
}

// The table code 1 from these older files must select the 2000CM button and yield current results.
TEST_F(SurvivalWindows, FilesSavedWhen2000CMWasCurrentOpenOn2000CM) {
    // Those files stored the then current table as 1.
    const std::vector<std::pair<const char*, std::vector<double>>> files = {
        {"Tform10", {4, 1, 65, 0, 1}},    {"Tform6", {17, 50, 65, 1}},         {"Tform20", {1600, 65, 70, 1}},
        {"Tform13", {7, 2.2, 60, 70, 1}}, {"Tform18", {1500, 2.2, 60, 70, 1}}, {"Tform4", {15, 4.4, 60, 1}}};
    for (const auto& [cls, values] : files) {
        SCOPED_TRACE(cls);
        CalculatorForm& w = openedCase(cls, writeCase("old.bin", values, true));
        EXPECT_TRUE(w["table2000cmbutton"].checked);
        EXPECT_TRUE(w.resultsCurrent());
    }
    // The Lx table file holds doubles, not Real48. Its known answer at age 65 checks the table
    // actually used, not just the button shown.
    CalculatorForm& lx = openedCase("Tform2", writeCase("old.qvi", {13, 65, 1}, false));
    EXPECT_EQ(lx["lxanswerstring"].text, "82224");
}

// ---------------------------------------------------------------------------------------------------
// Reports

struct Printed {
    const char* cls;
    Inputs inputs;
    // Each text must be found by Contains among the report's texts. Spacing is compared as
    // written, as in "and     60" and "27.63  years".
    Texts texts;  // among the report's texts
};

// Tform10 appears twice: once joint on Section 72 multiples, and once on one life with the default
// table, which the report names "Mortality Table 2010CM".
const std::vector<Printed> kReports = {
    {"Tform10",
     {{"jointbutton", "1"}, {"agestring1", "65"}, {"agestring2", "60"}, {"mortality72button", "1"}},
     {"Life Expectancy--Joint and Survivor", "Ages:", "65", "and     60",
      "Mortality Assumption:", "Section 72 Return Multiples", "Life Expectancy:", "27.63  years"}},
    {"Tform10",
     {{"agestring1", "65"}},
     {"Life Expectancy--One Life", "Age:", "65", "Mortality Table 2010CM", "19.11  years"}},
    {"Tform6",
     {{"agestring", "50"}, {"age2string", "65"}, {"table2000cmbutton", "1"}},
     {"Probability of Survival from One Age to Another Age", "First Age:", "50", "Second Age:", "65",
      "Mortality Table:", "Table 2000CM", "Probability of Survival:", "0.878546"}},
    {"Tform20",
     {{"age_x_string", "65"}, {"age_y_string", "70"}, {"table2000cmbutton", "1"}},
     {"Probability X Will Survive Y", "Age X:", "65", "Age Y:", "70", "Table 2000CM", "Probability:", "61.543  %"}},
    {"Tform13",
     {{"interestrate", "2.2"}, {"agexstring", "60"}, {"ageystring", "70"}, {"table2000cmbutton", "1"}},
     {"Present Worth of the Right of a Person Age X to $1.00 if Living at Age Y", "Interest Rate:", "2.2  %",
      "Age X:", "60", "Age Y:", "70", "Table 2000CM", "Value:", "0.68688"}},
    {"Tform18",
     {{"interestrate", "2.2"}, {"age_x_string", "60"}, {"age_y_string", "70"}, {"table2000cmbutton", "1"}},
     {"Worth of $1.00 at Death of Y if X Survives Y", "Interest Rate:", "2.2  %", "Age X:", "Age Y:", "Table 2000CM",
      "Value:", "0.55728"}},
};

TEST_F(SurvivalWindows, ReportsPrintTheScreenAndNameTheTable) {
    for (const Printed& p : kReports) {
        SCOPED_TRACE(p.cls);
        CalculatorForm& w = open(p.cls);
        enter(p.inputs);
        ASSERT_TRUE(calculate()) << ::testing::PrintToString(messages());
        const Texts page = reportTexts(w);
        for (const std::string& text : p.texts) EXPECT_TRUE(arvale::test::Contains(page, text)) << text;
        // Stale results print nothing.
        w.click("currentmortalitybutton");
        w.click("table90cmbutton");
        // Cleared so the empty check below sees only what the preview produces.
        services.reports.clear();
        // Goes through the frame action rather than a button, because the stale results have
        // already disabled the report buttons.
        w.runFrameAction(arvale::form::FrameAction::Preview);
        EXPECT_TRUE(services.reports.empty());
    }
}

}  // namespace
