#include "shell/form/entry.h"

#include <algorithm>
#include <cctype>

#include "core/numbers.h"
#include "shell/form/date.h"

namespace arvale::form {

namespace {

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<const Control*> PagesOf(const Form& form, const Control& pages) {
    std::vector<const Control*> result;
    for (const auto& c : form.controls())
        if (c->kind == ControlKind::Page && c->parent == pages.name) result.push_back(c.get());
    return result;
}

std::string Quoted(const std::vector<std::string>& items) {
    std::string s;
    for (const auto& item : items) s += (s.empty() ? "" : ", ") + ("'" + item + "'");
    return s;
}

bool IsTextField(const Control& c) { return c.kind == ControlKind::Edit || c.kind == ControlKind::ComboBox; }

}  // namespace

Control* FindControl(Form& form, std::string_view name) {
    if (Control* exact = form.find(name)) return exact;
    Control* found = nullptr;
    for (const auto& c : form.controls())
        if (SameText(c->name, name)) {
            if (found) return nullptr;
            found = c.get();
        }
    return found;
}

bool IsResultField(const Control& c) { return IsTextField(c) && (c.result || c.readOnly || c.solvable); }

bool IsInputControl(const Control& c) {
    if (c.toolbar) return false;
    switch (c.kind) {
    case ControlKind::Edit:
    case ControlKind::ComboBox: return c.solvable || !IsResultField(c);
    case ControlKind::DropDownList:
    case ControlKind::RadioButton:
    case ControlKind::CheckBox:
    case ControlKind::DatePicker: return true;
    default: return false;
    }
}

std::string InputText(const Control& c) {
    switch (c.kind) {
    case ControlKind::RadioButton:
    case ControlKind::CheckBox: return c.checked ? "1" : "0";
    case ControlKind::DatePicker: return ToIso(c.date);
    default: return c.text;
    }
}

Entry CheckEntry(Form& form, std::string_view name, const std::string& value) {
    const Control* c = FindControl(form, name);
    if (!c) throw EntryError("unknown control '" + BriefText(name) + "' in " + form.className());
    Entry entry{c->name, value, 0};
    const std::string what = "'" + c->name + "'";
    const auto oneOrZero = [&] {
        if (value != "1" && value != "0") throw EntryError(what + " takes 1 or 0, not '" + value + "'");
    };
    switch (c->kind) {
    case ControlKind::Edit:
    case ControlKind::ComboBox:
        // A solvable field is the unknown only for now: whether it can be typed into is known only
        // once the values before it are in (EnterValue).
        if (IsResultField(*c) && !c->solvable) throw EntryError(what + " is a result field, not an input");
        // The field would cut a longer value to its width: 4294967296 years would be entered as 42.
        if (c->maxLength > 0 && CharacterCount(value) > static_cast<std::size_t>(c->maxLength))
            throw EntryError(what + " takes at most " + std::to_string(c->maxLength) + " characters, not '" +
                             BriefText(value) + "'");
        return entry;
    case ControlKind::DropDownList:
        if (std::find(c->items.begin(), c->items.end(), value) == c->items.end())
            throw EntryError("'" + value + "' is not an item of " + what + " (items: " + Quoted(c->items) + ")");
        return entry;
    case ControlKind::RadioButton:
    case ControlKind::CheckBox: oneOrZero(); return entry;
    case ControlKind::Button:
        if (value != "1") throw EntryError(what + " is a button: write " + c->name + "=1 to press it");
        return entry;
    case ControlKind::DatePicker: {
        const auto date = FromIso(value);
        if (!date) throw EntryError("'" + value + "' is not a date for " + what + " (write yyyy-mm-dd, e.g. 2016-01-31)");
        if (*date < c->minDate) throw EntryError(what + " takes no date before " + ToIso(c->minDate));
        if (*date > c->maxDate) throw EntryError(what + " takes no date after " + ToIso(c->maxDate));
        return entry;
    }
    case ControlKind::Pages: {
        const auto pages = PagesOf(form, *c);
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i]->caption == value || SameText(pages[i]->name, value)) {
                entry.page = static_cast<int>(i);
                return entry;
            }
        if (!value.empty() && value.size() < 4 &&
            std::all_of(value.begin(), value.end(), [](unsigned char ch) { return std::isdigit(ch); }) &&
            std::stoi(value) < static_cast<int>(pages.size())) {
            entry.page = std::stoi(value);
            return entry;
        }
        throw EntryError("'" + value + "' is not a page of " + what);
    }
    default: throw EntryError(what + " is not something a user can set");
    }
}

bool EnterValue(Form& form, const Entry& entry) {
    Control& c = form[entry.name];
    const std::string& value = entry.value;
    if (c.kind == ControlKind::Pages) {
        form.switchPage(c.name, entry.page);
        return true;
    }
    if (!form.isUsable(c)) return false;
    // A user enters a value by going straight to its control: the one the focus rests on after the
    // last value was left was never entered, so its field check has nothing of the user's to check.
    // Without this, what a check says would depend on the order the values were entered in.
    if (form.focusOnlyPassedThrough() && form.focused() != c.name) form.placeFocus(c.name);
    switch (c.kind) {
    case ControlKind::Edit:
    case ControlKind::ComboBox:
        if (c.readOnly) return false;  // a solvable field that is the unknown now
        form.type(c.name, value);
        form.leave(c.name);
        break;
    case ControlKind::DropDownList: form.selectText(c.name, value); break;
    case ControlKind::RadioButton:
        // A radio button cannot be switched off by clicking it; 0 only confirms it is not chosen.
        if (value == "1") form.click(c.name);
        else if (c.checked) throw EntryError("'" + c.name + "' is chosen; set another button of its group to 1 instead");
        break;
    case ControlKind::CheckBox:
        if (c.checked != (value == "1")) form.click(c.name);
        break;
    case ControlKind::Button: form.click(c.name); break;
    case ControlKind::DatePicker:
        // A date is picked and the picker left, as a field is typed in and left.
        form.setDate(c.name, *FromIso(value));
        form.leave(c.name);
        break;
    default: break;
    }
    return true;
}

void EnterAll(Form& form, const std::vector<Entry>& entries, const std::function<bool(const Entry&)>& entered) {
    // The radio buttons first (they decide which fields are in the case, and choosing one may empty
    // a field, as choosing a stream's unknown does), then the rest in the order given: a list item,
    // a page or a button may act on what was entered before it.
    std::vector<const Entry*> waiting;
    for (const bool radio : {true, false})
        for (const Entry& e : entries)
            if ((form[e.name].kind == ControlKind::RadioButton) == radio) waiting.push_back(&e);
    // Each round enters what can be entered now; a round that enters nothing leaves only values
    // that no other value makes reachable.
    while (!waiting.empty()) {
        std::vector<const Entry*> later;
        for (const Entry* e : waiting) {
            if (form.closed()) return;
            if (!EnterValue(form, *e)) {
                later.push_back(e);
                continue;
            }
            if (!entered(*e)) return;
        }
        if (later.size() == waiting.size())
            throw EntryError("'" + later.front()->name + "' cannot be set now: it is disabled, read-only or hidden");
        waiting = std::move(later);
    }
}

}  // namespace arvale::form
