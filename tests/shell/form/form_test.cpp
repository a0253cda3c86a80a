// The conventions every calculator window shares, on a small test window: creation, stale and
// current results, the Enter key, field checks, money and age fields, the frame's commands, help
// and the reporting of runtime faults.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_form.h"

namespace arvale::form::testing {
namespace {

using Strings = std::vector<std::string>;

struct FrameState {
    bool current;
    std::uint32_t resultColour;
    bool toolbarSave, toolbarPreview, menuSave, menuPreview;
    std::string caption;
};

FrameState StateOf(TestForm& f) {
    return {f.resultsCurrent(),       f["factorstring"].colour, f["BitBtn2"].enabled,
            f["BitBtn3"].enabled,     f.findMenu("Save1")->enabled, f.findMenu("Print1")->enabled,
            f["calcbutton"].caption};
}

void ExpectStale(TestForm& f) {
    const FrameState s = StateOf(f);
    EXPECT_FALSE(s.current);
    EXPECT_EQ(s.resultColour, colour::Silver);
    EXPECT_EQ(f["valuestring"].colour, colour::Silver);
    EXPECT_FALSE(s.toolbarSave);
    EXPECT_FALSE(s.toolbarPreview);
    EXPECT_FALSE(s.menuSave);
    EXPECT_FALSE(s.menuPreview);
}

using FormTest = FormFixture;

TEST_F(FormTest, CreationSetsTheDefaults) {
    EXPECT_EQ(form["calcbutton"].caption, "&Calculate");
    ExpectStale(form);
    EXPECT_TRUE(form["currentmortalitybutton"].checked);
    EXPECT_EQ(form.tables.selectedTableCode(), 5);
    EXPECT_TRUE(form["annualbutton"].checked);
    EXPECT_EQ(form.frequency.m(), 1);
    EXPECT_TRUE(form["payatendbutton"].checked);
    EXPECT_FALSE(form["payatbeginningbutton"].checked);
    EXPECT_EQ(form["numberoflivesstring"].text, "1");
    EXPECT_TRUE(form["agestring1"].enabled);
    for (int k = 2; k <= 10; ++k) {
        const Control& age = form["agestring" + std::to_string(k)];
        EXPECT_FALSE(age.enabled) << age.name;
        EXPECT_EQ(age.colour, colour::Silver) << age.name;
    }
    EXPECT_EQ(form.focused(), "interestrate");
    EXPECT_TRUE(messages().empty());
}

TEST_F(FormTest, CalculationMarksCurrentAndEveryInputChangeMarksStale) {
    struct Change {
        const char* what;
        std::function<void(TestForm&)> act;
    };
    const std::vector<Change> changes = {
        {"rate typed", [](TestForm& f) { f.type("interestrate", "2.4"); }},
        {"age typed", [](TestForm& f) { f.type("agestring1", "66"); }},
        {"lives typed", [](TestForm& f) { f.type("numberoflivesstring", "2"); }},
        {"table clicked", [](TestForm& f) { f.click("table90cmbutton"); }},
        {"frequency clicked", [](TestForm& f) { f.click("monthlybutton"); }},
        {"timing clicked", [](TestForm& f) { f.click("payatbeginningbutton"); }},
        {"money typed", [](TestForm& f) { f.type("contributiontext", "5"); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        RecordingServices own;
        TestForm f;
        f.setServices(&own);
        f.create();
        f.type("interestrate", "2.2");
        f.type("agestring1", "65");
        f.click("calcbutton");
        const FrameState now = StateOf(f);
        EXPECT_TRUE(now.current);
        EXPECT_EQ(now.resultColour, colour::White);
        EXPECT_TRUE(now.toolbarSave && now.toolbarPreview && now.menuSave && now.menuPreview);
        EXPECT_EQ(now.caption, "&Calculate");
        EXPECT_EQ(f.focused(), "interestrate");
        const std::string shown = f["factorstring"].text;
        ASSERT_FALSE(shown.empty());

        change.act(f);
        ExpectStale(f);
        EXPECT_EQ(f["calcbutton"].caption, "&Recalculate");
        EXPECT_EQ(f["factorstring"].text, shown);  // the old values stay in the fields
        // Save and Preview do nothing while stale, even when asked directly.
        f.runFrameAction(FrameAction::Save);
        f.runFrameAction(FrameAction::Preview);
        EXPECT_TRUE(services.dialogs.empty());
        EXPECT_TRUE(services.reports.empty());

        f.click("calcbutton");
        EXPECT_TRUE(f.resultsCurrent());
        EXPECT_EQ(f["calcbutton"].caption, "&Calculate");
        EXPECT_EQ(f["factorstring"].colour, colour::White);
        EXPECT_TRUE(services.takeMessages().empty());
    }
}

TEST_F(FormTest, EnterMovesOnInTabOrderSkippingUnusableControlsAndIsSwallowed) {
    form.typeChars("numberoflivesstring", "\r");
    EXPECT_EQ(form.focused(), "agestring1");
    EXPECT_EQ(form["numberoflivesstring"].text, "1");  // no character added
    // Ages 2..10 are disabled: Enter goes on to the frequency buttons.
    form.typeChars("agestring1", "7\r");
    EXPECT_EQ(form["agestring1"].text, "07");
    EXPECT_EQ(form.focused(), "annualbutton");
    // A hidden control is skipped too.
    form["payatendbutton"].visible = false;
    form.focusByUser("weeklybutton");
    form.pressKey("weeklybutton", '\r');
    EXPECT_EQ(form.focused(), "payatbeginningbutton");
    // Other keys pass unchanged.
    form.typeChars("interestrate", "2.2");
    EXPECT_EQ(form["interestrate"].text, "2.2");
    EXPECT_TRUE(messages().empty());
}

TEST_F(FormTest, FieldCheckShowsItsTextKeepsTheValueAndTheFocusAndSwallowsCalculate) {
    calculated();
    const int before = form.calculations;
    form.type("agestring1", "110");
    form.leave("agestring1");
    EXPECT_EQ(messages(), Strings{"Maximum Age = 109!"});
    EXPECT_EQ(form.focused(), "agestring1");
    EXPECT_EQ(form["agestring1"].text, "110");

    // Clicking Calculate leaves the field first: the check fires again and the click is lost.
    form.click("calcbutton");
    EXPECT_EQ(messages(), Strings{"Maximum Age = 109!"});
    EXPECT_EQ(form.calculations, before);
    EXPECT_EQ(form.focused(), "agestring1");

    form.type("agestring1", "109");
    form.leave("agestring1");
    EXPECT_TRUE(messages().empty());
    EXPECT_NE(form.focused(), "agestring1");
}

TEST_F(FormTest, MoneyFieldsKeepTheAmountAndShowCurrency) {
    struct Case {
        const char* typed;
        double amount;
        const char* shown;
    };
    const Case cases[] = {
        {"$1,234,567.891", 1234567.891, "$1,234,567.89"},
        {"1000", 1000, "$1,000.00"},
        {"$$5", 0, nullptr},  // only the first "$" goes: "$5" is not a number
        {"-2,500.5", -2500.5, "-$2,500.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        form["contributiontext"].amount = 0;
        form.type("contributiontext", c.typed);
        form.leave("contributiontext");
        if (c.shown) {
            EXPECT_TRUE(messages().empty());
            EXPECT_DOUBLE_EQ(form.amount("contributiontext"), c.amount);
            EXPECT_EQ(form["contributiontext"].text, c.shown);
            EXPECT_NE(form.focused(), "contributiontext");
        } else {
            EXPECT_EQ(messages(), Strings{"'$5' is not a valid floating point value (contribution)"});
            EXPECT_EQ(form.amount("contributiontext"), 0);
            EXPECT_EQ(form["contributiontext"].text, c.typed);
            EXPECT_EQ(form.focused(), "contributiontext");
            form.type("contributiontext", "0");
            form.leave("contributiontext");
        }
    }
}

TEST_F(FormTest, UneditedMoneyFieldIsLeftAsItIs) {
    form.setAmount("contributiontext", 250000);
    EXPECT_EQ(form["contributiontext"].text, "$250,000.00");
    // A programmatic rewrite of the text (a Clear) is not an edit: the kept amount stays.
    form.setText("contributiontext", "0");
    form.focusByUser("contributiontext");
    form.leave("contributiontext");
    EXPECT_EQ(form["contributiontext"].text, "0");
    EXPECT_EQ(form.amount("contributiontext"), 250000);
    EXPECT_TRUE(messages().empty());
}

TEST_F(FormTest, AgeDoubleClickPastesIntoThatFieldAndClosesTheNearestAgeWindow) {
    form.type("numberoflivesstring", "10");
    services.clipboard = "72";
    form.dblClick("agestring7");
    EXPECT_EQ(form["agestring7"].text, "72");
    EXPECT_EQ(form["agestring6"].text, "0");
    EXPECT_EQ(form["agestring8"].text, "0");
    EXPECT_EQ(services.windowsClosed, Strings{"Tcalendar"});
    EXPECT_FALSE(form.resultsCurrent());
    // A field that is not an age does not paste.
    form.dblClick("interestrate");
    EXPECT_EQ(form["interestrate"].text, "");
    EXPECT_EQ(services.windowsClosed.size(), 1u);
}

TEST_F(FormTest, MenuClosesTheWindowAndExitEndsTheProgram) {
    form.chooseMenu("Exit1");
    EXPECT_TRUE(services.exitRequested);
    EXPECT_FALSE(form.closed());
    form.chooseMenu("Menu1");
    EXPECT_TRUE(form.closed());
}

TEST_F(FormTest, F1UsesTheFocusedControlAndHelpTheWindow) {
    form.focusByUser("interestrate");
    form.pressF1();
    form.chooseMenu("Help1");
    form.focusByUser("annualbutton");  // no context of its own: the window's
    form.pressF1();
    using Shown = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(services.helpShown, (Shown{{"arvale2016.chm", 10}, {"arvale2016.chm", 42}, {"arvale2016.chm", 42}}));
}

TEST_F(FormTest, ToolbarButtonsRunTheirActions) {
    form.click("BitBtn4");
    form.click("BitBtn6");
    form.click("BitBtn7");
    EXPECT_EQ(services.urlsOpened.size(), 1u);
    EXPECT_EQ(services.calculatorStarts, 1);
    EXPECT_EQ(services.windowsOpened, Strings{"Tcalendar"});
}

TEST_F(FormTest, RuntimeFaultIsShownOnceAndLeavesResultsAndState) {
    calculated();
    const std::string factor = form["factorstring"].text, value = form["valuestring"].text;
    const int before = form.calculations;

    // The rate becomes 0 without an edit event: the window is still current when Calculate meets
    // the division by zero half-way through.
    form["interestrate"].text = "0";
    form.click("calcbutton");
    EXPECT_EQ(messages(), Strings{"Floating point division by zero"});
    EXPECT_EQ(form.calculations, before);
    EXPECT_EQ(form["factorstring"].text, factor);
    EXPECT_EQ(form["valuestring"].text, value);
    EXPECT_TRUE(form.resultsCurrent());
    EXPECT_EQ(form["factorstring"].colour, colour::White);

    // Text that is not a number: the conversion message.
    form["interestrate"].text = "2,2";
    form.click("calcbutton");
    EXPECT_EQ(messages(), Strings{"'2,2' is not a valid floating point value (Section 7520 rate)"});
    EXPECT_EQ(form["factorstring"].text, factor);
}

TEST_F(FormTest, FaultInANestedHandlerIsReportedOnceAndKeepsTheFocus) {
    // Enter in a money field moves the focus from inside the key handler; the field's reading
    // fails there. The message comes once and the focus stays in the field.
    form.type("contributiontext", "12x");
    form.typeChars("contributiontext", "\r");
    EXPECT_EQ(messages(), Strings{"'12x' is not a valid floating point value (contribution)"});
    EXPECT_EQ(form.focused(), "contributiontext");
    EXPECT_EQ(form["contributiontext"].text, "12x");

    // A handler that sets a field whose own Change handler fails: reported once, and the outer
    // handler stops there.
    bool afterInner = false;
    form.on("numberoflivesstringExit", [&] {});
    form.on("clearbuttonClick", [&] {
        form.setText("numberoflivesstring", "");  // its Change reads the number
        afterInner = true;
    });
    form.type("contributiontext", "1");
    form.click("clearbutton");
    EXPECT_EQ(messages(), Strings{"Enter the number of lives."});
    EXPECT_FALSE(afterInner);
    EXPECT_EQ(form.focused(), "numberoflivesstring");
    // The dispatcher is ready for the next event.
    form.type("interestrate", "2.2");
    form.type("numberoflivesstring", "1");
    form.click("calcbutton");
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(form.resultsCurrent());
}

TEST_F(FormTest, AFieldThatCannotBeReadIsNamedAndPointedAt) {
    // Calculate stops on a field it cannot read: the focus goes to that field with its text
    // selected, and an empty field is named instead of quoted.
    struct Case {
        const char* field;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"interestrate", "", "Enter the Section 7520 rate."},
        {"interestrate", "  ", "Enter the Section 7520 rate."},
        {"interestrate", "2,2", "'2,2' is not a valid floating point value (Section 7520 rate)"},
        {"agestring1", "", "Enter the Age 1."},
        {"agestring1", "6x", "'6x' is not a valid integer value (Age 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = '" + c.text + "'");
        RecordingServices own;
        TestForm f;
        f.setServices(&own);
        f.create();
        f.type("interestrate", "2.2");
        f.type("agestring1", "65");
        f.leave("agestring1");
        f[c.field].text = c.text;  // as if typed without the field's own checks
        const std::uint64_t selected = f[c.field].selectRequests;
        f.click("calcbutton");
        EXPECT_EQ(own.takeMessages(), Strings{c.message});
        EXPECT_EQ(f.focused(), c.field);
        EXPECT_EQ(f[c.field].selectRequests, selected + 1);
        EXPECT_FALSE(f.resultsCurrent());
    }

    // The same text in two fields: the one the handler read is the one pointed at, wherever the
    // focus was.
    form.type("interestrate", "");
    form["agestring1"].text = "";
    form.on("BitBtn8Click", [this] { (void)StrToInt(form["agestring1"].text); });
    form.add(Button("BitBtn8", "Read age"));
    form.click("BitBtn8");
    EXPECT_EQ(messages(), Strings{"Enter the Age 1."});
    EXPECT_EQ(form.focused(), "agestring1");

    // A field the user cannot reach (disabled) is not guessed at: the runtime's message, no move.
    form["agestring1"].text = "65";
    form["agestring2"].text = "";
    form.on("BitBtn9Click", [this] { (void)StrToInt(form["agestring2"].text); });
    form.add(Button("BitBtn9", "Read age 2"));
    form.setFocus("interestrate");
    form.click("BitBtn9");
    EXPECT_EQ(messages(), Strings{"'' is not a valid integer value"});
    EXPECT_EQ(form.focused(), "BitBtn9");
}

TEST(FieldName, ReadsTheLabelAsASentenceWould) {
    struct Case {
        const char* label;
        const char* name;
    };
    const Case cases[] = {
        {"Section 7520 Rate", "Section 7520 rate"},
        {"Trust Contribution", "trust contribution"},
        {"   Initial Trust Amount", "initial trust amount"},
        {"Number of Lives", "number of lives"},
        {"Length of QPRT Term", "length of QPRT term"},
        {"Years deferred*", "years deferred"},
        {"&Interest Rate:", "interest rate"},
        {"Age 10", "Age 10"},
        {"", ""},
    };
    for (const Case& c : cases) {
        Control field = Edit("f", c.label, "");
        EXPECT_EQ(FieldName(field), c.name) << c.label;
    }
    EXPECT_EQ(EmptyFieldMessage(Edit("f", "", ""), "'' is not a valid integer value"), "'' is not a valid integer value");
}

TEST_F(FormTest, ResultWriterShowsNothingUnlessEveryValueIsANumber) {
    calculated();
    const std::string factor = form["factorstring"].text;
    form.MarkResultsStale();
    EXPECT_THROW(ResultWriter(form)
                     .fixed("factorstring", 0.5, 4)
                     .currency("valuestring", std::numeric_limits<double>::quiet_NaN()),
                 MathError);
    EXPECT_EQ(form["factorstring"].text, factor);
    EXPECT_FALSE(form.resultsCurrent());
    EXPECT_THROW(ResultWriter(form).general("valuestring", HUGE_VAL), MathError);

    ResultWriter(form).fixed("factorstring", 0.5, 4).general("valuestring", 1.25).commit();
    EXPECT_EQ(form["factorstring"].text, "0.5000");
    EXPECT_EQ(form["valuestring"].text, "1.25");
    EXPECT_TRUE(form.resultsCurrent());
}

// A window whose Save is enabled from the start saves before any calculation.
TEST(FormFrame, AlwaysEnabledSaveWorksBeforeACalculation) {
    struct Window : CalculatorForm {
        Window() : CalculatorForm("TAlways", "Always", 1) {
            ChildMenu names;
            names.saveDisabledUntilCalculated = false;
            addFrame("ALWAYS", StandardToolbar(), names);
            caseFile.extension = "tst";
            caseFile.filter = "Test|*.tst";
            caseFile.code = 7;
        }
    } w;
    RecordingServices services;
    w.setServices(&services);
    w.create();
    EXPECT_TRUE(w.findMenu("Save1")->enabled);
    EXPECT_TRUE(w["BitBtn2"].enabled);
    w.chooseMenu("Save1");
    ASSERT_EQ(services.dialogs.size(), 1u);  // the save dialog was shown (and cancelled)
    EXPECT_EQ(services.dialogs[0].filter, "Test|*.tst");
}

}  // namespace
}  // namespace arvale::form::testing

// A handler whose name matches nothing in the window would never run: the window refuses to open.
TEST(FormWiring, HandlersMustNameSomethingTheWindowHolds) {
    arvale::form::Form f("TWired", "Wired");
    f.add(arvale::form::Edit("agestring1", "Age", ""));
    f.menu.push_back({"File1", "&File", true, true, 0, {{"Open1", "&Open", true, true, 0, {}}}});
    for (const char* good : {"FormCreate", "agestring1Exit", "agestring1Change", "Open1Click"}) f.on(good, [] {});
    EXPECT_NO_THROW(f.checkWiring());
    f.on("agestringExit", [] {});   // misspelt control
    f.on("Open1Change", [] {});     // a menu item has only clicks
    f.onKey("agestring2", [](char&) {});
    EXPECT_EQ(f.unwiredHandlers(), (std::vector<std::string>{"Open1Change", "agestringExit", "agestring2KeyPress"}));
    EXPECT_THROW(f.checkWiring(), std::logic_error);
}
