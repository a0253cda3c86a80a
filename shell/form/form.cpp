/*
 * Keeps a window's controls by name and simulates how a user works with them. User actions such as
 * type, click and leave move the focus through moveFocus, which runs the old control's Exit
 * handler. Handlers are named "<control><Event>" and are dispatched through fire and guarded,
 * which turn faults into error messages and remember which field to point at. Shared state
 * (focus_, exiting_, pointAt_, depth_, passedThrough_) ties focus moves, fault reporting and the
 * notify() call at the end of each outermost dispatch together. Standalone helpers name fields for
 * messages, and builder functions produce Control values for Form::add.
 */
#include "shell/form/form.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "core/numbers.h"
#include "shell/form/services.h"

namespace arvale::form {

// Only input-like kinds take the focus, and none of them does while on a toolbar; labels, group
// boxes, panels, pages and charts never do.
bool Control::focusable() const {
    switch (kind) {
    case ControlKind::Edit:
    case ControlKind::ComboBox:
    case ControlKind::DropDownList:
    case ControlKind::RadioButton:
    case ControlKind::CheckBox:
    case ControlKind::Button:
    case ControlKind::Grid:
    case ControlKind::DatePicker:
        return !toolbar;
    default:
        return false;
    }
}

void Control::setCell(int column, int line, std::string value) {
    // Negative positions are ignored. A position past the end grows the grid to fit it and never
    // shrinks it: on a 3×2 grid, setCell(4, 0, …) makes it 5 columns by 2 rows.
    if (line < 0 || column < 0) return;
    if (line >= rowCount() || column >= colCount())
        setGridSize(std::max(column + 1, colCount()), std::max(line + 1, rowCount()));
    std::string& target = cells[static_cast<std::size_t>(line)][static_cast<std::size_t>(column)];
    // The revision counts only real changes, so writing the same value again leaves views
    // untouched.
    if (target == value) return;
    target = std::move(value);
    ++revision;
}

const std::string& Control::cell(int column, int line) const {
    // An out-of-range read returns this function-static empty string, so callers get a stable
    // reference and the grid does not grow.
    static const std::string empty;
    if (line < 0 || column < 0 || line >= rowCount() || column >= colCount()) return empty;
    return cells[static_cast<std::size_t>(line)][static_cast<std::size_t>(column)];
}

void Control::setGridSize(int columns, int rows) {
    // Negative sizes clamp to zero. Resizing keeps the cells in the overlap and adds empty strings
    // elsewhere.
    columns = std::max(columns, 0);
    rows = std::max(rows, 0);
    if (columns == colCount() && rows == rowCount()) return;
    cells.resize(static_cast<std::size_t>(rows));
    for (auto& r : cells) r.resize(static_cast<std::size_t>(columns));
    ++revision;
}

void Control::clearCells() {
    // Keeps the grid's size and bumps the revision even when every cell was already empty.
    for (auto& r : cells)
        for (auto& value : r) value.clear();
    ++revision;
}

void Control::setChart(report::Chart data) {
    chart = std::move(data);
    ++revision;
}

Form::Form(std::string className, std::string caption_)
    : caption(std::move(caption_)), className_(std::move(className)) {}

Form::~Form() = default;

Control& Form::add(Control c) {
    // Names must be non-empty and unique within the window, or this throws logic_error.
    if (c.name.empty()) throw std::logic_error("control without a name in " + className_);
    if (index_.count(c.name)) throw std::logic_error("duplicate control " + c.name + " in " + className_);
    // A radio button given no group joins the group named by its parent, so the buttons in one box
    // exclude each other.
    if (c.kind == ControlKind::RadioButton && c.radioGroup.empty()) c.radioGroup = c.parent;
    // Tab order is the order of adding, and index_ maps each name to its position in controls_.
    c.tabOrder = static_cast<int>(controls_.size());
    index_[c.name] = controls_.size();
    // Each control lives behind a unique_ptr, so the returned reference stays valid as more
    // controls are added.
    controls_.push_back(std::make_unique<Control>(std::move(c)));
    return *controls_.back();
}

Control* Form::find(std::string_view name) {
    // Delegates to the const overload so the lookup lives in one place.
    return const_cast<Control*>(static_cast<const Form&>(*this).find(name));
}

const Control* Form::find(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : controls_[it->second].get();
}

Control& Form::operator[](std::string_view name) {
    if (Control* c = find(name)) return *c;
    // Unlike find, this throws out_of_range naming both the control and the window class.
    throw std::out_of_range("no control " + std::string(name) + " in " + className_);
}

const Control& Form::operator[](std::string_view name) const {
    auto it = index_.find(name);
    if (it == index_.end()) throw std::out_of_range("no control " + std::string(name) + " in " + className_);
    return *controls_[it->second];
}

// Searches depth-first in menu order: an item is checked before its sub-items, and the first match
// wins.
static MenuItem* findIn(std::vector<MenuItem>& items, std::string_view name) {
    for (auto& item : items) {
        if (item.name == name) return &item;
        if (MenuItem* found = findIn(item.items, name)) return found;
    }
    return nullptr;
}

MenuItem* Form::findMenu(std::string_view name) { return findIn(menu, name); }

void Form::on(const std::string& handlerName, Handler h) { handlers_[handlerName] = std::move(h); }

void Form::onKey(const std::string& controlName, KeyHandler h) { keyHandlers_[controlName] = std::move(h); }

namespace {

bool EndsWith(const std::string& s, std::string_view suffix) {
    // The name must be strictly longer than the suffix, so a handler named just "Click" has no
    // owner and is never counted as wired.
    return s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool HasMenuItem(const std::vector<MenuItem>& items, std::string_view name) {
    for (const auto& item : items)
        if (item.name == name || HasMenuItem(item.items, name)) return true;
    return false;
}

}  // namespace

// A handler counts as wired when it is a form event, or its name is an existing control's name
// followed by an event, or a menu item's name followed by "Click". For example, "CalculateClick"
// is wired if a control or menu item "Calculate" exists. Key handlers are keyed by control name
// and reported as "<name>KeyPress".
std::vector<std::string> Form::unwiredHandlers() const {
    static constexpr std::string_view kFormEvents[] = {"FormCreate", "FormActivate", "FormClose"};
    static constexpr std::string_view kControlEvents[] = {"Click",       "Change",     "Exit",
                                                          "DblClick",    "SetEditText", "SelectCell"};
    std::vector<std::string> unwired;
    for (const auto& [name, handler] : handlers_) {
        bool wired = std::find(std::begin(kFormEvents), std::end(kFormEvents), name) != std::end(kFormEvents);
        for (std::string_view event : kControlEvents) {
            // Once one event suffix matches an owner, the remaining suffixes are skipped.
            if (wired || !EndsWith(name, event)) continue;
            const std::string owner = name.substr(0, name.size() - event.size());
            wired = index_.count(owner) != 0 || (event == "Click" && HasMenuItem(menu, owner));
        }
        if (!wired) unwired.push_back(name);
    }
    for (const auto& [name, handler] : keyHandlers_)
        if (!index_.count(name)) unwired.push_back(name + "KeyPress");
    return unwired;
}

void Form::checkWiring() const {
    const std::vector<std::string> unwired = unwiredHandlers();
    if (unwired.empty()) return;
    std::string names;
    // Lists every unwired name, separated by commas, in a single logic_error.
    for (const auto& n : unwired) names += (names.empty() ? "" : ", ") + n;
    throw std::logic_error("window " + className_ + " has handlers for nothing it holds: " + names);
}

bool Form::guarded(const std::function<void()>& body) {
    // Only the outermost dispatch reports a fault; inner ones let it travel so the handler that
    // started the chain stops where the fault arose, as the toolkit's exception handling does.
    if (depth_ > 0) {
        // Nested dispatch only keeps the depth count right on the way out and rethrows, so the
        // outermost call sees the fault.
        ++depth_;
        try {
            body();
        } catch (...) {
            --depth_;
            throw;
        }
        --depth_;
        return true;
    }
    ++depth_;
    bool completed = true;
    bool leaving = false;
    try {
        body();
    } catch (const ConvertError& e) {
        // A number the handler could not read: the message is about a field, so it names an empty
        // one and the focus goes to it with its text selected, ready to be typed over.
        completed = false;
        // A non-empty exiting_ means the fault arose inside an Exit handler, where moveFocus will
        // restore the focus itself. It is read before fieldOf, which also uses exiting_, and is
        // cleared only after that.
        leaving = !exiting_.empty();
        Control* field = fieldOf(e);
        exiting_.clear();
        std::string text = e.what();
        // A blank field gets "Enter the <name>." in place of the converter's own text.
        if (field && IsBlank(e.text())) {
            text = EmptyFieldMessage(namingControl(*field), text);
        } else if (field) {
            // Which field holds the text the window could not read: "... value (age 1)".
            if (const std::string named = FieldName(namingControl(*field)); !named.empty()) text += " (" + named + ")";
        }
        // The field is remembered and focused after the dispatch unwinds, below.
        if (field) pointAt_ = field->name;
        if (services_) services_->message(MessageKind::Error, text);
    } catch (const std::exception& e) {
        // Other standard exceptions are reported by their own text, with no field chosen here.
        completed = false;
        exiting_.clear();
        if (services_) services_->message(MessageKind::Error, e.what());
    } catch (...) {
        // Anything that is not a std::exception is not reported and propagates to the caller.
        --depth_;  // keep the nesting count right for whatever catches this
        throw;
    }
    --depth_;
    if (!pointAt_.empty()) {
        // pointAt_ is emptied before refocusing, so a fault raised by that refocus can set it anew
        // without repeating this one.
        const std::string target = std::exchange(pointAt_, {});
        if (Control* field = find(target)) {
            // The selection counter tells a view to select the field's text, even when the focus
            // is already there.
            ++field->selectRequests;
            // Leaving a field, the focus stays in it anyway (moveFocus puts it back); otherwise it
            // moves there now, as a field check's refusal moves it.
            if (!leaving && focus_ != target) guarded([&] { setFocus(target); });
        }
    }
    // One notification per outermost dispatch. The result is false only when a fault was caught
    // and reported here.
    notify();
    return completed;
}

const Control& Form::namingControl(const Control& field) const {
    // A field without a label of its own sits beside the radio button or label that names it (the
    // unknowns of the loan and time-value windows), or in a box that does ("Ages").
    if (!field.caption.empty()) return field;
    const auto it = index_.find(field.name);
    // The naming control is the previous control in adding order, on the same row and under the
    // same parent.
    if (field.sameRow && it != index_.end() && it->second > 0) {
        const Control& before = *controls_[it->second - 1];
        const bool names = before.kind == ControlKind::RadioButton || before.kind == ControlKind::Label;
        if (names && before.parent == field.parent) return before;
    }
    if (const Control* box = find(field.parent); box && box->kind == ControlKind::GroupBox && !box->caption.empty())
        return *box;
    return field;
}

Control* Form::fieldOf(const ConvertError& fault) {
    // Only an editable edit or combo box that is neither a result field nor unusable counts as a
    // field a user could correct.
    auto input = [this](const Control& c) {
        return (c.kind == ControlKind::Edit || c.kind == ControlKind::ComboBox) && !c.readOnly && !c.result &&
               isUsable(c);
    };
    // The text of a control the user cannot reach now (a hidden field) is no field to point at.
    for (const auto& c : controls_)
        if (fault.cameFrom(c->text)) return input(*c) ? c.get() : nullptr;
    // Read from a copy: the field that holds the same text, the one being left (its Exit handler
    // read it) or else the focused one before the others.
    if (Control* f = find(exiting_); f && input(*f) && f->text == fault.text()) return f;
    if (Control* f = find(focus_); f && input(*f) && f->text == fault.text()) return f;
    for (const auto& c : controls_)
        if (input(*c) && c->text == fault.text()) return c.get();
    // A money field reads its text without the "$" and the commas: the fault came from leaving it.
    if (Control* f = find(exiting_); f && input(*f)) return f;
    return nullptr;
}

bool Form::fire(const std::string& handlerName) {
    // With no handler there is nothing to dispatch. The result is true, and observers are notified
    // only when not already inside a dispatch.
    auto it = handlers_.find(handlerName);
    if (it == handlers_.end()) {
        if (depth_ == 0) notify();
        return true;
    }
    Handler h = it->second;  // a handler may replace itself
    return guarded([&] {
        // beforeHandler can veto the handler; a veto still counts as a completed dispatch.
        if (!beforeHandler(handlerName)) return;
        try {
            h();
        } catch (const MathError&) {
            // A math fault points at the field fieldOfFault names for this handler, then rethrows
            // so guarded reports the message.
            if (std::string field = fieldOfFault(handlerName); !field.empty()) pointAt_ = std::move(field);
            throw;
        }
    });
}

Services& Form::services() const {
    // Form::message and pressF1 need services and throw here without them, while guarded skips
    // reporting when none are set.
    if (!services_) throw std::logic_error("window " + className_ + " has no services");
    return *services_;
}

void Form::message(MessageKind kind, const std::string& text) { services().message(kind, text); }

void Form::notify() {
    if (changed) changed();
}

void Form::create() {
    // The FormCreate handler runs first. Only if neither it nor afterCreate placed the focus does
    // it go to the first focusable, tab-stop, usable control in adding order.
    fire("FormCreate");
    guarded([this] { afterCreate(); });
    if (focus_.empty()) {
        for (const auto& c : controls_)
            if (c->focusable() && c->tabStop && isUsable(*c)) {
                focus_ = c->name;
                break;
            }
    }
    notify();
}

void Form::activate() { fire("FormActivate"); }

void Form::close() {
    // Closing twice runs FormClose once; closed_ is set only after the handler has run.
    if (closed_) return;
    fire("FormClose");
    closed_ = true;
    notify();
}

bool Form::isShowing(const Control& c) const {
    const Control* cur = &c;
    // Walks up at most 64 parent levels. A parent name that matches no control is treated as the
    // top of the window.
    for (int guard = 0; cur && guard < 64; ++guard) {
        if (!cur->visible) return false;
        if (cur->parent.empty()) return true;
        auto it = index_.find(cur->parent);
        if (it == index_.end()) return true;
        const Control* parent = controls_[it->second].get();
        // A page shows only when its position among its Pages control's pages, counted 0-based in
        // adding order, equals pageIndex. With pages A, B and C and pageIndex 1, only B shows.
        if (cur->kind == ControlKind::Page && parent->kind == ControlKind::Pages) {
            int pageNo = 0;
            for (const auto& other : controls_) {
                if (other.get() == cur) break;
                if (other->kind == ControlKind::Page && other->parent == parent->name) ++pageNo;
            }
            if (pageNo != parent->pageIndex) return false;
        }
        cur = parent;
    }
    return true;
}

bool Form::isUsable(const Control& c) const {
    // Usable means showing and enabled at every level up the parent chain.
    if (!isShowing(c)) return false;
    const Control* cur = &c;
    for (int guard = 0; cur && guard < 64; ++guard) {
        if (!cur->enabled) return false;
        if (cur->parent.empty()) return true;
        auto it = index_.find(cur->parent);
        if (it == index_.end()) return true;
        cur = controls_[it->second].get();
    }
    return true;
}

std::string Form::nextInTabOrder(std::string_view from) const {
    int fromOrder = -1;
    // An unknown starting control leaves fromOrder at -1, so the search returns the first usable
    // stop.
    if (const Control* f = find(from)) fromOrder = f->tabOrder;
    // One pass, asking whether a control can take the focus only when it would be a closer
    // candidate: leaving a field happens with every value entered.
    const Control* next = nullptr;   // the usable control soonest after `from`
    const Control* first = nullptr;  // the usable control first of all, where the order wraps round
    // A group of radio buttons is one stop, its checked button (the arrow keys move within it); a
    // group with none checked is entered at each button.
    auto anotherChecked = [&](const Control& radio) {
        for (const auto& other : controls_)
            if (other.get() != &radio && other->kind == ControlKind::RadioButton && other->checked &&
                other->radioGroup == radio.radioGroup && isUsable(*other))
                return true;
        return false;
    };
    for (const auto& c : controls_) {
        const bool closer = c->tabOrder > fromOrder && (!next || c->tabOrder < next->tabOrder);
        const bool earlier = !first || c->tabOrder < first->tabOrder;
        // The cheap order tests run first, so isUsable is asked only of a control that would
        // replace a candidate.
        if ((!closer && !earlier) || !c->focusable() || !c->tabStop || !isUsable(*c)) continue;
        // An unchecked radio button is skipped only while another usable button of its group is
        // checked.
        if (c->kind == ControlKind::RadioButton && !c->checked && anotherChecked(*c)) continue;
        if (closer) next = c.get();
        if (earlier) first = c.get();
    }
    if (next) return next->name;
    // With nothing usable at all, the focus stays where it was.
    return first ? first->name : std::string(from);
}

void Form::moveFocus(const std::string& target, bool byUser) {
    // Refocusing the current control runs no Exit handler; a user's action there still clears
    // passedThrough_.
    if (focus_ == target) {
        if (byUser) passedThrough_.clear();  // the user acts on the control the focus rests on
        return;
    }
    passedThrough_.clear();
    if (!exiting_.empty()) {
        // A control's Exit handler is choosing where the focus goes (usually back to itself).
        focus_ = target;
        return;
    }
    const std::string old = focus_;
    Control* oldControl = old.empty() ? nullptr : find(old);
    // With no previous control (none focused, or a name not in the window), nothing is left, so no
    // Exit runs.
    if (!oldControl) {
        focus_ = target;
        return;
    }
    // focus_ already holds the target while the Exit handler runs, so a setFocus back to the old
    // field from inside it takes the early branch above.
    exiting_ = old;
    focus_ = target;
    try {
        bool completed = guarded([&] {
            // beforeExit can skip the Exit handler, and a missing handler is simply skipped as
            // well.
            if (beforeExit(*oldControl)) {
                auto it = handlers_.find(old + "Exit");
                if (it != handlers_.end()) {
                    Handler h = it->second;
                    h();
                }
            }
        });
        exiting_.clear();
        if (!completed) focus_ = old;  // a fault while leaving keeps the focus where it was
    } catch (...) {
        // Inside another handler (Enter moving the focus on, a Calculate that refocuses) the
        // fault travels to the outer dispatch; the focus must still stay where it was.
        exiting_.clear();
        focus_ = old;
        throw;
    }
}

void Form::setFocus(std::string_view name) {
    // Unknown, non-focusable and unusable controls are ignored silently. This is a programmatic
    // move, so byUser is false.
    Control* c = find(name);
    if (!c || !c->focusable() || !isUsable(*c)) return;
    moveFocus(c->name, false);
}

void Form::setText(std::string_view name, const std::string& text) {
    // Unlike the user actions, this throws for an unknown name, skips the usability check and
    // moves no focus.
    Control& c = (*this)[name];
    if (c.text == text) return;
    c.text = text;
    if (c.kind == ControlKind::ComboBox || c.kind == ControlKind::DropDownList) {
        auto it = std::find(c.items.begin(), c.items.end(), text);
        // A list's selection follows the text: the index of the matching item, or -1 when no item
        // matches.
        c.itemIndex = it == c.items.end() ? -1 : static_cast<int>(it - c.items.begin());
    }
    fire(c.name + "Change");
}

void Form::setChecked(std::string_view name, bool on) {
    Control& c = (*this)[name];
    if (c.kind == ControlKind::RadioButton) {
        // Switching a radio button off only clears it: no Click fires and no other button is
        // checked.
        if (!on) {
            c.checked = false;
            return;
        }
        if (c.checked) return;
        // Checking one radio button clears every button in its group, then fires its Click.
        for (auto& other : controls_)
            if (other->kind == ControlKind::RadioButton && other->radioGroup == c.radioGroup) other->checked = false;
        c.checked = true;
        fire(c.name + "Click");
    } else {
        // A check box fires Click on any real change, on or off.
        if (c.checked == on) return;
        c.checked = on;
        fire(c.name + "Click");
    }
}

void Form::setItemIndex(std::string_view name, int index) {
    Control& c = (*this)[name];
    // No handler fires. An out-of-range index clears the selection, and a drop-down list's text
    // with it, while a combo box keeps its typed text.
    if (index < 0 || index >= static_cast<int>(c.items.size())) {
        c.itemIndex = -1;
        if (c.kind == ControlKind::DropDownList) c.text.clear();
        return;
    }
    c.itemIndex = index;
    c.text = c.items[static_cast<std::size_t>(index)];
}

std::string Form::checkedIn(std::string_view group) const {
    // Returns the first checked button in adding order, or an empty string when none is checked.
    for (const auto& c : controls_)
        if (c->kind == ControlKind::RadioButton && c->radioGroup == group && c->checked) return c->name;
    return {};
}

// ---- user actions ----

void Form::focusByUser(std::string_view name) {
    // A user clicking into a control. Because byUser is true, passedThrough_ is cleared even when
    // the focus is already there.
    Control& c = (*this)[name];
    if (!c.focusable() || !isUsable(c)) return;
    moveFocus(c.name, true);
    notify();
}

void Form::type(std::string_view name, const std::string& text) {
    Control& c = (*this)[name];
    if (!isUsable(c)) return;
    moveFocus(c.name, true);
    // An Exit check that refused to let the focus go, a read-only field or a drop-down list takes
    // no typed text.
    if (focus_ != c.name || c.readOnly || c.kind == ControlKind::DropDownList) {
        notify();
        return;
    }
    // A field's width counts characters, not bytes: a cut never splits one.
    std::string t = c.maxLength > 0 ? FirstCharacters(text, static_cast<std::size_t>(c.maxLength)) : text;
    // The field counts as edited, and afterTyped runs, even when the new text equals the old.
    c.edited = true;
    afterTyped(c);
    if (c.text == t) {
        notify();
        return;
    }
    c.text = t;
    if (c.kind == ControlKind::ComboBox) {
        auto it = std::find(c.items.begin(), c.items.end(), t);
        c.itemIndex = it == c.items.end() ? -1 : static_cast<int>(it - c.items.begin());
    }
    fire(c.name + "Change");
}

void Form::fireKey(Control& c, char& key) {
    // beforeKey may veto the key. The handler receives the key by reference and may change it, or
    // set it to 0 to swallow it.
    guarded([&] {
        if (!beforeKey(c, key)) return;
        auto it = keyHandlers_.find(c.name);
        if (it != keyHandlers_.end()) {
            KeyHandler h = it->second;
            h(key);
        }
    });
}

void Form::typeChars(std::string_view name, const std::string& chars) {
    Control& c = (*this)[name];
    if (!isUsable(c)) return;
    moveFocus(c.name, true);
    for (char ch : chars) {
        if (focus_ != c.name) break;  // Enter (or a handler) moved the focus on
        char key = ch;
        fireKey(c, key);
        // A swallowed key, Enter or a read-only field reaches only the key handlers; only edits
        // and combo boxes take characters.
        if (key == 0 || key == '\r' || c.readOnly) continue;
        if (c.kind != ControlKind::Edit && c.kind != ControlKind::ComboBox) continue;
        std::string t = c.text;
        // Backspace drops the last byte of the text and does nothing on empty text.
        if (key == '\b') {
            if (t.empty()) continue;
            t.pop_back();
        } else {
            // Once the text reaches maxLength, further characters are dropped.
            if (c.maxLength > 0 && static_cast<int>(t.size()) >= c.maxLength) continue;
            t.push_back(key);
        }
        c.edited = true;
        afterTyped(c);
        // Each accepted character fires Change separately, so typing "12" fires it twice.
        c.text = t;
        if (c.kind == ControlKind::ComboBox) {
            auto it = std::find(c.items.begin(), c.items.end(), t);
            c.itemIndex = it == c.items.end() ? -1 : static_cast<int>(it - c.items.begin());
        }
        fire(c.name + "Change");
    }
    notify();
}

void Form::pressKey(std::string_view name, char key) { typeChars(name, std::string(1, key)); }

char Form::filterKey(std::string_view name, char key) {
    Control& c = (*this)[name];
    // Returns the key as the handlers left it, or 0 when the control is unusable or the focus
    // could not reach it.
    if (!isUsable(c)) return 0;
    moveFocus(c.name, true);
    if (focus_ != c.name) {
        notify();
        return 0;
    }
    fireKey(c, key);
    notify();
    return key;
}

void Form::leave(std::string_view name) {
    Control& c = (*this)[name];
    // An unfocused control is focused first; if its Exit check keeps the focus elsewhere, nothing
    // is left.
    if (focus_ != c.name) {
        if (!c.focusable() || !isUsable(c)) return;
        moveFocus(c.name, true);
        if (focus_ != c.name) return;
    }
    moveFocus(nextInTabOrder(c.name), true);
    // passedThrough_ records where the focus landed, but only when it actually moved on.
    if (focus_ != c.name) passedThrough_ = focus_;
    notify();
}

// Sets the focus directly: no Exit handler runs and no notification is sent.
void Form::placeFocus(std::string_view name) {
    Control* c = find(name);
    if (!c || !c->focusable() || !isUsable(*c)) return;
    passedThrough_.clear();
    focus_ = c->name;
}

void Form::click(std::string_view name) {
    Control& c = (*this)[name];
    if (!isUsable(c)) return;
    if (c.focusable()) {
        moveFocus(c.name, true);
        // A field check that kept the focus in its field swallows the click, as a modal error
        // box swallows the mouse release in a desktop toolkit.
        if (focus_ != c.name) {
            notify();
            return;
        }
    }
    switch (c.kind) {
    case ControlKind::RadioButton:
        // Clicking a radio button that is already checked only moves the focus; a check box
        // toggles.
        if (!c.checked) setChecked(c.name, true);
        break;
    case ControlKind::CheckBox:
        setChecked(c.name, !c.checked);
        break;
    default:
        fire(c.name + "Click");
        break;
    }
    notify();
}

void Form::dblClick(std::string_view name) {
    Control& c = (*this)[name];
    if (!isUsable(c)) return;
    if (c.focusable()) {
        moveFocus(c.name, true);
        if (focus_ != c.name) return;
    }
    bool go = true;
    // beforeDblClick runs inside a dispatch and can cancel the DblClick handler.
    guarded([&] { go = beforeDblClick(c); });
    if (go) fire(c.name + "DblClick");
    notify();
}

void Form::select(std::string_view name, int index) {
    Control& c = (*this)[name];
    // Unlike setItemIndex, an out-of-range index is ignored and leaves the selection as it was.
    if (!isUsable(c) || index < 0 || index >= static_cast<int>(c.items.size())) return;
    moveFocus(c.name, true);
    if (focus_ != c.name) return;
    const std::string before = c.text;
    c.itemIndex = index;
    c.text = c.items[static_cast<std::size_t>(index)];
    c.edited = true;
    afterTyped(c);
    // Click always fires; Change fires only when the chosen item's text differs from the text
    // before.
    fire(c.name + "Click");
    if (c.text != before) fire(c.name + "Change");
    notify();
}

void Form::selectText(std::string_view name, const std::string& item) {
    Control& c = (*this)[name];
    auto it = std::find(c.items.begin(), c.items.end(), item);
    // The first item with exactly this text is chosen; text that matches no item throws
    // invalid_argument.
    if (it == c.items.end()) throw std::invalid_argument("'" + item + "' is not an item of " + c.name);
    select(name, static_cast<int>(it - c.items.begin()));
}

void Form::setDate(std::string_view name, Date d) {
    Control& c = (*this)[name];
    if (!isUsable(c)) return;
    moveFocus(c.name, true);
    if (focus_ != c.name) return;
    // The date is clamped into [minDate, maxDate]. An unchanged date returns without firing Change
    // or notifying.
    if (d < c.minDate) d = c.minDate;
    if (d > c.maxDate) d = c.maxDate;
    if (c.date == d) return;
    c.date = d;
    fire(c.name + "Change");
    notify();
}

void Form::switchPage(std::string_view name, int index) {
    Control& c = (*this)[name];
    // No usability check or focus move is made, and any index is stored; isShowing compares it
    // with the pages' positions.
    if (c.pageIndex == index) return;
    c.pageIndex = index;
    fire(c.name + "Change");
    notify();
}

void Form::editCell(std::string_view name, int column, int line, const std::string& text) {
    Control& c = (*this)[name];
    // Only editable grids accept edits, and only outside the fixed rows and columns. Edits past
    // the end grow the grid through setCell.
    if (!isUsable(c) || !c.editableCells || line < c.fixedRows || column < c.fixedCols) return;
    moveFocus(c.name, true);
    if (focus_ != c.name) return;
    c.col = column;
    c.row = line;
    c.setCell(column, line, text);
    fire(c.name + "SetEditText");
    notify();
}

void Form::selectCell(std::string_view name, int column, int line) {
    Control& c = (*this)[name];
    // Selection stays within the grid's current size, though unlike editCell it may land on fixed
    // cells.
    if (!isUsable(c) || line < 0 || column < 0 || line >= c.rowCount() || column >= c.colCount()) return;
    moveFocus(c.name, true);
    if (focus_ != c.name) return;
    c.col = column;
    c.row = line;
    fire(c.name + "SelectCell");
    notify();
}

void Form::chooseMenu(std::string_view name) {
    MenuItem* item = findMenu(name);
    // Unknown, disabled or hidden items are ignored; only the item's own flags are checked, not
    // those of its parents.
    if (!item || !item->enabled || !item->visible) return;
    fire(item->name + "Click");
}

void Form::pressF1() {
    int context = helpContext;
    // The focused control's help context overrides the window's when it is non-zero.
    if (const Control* c = find(focus_); c && c->helpContext != 0) context = c->helpContext;
    services().showHelp(helpFile, context);
}

// Empty text counts as blank, as does text made only of spaces and tabs; a newline does not.
bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

std::string FieldName(const Control& c) {
    // The label's words, without accelerators, padding, a colon or a footnote mark.
    std::vector<std::string> words;
    std::string word;
    // The space added at the end closes the last word. "&Interest Rate:" splits into "Interest"
    // and "Rate:", and the ampersand is dropped.
    for (char ch : c.caption + ' ') {
        if (ch == '&') continue;
        if (ch == ' ' || ch == '\n' || ch == '\t') {
            if (!word.empty()) words.push_back(std::exchange(word, {}));
            continue;
        }
        word += ch;
    }
    // Trailing colons and asterisks are stripped from the last word. A word made only of them is
    // dropped, and the next word is checked the same way.
    while (!words.empty()) {
        std::string& last = words.back();
        while (!last.empty() && (last.back() == ':' || last.back() == '*')) last.pop_back();
        if (!last.empty()) break;
        words.pop_back();
    }
    auto capitalised = [](const std::string& w) {
        // Capitalised means at least two letters, with only the first in upper case. "GRAT" and
        // single letters keep their case.
        if (w.size() < 2 || !std::isupper(static_cast<unsigned char>(w[0]))) return false;
        return std::all_of(w.begin() + 1, w.end(), [](char ch) { return std::islower(static_cast<unsigned char>(ch)) != 0; });
    };
    std::string name;
    for (std::size_t k = 0; k < words.size(); ++k) {
        std::string w = words[k];
        // Words written in capitals for the label's sake read in lower case in a sentence; a name
        // that goes with a number ("Section 7520", "Age 2") and abbreviations ("GRAT") keep theirs.
        const bool beforeNumber = k + 1 < words.size() && std::isdigit(static_cast<unsigned char>(words[k + 1][0]));
        // "&Interest Rate:" becomes "interest rate", while "Age 2" stays "Age 2" because its word
        // comes before a number.
        if (capitalised(w) && !beforeNumber) w[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(w[0])));
        name += (name.empty() ? "" : " ") + w;
    }
    return name;
}

std::string EmptyFieldMessage(const Control& c, const std::string& fallback) {
    const std::string name = FieldName(c);
    // A caption that leaves no words falls back to the caller's text.
    return name.empty() ? fallback : "Enter the " + name + ".";
}

// ---- builders ----

Control Edit(std::string name, std::string label, std::string parent, int maxLength, int helpContext) {
    // Builders return a Control by value for Form::add; fields not set here keep Control's
    // defaults.
    Control c;
    c.name = std::move(name);
    c.kind = ControlKind::Edit;
    c.caption = std::move(label);
    c.parent = std::move(parent);
    c.maxLength = maxLength;
    c.helpContext = helpContext;
    return c;
}

Control MoneyEdit(std::string name, std::string label, std::string parent) {
    Control c = Edit(std::move(name), std::move(label), std::move(parent));
    c.money = true;
    // A money field starts out showing "$0.00" rather than empty text.
    c.text = "$0.00";
    return c;
}

Control Result(std::string name, std::string label, std::string parent, int helpContext) {
    Control c = Edit(std::move(name), std::move(label), std::move(parent), 0, helpContext);
    // Result fields are read-only answers kept out of the tab order, so leaving a field never
    // lands on one.
    c.readOnly = true;
    c.result = true;
    c.tabStop = false;
    c.colour = colour::Silver;
    return c;
}

Control Combo(std::string name, std::string label, std::string parent, std::vector<std::string> items) {
    Control c = Edit(std::move(name), std::move(label), std::move(parent));
    // A combo box is an edit with items, so it keeps the edit's label, parent and length limit.
    c.kind = ControlKind::ComboBox;
    c.items = std::move(items);
    return c;
}

Control DropDown(std::string name, std::string label, std::string parent, std::vector<std::string> items) {
    Control c = Combo(std::move(name), std::move(label), std::move(parent), std::move(items));
    // A drop-down list refuses typed text in type() and typeChars, and can be set only by choosing
    // an item.
    c.kind = ControlKind::DropDownList;
    return c;
}

Control Radio(std::string name, std::string caption, std::string parent, int helpContext) {
    Control c;
    // No group is set here, so add puts the button in the group of its parent.
    c.name = std::move(name);
    c.kind = ControlKind::RadioButton;
    c.caption = std::move(caption);
    c.parent = std::move(parent);
    c.helpContext = helpContext;
    return c;
}

Control Check(std::string name, std::string caption, std::string parent, int helpContext) {
    Control c = Radio(std::move(name), std::move(caption), std::move(parent), helpContext);
    // A check box reuses the radio builder; add assigns groups to radio buttons only, so a check
    // box gets none.
    c.kind = ControlKind::CheckBox;
    return c;
}

Control Button(std::string name, std::string caption, std::string parent) {
    Control c;
    c.name = std::move(name);
    // Buttons are focusable, and their Click fires through click().
    c.kind = ControlKind::Button;
    c.caption = std::move(caption);
    c.parent = std::move(parent);
    return c;
}

Control Label(std::string name, std::string caption, std::string parent) {
    Control c = Button(std::move(name), std::move(caption), std::move(parent));
    c.kind = ControlKind::Label;
    // Labels are kept out of the tab order, and every builder derived from this one inherits that.
    c.tabStop = false;
    return c;
}

Control Group(std::string name, std::string caption, std::string parent) {
    Control c = Label(std::move(name), std::move(caption), std::move(parent));
    // A captioned group box names its unlabelled fields in error messages through namingControl.
    c.kind = ControlKind::GroupBox;
    return c;
}

Control Panel(std::string name, std::string parent) {
    // A panel is a group box with no caption, so it never names the fields inside it.
    Control c = Group(std::move(name), {}, std::move(parent));
    c.kind = ControlKind::Panel;
    return c;
}

Control DatePicker(std::string name, std::string label, std::string parent) {
    // Built from the edit builder, so it has an edit's label and parent; its value is kept as a
    // date, set through setDate.
    Control c = Edit(std::move(name), std::move(label), std::move(parent));
    c.kind = ControlKind::DatePicker;
    return c;
}

Control Pages(std::string name, std::string parent) {
    // A Pages control's pageIndex chooses which of its child pages isShowing reports as shown.
    Control c = Panel(std::move(name), std::move(parent));
    c.kind = ControlKind::Pages;
    return c;
}

Control Page(std::string name, std::string caption, std::string pages) {
    // The parent must be the Pages control, and the order in which pages are added sets their page
    // numbers.
    Control c = Group(std::move(name), std::move(caption), std::move(pages));
    c.kind = ControlKind::Page;
    return c;
}

Control Grid(std::string name, std::string parent) {
    // Grid cells start with no rows or columns until setGridSize or setCell sizes them.
    Control c;
    c.name = std::move(name);
    c.kind = ControlKind::Grid;
    c.parent = std::move(parent);
    return c;
}

Control Chart(std::string name, std::string parent) {
    Control c;
    c.name = std::move(name);
    c.kind = ControlKind::Chart;
    c.parent = std::move(parent);
    // Charts are neither focusable nor tab stops; their content changes only through setChart.
    c.tabStop = false;
    return c;
}

}  // namespace arvale::form
