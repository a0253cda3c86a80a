// arvale-calc: runs any calculator window without a display.
//
//   arvale-calc CLASS [CONTROL=VALUE ...] [--open FILE] [--save FILE] [--report FILE.pdf] [--json]
//   arvale-calc --open FILE [CONTROL=VALUE ...] ...     (the calculator the case file belongs to)
//
// The window is created as the main menu creates it, the case file (if any) is opened as the Open
// command opens it, each CONTROL=VALUE is entered as a user would enter it, and Calculate is pressed.
// The result fields are printed as the window shows them. Message boxes go to standard error; the
// exit status says whether the calculation completed (0), was stopped by a check or a fault (1), or
// the command line itself was wrong (2).

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/cli_services.h"
#include "app/cli/json.h"
#include "app/cli/reference.h"
#include "core/real48.h"
#include "core/user_file.h"
#include "shell/form/calculator.h"
#include "shell/form/casefile.h"
#include "shell/form/date.h"
#include "shell/form/entry.h"
#include "shell/form/form.h"
#include "shell/form/registry.h"

#ifdef ARVALE_CLI_WITH_REPORT
#include "app/cli/report_pdf.h"
#endif

namespace {

using arvale::form::CalculatorForm;
using arvale::form::Control;
using arvale::form::ControlKind;
using arvale::form::Entry;
using arvale::form::EntryError;
using arvale::form::Form;
using arvale::form::IsInputControl;
using arvale::form::IsResultField;
using arvale::form::MessageKind;

constexpr int kCompleted = 0;
constexpr int kStopped = 1;
constexpr int kUsage = 2;

const char* const kUsageText =
    "usage: arvale-calc CLASS [CONTROL=VALUE ...] [--open FILE] [--save FILE] [--report FILE.pdf] [--json]\n"
    "       arvale-calc --open FILE [CONTROL=VALUE ...] [--save FILE] [--report FILE.pdf] [--json]\n"
    "       arvale-calc --list | --reference | --help\n"
    "\n"
    "Creates the calculator window CLASS (case-insensitive; --list shows them; without CLASS, the\n"
    "calculator the --open file belongs to, by its extension or its code), opens the case file\n"
    "given by --open, enters each CONTROL=VALUE in order as a user would (control names match\n"
    "regardless of case), presses Calculate unless the opened case file already calculated and nothing\n"
    "was entered after it, and prints\n"
    "every result field as \"name<TAB>text\" (or one JSON object with --json).\n"
    "\n"
    "Values: text for an edit or editable combo box (typed, then the field is left); the item's text\n"
    "for a drop-down list; 1 or 0 for a check box; 1 for a radio button or a button (clicks it); an\n"
    "ISO date (2016-01-31) for a date picker; the page number (0 = first) or caption for tabbed pages.\n"
    "\n"
    "  --open FILE      open a case file first, as the File menu's Open does\n"
    "  --save FILE      save the case file after a completed calculation\n"
    "  --report FILE    write the window's report as PDF after a completed calculation\n"
    "  --json           print {\"window\", \"inputs\", \"results\", \"messages\"} as JSON\n"
    "  --list           print the window classes\n"
    "  --reference      print every window's controls (names, kinds, captions, limits) as Markdown\n"
    "\n"
    "Message boxes are written to standard error as \"error: TEXT\", \"warning: TEXT\" or\n"
    "\"information: TEXT\"; what the window would open elsewhere (web pages, help, other windows)\n"
    "as \"note: ...\".\n"
    "Exit status: 0 calculation completed, 1 stopped by a field check, a refusal or a fault,\n"
    "2 command-line error.\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file named on the command line that cannot be used: said with the system's reason; the usage
// text would not help.
struct FileProblem : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    bool help = false;
    bool list = false;
    bool reference = false;
    bool json = false;
    std::string className;
    std::vector<std::pair<std::string, std::string>> assignments;
    std::optional<std::string> open, save, report;
};

Options ParseArguments(int argc, char** argv) {
    Options o;
    auto valueOf = [&](int& i, const std::string& arg, const std::string& option) -> std::string {
        if (arg.size() > option.size() && arg[option.size()] == '=') return arg.substr(option.size() + 1);
        if (i + 1 >= argc) throw UsageError(option + " needs a file name");
        return argv[++i];
    };
    auto startsWith = [](const std::string& s, const std::string& prefix) {
        return s.compare(0, prefix.size(), prefix) == 0 && (s.size() == prefix.size() || s[prefix.size()] == '=');
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") o.help = true;
        else if (arg == "--list") o.list = true;
        else if (arg == "--reference") o.reference = true;
        else if (arg == "--json") o.json = true;
        else if (startsWith(arg, "--open")) o.open = valueOf(i, arg, "--open");
        else if (startsWith(arg, "--save")) o.save = valueOf(i, arg, "--save");
        else if (startsWith(arg, "--report")) o.report = valueOf(i, arg, "--report");
        else if (arg.size() > 1 && arg[0] == '-') throw UsageError("unknown option '" + arg + "'");
        else if (auto eq = arg.find('='); eq != std::string::npos) {
            if (eq == 0) throw UsageError("'" + arg + "' names no control");
            o.assignments.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
        } else if (o.className.empty()) o.className = arg;
        else throw UsageError("unexpected argument '" + arg + "' (inputs are written CONTROL=VALUE)");
    }
    for (const auto* file : {&o.open, &o.save, &o.report})
        if (*file && (*file)->empty()) throw UsageError("empty file name");
    return o;
}

// Visible on its window, whichever tab page happens to be selected: results on another page are
// still results of the window.
bool OnScreen(const Form& form, const Control& c) {
    const Control* cur = &c;
    for (int guard = 0; cur && guard < 64; ++guard) {
        if (!cur->visible) return false;
        if (cur->parent.empty()) return true;
        const Control* parent = nullptr;
        for (const auto& other : form.controls())
            if (other->name == cur->parent) parent = other.get();
        cur = parent;
    }
    return true;
}

const char* KindWord(MessageKind kind) {
    switch (kind) {
    case MessageKind::Error: return "error";
    case MessageKind::Warning: return "warning";
    case MessageKind::Information: return "information";
    }
    return "error";
}

void PrintText(std::ostream& out, const Form& form) {
    for (const auto& c : form.controls())
        if (IsResultField(*c) && OnScreen(form, *c)) out << c->name << '\t' << c->text << '\n';
}

void PrintJson(std::ostream& out, const Form& form, const arvale::cli::CliServices& services) {
    using arvale::cli::JsonString;
    out << "{\"window\": " << JsonString(form.className()) << ", \"inputs\": {";
    bool first = true;
    for (const auto& c : form.controls())
        if (IsInputControl(*c) && OnScreen(form, *c)) {
            out << (first ? "" : ", ") << JsonString(c->name) << ": " << JsonString(arvale::form::InputText(*c));
            first = false;
        }
    out << "}, \"results\": {";
    first = true;
    for (const auto& c : form.controls())
        if (IsResultField(*c) && OnScreen(form, *c)) {
            out << (first ? "" : ", ") << JsonString(c->name) << ": " << JsonString(c->text);
            first = false;
        }
    out << "}, \"messages\": [";
    first = true;
    for (const auto& m : services.messages) {
        out << (first ? "" : ", ") << "{\"kind\": " << JsonString(KindWord(m.kind)) << ", \"text\": " << JsonString(m.text)
            << "}";
        first = false;
    }
    out << "]}\n";
}

void ListClasses() {
    std::vector<const arvale::form::WindowClass*> classes;
    for (const auto& wc : arvale::form::Registry::instance().all()) classes.push_back(&wc);
    std::sort(classes.begin(), classes.end(), [](auto* a, auto* b) {
        return std::lexicographical_compare(a->className.begin(), a->className.end(), b->className.begin(),
                                            b->className.end(), [](char x, char y) {
                                                return std::tolower(static_cast<unsigned char>(x)) <
                                                       std::tolower(static_cast<unsigned char>(y));
                                            });
    });
    for (const auto* wc : classes) {
        std::unique_ptr<Form> probe = wc->create();  // for the caption only; not created
        std::cout << wc->className << '\t' << probe->caption << '\n';
    }
}

// The calculator a case file belongs to, for a command line that names none.
std::string ClassForCaseFile(const std::string& path) {
    if (std::optional<std::string> found = arvale::form::ClassForCaseFile(path)) return *found;
    throw UsageError("cannot tell which calculator '" + path + "' belongs to; name its window class");
}

int Run(int argc, char** argv) {
    Options o;
    try {
        o = ParseArguments(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << "arvale-calc: " << e.what() << "\n\n" << kUsageText;
        return kUsage;
    }
    if (o.help) {
        std::cout << kUsageText;
        return kCompleted;
    }
    if (o.list) {
        ListClasses();
        return kCompleted;
    }
    if (o.reference) {
        arvale::cli::WriteReference(std::cout);
        return kCompleted;
    }

    arvale::cli::CliServices services(std::cerr);
    std::unique_ptr<Form> form;
    CalculatorForm* calculator = nullptr;
    std::vector<Entry> entries;
    try {
        if (o.className.empty() && !o.open) throw UsageError("no window class given");
        if (o.open) {
            // Looked at, not opened: a named pipe would wait for a writer for ever.
            try {
                arvale::CheckRegularFile(*o.open);
            } catch (const arvale::UserFileError& e) {
                throw FileProblem("cannot read the case file '" + *o.open + "': " + e.reason());
            }
        }
        if (o.className.empty()) o.className = ClassForCaseFile(*o.open);
        if (!arvale::form::Registry::instance().find(o.className))
            throw UsageError("unknown window class '" + o.className + "' (arvale-calc --list shows them)");
#ifndef ARVALE_CLI_WITH_REPORT
        if (o.report) throw UsageError("--report needs the report renderer, which this build does not have");
#endif
        form = arvale::form::CreateWindow(o.className, services);
        calculator = dynamic_cast<CalculatorForm*>(form.get());
        if (!calculator && (o.open || o.save))
            throw UsageError(form->className() + " has no case files");
        if (o.report && (!calculator || calculator->reportTemplate.empty()))
            throw UsageError(form->className() + " has no report");
        for (const auto& [name, value] : o.assignments) entries.push_back(arvale::form::CheckEntry(*form, name, value));
    } catch (const EntryError& e) {
        std::cerr << "arvale-calc: " << e.what() << "\n\n" << kUsageText;
        return kUsage;
    } catch (const UsageError& e) {
        std::cerr << "arvale-calc: " << e.what() << "\n\n" << kUsageText;
        return kUsage;
    } catch (const FileProblem& e) {
        std::cerr << "arvale-calc: " << e.what() << '\n';
        return kUsage;
    }

    bool refused = false;  // the window declined the case file or a value: nothing more is entered
    auto stopped = [&] { return refused || form->closed(); };
    try {
        if (o.open && !stopped()) {
            bool read = false;
            const bool ran = form->guarded([&] { read = calculator->openCaseFileAt(*o.open); });
            if (!ran || !read) {
                refused = true;
                if (ran && services.errorCount() == 0)
                    std::cerr << "arvale-calc: '" << *o.open << "' is not a " << form->className() << " case file\n";
            }
        }
        for (std::size_t i = 0; i < entries.size() && !stopped(); ++i) {
            const Entry& entry = entries[i];
            const int errorsBefore = services.errorCount();
            if (!arvale::form::EnterValue(*form, entry))
                throw UsageError("'" + entry.name + "' cannot be set now: it is disabled or hidden");
            // A field check that keeps the focus in its field refuses the value: stop there, as a user
            // could not go on either. A reminder that lets the focus move on ("You may proceed ...") does not.
            if (services.errorCount() > errorsBefore && form->focused() == entry.name) refused = true;
        }
    } catch (const EntryError& e) {
        std::cerr << "arvale-calc: " << e.what() << "\n\n" << kUsageText;
        return kUsage;
    } catch (const UsageError& e) {
        std::cerr << "arvale-calc: " << e.what() << "\n\n" << kUsageText;
        return kUsage;
    }

    bool completed = !stopped();
    if (completed) {
        const int errorsBefore = services.errorCount();
        if (calculator && calculator->resultsCurrent()) {
            // Opening the case file calculated already and nothing changed since: calculating again
            // would only repeat its warnings.
        } else if (calculator) {
            completed = calculator->calculate();  // current results, whatever reminders it showed
        } else if (Control* button = form->find("calcbutton")) {
            if (form->isUsable(*button)) {
                form->click("calcbutton");
            } else {
                std::cerr << "arvale-calc: Calculate is not available\n";
                completed = false;
            }
            completed = completed && !stopped() && services.errorCount() == errorsBefore;
        }
        if (form->closed()) completed = false;
    }

    // Save and the report stay disabled until a calculation completes, as in the window.
    if (!completed && (o.save || o.report))
        std::cerr << "arvale-calc: nothing written: the calculation did not complete\n";
    if (completed && o.save && !form->guarded([&] { calculator->saveCaseFileAt(*o.save); })) completed = false;
#ifdef ARVALE_CLI_WITH_REPORT
    if (completed && o.report) {
        std::string problem;
        if (!arvale::cli::WriteReportPdf(calculator->reportJob(), *o.report, &problem)) {
            services.message(MessageKind::Error, problem);
            completed = false;
        }
    }
#endif

    if (o.json) PrintJson(std::cout, *form, services);
    else PrintText(std::cout, *form);
    std::cout.flush();
    return completed ? kCompleted : kStopped;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        // A fault outside any window handler: report it rather than abort.
        std::cerr << "arvale-calc: " << e.what() << '\n';
        return kStopped;
    }
}
