#pragma once
// One case on the command line: the values entered into a window as a user enters them, Calculate
// pressed, and the window's answers printed. A single run and every row of a batch go through here.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/cli_services.h"
#include "shell/form/entry.h"
#include "shell/form/form.h"

namespace arvale::cli {

// Enters the checked values (form::EnterAll: a value waits for the ones that make its control
// reachable) and presses Calculate, unless a value was refused, the window
// closed, or `refused` says the case was stopped before (a case file it declined). A field check
// that keeps the focus in its field refuses the value and stops the case, as a user could not go
// on either; a reminder that lets the focus move on ("You may proceed ...") does not. A calculator
// whose results are already current (an opened case file calculated, nothing entered since) is not
// calculated again. Returns whether the calculation completed.
// Throws form::EntryError when a value cannot be entered now (its control is disabled or hidden
// by the values entered before it): the request was wrong, not the window.
bool EnterAndCalculate(form::Form& form, CliServices& services, const std::vector<form::Entry>& entries,
                       bool refused = false);

// Shown on its window, whichever tab page happens to be selected: results on another page are
// still results of the window.
bool OnScreen(const form::Form& form, const form::Control& c);

// "error", "warning", "information".
const char* KindWord(form::MessageKind kind);

// Every result field on screen as "name<TAB>text", one a line.
void PrintText(std::ostream& out, const form::Form& form);

// The messages of a case as a JSON array of {"kind", "text"}: the message boxes, then (withNotes)
// the notes as kind "note", then `error` when there is one.
std::string JsonMessages(const CliServices& services, bool withNotes, const std::string& error = {});

// {"window", "inputs", "results", "messages"} on one line; `leading` (e.g. "\"row\": 2, ") goes
// first inside the braces.
void PrintJson(std::ostream& out, const form::Form& form, const CliServices& services, std::string_view leading = {},
               bool withNotes = false);

}  // namespace arvale::cli
