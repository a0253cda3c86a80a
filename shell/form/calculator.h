#pragma once
// The behaviours every calculator window shares, written once: the frame (toolbar, child menu,
// help), stale and current results, the Enter key, money fields, age fields that paste the
// clipboard, case files and the report. A calculator derives from CalculatorForm, declares its
// controls, wires its own handlers and fills in its case-file layout and report values.

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/form/form.h"
#include "shell/form/services.h"

namespace arvale::form {

// A money field's text as it is read: the first "$" and every "," removed.
std::string StripMoney(std::string text);

// Named texts the calculators share.
inline constexpr const char* kCalculateCaption = "&Calculate";
inline constexpr const char* kRecalculateCaption = "&Recalculate";

// One answer field of the results box: read-only, silver until calculated. `suffix` is a label
// right after the field ("%").
struct ResultField {
    std::string name;
    std::string label;
    int helpContext = 0;
    std::string suffix{};
    std::string suffixName{};  // the suffix label's name; empty = the field's name + "suffix"
};

struct ResultsOptions {
    std::string box = "resultsbox";
    std::string caption = "Results";
    std::string parent{};
    bool besideAssumptions = true;  // to the right of the box declared before it
    std::string clear = "BitBtn8";  // the Clear button; empty = the window has none
    std::string clearCaption = "C&lear";
};

// The report's variables, answered from the window as it shows them: a variable bound to a field
// prints the field's text, others print what the window sets. Names match regardless of case.
class ReportValues {
public:
    explicit ReportValues(const Form& form) : form_(form) {}
    // Each variable prints its field's text.
    ReportValues& fields(std::initializer_list<std::pair<std::string, std::string>> variableToField);
    ReportValues& field(const std::string& variable, const std::string& control);
    ReportValues& set(const std::string& variable, std::string text);
    std::optional<std::string> find(const std::string& variable) const;

private:
    const Form& form_;
    std::map<std::string, std::string> values_;  // lower-case name -> text
};

// One stored value of a case file: how to read it from the window and how to put it back.
struct CaseField {
    std::function<double()> get;        // may throw the runtime's conversion message
    std::function<void(double)> set;
    std::string control{};              // the field it fills, when it fills one
};

enum class CaseWidth { Double, DoubleOrOlderReal48, Real48 };

// Values a window writes after its fixed ones where its lists grow with the calendar (one more year
// of gifts each year). Files written before such a list grew hold fewer of them, or none.
struct CaseFileTail {
    int maxValues = 0;  // the most a file may hold; more is not read
    std::function<std::vector<double>()> get;  // the values to write after the fixed ones
    // Given the values found after the fixed ones (none in an older file), checks them before any
    // field changes (throwing the runtime's fault for a file cut short) and returns what puts them
    // into the window once the fixed values are in.
    std::function<std::function<void()>(const std::vector<double>& found)> read;
};

// What a case file with bytes after its last value is told.
inline constexpr const char* kCaseFileTooLong = "the file holds more than the values of this calculator";

struct CaseFileLayout {
    std::string extension{};       // "qv2"
    std::string filter{};          // "Life Factors|*.qv2"
    std::string saveFilter{};      // when the save dialog's filter differs; empty = same
    std::string initialName{};     // "*.qv2" unless the window says otherwise
    bool saveInitialName = true; // some save dialogs start without a name
    std::string saveInitialNameText{};  // when the save dialog starts with another name ("*lat")
    double code = 0;             // CalculatorCode, the first value
    CaseWidth width = CaseWidth::Double;
    int olderCount = 0;            // values in an older 6-byte file when it holds fewer; 0 = same N
    // An older layout of the same window told apart by its first value instead of the code: how
    // many values it holds (its first included). 0 = no such layout.
    double olderCode = 0;
    int olderCodeCount = 0;
    std::string wrongCodeMessage{};  // empty: the window stays as it was, silently
    std::vector<CaseField> fields{}; // values 2..N in order
    // Files without a code (the estate tax calculator's begin with the year of death): value 1 is
    // fields[0], and a file is taken as the window's when this accepts that first value.
    std::function<bool(double first)> acceptsFirst{};
    std::optional<CaseFileTail> tail{};
    // Fields a stored value reaches without naming them (a value the window puts in a field itself):
    // left in the unseen window on opening, so their field checks run too.
    std::vector<std::string> checkedControls{};
    bool hasCode() const { return !acceptsFirst; }
    int count() const { return (hasCode() ? 1 : 0) + static_cast<int>(fields.size()); }
};

struct ToolButton {
    std::string name;  // "BitBtn1"
    FrameAction action;
    std::string hint;  // tooltip
};

// BitBtn1 "Open File", BitBtn2 "Save File", BitBtn3 "Preview and Print", BitBtn4 "7520 Rates",
// BitBtn6 "Calculator", BitBtn7 "Nearest Age Calculator".
std::vector<ToolButton> StandardToolbar();

struct ChildMenu {
    std::string open = "Open1", save = "Save1", preview = "Print1", exit = "Exit1";
    std::string previewCaption = "&Preview and Print";
    std::string saveCaption = "&Save", exitCaption = "E&xit";
    std::string saveAs = "SaveAs1";  // "Save &As...": always asks for the file
    std::string menu = "Menu1", menuCaption = "&Menu";
    std::string help = "Help1";
    int helpGroup = 2;
    bool saveDisabledUntilCalculated = true;
};

class CalculatorForm : public Form {
public:
    CalculatorForm(std::string className, std::string windowCaption, int helpTopic);

    // ---- frame ----
    // Adds the heading, the toolbar buttons and the child menu ("&File" with Open, Save, Preview
    // and Exit, "&Menu", "&Help") with their shared actions.
    void addFrame(const std::string& headingText, std::vector<ToolButton> toolbar = StandardToolbar(),
                  ChildMenu names = {});
    void runFrameAction(FrameAction action);

    // ---- results ----
    // The results box with its answer fields and the row of Calculate and Clear. Windows whose box
    // holds more declare it in three steps: addResultsBox, their fields, addCalculateRow.
    void addResults(std::vector<ResultField> fields, ResultsOptions options = {});
    void addResultsBox(const ResultsOptions& options = {});
    void addResult(const ResultField& field, const std::string& box = "resultsbox");
    void addCalculateRow(const ResultsOptions& options = {});
    bool resultsCurrent() const { return current_; }
    // Virtual so a window with extra result-dependent controls ("&View Payments") greys them too.
    virtual void MarkResultsStale();
    virtual void MarkResultsCurrent();  // results white, Save and preview enabled, "&Calculate"
    std::string calcButton = "calcbutton";
    // The captions stale and current results give the Calculate button (a few windows write them
    // without the accelerator).
    std::string calculateCaption = kCalculateCaption;
    std::string recalculateCaption = kRecalculateCaption;
    std::string firstInput = "interestrate";  // focus after Calculate and Clear

    // ---- money fields ----
    // The kept amount of a money field (what Calculate and Save use).
    double amount(std::string_view name);
    void setAmount(std::string_view name, double value, int decimals = 2);  // keeps and shows "%m"
    // Clear: the kept amount 0 with the text "0", so a Calculate after Clear cannot use a figure
    // the window no longer shows.
    void clearAmount(std::string_view name);

    // ---- refusals ----
    // Calculate refusing an input: the message, the focus back on the field, and false to return.
    bool refuse(std::string_view field, const std::string& text);

    // ---- case files ----
    CaseFileLayout caseFile;
    std::string lastCaseFile;
    void OpenCaseFile();
    // Save writes the case over its own file when it has one; Save As (and Save of a case without a
    // file) asks where.
    void SaveCaseFile();
    void SaveCaseFileAs();
    // Opens a case file the user chose outside the window's dialog (a recent file), as Open does
    // after its dialog: asks first when the open case has changed. False when it was not opened.
    bool OpenCaseFile(const std::string& path);
    // Whether there is work the user could lose: the inputs differ from the case as it was last
    // opened or saved, or, for a case never saved, from the window's defaults or it was calculated.
    bool caseModified();
    // Before the open case would be lost: true to go on. When it has changed the user is asked:
    // Save calculates and writes the case over its file first, Cancel stops.
    bool mayLoseCase();
    bool closeQuery() override { return mayLoseCase(); }
    std::string title() const override;
    bool modified() override { return caseModified(); }
    // Reads a case file into the window as Open does, without the dialog; throws the runtime's
    // messages. Returns false when the code did not match (the message has been shown).
    bool openCaseFileAt(const std::string& path);
    void saveCaseFileAt(const std::string& path);  // throws on any failure; the old file stays intact
    // A value a case file may hold for `control`: opening a file whose value fails `proper` shows
    // `message` and changes nothing, as a file of another calculator does.
    void checkOpenedValue(std::string control, std::function<bool(double)> proper, std::string message);
    // While a case file is being read: a number in its shortest decimal form at the file's width
    // (a 6-byte 2.2 shows "2.2", not "2.2000000000000002").
    std::string caseValueText(double v) const;
    // While a case file is being read: whether it is an older file of 6-byte reals.
    bool readingOlderCaseFile() const { return readingReal48_; }

    // ---- report ----
    std::string reportTemplate;  // name of the embedded template
    std::map<std::string, std::string> reportDataSets;  // data set name -> grid control
    std::map<std::string, std::string> reportCharts;    // chart name -> chart control
    // The value of a report variable: what reportValues() binds it to.
    virtual std::optional<std::string> frxReport1GetValue(const std::string& name);
    // Virtual so a window can print another source than a grid's cells where its report says so.
    virtual ReportJob reportJob();
    void PreviewReport();

    // Calculate as the window's button does; false when the calculation did not complete.
    virtual bool calculate();
    bool hasCalculate() const { return has(calcButton); }

protected:
    // Numbers read from fields the way every handler does (the runtime's conversion messages).
    double floatOf(std::string_view name);
    int intOf(std::string_view name);
    // The number a field shows, money fields read as money (MoneyTextValue); the runtime's conversion
    // message when it shows none, an emptied field too.
    double shownNumber(std::string_view name);
    // Leaving a number field after an edit: its text read (the runtime's conversion message when it is
    // no number) and shown again with `decimals` decimals. The number read, or nullopt when the field
    // was not edited since it was last left.
    std::optional<double> rewriteEditedNumber(std::string_view name, int decimals);

    // A calculator that needs to refresh values after a case file was read (before calculating).
    virtual void afterCaseFileOpened() {}
    // After a case file of another calculator was refused (its message shown, nothing changed).
    virtual void afterWrongCaseFile() {}

    // The window's report variables (called for each variable the report asks for).
    virtual void reportValues(ReportValues&) {}

    // Every window ends its creation alike: the defaults it checked are no change of the user's, so
    // a button they turned to "&Recalculate" reads "&Calculate" again; the focus goes to the first input unless FormCreate put it
    // elsewhere.
    void afterCreate() override;

    // Calculate first refuses, by name, any amount or number beyond what a planner could enter
    // (shell/form/input_bounds.h).
    bool beforeHandler(const std::string& handlerName) override;
    // Calculate stopped by an arithmetic fault with a Section 7520 rate of 0: the rate is its cause.
    std::string fieldOfFault(const std::string& handlerName) override;
    bool beforeExit(Control& c) override;
    bool beforeKey(Control& c, char& key) override;
    bool beforeDblClick(Control& c) override;
    void afterTyped(Control& c) override;

private:
    void enableSaveAndPreview(bool on);
    std::vector<double> gatherCaseValues();
    void writeCaseFile(const std::string& path, const std::vector<double>& values);
    // Puts decoded values (the code first, where the file has one) and the tail's values into the
    // fields, as Open does: their handlers run.
    void applyCaseValues(const std::vector<double>& read, bool real48, const std::vector<double>& tailFound);
    void runCalculationAfterOpen();
    // In the unseen window a case is first opened in: every field the case filled (those the layout
    // names, and any other whose text differs from `textsBefore`, by control) is left as a user leaves
    // it after typing, so the window's field checks run; throws for a value longer than its field.
    void leaveOpenedFields(const std::vector<std::string>& textsBefore);
    void rememberCaseValues();
    void saveCase(bool askForFile);
    // What the inputs show (texts, checks, picks, dates): a case never saved compares with its defaults.
    std::vector<std::string> inputSnapshot() const;
    bool readingReal48_ = false;
    bool current_ = false;
    bool calculatedUnsaved_ = false;         // calculated since the case was last opened or saved
    std::vector<std::string> defaultInputs_;  // the inputs as the window opened
    // The stored values of the case as last opened or saved; empty while the window has none.
    std::vector<double> caseValues_;
    struct OpenedValueCheck {
        std::function<bool(double)> proper;
        std::string message;
    };
    std::map<std::string, OpenedValueCheck> openedValueChecks_;  // by control
    std::vector<ToolButton> toolbar_;
    ChildMenu menuNames_;
};

// A money field's text read as the windows read it: the first "$" and every "," dropped, the rest a
// number (the runtime's conversion message when it is not one). "$1,628.89" -> 1628.89.
double MoneyTextValue(const std::string& text);

}  // namespace arvale::form
