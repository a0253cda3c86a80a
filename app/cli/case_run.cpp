/*
 * Runs one case in a window and prints what it shows. EnterAndCalculate enters the prepared
 * entries, checking after each one for a refused value, and then calculates through CalculatorForm
 * or by clicking calcbutton. OnScreen decides visibility through the parent chain, and every
 * printer uses it so hidden controls are left out. Grids are printed only when no result field is
 * on screen. JsonMessages builds the message list for PrintJson and for batch rows that have no
 * window.
 */
#include "app/cli/case_run.h"

#include "app/cli/json.h"
#include "shell/form/calculator.h"

namespace arvale::cli {

using form::CalculatorForm;
using form::Control;
using form::Form;

// If refused is already true, nothing is entered or calculated. After each entry, a rise in the
// error count while the focus stays on that field marks a refusal and stops EnterAll, and a closed
// window stops it too.
bool EnterAndCalculate(Form& form, CliServices& services, const std::vector<form::Entry>& entries, bool refused) {
    const auto stopped = [&] { return refused || form.closed(); };
    if (!stopped()) {
        int errorsBefore = services.errorCount();
        form::EnterAll(form, entries, [&](const form::Entry& entry) {
            // A field check that kept the focus in the field refused this value.
            if (services.errorCount() > errorsBefore && form.focused() == entry.name) refused = true;
            errorsBefore = services.errorCount();
            return !stopped();
        });
    }
    if (stopped()) return false;

    bool completed = true;
    const int errorsBefore = services.errorCount();
    auto* calculator = dynamic_cast<CalculatorForm*>(&form);
    if (calculator && calculator->resultsCurrent()) {
        // Opening the case file calculated already and nothing changed since: calculating again
        // would only repeat its warnings.
    } else if (calculator) {
        completed = calculator->calculate();  // current results, whatever reminders it showed
    } else if (Control* button = form.find("calcbutton")) {
        if (form.isUsable(*button)) {
            form.click("calcbutton");
        } else {
            services.note("Calculate is not available");
            completed = false;
        }
        // A click counts as completed only if the window is still open and no new error was
        // reported. An unusable button adds a note and fails the case.
        completed = completed && !stopped() && services.errorCount() == errorsBefore;
    }
    return completed && !form.closed();
}

bool OnScreen(const Form& form, const Control& c) {
    const Control* cur = &c;
    // Any hidden ancestor hides the control. A parent name that finds no control, or a chain
    // longer than 64 steps, counts as on screen.
    for (int guard = 0; cur && guard < 64; ++guard) {
        if (!cur->visible) return false;
        if (cur->parent.empty()) return true;
        cur = form.find(cur->parent);
    }
    return true;
}

const char* KindWord(form::MessageKind kind) {
    switch (kind) {
    case form::MessageKind::Error: return "error";
    case form::MessageKind::Warning: return "warning";
    case form::MessageKind::Information: return "information";
    }
    // Reached only for a value outside the three kinds, which is shown as an error.
    return "error";
}

// Worksheet grids are results too: a window that shows its answers in grids and no result field
// (the prior gift worksheets) must not print nothing. Where result fields carry the answer, a
// schedule beside them stays off the command line's output.
bool AnswersInResultFields(const Form& form) {
    for (const auto& c : form.controls())
        if (form::IsResultField(*c) && OnScreen(form, *c)) return true;
    return false;
}
bool IsShownGrid(const Form& form, const form::Control& c) {
    return c.kind == form::ControlKind::Grid && OnScreen(form, c) && !AnswersInResultFields(form);
}

// A row without its empty cells at the end.
std::vector<std::string> TrimmedRow(std::vector<std::string> row) {
    while (!row.empty() && row.back().empty()) row.pop_back();
    return row;
}

// Each result field prints as name, tab, text. Each row of a shown grid prints as the grid name
// followed by its cells, with trailing empty cells dropped.
void PrintText(std::ostream& out, const Form& form) {
    for (const auto& c : form.controls())
        if (form::IsResultField(*c) && OnScreen(form, *c)) out << c->name << '\t' << c->text << '\n';
    for (const auto& c : form.controls()) {
        if (!IsShownGrid(form, *c)) continue;
        for (const auto& row : c->cells) {
            out << c->name;
            for (const auto& cell : TrimmedRow(row)) out << '\t' << cell;
            out << '\n';
        }
    }
}

// The list starts as "[", so a size above 1 means an item is already there and a comma is needed.
// The order is messages, then notes when withNotes is set, then the error.
std::string JsonMessages(const CliServices& services, bool withNotes, const std::string& error) {
    std::string out = "[";
    const auto add = [&](const char* kind, const std::string& text) {
        out += (out.size() > 1 ? ", " : "") + std::string("{\"kind\": ") + JsonString(kind) + ", \"text\": " + JsonString(text) + "}";
    };
    for (const auto& m : services.messages) add(KindWord(m.kind), m.text);
    if (withNotes)
        for (const auto& n : services.notes) add("note", n);
    if (!error.empty()) add("error", error);
    return out + "]";
}

// leading is written right after the opening brace, so callers can put fields such as row and
// status first. The grids member appears only when a grid is shown; its opening also closes
// results, which is why the final close is always "}, ".
void PrintJson(std::ostream& out, const Form& form, const CliServices& services, std::string_view leading, bool withNotes) {
    out << '{' << leading << "\"window\": " << JsonString(form.className()) << ", \"inputs\": {";
    bool first = true;
    for (const auto& c : form.controls())
        if (form::IsInputControl(*c) && OnScreen(form, *c)) {
            out << (first ? "" : ", ") << JsonString(c->name) << ": " << JsonString(form::InputText(*c));
            first = false;
        }
    out << "}, \"results\": {";
    first = true;
    for (const auto& c : form.controls())
        if (form::IsResultField(*c) && OnScreen(form, *c)) {
            out << (first ? "" : ", ") << JsonString(c->name) << ": " << JsonString(c->text);
            first = false;
        }
    bool anyGrid = false;
    for (const auto& c : form.controls()) {
        if (!IsShownGrid(form, *c)) continue;
        out << (anyGrid ? ", " : "}, \"grids\": {") << JsonString(c->name) << ": [";
        anyGrid = true;
        for (std::size_t r = 0; r < c->cells.size(); ++r) {
            out << (r ? ", [" : "[");
            const auto row = TrimmedRow(c->cells[r]);
            for (std::size_t k = 0; k < row.size(); ++k) out << (k ? ", " : "") << JsonString(row[k]);
            out << "]";
        }
        out << "]";
    }
    out << "}, \"messages\": " << JsonMessages(services, withNotes) << "}\n";
}

}  // namespace arvale::cli
