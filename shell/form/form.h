#pragma once
// The headless window model every calculator is written against.
//
// A Form owns named controls and the handlers named after them ("agestring1Exit",
// "calcbuttonClick"). User actions (type, leave, click, ...) fire those handlers in the order a
// desktop toolkit does, so the same calculator code runs under the Qt view, the command line and
// the tests. Nothing here knows about Qt.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shell/form/date.h"
#include "shell/report/chart.h"

namespace arvale {
class ConvertError;
}

namespace arvale::form {

class Services;

enum class ControlKind {
    Edit,          // single-line text box
    ComboBox,      // editable text with a drop-down list of items
    DropDownList,  // fixed list: the text is always one of the items
    RadioButton,
    CheckBox,
    Button,
    Label,
    Grid,          // string grid; row 0 holds the headings
    DatePicker,
    Pages,         // tabbed notebook; its pages are Page controls whose parent it is
    Page,
    GroupBox,
    Panel,         // a box without a frame caption; hidden panels hold alternative control sets
    Chart,         // bars and lines over categories (report::Chart), read-only
};

// Colours as the windows name them (BGR values of the classic desktop palette).
namespace colour {
inline constexpr std::uint32_t Black = 0;
inline constexpr std::uint32_t Silver = 12632256;  // stale or empty results
inline constexpr std::uint32_t White = 16777215;   // current results, enabled inputs
inline constexpr std::uint32_t Aqua = 16776960;
inline constexpr std::uint32_t Gray = 8421504;
inline constexpr std::uint32_t Blue = 16711680;
inline constexpr std::uint32_t SkyBlue = 15780518;  // window background
inline constexpr std::uint32_t Navy = 8388608;      // schedule text
inline constexpr std::uint32_t Red = 255;
inline constexpr std::uint32_t ButtonFace = 15790320;
}  // namespace colour

// What a frame button or File menu item does; the names vary from window to window, the view picks
// a toolbar button's picture by it.
enum class FrameAction { Open, Save, Preview, RatesPage, Calculator, NearestAge, CgaRates };

struct Control {
    std::string name;
    ControlKind kind = ControlKind::Edit;
    std::string caption;  // buttons, radios, check boxes, group boxes, labels; for fields: the label beside it
    std::string text;     // edits and combo boxes
    std::string parent;   // the group box, panel or page holding it; empty = the window body
    std::string radioGroup;  // radio buttons sharing it are exclusive; empty = same parent
    std::string hint;        // tooltip
    int maxLength = 0;       // 0 = unlimited
    bool readOnly = false;
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    bool tabStop = true;
    bool sameRow = false;  // layout hint: place to the right of the previous control
    // Layout hint for a box shown instead of (or on top of) another one of the same container: it
    // takes that box's place rather than a row of its own.
    std::string over{};
    std::vector<std::string> items;
    int itemIndex = -1;
    int dropDownCount = 8;
    std::uint32_t colour = colour::White;
    std::uint32_t fontColour = colour::Black;
    int helpContext = 0;
    int tabOrder = 0;  // assigned in declaration order

    // Roles the shared behaviours key on.
    bool result = false;   // read-only answer field: silver while stale
    bool money = false;    // amount field: keeps `amount` beside the text
    bool ageField = false; // double-click pastes the clipboard
    bool toolbar = false;  // toolbar button (shown as a small picture button with `hint`)
    // A field the window solves for when it is the chosen unknown (a loan's payment, a future value)
    // and takes as input otherwise: always shown as a result, entered whenever it is not read-only.
    bool solvable = false;
    std::optional<FrameAction> frameAction;  // toolbar buttons: what the button does
    std::string editMask;  // edits: an input mask in Qt's notation ("99/99/9999"); empty = free text
    double amount = 0;
    bool edited = false;   // typed into since it was last left
    // Bumped when the window points the user at this field (a number it could not read): the view
    // selects the field's whole text, so the next key replaces it.
    std::uint64_t selectRequests = 0;

    // Grids. Change cells through setCell/setGridSize (or bump `revision` after writing `cells`
    // directly), so a view redraws a grid only when it changed.
    std::vector<std::vector<std::string>> cells;  // [row][column]
    std::vector<int> colWidths;
    int fixedRows = 1;   // heading rows (row 0 .. fixedRows-1)
    int fixedCols = 0;   // heading columns
    bool editableCells = false;  // the user may type into the non-fixed cells
    int rowsShown = 12;          // rows the grid shows before it scrolls (fewer when it has fewer)
    int col = 0, row = 0;        // the current cell
    std::uint64_t revision = 0;  // bumped by every change of the cells

    // Date pickers.
    Date date{};
    Date minDate{1900, 1, 1};
    Date maxDate{9999, 12, 31};

    // Tabbed notebooks.
    int pageIndex = 0;

    // Charts. Change the data through setChart, which bumps `revision` so a view redraws it.
    report::Chart chart;
    void setChart(report::Chart data);

    bool focusable() const;
    int rowCount() const { return static_cast<int>(cells.size()); }
    int colCount() const { return cells.empty() ? 0 : static_cast<int>(cells.front().size()); }
    void setCell(int column, int line, std::string value);  // grows the grid as needed
    const std::string& cell(int column, int line) const;     // empty outside the grid
    // Resizes keeping the cells that stay inside; new cells are empty.
    void setGridSize(int columns, int rows);
    void clearCells();  // every cell empty, the size kept
};

struct MenuItem {
    std::string name;     // the handler is name + "Click"
    std::string caption;  // "&Open", "-" for a separator
    bool enabled = true;
    bool visible = true;
    int group = 0;
    std::vector<MenuItem> items;
    std::string shortcut{};  // the desktop's key for the command ("Ctrl+S"); empty = none
};

enum class MessageKind { Error, Warning, Information };

class Form {
public:
    Form(std::string className, std::string caption);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // ---- identity and frame ----
    const std::string& className() const { return className_; }
    std::string caption;
    std::string heading;          // bold heading in capitals across the top
    std::string helpFile = "arvale2016.chm";
    int helpContext = 0;          // topic of the "&Help" menu
    bool mdiChild = true;         // false: a top-level window centred on the screen
    bool fieldHelpPanel = true;   // the "Field Help = F1" panel
    std::vector<MenuItem> menu;

    // ---- controls ----
    Control& add(Control c);  // declaration order is tab order and layout order
    Control& operator[](std::string_view name);
    const Control& operator[](std::string_view name) const;
    Control* find(std::string_view name);
    const Control* find(std::string_view name) const;
    bool has(std::string_view name) const { return index_.count(name) != 0; }
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
    MenuItem* findMenu(std::string_view name);

    // ---- handlers ----
    using Handler = std::function<void()>;
    using KeyHandler = std::function<void(char& key)>;  // set key to 0 to swallow it
    void on(const std::string& handlerName, Handler h);
    void onKey(const std::string& controlName, KeyHandler h);  // "<name>KeyPress"
    bool hasHandler(const std::string& handlerName) const { return handlers_.count(handlerName) != 0; }
    // Handler names that match no control event ("<control>Click", "...Change", "...Exit",
    // "...DblClick", "...SetEditText", "...SelectCell"), no menu item ("<item>Click") and no form
    // event (FormCreate, FormActivate, FormClose), and key handlers of no control: each one a
    // handler that would never run.
    std::vector<std::string> unwiredHandlers() const;
    // Throws std::logic_error naming every unwired handler; the window registry calls it before a
    // window is created, so a misspelt name fails the first time the window opens, in any test.
    void checkWiring() const;

    // Runs a handler as the toolkit would: a runtime fault it raises (arvale::RuntimeError)
    // stops it, is shown in an error box, and leaves the window as the handler left it.
    // Returns false when the handler was stopped that way. Nested calls let the fault travel
    // to the outermost dispatch so it is reported once.
    bool fire(const std::string& handlerName);
    // Runs any callable with the same fault reporting (used for commands such as Open/Save).
    bool guarded(const std::function<void()>& body);

    // ---- services ----
    void setServices(Services* s) { services_ = s; }
    Services& services() const;
    bool hasServices() const { return services_ != nullptr; }
    void message(MessageKind kind, const std::string& text);
    void error(const std::string& text) { message(MessageKind::Error, text); }
    void information(const std::string& text) { message(MessageKind::Information, text); }

    // ---- lifecycle ----
    void create();    // FormCreate, once the host has set the services
    void activate();  // FormActivate
    // Before the window closes (the close box, "&Menu", the program ending): false keeps it open.
    // Windows holding work the user could lose ask here.
    virtual bool closeQuery() { return true; }
    void close();     // FormClose, then the window is gone

    // What the window's title bar shows (the caption, and the case a window has open), and whether
    // the user has changed that case since it was opened or saved.
    virtual std::string title() const { return caption; }
    virtual bool modified() { return false; }
    bool closed() const { return closed_; }

    // ---- programmatic changes (as calculator code makes them) ----
    // Setting an edit's or combo's text fires its Change handler when the text differs, as the
    // toolkit does; checking a radio button or check box fires its Click handler when the state changes.
    void setText(std::string_view name, const std::string& text);
    void setChecked(std::string_view name, bool checked = true);
    void setItemIndex(std::string_view name, int index);  // no events
    void setFocus(std::string_view name);                 // fires the Exit handler of the control left
    const std::string& focused() const { return focus_; }
    // Whether the focus rests where leaving a field put it (the next control in tab order), not
    // touched since: a value entered elsewhere next moves straight there (placeFocus), so a control
    // the focus only passed over never runs its field check on a value nobody entered.
    bool focusOnlyPassedThrough() const { return !focus_.empty() && focus_ == passedThrough_; }
    // The focus goes to the control as a click straight into it from nowhere: no Exit handler runs.
    void placeFocus(std::string_view name);
    std::string checkedIn(std::string_view radioGroupOrParent) const;  // name of the checked radio button

    // ---- user actions ----
    void type(std::string_view name, const std::string& text);  // replace the whole text: one Change
    void typeChars(std::string_view name, const std::string& chars);  // key by key: KeyPress, then Change
    void leave(std::string_view name);  // focus moves on to the next control in tab order
    void focusByUser(std::string_view name);  // click into a field
    void click(std::string_view name);        // button, radio, check box, label
    void dblClick(std::string_view name);
    void pressKey(std::string_view name, char key);
    // A key pressed in a field whose editor puts the character in itself (the Qt view): the focus
    // moves to the field and its KeyPress handling runs as in typeChars, but the text is left alone
    // (the editor's own change arrives through type). Returns the key as the handlers left it: 0
    // when one swallowed it or the focus could not move to the field.
    char filterKey(std::string_view name, char key);
    void select(std::string_view name, int index);  // pick an item of a combo or drop-down list
    void selectText(std::string_view name, const std::string& item);
    void setDate(std::string_view name, Date d);  // kept within the picker's minDate..maxDate
    void switchPage(std::string_view name, int index);
    // Types into a cell of an editable grid: the cell becomes current and takes the text, then
    // "<grid>SetEditText" fires.
    void editCell(std::string_view name, int column, int line, const std::string& text);
    void selectCell(std::string_view name, int column, int line);  // "<grid>SelectCell"
    void chooseMenu(std::string_view name);
    void pressF1();

    // Focus order: enabled, visible, focusable controls whose containers are visible and enabled.
    std::string nextInTabOrder(std::string_view from) const;
    bool isShowing(const Control& c) const;  // visible, and every container visible
    bool isUsable(const Control& c) const;   // showing, and every container enabled

    // A view (or test) that wants to hear about model changes registers here; called after every
    // dispatched action. The headless layer itself never needs it.
    std::function<void()> changed;

    // The control that names a field in a message: the field, or the radio button or label beside a
    // field without a label of its own.
    const Control& namingControl(const Control& field) const;

protected:
    // Hooks for the shared calculator behaviours (CalculatorForm): called before the control's own
    // handler; returning false stops the event.
    virtual bool beforeExit(Control&) { return true; }
    virtual bool beforeKey(Control&, char&) { return true; }
    virtual bool beforeDblClick(Control&) { return true; }
    // Before a handler fired by name (a button's Click): false stops it (the hook has said why).
    virtual bool beforeHandler(const std::string&) { return true; }
    // An arithmetic fault stopped the handler: the field it is about, if the window can tell (its
    // message is shown, and the field pointed at, as for a number that could not be read).
    virtual std::string fieldOfFault(const std::string&) { return {}; }
    virtual void afterTyped(Control&) {}
    // After the FormCreate handler: the ending every window of a kind shares.
    virtual void afterCreate() {}

private:
    // The input field whose text a conversion fault failed on: the very text object when the
    // handler read the field directly, else the field holding that text (the focused one first),
    // else the field being left. nullptr when no field of the window holds it.
    Control* fieldOf(const ConvertError& fault);
    void moveFocus(const std::string& target, bool byUser);
    void fireKey(Control& c, char& key);
    void notify();

    std::string className_;
    std::vector<std::unique_ptr<Control>> controls_;
    // Control names to their place in controls_, looked up by string_view as well.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index_;
    std::map<std::string, Handler> handlers_;
    std::map<std::string, KeyHandler> keyHandlers_;
    Services* services_ = nullptr;
    std::string focus_;
    std::string exiting_;  // control whose Exit handler is running
    std::string passedThrough_;  // where the last leave() put the focus, until it moves or is used
    std::string pointAt_;  // the field a fault's message is about, pointed at once the fault is reported
    int depth_ = 0;
    bool closed_ = false;
};

// Blank or whitespace only: a field the user has emptied (or is retyping).
bool IsBlank(const std::string& text);

// What a field is called in a sentence, from the label beside it: "Section 7520 Rate" -> "Section
// 7520 rate", "Trust Contribution" -> "trust contribution". Empty when the field has no label.
std::string FieldName(const Control& c);
// The message for a field left empty that a calculation needs: "Enter the Section 7520 rate.".
// Without a label, the runtime's conversion message `fallback`.
std::string EmptyFieldMessage(const Control& c, const std::string& fallback);

// Builders that keep calculator declarations short.
Control Edit(std::string name, std::string label, std::string parent, int maxLength = 0, int helpContext = 0);
// An edit holding a dollar amount (Control::money), "$0.00" until the user types one.
Control MoneyEdit(std::string name, std::string label, std::string parent);
Control Result(std::string name, std::string label, std::string parent, int helpContext = 0);
Control Combo(std::string name, std::string label, std::string parent, std::vector<std::string> items);
Control DropDown(std::string name, std::string label, std::string parent, std::vector<std::string> items);
Control Radio(std::string name, std::string caption, std::string parent, int helpContext = 0);
Control Check(std::string name, std::string caption, std::string parent, int helpContext = 0);
Control Button(std::string name, std::string caption, std::string parent = {});
Control Label(std::string name, std::string caption, std::string parent = {});
Control Group(std::string name, std::string caption, std::string parent = {});
Control Panel(std::string name, std::string parent = {});
Control DatePicker(std::string name, std::string label, std::string parent = {});
Control Grid(std::string name, std::string parent = {});
// A tabbed notebook and its pages (each page the parent of the controls it shows).
Control Pages(std::string name, std::string parent = {});
Control Page(std::string name, std::string caption, std::string pages);
Control Chart(std::string name, std::string parent = {});

}  // namespace arvale::form
