/*
 * Reads batch input a buffer at a time and splits it into rows. BatchInput pulls bytes through a
 * reader function. ReadBatchStart consumes a byte-order mark and leading blanks to choose CSV or
 * JSON lines, and CsvReader or JsonLineReader then turns each row into a record. Both readers
 * number rows so the numbers match the file. A row past the byte limit is read through to its end,
 * its content is dropped and a problem is recorded. JSON lines are parsed by a small hand-written
 * parser that accepts one flat object of strings, numbers, true, false and null.
 */
#include "app/cli/batch_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "core/numbers.h"

namespace arvale::cli {

// --- input -------------------------------------------------------------------------------------

BatchInput::Read BatchInput::FromText(std::string_view text) {
    // The position lives in a shared_ptr so every copy of the function advances one cursor. At the
    // end take becomes 0, which BatchInput treats as end of input.
    auto at = std::make_shared<std::size_t>(0);
    return [text, at](char* buffer, std::size_t n) {
        const std::size_t take = std::min(n, text.size() - *at);
        std::memcpy(buffer, text.data() + *at, take);
        *at += take;
        return take;
    };
}

bool BatchInput::fill() {
    // eof_ is sticky, so once the function has returned 0 it is never called again.
    if (eof_) return false;
    pos_ = 0;
    end_ = read_(buffer_.data(), buffer_.size());
    if (end_ == 0) eof_ = true;
    return end_ > 0;
}

int BatchInput::peek() {
    if (pos_ == end_ && !fill()) return -1;
    // The cast through unsigned char makes a byte such as 0xFF come back as 255, never as the -1
    // that means end.
    return static_cast<unsigned char>(buffer_[pos_]);
}

int BatchInput::get() {
    const int c = peek();
    if (c >= 0) ++pos_;
    return c;
}

BatchStart ReadBatchStart(BatchInput& in) {
    BatchStart start;
    // A spreadsheet's byte-order mark: EF BB BF. Anything else that begins with EF is left to the
    // readers, which take it as text (its first byte is already read, so it is given back as such).
    static const unsigned char bom[] = {0xEF, 0xBB, 0xBF};
    // Only a full EF BB BF is dropped. If EF is not followed by the rest, the bytes already taken
    // cannot be given back, so blankFirstRow is set and the CSV header check refuses the input.
    if (in.peek() == bom[0]) {
        in.get();
        if (in.peek() == bom[1]) {
            in.get();
            if (in.peek() == bom[2]) in.get();
            else start.blankFirstRow = true;  // not a mark and not a name of any control
        } else {
            start.blankFirstRow = true;
        }
        if (start.blankFirstRow) return start;  // the CSV header check refuses it
    }
    for (;;) {
        const int c = in.peek();
        if (c < 0) {
            start.empty = true;
            return start;
        }
        if (c == '\n') ++start.rowsBefore;
        if (c == '\n' || c == '\r') start.blankFirstRow = true;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
        in.get();
    }
    // The first non-blank byte is left unread for the reader that follows.
    start.json = in.peek() == '{';
    return start;
}

std::string RowTooLongProblem(std::size_t maxRowBytes) {
    return "the row is longer than " + std::to_string(maxRowBytes) + " bytes";
}

// --- CSV ---------------------------------------------------------------------------------------

bool CsvReader::next(CsvRecord& record) {
    // row_ advances for every record, blank ones included, so a record after the header and one
    // blank line is row 3.
    if (in_.atEnd()) return false;
    record = CsvRecord{++row_, {}, {}};
    std::string field;
    std::size_t bytes = 0;
    std::size_t fieldLength = 0;  // also counted once the row is too long and nothing is kept
    bool tooLong = false;
    bool quoted = false, closed = false, end = false;
    // Every kept byte counts toward max_, commas included, while quote marks and the ending line
    // break do not. On the byte past the limit, the fields are cleared and their memory released.
    // From then on bytes are only counted while the rest of the row is read past.
    const auto keep = [&](char c) {
        ++fieldLength;
        if (tooLong) return;
        if (++bytes > max_) {
            tooLong = true;
            record.fields.clear();
            record.fields.shrink_to_fit();
            std::string().swap(field);
            record.problem = RowTooLongProblem(max_);
            return;
        }
        field += c;
    };
    while (!end) {
        const int c = in_.get();
        if (c < 0) {
            if (quoted && !closed && !tooLong) record.problem = "a quoted value is not closed before the end of the file";
            break;
        }
        // Inside quotes, a doubled quote keeps one quote and a single quote closes the value.
        // Commas and line breaks are kept as text, so one record can span several lines.
        if (quoted && !closed) {
            if (c != '"') keep(static_cast<char>(c));
            else if (in_.peek() == '"') keep(static_cast<char>(in_.get()));
            else closed = true;
            continue;
        }
        // keep applies the limit to the comma too, then the comma it appended is removed.
        // Resetting fieldLength lets a quote at the start of the next field open quoting.
        if (c == ',') {
            keep(',');  // counted like any byte; not kept as text
            if (!tooLong) {
                field.pop_back();
                record.fields.push_back(std::move(field));
                field.clear();
            }
            fieldLength = 0;
            quoted = closed = false;
        } else if (c == '\n' || c == '\r') {
            // CRLF ends the row as one break, so CRLF files give no blank records.
            if (c == '\r' && in_.peek() == '\n') in_.get();
            end = true;
        } else if (c == '"' && fieldLength == 0 && !quoted) {
            quoted = true;
        } else if (closed) {
            // Text after a closing quote, as in "a"b, is dropped, and only the first such problem
            // is kept.
            if (record.problem.empty()) record.problem = "text after the closing quote of a value";
        } else {
            keep(static_cast<char>(c));
        }
    }
    // The last field is always pushed, so n commas give n+1 fields and a blank line gives one
    // empty field.
    if (!tooLong) record.fields.push_back(std::move(field));
    return true;
}

// --- JSON lines --------------------------------------------------------------------------------

namespace {

class JsonLine {
public:
    explicit JsonLine(std::string_view line) : s_(line) {}

    // Accepts exactly one object, with only spaces, tabs and carriage returns between tokens. Null
    // members are not returned, but their names stay in names, so {"a": null, "a": 1} is refused.
    // The cursor is moved back to the repeated name, so in {"a":1,"a":2} the error points at
    // character 8.
    std::vector<JsonField> object() {
        std::vector<JsonField> fields;
        std::vector<std::string> names;  // every name, nulls included, to refuse one given twice
        space();
        expect('{', "a line must hold one object, {\"control\": \"value\", ...}");
        space();
        if (peek() == '}') {
            ++i_;
        } else {
            for (;;) {
                space();
                if (peek() != '"') fail("a control name in quotes was expected");
                const std::size_t nameAt = i_;
                std::string name = string();
                if (std::find(names.begin(), names.end(), name) != names.end()) {
                    i_ = nameAt;
                    fail("\"" + BriefText(name) + "\" is given twice");
                }
                names.push_back(name);
                space();
                expect(':', "':' was expected after \"" + BriefText(name) + "\"");
                space();
                JsonField field{name, {}, false};
                if (scalar(field)) fields.push_back(std::move(field));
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
        // Anything after the closing brace, such as a second object, fails the line.
        if (i_ != s_.size()) fail("there is more after the object");
        return fields;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw BatchError("not a JSON object at character " + std::to_string(i_ + 1) + ": " + what);
    }
    // Returns '\0' past the end, which matches no expected character, so callers need no bounds
    // check.
    char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    void space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
    }
    void expect(char c, const std::string& what) {
        if (peek() != c) fail(what);
        ++i_;
    }
    // substr stops at the end of the line, so a word cut short simply fails to match.
    bool word(std::string_view w) {
        if (s_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }

    // False for null.
    bool scalar(JsonField& field) {
        // Strings are unescaped. A number is the run of sign, digit, point and exponent
        // characters, taken as written.
        const char c = peek();
        if (c == '"') {
            field.value = string();
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            const std::size_t start = i_;
            while (i_ < s_.size() && std::string_view("+-.eE0123456789").find(s_[i_]) != std::string_view::npos) ++i_;
            field.value = std::string(s_.substr(start, i_ - start));
            return true;
        }
        if (word("true") || word("false")) {
            // Both words end in e, and the letter before it is u only in true, so true gives "1"
            // and false gives "0".
            field.value = s_[i_ - 1] == 'e' && s_[i_ - 2] == 'u' ? "1" : "0";
            field.boolean = true;
            return true;
        }
        if (word("null")) return false;
        fail("the value of \"" + BriefText(field.name) + "\" must be a string, a number, true, false or null");
    }

    // Encodes one code point in one to four bytes, chosen by range, e.g. U+00E9 gives C3 A9.
    static void utf8(std::uint32_t cp, std::string& out) {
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

    // Checks that four characters remain, then reads them as one hexadecimal value in either case.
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

    // Starts on the opening quote and returns the unescaped text, leaving the cursor after the
    // closing quote. Bytes of 0x80 and above are copied unchanged, so UTF-8 passes through.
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

}  // namespace

std::vector<JsonField> ParseJsonObjectLine(std::string_view line) { return JsonLine(line).object(); }

// Each pass reads one line. Blank lines still advance row_ so the numbers match the file, and are
// then skipped.
bool JsonLineReader::next(JsonRecord& record) {
    for (;;) {
        if (in_.atEnd()) return false;
        record = JsonRecord{++row_, {}, {}};
        std::string line;
        bool tooLong = false;
        // A \r before \n stays in the line and is later skipped as space. A line of exactly max_
        // bytes is kept, and one more byte marks it too long. The remaining bytes are still
        // consumed, so the next record starts on the next line.
        for (int c = in_.get(); c >= 0 && c != '\n'; c = in_.get()) {
            if (tooLong) continue;
            if (line.size() == max_) {
                tooLong = true;
                std::string().swap(line);
                continue;
            }
            line += static_cast<char>(c);
        }
        if (tooLong) {
            record.problem = RowTooLongProblem(max_);
            return true;
        }
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // A parse error becomes the record's problem instead of ending the batch.
        try {
            record.fields = ParseJsonObjectLine(line);
        } catch (const BatchError& e) {
            record.problem = e.what();
        }
        return true;
    }
}

}  // namespace arvale::cli
