// arvale-calc: runs any calculator window without a display.
//
//   arvale-calc CLASS [CONTROL=VALUE ...] [--open FILE] [--save FILE] [--report FILE.pdf] [--json]
//   arvale-calc --open FILE [CONTROL=VALUE ...] ...     (the calculator the case file belongs to)
//   arvale-calc CLASS --batch FILE|- [CONTROL=VALUE ...] [--json|--csv]   (one case a row)
//   arvale-calc --table S|B|K|J|U1|D|F --rate R [--mortality NAME] [--csv]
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

#include "app/cli/batch.h"
#include "app/cli/case_run.h"
#include "app/cli/cli_services.h"
#include "app/cli/federal_tables.h"
#include "app/cli/reference.h"
#include "core/real48.h"
#include "core/user_file.h"
#include "rates/learnt_rates.h"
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
using arvale::form::Entry;
using arvale::form::EntryError;
using arvale::form::Form;
using arvale::form::MessageKind;
using arvale::cli::BuildFederalTable;
using arvale::cli::WriteFederalTable;

// kStopped also covers a fault caught in main. kUsage also covers a bad table request, a batch
// error, a value refused before the window runs, and a case file that cannot be read.
constexpr int kCompleted = 0;
constexpr int kStopped = 1;
constexpr int kUsage = 2;

// Printed to standard output for --help, and after each usage error on standard error.
const char* const kUsageText =
    "usage: arvale-calc CLASS [CONTROL=VALUE ...] [--open FILE] [--save FILE] [--report FILE.pdf] [--json]\n"
    "       arvale-calc --open FILE [CONTROL=VALUE ...] [--save FILE] [--report FILE.pdf] [--json]\n"
    "       arvale-calc CLASS --batch FILE|- [CONTROL=VALUE ...] [--json|--csv]\n"
    "       arvale-calc --table S|B|K|J|U1|D|F --rate R [--mortality 2010CM|2000CM|90CM|80CNSMT] [--csv]\n"
    "       arvale-calc --list | --reference | --version | --help\n"
    "\n"
    "Creates the calculator window CLASS (case-insensitive; --list shows them; without CLASS, the\n"
    "calculator the --open file belongs to, by its extension or its code), opens the case file\n"
    "given by --open, enters each CONTROL=VALUE in order as a user would (control names match\n"
    "regardless of case), presses Calculate unless the opened case file already calculated and nothing\n"
    "was entered after it, and prints\n"
    "every result field as \"name<TAB>text\" (a window that answers in worksheets alone: every grid as\n"
    "one \"name<TAB>cell<TAB>cell...\" line per row), or one JSON object with --json.\n"
    "\n"
    "Values: text for an edit or editable combo box (typed, then the field is left); the item's text\n"
    "for a drop-down list; 1 or 0 for a check box; 1 for a radio button or a button (clicks it); an\n"
    "ISO date (2016-01-31) for a date picker; the page number (0 = first) or caption for tabbed pages.\n"
    "\n"
    "  --open FILE      open a case file first, as the File menu's Open does\n"
    "  --save FILE      save the case file after a completed calculation\n"
    "  --report FILE    write the window's report as PDF after a completed calculation\n"
    "  --json           print {\"window\", \"inputs\", \"results\", \"messages\"} as JSON (with \"grids\"\n"
    "                   after \"results\" in windows that answer in worksheets)\n"
    "  --batch FILE     calculate one case a row, each in a fresh window: FILE is CSV with a header\n"
    "                   of control names, or JSON lines of {\"control\": \"value\", ...} (- reads standard\n"
    "                   input); CONTROL=VALUE arguments are entered first in every case. Prints one row\n"
    "                   a case (CSV: row, status, the result fields, messages; --json: JSON lines), the\n"
    "                   status completed, stopped (by the window) or rejected (a bad row, also reported on\n"
    "                   standard error); exit status 1 when any case did not complete. Rows are read\n"
    "                   one at a time, at most 1 MiB each; a JSON line names a control once and takes\n"
    "                   true or false for check boxes and radio buttons only\n"
    "  --list           print the window classes\n"
    "  --version        print the version and up to which month the rates and which year the\n"
    "                   exclusion amounts go (built in and learnt from a rate server)\n"
    "  --reference      print every window's controls (names, kinds, captions, limits) as Markdown\n"
    "  --table NAME     print a federal actuarial table for one rate, as published: S single-life\n"
    "                   factors, B term certain, K and J frequency adjustments (end, beginning of\n"
    "                   period), U1 unitrust single-life remainders, D unitrust term certain, F unitrust\n"
    "                   payout adjustments; --rate R in percent (the Section 7520 rate, a multiple of\n"
    "                   0.2 up to 30; for U1 and D the adjusted payout rate), --mortality for S and U1\n"
    "                   (default 2010CM), --csv for comma-separated values\n"
    "\n"
    "Message boxes are written to standard error as \"error: TEXT\", \"warning: TEXT\" or\n"
    "\"information: TEXT\"; what the window would open elsewhere (web pages, help, other windows)\n"
    "as \"note: ...\".\n"
    "Exit status: 0 calculation completed, 1 stopped by a field check, a refusal or a fault,\n"
    "2 command-line error.\n";

// Thrown by argument checks; Run prints it with the usage text and returns kUsage.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file named on the command line that cannot be used: said with the system's reason; the usage
// text would not help.
struct FileProblem : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The parsed command line. assignments keeps the command-line order and any repeats, because each
// one is entered in turn.
struct Options {
    bool help = false;
    bool list = false;
    bool version = false;
    bool reference = false;
    bool json = false;
    bool csv = false;
    std::string className;
    std::vector<std::pair<std::string, std::string>> assignments;
    std::optional<std::string> open, save, report;
    std::optional<std::string> table, rate, mortality;
    std::optional<std::string> batch;
};

Options ParseArguments(int argc, char** argv) {
    Options o;
    // Takes an option's value either joined, as in --open=case.dat, or from the next argument,
    // moving i past it. A joined empty value such as --open= gives "", which is refused after the
    // loop as an empty file name.
    auto valueOf = [&](int& i, const std::string& arg, const std::string& option, const char* what = "a file name") {
        if (arg.size() > option.size() && arg[option.size()] == '=') return arg.substr(option.size() + 1);
        if (i + 1 >= argc) throw UsageError(option + " needs " + what);
        return std::string(argv[++i]);
    };
    // Matches the option exactly or followed by '=', so "--opener" is not read as --open and falls
    // through to the unknown-option error.
    auto startsWith = [](const std::string& s, const std::string& prefix) {
        return s.compare(0, prefix.size(), prefix) == 0 && (s.size() == prefix.size() || s[prefix.size()] == '=');
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Flags may come in any order and may repeat; a later value for the same option replaces
        // an earlier one.
        if (arg == "--help" || arg == "-h") o.help = true;
        else if (arg == "--list") o.list = true;
        else if (arg == "--version") o.version = true;
        else if (arg == "--reference") o.reference = true;
        else if (arg == "--json") o.json = true;
        else if (startsWith(arg, "--open")) o.open = valueOf(i, arg, "--open");
        else if (startsWith(arg, "--save")) o.save = valueOf(i, arg, "--save");
        else if (startsWith(arg, "--report")) o.report = valueOf(i, arg, "--report");
        else if (arg == "--csv") o.csv = true;
        else if (startsWith(arg, "--table")) o.table = valueOf(i, arg, "--table", "a table name (S, B, K, J, U1, D or F)");
        else if (startsWith(arg, "--rate")) o.rate = valueOf(i, arg, "--rate", "a rate in percent");
        else if (startsWith(arg, "--mortality")) o.mortality = valueOf(i, arg, "--mortality", "a mortality table");
        else if (startsWith(arg, "--batch")) o.batch = valueOf(i, arg, "--batch", "a file name (or - for standard input)");
        else if (arg.size() > 1 && arg[0] == '-') throw UsageError("unknown option '" + arg + "'");
        else if (auto eq = arg.find('='); eq != std::string::npos) {
            // An argument holding '=' that is not an option is an input, split at the first '=',
            // so A=B=C enters "B=C" into A. An empty value is kept. A lone "-" is not treated as
            // an option and becomes the class name.
            if (eq == 0) throw UsageError("'" + arg + "' names no control");
            o.assignments.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
        } else if (o.className.empty()) o.className = arg;
        else throw UsageError("unexpected argument '" + arg + "' (inputs are written CONTROL=VALUE)");
    }
    // Checked after the loop, so an empty joined value is caught as well as an empty next
    // argument.
    for (const auto* file : {&o.open, &o.save, &o.report})
        if (*file && (*file)->empty()) throw UsageError("empty file name");
    if (o.batch && o.batch->empty()) throw UsageError("empty file name");
    // --table stands alone apart from --rate, --mortality and --csv. Those two rate options are in
    // turn refused without --table.
    if (o.table) {
        if (!o.className.empty() || !o.assignments.empty() || o.open || o.save || o.report || o.json || o.list || o.reference || o.batch)
            throw UsageError("--table prints a table on its own: no window, inputs, case files, batch, report or --json with it");
        if (!o.rate) throw UsageError("--table needs --rate (the rate in percent, e.g. --rate 3.2)");
    } else if (o.rate || o.mortality) {
        throw UsageError("--rate and --mortality go with --table");
    }
    // Each batch row gets a fresh window, so a class is required and case files and reports are
    // refused. --csv with neither --table nor --batch is refused; with --table it is allowed here.
    if (o.batch) {
        if (o.className.empty()) throw UsageError("--batch needs the window class, e.g. arvale-calc TForm1 --batch cases.csv");
        if (o.open || o.save || o.report) throw UsageError("--batch takes no --open, --save or --report");
        if (o.json && o.csv) throw UsageError("--batch writes CSV or, with --json, JSON lines: not both");
    } else if (o.csv && !o.table) {
        throw UsageError("--csv goes with --table or --batch");
    }
    return o;
}

// Sorted by class name, ignoring case.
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
        // The probe is destroyed at the end of each pass through the loop.
        std::unique_ptr<Form> probe = wc->create();  // for the caption only; not created
        std::cout << wc->className << '\t' << probe->caption << '\n';
    }
}

// The calculator a case file belongs to, for a command line that names none.
std::string ClassForCaseFile(const std::string& path) {
    // A case file the form library cannot place becomes a usage error, because naming the class is
    // the way around it.
    if (std::optional<std::string> found = arvale::form::ClassForCaseFile(path)) return *found;
    throw UsageError("cannot tell which calculator '" + path + "' belongs to; name its window class");
}

// Modes run in a fixed order after parsing: help, version, list, reference, table, batch, then one
// case. The first one requested wins, and the others are ignored.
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
    if (o.version) {
        std::cout << "arvale-calc 2016\n" << arvale::rates::RateCoverageText() << "\n";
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
    // A table request that cannot be answered is treated as a command-line error: exit 2, with the
    // usage text.
    if (o.table) {
        try {
            WriteFederalTable(std::cout, BuildFederalTable(*o.table, *o.rate, o.mortality), o.csv);
        } catch (const arvale::cli::TableRequestError& e) {
            std::cerr << "arvale-calc: " << e.what() << "\n\n" << kUsageText;
            return kUsage;
        }
        return kCompleted;
    }
    if (o.batch) {
        try {
            // RunBatch's own return value is the exit status; only a BatchError is turned into a
            // usage error here.
            return arvale::cli::RunBatch({o.className, *o.batch, o.assignments, o.json}, std::cin, std::cout, std::cerr);
        } catch (const arvale::cli::BatchError& e) {
            std::cerr << "arvale-calc: " << e.what() << "\n\n" << kUsageText;
            return kUsage;
        }
    }

    // From here on a single case runs. services is declared before form, so it is destroyed after
    // the window that holds a reference to it.
    arvale::cli::CliServices services(std::cerr);
    std::unique_ptr<Form> form;
    CalculatorForm* calculator = nullptr;
    std::vector<Entry> entries;
    // Every check that can fail before the window acts is done in this block. A command-line
    // mistake therefore exits with 2 before any case file is read or any value is entered.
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
        // Without a class, the --open file decides it. The check above guarantees that open is set
        // whenever className is empty.
        if (o.className.empty()) o.className = ClassForCaseFile(*o.open);
        if (!arvale::form::Registry::instance().find(o.className))
            throw UsageError("unknown window class '" + o.className + "' (arvale-calc --list shows them)");
#ifndef ARVALE_CLI_WITH_REPORT
        // Without the renderer, --report is refused before anything is calculated.
        if (o.report) throw UsageError("--report needs the report renderer, which this build does not have");
#endif
        form = arvale::form::CreateWindow(o.className, services);
        // Only calculator windows have case files and reports. Other windows can still take inputs
        // and print results.
        calculator = dynamic_cast<CalculatorForm*>(form.get());
        if (!calculator && (o.open || o.save))
            throw UsageError(form->className() + " has no case files");
        if (o.report && (!calculator || calculator->reportTemplate.empty()))
            throw UsageError(form->className() + " has no report");
        // Every assignment is checked against the window before anything is entered, so an unknown
        // control or an unusable value ends the run with exit 2.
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

    bool refused = false;  // the window declined the case file: nothing is entered
    bool completed = false;
    try {
        if (o.open) {
            bool read = false;
            // guarded returns false when the handler faulted, and read is false when
            // openCaseFileAt declined the file. In either case the run is marked refused, so
            // EnterAndCalculate enters nothing and does not calculate.
            const bool ran = form->guarded([&] { read = calculator->openCaseFileAt(*o.open); });
            if (!ran || !read) {
                refused = true;
                // If the window already showed an error box, that box explains the refusal; only a
                // refusal without one gets this line.
                if (ran && services.errorCount() == 0)
                    std::cerr << "arvale-calc: '" << *o.open << "' is not a " << form->className() << " case file\n";
            }
        }
        // An EntryError here means a value could not be entered because of the values entered
        // before it. It is reported as a command-line error, with exit 2.
        completed = arvale::cli::EnterAndCalculate(*form, services, entries, refused);
    } catch (const EntryError& e) {
        std::cerr << "arvale-calc: " << e.what() << "\n\n" << kUsageText;
        return kUsage;
    }

    // Save and the report stay disabled until a calculation completes, as in the window.
    if (!completed && (o.save || o.report))
        std::cerr << "arvale-calc: nothing written: the calculation did not complete\n";
    // A fault during the save changes the exit status to 1, but the results are still printed
    // below.
    if (completed && o.save && !form->guarded([&] { calculator->saveCaseFileAt(*o.save); })) completed = false;
#ifdef ARVALE_CLI_WITH_REPORT
    if (completed && o.report) {
        std::string problem;
        // A failed PDF is recorded as an error message, so it appears on standard error and in the
        // JSON messages, and the run counts as stopped.
        if (!arvale::cli::WriteReportPdf(calculator->reportJob(), *o.report, &problem)) {
            services.message(MessageKind::Error, problem);
            completed = false;
        }
    }
#endif

    // Results are printed whatever happened, so a stopped case still shows what the window holds;
    // with --json it also shows the messages that stopped it.
    if (o.json) arvale::cli::PrintJson(std::cout, *form, services);
    else arvale::cli::PrintText(std::cout, *form);
    std::cout.flush();
    // A case that did not complete returns 1 even though its results were printed.
    return completed ? kCompleted : kStopped;
}

}  // namespace

// Run handles the failures it expects itself; any other std::exception ends here with status 1.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        // A fault outside any window handler: report it rather than abort.
        std::cerr << "arvale-calc: " << e.what() << '\n';
        return kStopped;
    }
}
