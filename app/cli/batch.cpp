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
    int row = 0;
    Values values;
    std::string problem;
};

// The whole file (or standard input). A file that cannot be read, a directory among them, is named
// with the system's reason; a pipe or process substitution is read like a file.
std::string ReadInput(const std::string& path, std::istream& standardInput) {
    if (path == "-") {
        std::ostringstream text;
        text << standardInput.rdbuf();
        return text.str();
    }
    const auto failed = [&](int error) {
        return BatchError("cannot read the batch file '" + path + "': " + std::strerror(error));
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw failed(errno);
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            throw failed(error);
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

// --- CSV ---------------------------------------------------------------------------------------

// The records of a CSV text, each with its row as a spreadsheet counts it. Quoted fields may hold
// commas, doubled quotes and line breaks; a record whose quotes do not close properly is kept with
// the problem instead of its fields.
struct CsvRecord {
    int row;
    std::vector<std::string> fields;
    std::string problem;
};

std::vector<CsvRecord> ParseCsv(std::string_view text) {
    std::vector<CsvRecord> records;
    std::size_t i = 0;
    int row = 0;
    while (i < text.size()) {
        CsvRecord record{++row, {}, {}};
        std::string field;
        bool quoted = false, closed = false, end = false;
        while (!end) {
            if (i == text.size()) {
                if (quoted && !closed) record.problem = "a quoted value is not closed before the end of the file";
                break;
            }
            const char c = text[i++];
            if (quoted && !closed) {
                if (c != '"') field += c;
                else if (i < text.size() && text[i] == '"') field += text[i++];
                else closed = true;
                continue;
            }
            if (c == ',') {
                record.fields.push_back(std::move(field));
                field.clear();
                quoted = closed = false;
            } else if (c == '\n' || c == '\r') {
                if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
                end = true;
            } else if (c == '"' && field.empty() && !quoted) {
                quoted = true;
            } else if (closed) {
                if (record.problem.empty()) record.problem = "text after the closing quote of a value";
            } else {
                field += c;
            }
        }
        record.fields.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    return records;
}

bool Blank(const std::vector<std::string>& fields) { return fields.size() == 1 && fields[0].empty(); }

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string Count(std::size_t n, const std::string& noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

std::vector<Case> CsvCases(std::string_view text, form::Form& probe) {
    std::vector<CsvRecord> records = ParseCsv(text);
    if (records.empty() || Blank(records[0].fields))
        throw BatchError("the batch file has no header: its first row names the controls, e.g. interestrate,agestring1");
    if (!records[0].problem.empty()) throw BatchError("the header row of the batch file is malformed: " + records[0].problem);

    std::vector<std::string> names;
    for (std::size_t c = 0; c < records[0].fields.size(); ++c) {
        const std::string name = Trimmed(records[0].fields[c]);
        const form::Control* control = name.empty() ? nullptr : form::FindControl(probe, name);
        if (!control)
            throw BatchError("column " + std::to_string(c + 1) + " of the header, '" + BriefText(name) + "', names no control of " +
                             probe.className());
        for (std::size_t earlier = 0; earlier < names.size(); ++earlier)
            if (names[earlier] == control->name)
                throw BatchError("columns " + std::to_string(earlier + 1) + " and " + std::to_string(c + 1) +
                                 " of the header both name '" + control->name + "'");
        names.push_back(control->name);
    }

    std::vector<Case> cases;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        if (Blank(record.fields) && record.problem.empty()) continue;
        Case c{record.row, {}, record.problem};
        if (c.problem.empty() && record.fields.size() != names.size())
            c.problem = "it has " + Count(record.fields.size(), "value") + "; the header names " +
                        Count(names.size(), "control");
        if (c.problem.empty())
            for (std::size_t k = 0; k < names.size(); ++k)
                if (!record.fields[k].empty()) c.values.emplace_back(names[k], record.fields[k]);
        cases.push_back(std::move(c));
    }
    return cases;
}

// --- JSON lines --------------------------------------------------------------------------------

// One line's object of control names and values: strings, numbers (as written), true and false (1
// and 0, for check boxes); null leaves the control as the window starts.
class JsonLine {
public:
    explicit JsonLine(std::string_view line) : s_(line) {}

    Values object() {
        Values values;
        space();
        expect('{', "a line must hold one object, {\"control\": \"value\", ...}");
        space();
        if (peek() == '}') {
            ++i_;
        } else {
            for (;;) {
                space();
                if (peek() != '"') fail("a control name in quotes was expected");
                std::string name = string();
                space();
                expect(':', "':' was expected after \"" + BriefText(name) + "\"");
                space();
                if (std::optional<std::string> value = scalar(name)) values.emplace_back(std::move(name), std::move(*value));
                space();
                if (peek() == ',') {
                    ++i_;
                    continue;
                }
                expect('}', "',' or '}' was expected");
                break;
            }
        }
        space();
        if (i_ != s_.size()) fail("there is more after the object");
        return values;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw BatchError("not a JSON object at character " + std::to_string(i_ + 1) + ": " + what);
    }
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    void space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
    }
    void expect(char c, const std::string& what) {
        if (peek() != c) fail(what);
        ++i_;
    }
    bool word(std::string_view w) {
        if (s_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }

    std::optional<std::string> scalar(const std::string& name) {
        const char c = peek();
        if (c == '"') return string();
        if (c == '-' || (c >= '0' && c <= '9')) {
            const std::size_t start = i_;
            while (i_ < s_.size() && std::string_view("+-.eE0123456789").find(s_[i_]) != std::string_view::npos) ++i_;
            return std::string(s_.substr(start, i_ - start));
        }
        if (word("true")) return "1";
        if (word("false")) return "0";
        if (word("null")) return std::nullopt;
        fail("the value of \"" + BriefText(name) + "\" must be a string, a number, true, false or null");
    }

    void utf8(std::uint32_t cp, std::string& out) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    std::uint32_t hex4() {
        if (i_ + 4 > s_.size()) fail("\\u needs four hexadecimal digits");
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = s_[i_++];
            v <<= 4;
            if (h >= '0' && h <= '9') v |= static_cast<std::uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f') v |= static_cast<std::uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') v |= static_cast<std::uint32_t>(h - 'A' + 10);
            else fail("\\u needs four hexadecimal digits");
        }
        return v;
    }

    std::string string() {
        ++i_;  // the opening quote
        std::string out;
        for (;;) {
            if (i_ >= s_.size()) fail("a string is not closed");
            const char c = s_[i_++];
            if (c == '"') return out;
            if (static_cast<unsigned char>(c) < 0x20) fail("a control character inside a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            const char e = i_ < s_.size() ? s_[i_++] : '\0';
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t cp = hex4();
                if (cp >= 0xD800 && cp < 0xDC00 && word("\\u")) {
                    const std::uint32_t low = hex4();
                    if (low < 0xDC00 || low >= 0xE000) fail("a surrogate pair is not complete");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xD800 && cp < 0xE000) {
                    fail("a surrogate pair is not complete");
                }
                utf8(cp, out);
                break;
            }
            default: fail("an unknown escape in a string");
            }
        }
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

std::vector<Case> JsonLineCases(std::string_view text) {
    std::vector<Case> cases;
    int row = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++row;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        Case c{row, {}, {}};
        try {
            c.values = JsonLine(line).object();
        } catch (const BatchError& e) {
            c.problem = e.what();
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

// --- Output ------------------------------------------------------------------------------------

// All messages of a case as one CSV cell: "error: ... | warning: ...".
std::string MessagesCell(const CliServices& services, const std::string& rejection) {
    std::string cell;
    const auto add = [&](const char* kind, const std::string& text) {
        cell += (cell.empty() ? "" : " | ") + std::string(kind) + ": " + text;
    };
    for (const auto& m : services.messages) add(KindWord(m.kind), m.text);
    for (const auto& n : services.notes) add("note", n);
    if (!rejection.empty()) add("error", rejection);
    return CsvCell(cell);
}

}  // namespace

int RunBatch(const BatchRequest& request, std::istream& standardInput, std::ostream& out, std::ostream& err) {
    const form::WindowClass* windowClass = form::Registry::instance().find(request.className);
    if (!windowClass) throw BatchError("unknown window class '" + request.className + "' (arvale-calc --list shows them)");
    const std::unique_ptr<form::Form> probe = windowClass->create();  // names and result fields only; not created

    std::string text = ReadInput(request.path, standardInput);
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // a spreadsheet's byte-order mark
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) throw BatchError((request.path == "-" ? std::string("standard input") : "the batch file '" + request.path + "'") +
                         " holds no cases");
    const bool jsonLines = text[first] == '{';
    const std::vector<Case> cases = jsonLines ? JsonLineCases(text) : CsvCases(text, *probe);

    for (const auto& [name, value] : request.assignments)
        if (!form::FindControl(*probe, name)) throw BatchError("unknown control '" + name + "' in " + probe->className());

    std::vector<std::string> resultNames;
    for (const auto& c : probe->controls())
        if (form::IsResultField(*c)) resultNames.push_back(c->name);
    if (!request.json) {
        out << "row,status";
        for (const auto& name : resultNames) out << ',' << CsvCell(name);
        out << ",messages\n";
    }

    bool allCompleted = true;
    for (const Case& c : cases) {
        std::ostringstream windowOutput;  // the messages are kept in `services`; nothing goes to the terminal
        CliServices services(windowOutput);
        std::unique_ptr<form::Form> form;
        std::string rejection = c.problem;
        const char* status = "rejected";
        try {
            if (rejection.empty()) {
                form = form::CreateWindow(windowClass->className, services);
                std::vector<form::Entry> entries;
                for (const Values* values : {&request.assignments, &c.values})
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
        if (!rejection.empty()) {
            status = "rejected";
            err << "arvale-calc: row " << c.row << ": " << rejection << '\n';
        }
        if (std::string_view(status) != "completed") allCompleted = false;

        const std::string row = std::to_string(c.row);
        if (request.json) {
            const std::string leading = "\"row\": " + row + ", \"status\": " + JsonString(status) + ", ";
            if (form && rejection.empty()) {
                PrintJson(out, *form, services, leading, /*withNotes=*/true);
            } else {
                out << '{' << leading << "\"window\": " << JsonString(probe->className())
                    << ", \"inputs\": {}, \"results\": {}, \"messages\": " << JsonMessages(services, true, rejection) << "}\n";
            }
        } else {
            out << row << ',' << status;
            for (const auto& name : resultNames) {
                const form::Control* result = form && rejection.empty() ? form->find(name) : nullptr;
                out << ',' << (result && OnScreen(*form, *result) ? CsvCell(result->text) : "");
            }
            out << ',' << MessagesCell(services, rejection) << '\n';
        }
    }
    out.flush();
    return allCompleted ? 0 : 1;
}

}  // namespace arvale::cli
