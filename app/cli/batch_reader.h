#pragma once
// The readers of arvale-calc --batch: CSV records and JSON lines, one row at a time from a file or a
// stream, so a batch of any length runs in the memory of one row. A row longer than the limit is
// read past (not kept) and comes back as a bad row saying so.

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace arvale::cli {

// The batch cannot start: the file cannot be read, its header names no control of the window.
struct BatchError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The longest row a batch takes, in bytes (a CSV record, quoted line breaks included, or a JSON line).
inline constexpr std::size_t kMaxBatchRowBytes = 1 << 20;

// Bytes from a reader function, a buffer at a time. The function fills up to n bytes and returns how
// many, 0 at the end; it throws BatchError when the input cannot be read.
class BatchInput {
public:
    using Read = std::function<std::size_t(char* buffer, std::size_t n)>;
    explicit BatchInput(Read read) : read_(std::move(read)) {}
    // A whole text (tests, fuzzing); the text must outlive the input.
    static Read FromText(std::string_view text);

    int peek();  // the next byte (0 .. 255), -1 at the end
    int get();
    bool atEnd() { return peek() < 0; }

private:
    bool fill();
    Read read_;
    std::vector<char> buffer_ = std::vector<char>(1 << 16);
    std::size_t pos_ = 0, end_ = 0;
    bool eof_ = false;
};

// How a batch input begins: a spreadsheet's byte-order mark and the blank lines before the first
// row are read past. `json` when the first character after them is "{".
struct BatchStart {
    bool empty = false;       // nothing but blanks
    bool json = false;
    int rowsBefore = 0;       // blank lines read past (JSON lines count them as rows)
    bool blankFirstRow = false;  // a line break came before the first character (a CSV without a header)
};
BatchStart ReadBatchStart(BatchInput& in);

// --- CSV ---------------------------------------------------------------------------------------

// One record, with its row as a spreadsheet counts it. Quoted fields may hold commas, doubled quotes
// and line breaks; a record whose quotes do not close properly, or that is too long, is kept with the
// problem instead of its fields.
struct CsvRecord {
    int row = 0;
    std::vector<std::string> fields;
    std::string problem;
};

class CsvReader {
public:
    explicit CsvReader(BatchInput& in, std::size_t maxRowBytes = kMaxBatchRowBytes) : in_(in), max_(maxRowBytes) {}
    bool next(CsvRecord& record);  // false at the end of the input

private:
    BatchInput& in_;
    std::size_t max_;
    int row_ = 0;
};

// --- JSON lines --------------------------------------------------------------------------------

// One member of a line's object: a control name and its value. Strings are taken as written, numbers
// as written (digits, sign, point, exponent), true and false as 1 and 0 with `boolean` set (they are
// for check boxes and radio buttons only); a null member leaves its control alone and is not listed.
struct JsonField {
    std::string name;
    std::string value;
    bool boolean = false;
};

struct JsonRecord {
    int row = 0;  // the line
    std::vector<JsonField> fields;
    std::string problem;
};

// One line's object, or BatchError saying what is wrong and where ("not a JSON object at character
// 12: ..."). A name given twice is refused.
std::vector<JsonField> ParseJsonObjectLine(std::string_view line);

class JsonLineReader {
public:
    JsonLineReader(BatchInput& in, int rowsBefore, std::size_t maxRowBytes = kMaxBatchRowBytes)
        : in_(in), max_(maxRowBytes), row_(rowsBefore) {}
    bool next(JsonRecord& record);  // false at the end of the input; blank lines are skipped

private:
    BatchInput& in_;
    std::size_t max_;
    int row_;
};

// "the row is longer than 1048576 bytes"
std::string RowTooLongProblem(std::size_t maxRowBytes);

}  // namespace arvale::cli
