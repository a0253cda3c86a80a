/*
 * Runs a batch of cases against one window class. RunBatch finds the class, reads the file or
 * standard input through InputFile and a BatchInput, and lets ReadBatchStart choose between
 * CsvCases and JsonCases. Each reader turns a row into a Case holding either control values or a
 * problem. Each case gets its own CliServices and a freshly created window. The command-line
 * assignments and the case's values are entered, then the result fields are read back, and one CSV
 * or JSON line is written per case. Everything that stops the batch from starting is thrown as
 * BatchError before the first output line.
 */
#include "app/cli/batch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

#include "app/cli/batch_reader.h"
#include "app/cli/case_run.h"
#include "app/cli/cli_services.h"
#include "app/cli/csv.h"
#include "app/cli/json.h"
#include "core/numbers.h"
#include "shell/form/entry.h"
#include "shell/form/registry.h"

namespace arvale::cli {

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// One case as read from the file: the values in the order written, or what is wrong with the row.
struct Case {
    // The row as the reader numbered it. A CSV data row is 2 or more, since the header is row 1,
    // and a JSON line keeps its line number with blank lines counted.
    int row = 0;
    // Canonical control names with their values, in entry order. A CSV row lists only its
    // non-empty cells.
    Values values;
    // When this is non-empty the case is rejected without creating a window, and the values are
    // left empty.
    std::string problem;
};

// The reader of a file (or standard input). A file that cannot be read, a directory among them, is
// named with the system's reason; a pipe or process substitution is read like a file.
class InputFile {
public:
    // With "-" no descriptor is opened and fd_ stays -1, so read uses the given stream instead. A
    // failed open throws with the system's reason appended.
    InputFile(const std::string& path, std::istream& standardInput) : path_(path), standardInput_(standardInput) {
        if (path == "-") return;
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw failed(errno);
    }
    ~InputFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Copying is refused so that only one object ever closes the descriptor.
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Returns the number of bytes placed, and 0 only at the end. A read interrupted by a signal
    // (EINTR) is retried and any other failure throws. A path that opens but cannot be read, such
    // as a directory, is reported here.
    std::size_t read(char* buffer, std::size_t n) {
        if (fd_ < 0) {
            standardInput_.read(buffer, static_cast<std::streamsize>(n));
            return static_cast<std::size_t>(standardInput_.gcount());
        }
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, n);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) throw failed(errno);
        }
    }

private:
    BatchError failed(int error) const {
        return BatchError("cannot read the batch file '" + path_ + "': " + std::strerror(error));
    }
    std::string path_;
    std::istream& standardInput_;
    int fd_ = -1;
};

// A blank line reads as one empty field, which is how a blank row is told apart from data. A line
// of "," gives two fields, so it is not blank.
bool Blank(const std::vector<std::string>& fields) { return fields.size() == 1 && fields[0].empty(); }

// Strips spaces and tabs from both ends of a header cell, e.g. "  rate\t" becomes "rate". An
// all-blank cell gives an empty name, which the header check refuses.
std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Adds a plural s except for one, e.g. Count(1, "value") is "1 value" and Count(3, "control") is
// "3 controls".
std::string Count(std::size_t n, const std::string& noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

// The cases of a CSV input, one at a time after its header.
class CsvCases {
public:
    // The header is read here, so a missing or malformed header fails the whole batch before any
    // output. blankFirstRow means a line break came before any text, so there is no header to
    // take. Each column is resolved through FindControl and stored under the control's own name.
    // Two columns that resolve to one control are refused, with both column numbers counted from
    // 1.
    CsvCases(BatchInput& in, const BatchStart& start, form::Form& probe) : reader_(in) {
        CsvRecord header;
        if (start.blankFirstRow || !reader_.next(header) || Blank(header.fields))
            throw BatchError("the batch file has no header: its first row names the controls, e.g. interestrate,agestring1");
        if (!header.problem.empty()) throw BatchError("the header row of the batch file is malformed: " + header.problem);
        for (std::size_t c = 0; c < header.fields.size(); ++c) {
            const std::string name = Trimmed(header.fields[c]);
            const form::Control* control = name.empty() ? nullptr : form::FindControl(probe, name);
            if (!control)
                throw BatchError("column " + std::to_string(c + 1) + " of the header, '" + BriefText(name) +
                                 "', names no control of " + probe.className());
            for (std::size_t earlier = 0; earlier < names_.size(); ++earlier)
                if (names_[earlier] == control->name)
                    throw BatchError("columns " + std::to_string(earlier + 1) + " and " + std::to_string(c + 1) +
                                     " of the header both name '" + control->name + "'");
            names_.push_back(control->name);
        }
    }

    // Blank rows are skipped unless the reader found a problem in them. A row whose value count
    // differs from the column count is rejected, e.g. 3 values under a 2-column header. Empty
    // cells are left out, so their controls keep their starting values.
    bool next(Case& c) {
        CsvRecord record;
        do {
            if (!reader_.next(record)) return false;
        } while (Blank(record.fields) && record.problem.empty());
        c = Case{record.row, {}, record.problem};
        if (c.problem.empty() && record.fields.size() != names_.size())
            c.problem = "it has " + Count(record.fields.size(), "value") + "; the header names " +
                        Count(names_.size(), "control");
        if (c.problem.empty())
            for (std::size_t k = 0; k < names_.size(); ++k)
                if (!record.fields[k].empty()) c.values.emplace_back(names_[k], std::move(record.fields[k]));
        return true;
    }

private:
    CsvReader reader_;
    // One canonical control name per header column, in column order.
    std::vector<std::string> names_;
};

// The cases of JSON lines. Names match controls regardless of case, as on the command line, so two
// names for one control are refused like a repeated CSV column; true and false are for check boxes
// and radio buttons only.
class JsonCases {
public:
    // Line numbers continue from the blank lines that ReadBatchStart read past, so they match the
    // file.
    JsonCases(BatchInput& in, const BatchStart& start, form::Form& probe) : reader_(in, start.rowsBefore), probe_(probe) {}

    // A member naming a control that an earlier member already named gives a problem quoting both
    // names as written. Members that name no control are still passed on, to be met by the entries
    // built in RunBatch. After a problem the loop stops, and the values are cleared so a rejected
    // line enters nothing.
    bool next(Case& c) {
        JsonRecord record;
        if (!reader_.next(record)) return false;
        c = Case{record.row, {}, record.problem};
        std::vector<std::pair<std::string, std::string>> seen;  // control, as written
        for (JsonField& field : record.fields) {
            if (!c.problem.empty()) break;
            const form::Control* control = form::FindControl(probe_, field.name);
            if (control) {
                for (const auto& [name, written] : seen)
                    if (name == control->name) {
                        c.problem = "\"" + BriefText(written) + "\" and \"" + BriefText(field.name) + "\" both name '" +
                                    control->name + "'";
                        break;
                    }
                seen.emplace_back(control->name, field.name);
                // true and false arrive as "1" and "0" with boolean set. For any other kind of
                // control, the message repeats the literal that was written.
                if (c.problem.empty() && field.boolean && control->kind != form::ControlKind::CheckBox &&
                    control->kind != form::ControlKind::RadioButton)
                    c.problem = "'" + control->name + "' is not a check box or a radio button: give its value as a " +
                                "number or a string, not " + (field.value == "1" ? "true" : "false");
            }
            c.values.emplace_back(std::move(field.name), std::move(field.value));
        }
        if (!c.problem.empty()) c.values.clear();
        return true;
    }

private:
    JsonLineReader reader_;
    form::Form& probe_;
};

// --- Output ------------------------------------------------------------------------------------

// All messages of a case as one CSV cell: "error: ... | warning: ...".
std::string MessagesCell(const CliServices& services, const std::string& rejection) {
    std::string cell;
    const auto add = [&](const char* kind, const std::string& text) {
        cell += (cell.empty() ? "" : " | ") + std::string(kind) + ": " + text;
    };
    // Messages come first in the window's order, then notes, then the rejection. For example, a
    // warning plus a rejection gives "warning: ... | error: ...".
    for (const auto& m : services.messages) add(KindWord(m.kind), m.text);
    for (const auto& n : services.notes) add("note", n);
    if (!rejection.empty()) add("error", rejection);
    return CsvCell(cell);
}

}  // namespace

// An unknown class, unreadable or empty input, a bad CSV header or an unknown assigned control
// throws BatchError. Once cases start, a failure only sets that case's status.
int RunBatch(const BatchRequest& request, std::istream& standardInput, std::ostream& out, std::ostream& err) {
    const form::WindowClass* windowClass = form::Registry::instance().find(request.className);
    if (!windowClass) throw BatchError("unknown window class '" + request.className + "' (arvale-calc --list shows them)");
    const std::unique_ptr<form::Form> probe = windowClass->create();  // names and result fields only; not created

    InputFile file(request.path, standardInput);
    // The lambda holds file by reference, so file must outlive input. Both live in this scope for
    // the whole loop.
    BatchInput input([&file](char* buffer, std::size_t n) { return file.read(buffer, n); });
    // Must run before either reader is built. It consumes a byte-order mark and leading blanks and
    // decides the format.
    const BatchStart start = ReadBatchStart(input);
    if (start.empty)
        throw BatchError((request.path == "-" ? std::string("standard input") : "the batch file '" + request.path + "'") +
                         " holds no cases");
    std::optional<CsvCases> csvCases;
    std::optional<JsonCases> jsonCases;
    if (start.json) jsonCases.emplace(input, start, *probe);
    else csvCases.emplace(input, start, *probe);
    const auto nextCase = [&](Case& c) { return start.json ? jsonCases->next(c) : csvCases->next(c); };

    // Only the names are checked here, and only after the CSV header, so a bad header is reported
    // first.
    for (const auto& [name, value] : request.assignments)
        if (!form::FindControl(*probe, name)) throw BatchError("unknown control '" + name + "' in " + probe->className());

    // Column names come from the probe, so every row has the same columns even when a case's
    // window is never created.
    std::vector<std::string> resultNames;
    for (const auto& c : probe->controls())
        if (form::IsResultField(*c)) resultNames.push_back(c->name);
    if (!request.json) {
        out << "row,status";
        for (const auto& name : resultNames) out << ',' << CsvCell(name);
        out << ",messages\n";
    }

    bool allCompleted = true;
    for (Case c; nextCase(c);) {
        std::ostringstream windowOutput;  // the messages are kept in `services`; nothing goes to the terminal
        CliServices services(windowOutput);
        std::unique_ptr<form::Form> form;
        // A reader problem skips the window entirely, and the status stays "rejected".
        std::string rejection = c.problem;
        const char* status = "rejected";
        try {
            if (rejection.empty()) {
                form = form::CreateWindow(windowClass->className, services);
                std::vector<form::Entry> entries;
                // Command-line assignments come first and the case's own values after them, so a
                // case value for the same control is entered later.
                for (const Values* values : std::initializer_list<const Values*>{&request.assignments, &c.values})
                    for (const auto& [name, value] : *values) entries.push_back(form::CheckEntry(*form, name, value));
                status = EnterAndCalculate(*form, services, entries) ? "completed" : "stopped";
            }
        } catch (const form::EntryError& e) {
            rejection = e.what();
        } catch (const std::exception& e) {
            // A fault outside any window handler stops this case only.
            services.message(form::MessageKind::Error, e.what());
            status = "stopped";
        }
        // Any rejection, whether from the reader or from an entry, overrides the status. It is
        // repeated on err with its row number.
        if (!rejection.empty()) {
            status = "rejected";
            err << "arvale-calc: row " << c.row << ": " << rejection << '\n';
        }
        if (std::string_view(status) != "completed") allCompleted = false;

        const std::string row = std::to_string(c.row);
        if (request.json) {
            const std::string leading = "\"row\": " + row + ", \"status\": " + JsonString(status) + ", ";
            // A form is printed only when it was created and no entry was rejected. Otherwise an
            // object of the same shape, with empty inputs and results, carries the messages.
            if (form && rejection.empty()) {
                PrintJson(out, *form, services, leading, /*withNotes=*/true);
            } else {
                out << '{' << leading << "\"window\": " << JsonString(probe->className())
                    << ", \"inputs\": {}, \"results\": {}, \"messages\": " << JsonMessages(services, true, rejection) << "}\n";
            }
        } else {
            out << row << ',' << status;
            for (const auto& name : resultNames) {
                // A hidden result, or any result of a case without a usable form, gives an empty
                // cell so the columns stay aligned.
                const form::Control* result = form && rejection.empty() ? form->find(name) : nullptr;
                out << ',' << (result && OnScreen(*form, *result) ? CsvCell(result->text) : "");
            }
            out << ',' << MessagesCell(services, rejection) << '\n';
        }
    }
    out.flush();
    // Returns 0 only if every case completed.
    return allCompleted ? 0 : 1;
}

}  // namespace arvale::cli
