/*
 * Gives the calculator windows built on Form their shared behaviour. addFrame adds the toolbar and
 * the File, Menu and Help menus and routes their clicks to runFrameAction. MarkResultsStale and
 * MarkResultsCurrent set current_, the result colours, Save and Preview enabling and the calculate
 * caption; Save, Save As and Preview check current_ first. The before* hooks vet inputs before the
 * calculate handler, reformat money fields on leaving, turn Enter into a move and paste an age on
 * a double click. ReportValues gathers report variables under lower-case names, which reportJob
 * passes to the preview service.
 */
#include "shell/form/calculator.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/numbers.h"
#include "shell/form/input_bounds.h"
#include "rates/rate_client.h"

namespace arvale::form {

// Six buttons, none of them CgaRates, so none of them shows a caption.
std::vector<ToolButton> StandardToolbar() {
    return {
        {"BitBtn1", FrameAction::Open, "Open File"},
        {"BitBtn2", FrameAction::Save, "Save File"},
        {"BitBtn3", FrameAction::Preview, "Preview and Print"},
        {"BitBtn4", FrameAction::RatesPage, "7520 Rates"},
        {"BitBtn6", FrameAction::Calculator, "Calculator"},
        {"BitBtn7", FrameAction::NearestAge, "Nearest Age Calculator"},
    };
}

CalculatorForm::CalculatorForm(std::string className, std::string windowCaption, int helpTopic)
    : Form(std::move(className), std::move(windowCaption)) {
    helpContext = helpTopic;
}

void CalculatorForm::addFrame(const std::string& headingText, std::vector<ToolButton> toolbar, ChildMenu names) {
    heading = headingText;
    toolbar_ = std::move(toolbar);
    menuNames_ = std::move(names);
    for (const ToolButton& b : toolbar_) {
        // Toolbar buttons carry no caption, except the CgaRates button, which shows "CGA Rates".
        Control c = Button(b.name, b.action == FrameAction::CgaRates ? "CGA Rates" : "", "toolbar");
        c.toolbar = true;
        c.tabStop = false;
        c.hint = b.hint;
        c.frameAction = b.action;
        // Preview starts disabled. Save also starts disabled when the window saves only after a
        // calculation; enableSaveAndPreview later toggles exactly these buttons.
        if (b.action == FrameAction::Preview ||
            (b.action == FrameAction::Save && menuNames_.saveDisabledUntilCalculated))
            c.enabled = false;
        add(std::move(c));
        const FrameAction action = b.action;
        // Each button runs through runFrameAction, so toolbar and menu apply the same checks.
        on(b.name + "Click", [this, action] { runFrameAction(action); });
    }

    const ChildMenu& m = menuNames_;
    MenuItem file{"File1", "&File", true, true, 0, {}};
    // The desktop's keys for the commands every program has; "&Menu" closes the window, as Ctrl+W does.
    file.items.push_back({m.open, "&Open", true, true, 0, {}, "Ctrl+O"});
    // Save and Save As start enabled only when saving need not wait for a calculation. Preview
    // starts disabled, matching its toolbar button.
    file.items.push_back({m.save, m.saveCaption, !m.saveDisabledUntilCalculated, true, 0, {}, "Ctrl+S"});
    file.items.push_back({m.saveAs, "Save &As...", !m.saveDisabledUntilCalculated, true, 0, {}, "Ctrl+Shift+S"});
    file.items.push_back({m.preview, m.previewCaption, false, true, 0, {}, "Ctrl+P"});
    file.items.push_back({m.exit, m.exitCaption, true, true, 0, {}, "Ctrl+Q"});
    menu.push_back(std::move(file));
    menu.push_back({m.menu, m.menuCaption, true, true, 1, {}, "Ctrl+W"});
    menu.push_back({m.help, "&Help", true, true, m.helpGroup, {}});

    on(m.open + "Click", [this] { runFrameAction(FrameAction::Open); });
    on(m.save + "Click", [this] { runFrameAction(FrameAction::Save); });
    on(m.saveAs + "Click", [this] {
        // Save As has no toolbar action, so it repeats Save's check here.
        if (current_ || !menuNames_.saveDisabledUntilCalculated) SaveCaseFileAs();
    });
    on(m.preview + "Click", [this] { runFrameAction(FrameAction::Preview); });
    on(m.exit + "Click", [this] { services().exitProgram(); });
    on(m.menu + "Click", [this] {
        // The window closes only when closeQuery agrees.
        if (closeQuery()) close();
    });
    on(m.help + "Click", [this] { services().showHelp(helpFile, helpContext); });
}

void CalculatorForm::runFrameAction(FrameAction action) {
    switch (action) {
    case FrameAction::Open: OpenCaseFile(); break;
    // Save follows its button: windows whose Save is always enabled save at any time.
    case FrameAction::Save:
        // Before a calculation, Save does nothing only in windows that gate it.
        if (current_ || !menuNames_.saveDisabledUntilCalculated) SaveCaseFile();
        break;
    // Preview needs current results.
    case FrameAction::Preview: if (current_) PreviewReport(); break;
    case FrameAction::RatesPage: services().openUrl(rates::Section7520PageUrl()); break;
    case FrameAction::CgaRates: services().openUrl(rates::CgaRatesPageUrl()); break;
    case FrameAction::Calculator: services().startCalculator(); break;
    case FrameAction::NearestAge: services().openWindow("Tcalendar"); break;
    }
}

void CalculatorForm::enableSaveAndPreview(bool on) {
    // Only Preview, and Save when it is gated, follow the results; a Save that is always enabled
    // is left alone.
    for (const ToolButton& b : toolbar_)
        if (b.action == FrameAction::Preview ||
            (b.action == FrameAction::Save && menuNames_.saveDisabledUntilCalculated))
            (*this)[b.name].enabled = on;
    if (MenuItem* item = findMenu(menuNames_.preview)) item->enabled = on;
    if (menuNames_.saveDisabledUntilCalculated) {
        if (MenuItem* item = findMenu(menuNames_.save)) item->enabled = on;
        if (MenuItem* item = findMenu(menuNames_.saveAs)) item->enabled = on;
    }
}

void CalculatorForm::MarkResultsStale() {
    // Results turn silver and the button shows recalculateCaption until the next calculation marks
    // them current.
    current_ = false;
    for (const auto& c : controls())
        if (c->result) c->colour = colour::Silver;
    enableSaveAndPreview(false);
    if (Control* b = find(calcButton)) b->caption = recalculateCaption;
}

void CalculatorForm::MarkResultsCurrent() {
    current_ = true;
    // Marks the results as work not yet saved; afterCreate clears this so results a window opens
    // with do not count.
    calculatedUnsaved_ = true;
    for (const auto& c : controls())
        if (c->result) c->colour = colour::White;
    enableSaveAndPreview(true);
    if (Control* b = find(calcButton)) b->caption = calculateCaption;
}

bool CalculatorForm::calculate() {
    // A window without a calculate button has nothing to compute and reports success.
    if (!hasCalculate()) return true;
    // A window whose Calculate button is never shown calculates through its own route (a tab
    // click); its handler is what that route runs.
    if (const Control& b = (*this)[calcButton]; !b.visible && b.enabled)
        fire(calcButton + "Click");
    else
        click(calcButton);
    // Returns current_ as the handler left it, so a calculation that marked the results stale
    // gives false.
    return current_;
}

double CalculatorForm::amount(std::string_view name) { return (*this)[name].amount; }

void CalculatorForm::setAmount(std::string_view name, double value, int decimals) {
    Control& c = (*this)[name];
    c.amount = value;
    // Clearing edited keeps beforeExit from reparsing the formatted text.
    c.edited = false;
    setText(name, FormatCurrency(value, decimals));
}

void CalculatorForm::clearAmount(std::string_view name) {
    Control& c = (*this)[name];
    c.amount = 0;
    c.edited = false;
    setText(name, "0");
}

bool CalculatorForm::beforeHandler(const std::string& handlerName) {
    // Only the calculate click is vetted; every other handler runs unchecked.
    if (handlerName != calcButton + "Click") return true;
    for (const auto& c : controls()) {
        const bool input = c->kind == ControlKind::Edit && !c->result && !c->readOnly && isUsable(*c);
        if (!input) continue;
        // Money fields are judged by the amount beforeExit stored, other fields by their text.
        double v = c->amount;
        if (!c->money) {
            // What is no number at all is the handler's to refuse, with the runtime's message.
            try {
                v = StrToFloat(c->text);
            } catch (const ConvertError&) {
                continue;
            }
        }
        const double most = c->money ? kMostAmount : kMostNumber;
        // Values whose magnitude is below the field's limit pass; the scan stops at the first
        // field that does not.
        if (std::fabs(v) < most) continue;
        const std::string name = FieldName(namingControl(*c));
        // Falls back to "this field" when the field has no name.
        const std::string what = name.empty() ? "this field" : "the " + name;
        return refuse(c->name, c->money ? "Enter an amount under $1,000,000,000,000 for " + what + "."
                                        : "Enter a number under 1,000,000,000,000 for " + what + ".");
    }
    return true;
}

std::string CalculatorForm::fieldOfFault(const std::string& handlerName) {
    if (handlerName != calcButton + "Click") return {};
    const Control* rate = find("interestrate");
    if (!rate || !isUsable(*rate)) return {};
    try {
        if (StrToFloat(rate->text) == 0) return rate->name;
    } catch (const ConvertError&) {
    }
    // Text that does not parse, or any nonzero rate, names no field.
    return {};
}

bool CalculatorForm::refuse(std::string_view field, const std::string& text) {
    error(text);
    setFocus(field);
    return false;
}

double CalculatorForm::floatOf(std::string_view name) { return StrToFloat((*this)[name].text); }

int CalculatorForm::intOf(std::string_view name) { return StrToInt((*this)[name].text); }

double CalculatorForm::shownNumber(std::string_view name) {
    const Control& c = (*this)[name];
    // Money text goes through MoneyTextValue, so "$" and "," do not stop the parse.
    return c.money ? MoneyTextValue(c.text) : StrToFloat(c.text);
}

std::optional<double> CalculatorForm::rewriteEditedNumber(std::string_view name, int decimals) {
    Control& c = (*this)[name];
    // Only a field the user edited is rewritten; otherwise nothing changes and nullopt is
    // returned.
    if (!c.edited) return std::nullopt;
    const double v = StrToFloat(c.text);
    // Cleared only after StrToFloat succeeds, so text that throws leaves the field marked as
    // edited.
    c.edited = false;
    setText(name, FormatFixed(v, decimals));
    return v;
}

// Money fields: on leaving an edited field, the first "$" and every "," go, the rest is read as a
// number and kept, and the field shows it in the currency format.
std::string StripMoney(std::string text) {
    // "$1,234.50" becomes "1234.50"; only the first "$" is removed.
    if (auto dollar = text.find('$'); dollar != std::string::npos) text.erase(dollar, 1);
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}

double MoneyTextValue(const std::string& text) { return StrToFloat(StripMoney(text)); }

bool CalculatorForm::beforeExit(Control& c) {
    if (c.money && c.edited) {
        // The amount changes only when the money field was edited since it was last set.
        const double value = StrToFloat(StripMoney(c.text));
        c.amount = value;
        c.edited = false;
        c.text = FormatCurrency(value);  // redisplay only; the amount is what changed
    }
    return true;
}

bool CalculatorForm::beforeKey(Control& c, char& key) {
    if (key == '\r') {
        // Only Enter is changed; every other key passes through unchanged.
        key = 0;  // swallowed: no beep, no character
        setFocus(nextInTabOrder(c.name));
    }
    return true;
}

bool CalculatorForm::beforeDblClick(Control& c) {
    if (c.ageField) {
        // Only an age comes in (the nearest-age window's answer): whatever else the clipboard holds
        // (an amount, a sentence) leaves the field as it was.
        std::string text = services().clipboardText();
        const auto first = text.find_first_not_of(" \t\r\n");
        // Trims surrounding whitespace, so " 67\n" becomes "67".
        text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
        // One to three ASCII digits count as an age; "1,000" or "67.5" leave the field as it was.
        const bool age = !text.empty() && text.size() <= 3 &&
                         std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
        if (!age) return true;
        setText(c.name, text);
        // After the age is taken, the nearest-age windows are closed.
        services().closeWindows("Tcalendar");
    }
    return true;
}

void CalculatorForm::afterTyped(Control&) {}

namespace {
std::string Lower(std::string s) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

ReportValues& ReportValues::fields(std::initializer_list<std::pair<std::string, std::string>> variableToField) {
    // Each control's text is copied at the time of the call.
    for (const auto& [variable, control] : variableToField) field(variable, control);
    return *this;
}

ReportValues& ReportValues::field(const std::string& variable, const std::string& control) {
    return set(variable, form_[control].text);
}

ReportValues& ReportValues::set(const std::string& variable, std::string text) {
    // A later set of the same variable, in any letter case, replaces the earlier value.
    values_[Lower(variable)] = std::move(text);
    return *this;
}

std::optional<std::string> ReportValues::find(const std::string& variable) const {
    auto it = values_.find(Lower(variable));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> CalculatorForm::frxReport1GetValue(const std::string& name) {
    // A fresh ReportValues is filled for every lookup, so each value the report asks for rebuilds
    // the whole set through reportValues.
    ReportValues values(*this);
    reportValues(values);
    return values.find(name);
}

void CalculatorForm::afterCreate() {
    // A window created showing recalculateCaption starts with kCalculateCaption instead.
    if (Control* b = find(calcButton); b && b->caption == recalculateCaption) b->caption = kCalculateCaption;
    if (focused().empty() && has(firstInput)) setFocus(firstInput);
    // What the window opened with is no work of the user's.
    calculatedUnsaved_ = false;
    // The opening inputs become the baseline for later comparison with inputSnapshot.
    defaultInputs_ = inputSnapshot();
}

std::vector<std::string> CalculatorForm::inputSnapshot() const {
    // One entry per input, in control order, so comparing two snapshots is positional: text for
    // edits and lists, "1" or "0" for radio buttons and check boxes, an ISO date for pickers, and
    // every editable grid cell row by row.
    std::vector<std::string> shown;
    for (const auto& c : controls()) {
        if (c->result || c->toolbar || !c->focusable()) continue;
        switch (c->kind) {
        case ControlKind::Edit:
        case ControlKind::ComboBox:
        case ControlKind::DropDownList: shown.push_back(c->text); break;
        case ControlKind::RadioButton:
        case ControlKind::CheckBox: shown.push_back(c->checked ? "1" : "0"); break;
        case ControlKind::DatePicker: shown.push_back(ToIso(c->date)); break;
        case ControlKind::Grid:
            if (!c->editableCells) break;
            for (const auto& row : c->cells)
                for (const auto& cell : row) shown.push_back(cell);
            break;
        default: break;
        }
    }
    return shown;
}

void CalculatorForm::addResultsBox(const ResultsOptions& options) {
    Control box = Group(options.box, options.caption, options.parent);
    box.sameRow = options.besideAssumptions;
    add(std::move(box));
}

void CalculatorForm::addResult(const ResultField& field, const std::string& box) {
    add(Result(field.name, field.label, box, field.helpContext));
    if (field.suffix.empty()) return;
    // The suffix label is named after its result plus "suffix" unless a name is given, and sits on
    // the same row.
    Control suffix = Label(field.suffixName.empty() ? field.name + "suffix" : field.suffixName, field.suffix, box);
    suffix.sameRow = true;
    add(std::move(suffix));
}

void CalculatorForm::addCalculateRow(const ResultsOptions& options) {
    add(Button(calcButton, kCalculateCaption, options.box));
    if (options.clear.empty()) return;
    Control clear = Button(options.clear, options.clearCaption, options.box);
    clear.sameRow = true;
    add(std::move(clear));
}

// Box first, then each result in the given order, then the calculate row.
void CalculatorForm::addResults(std::vector<ResultField> fields, ResultsOptions options) {
    addResultsBox(options);
    for (const ResultField& f : fields) addResult(f, options.box);
    addCalculateRow(options);
}

ReportJob CalculatorForm::reportJob() {
    ReportJob job;
    job.templateName = reportTemplate;
    job.title = caption;
    while (!job.title.empty() && job.title.back() == ' ') job.title.pop_back();
    // The callback captures this, so the job reads values from this form while it runs.
    job.value = [this](const std::string& name) { return frxReport1GetValue(name); };
    // The data sets and charts point at this form's controls, which stay valid only while the form
    // exists.
    for (const auto& [set, grid] : reportDataSets) job.dataSets[set] = &(*this)[grid];
    for (const auto& [chart, control] : reportCharts) job.charts[chart] = &(*this)[control];
    return job;
}

void CalculatorForm::PreviewReport() {
    // A window without a report template does nothing on Preview.
    if (reportTemplate.empty()) return;
    services().previewReport(reportJob());
}

}  // namespace arvale::form
