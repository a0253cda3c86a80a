#pragma once
// Values entered into a window as a user enters them, by control name: the command line, its batch
// mode and the window tests all go through here, so "type a rate and leave the field" means the same
// everywhere.
//
//   Entry e = CheckEntry(form, "InterestRate", "2.2");  // names match regardless of case
//   EnterValue(form, e);                                 // typed, then the field is left
//
// Values: text for an edit or editable combo box; the item's text for a drop-down list; 1 or 0 for a
// check box; 1 for a radio button or a button (clicks it); an ISO date (2016-01-31) for a date
// picker; the page number (0 = first), name or caption for tabbed pages.

#include <functional>
#include <stdexcept>
#include <vector>
#include <string>
#include <string_view>

#include "shell/form/form.h"

namespace arvale::form {

// The value cannot be entered at all (no such control, a result field, an item the list does not
// have...): a mistake in what was asked, not something the window decided.
struct EntryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A control by the name a user writes: the exact name, else the one control whose name matches
// regardless of case (windows spell one button "Table90CMbutton" and another "Table90cmbutton").
// nullptr when there is none or the spelling is ambiguous.
Control* FindControl(Form& form, std::string_view name);

struct Entry {
    std::string name;   // the control's own name
    std::string value;
    int page = 0;       // tabbed pages: the page chosen
};

// Checks one CONTROL=VALUE against the window before anything is entered, so a wrong request
// never leaves a half-entered window behind. Throws EntryError saying what is wrong.
Entry CheckEntry(Form& form, std::string_view name, const std::string& value);

// Enters a checked value as a user would: an edit is typed into and left, a date picked and left,
// a list item picked, a button clicked. False when the control cannot be reached now (disabled,
// read-only, or hidden by the values entered before it); throws EntryError for a radio button asked
// to be switched off.
bool EnterValue(Form& form, const Entry& entry);

// Enters every value once, as a user would fill the window in: the radio buttons first, then the
// rest in the order given, and a value whose control cannot be
// reached yet (the second age before the number of lives that enables it) waits until the others
// are in, so the order the values come in does not change what is entered. `entered` runs after each
// value and returns false to stop there. Throws EntryError naming a value whose control never became
// reachable.
void EnterAll(Form& form, const std::vector<Entry>& entries, const std::function<bool(const Entry&)>& entered);

// Whether a control holds a result (a read-only answer field) or takes input, as the command line
// lists them. A solvable field is both.
bool IsResultField(const Control& c);
bool IsInputControl(const Control& c);
// The value of an input as EnterValue takes it back ("1"/"0" for buttons, ISO for dates).
std::string InputText(const Control& c);

}  // namespace arvale::form
