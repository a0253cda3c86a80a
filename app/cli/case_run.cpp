#include "app/cli/case_run.h"

#include "app/cli/json.h"
#include "shell/form/calculator.h"

namespace arvale::cli {

using form::CalculatorForm;
using form::Control;
using form::Form;

bool EnterAndCalculate(Form& form, CliServices& services, const std::vector<form::Entry>& entries, bool refused) {
    const auto stopped = [&] { return refused || form.closed(); };
    for (std::size_t i = 0; i < entries.size() && !stopped(); ++i) {
        const form::Entry& entry = entries[i];
        const int errorsBefore = services.errorCount();
        if (!form::EnterValue(form, entry))
            throw form::EntryError("'" + entry.name + "' cannot be set now: it is disabled or hidden");
        if (services.errorCount() > errorsBefore && form.focused() == entry.name) refused = true;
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
        completed = completed && !stopped() && services.errorCount() == errorsBefore;
    }
    return completed && !form.closed();
}

bool OnScreen(const Form& form, const Control& c) {
    const Control* cur = &c;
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
    return "error";
}

void PrintText(std::ostream& out, const Form& form) {
    for (const auto& c : form.controls())
        if (form::IsResultField(*c) && OnScreen(form, *c)) out << c->name << '\t' << c->text << '\n';
}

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
    out << "}, \"messages\": " << JsonMessages(services, withNotes) << "}\n";
}

}  // namespace arvale::cli
