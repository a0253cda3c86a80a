// Fuzz target: the --batch readers, CSV records and JSON lines, over any bytes, read a few bytes at a
// time (so a row may straddle any number of reads) with a small row limit.
// Checked, besides the sanitizers' findings:
// - rows come back in rising order and no kept row holds more than the limit;
// - CSV: a record read without a problem, written out again with CsvCell, reads back to the same
//   fields;
// - JSON lines: an object read without a problem names no control twice, its true and false are 1
//   and 0, and written out again with JsonString it reads back to the same members.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/cli/batch_reader.h"
#include "app/cli/csv.h"
#include "app/cli/json.h"
#include "core/numbers.h"

namespace {

using namespace arvale::cli;

constexpr std::size_t kLimit = 512;

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

BatchInput::Read Trickle(std::string_view text, std::size_t step) {
    auto inner = BatchInput::FromText(text);
    return [inner, step](char* buffer, std::size_t n) { return inner(buffer, std::min(n, step)); };
}

std::size_t Bytes(const std::vector<std::string>& fields) {
    std::size_t n = 0;
    for (const auto& f : fields) n += f.size();
    return n;
}

void CheckCsv(std::string_view text, std::size_t step) {
    BatchInput in(Trickle(text, step));
    CsvReader reader(in, kLimit);
    CsvRecord r;
    int last = 0;
    while (reader.next(r)) {
        if (r.row != last + 1) Broken("CSV rows out of order");
        last = r.row;
        if (Bytes(r.fields) > kLimit) Broken("a CSV row kept past the limit");
        if (!r.problem.empty()) continue;
        std::string line;
        for (std::size_t k = 0; k < r.fields.size(); ++k) line += (k ? "," : "") + CsvCell(r.fields[k]);
        // A lone empty field is written as an empty line, which reads back as a blank record too.
        line += "\r\n";
        BatchInput again(BatchInput::FromText(line));
        CsvReader back(again, kLimit * 2 + 16);
        CsvRecord b;
        if (!back.next(b) || !b.problem.empty() || b.fields != r.fields) Broken("a CSV record does not read back");
    }
}

void CheckJson(std::string_view text, std::size_t step) {
    BatchInput in(Trickle(text, step));
    const BatchStart start = ReadBatchStart(in);
    if (start.empty) return;
    JsonLineReader reader(in, start.rowsBefore, kLimit);
    JsonRecord r;
    int last = start.rowsBefore;
    while (reader.next(r)) {
        if (r.row <= last) Broken("JSON rows out of order");
        last = r.row;
        if (!r.problem.empty()) continue;
        std::string line = "{";
        for (std::size_t k = 0; k < r.fields.size(); ++k) {
            const JsonField& f = r.fields[k];
            for (std::size_t j = 0; j < k; ++j)
                if (r.fields[j].name == f.name) Broken("a JSON name taken twice");
            if (f.boolean && f.value != "1" && f.value != "0") Broken("true or false not read as 1 or 0");
            if (!f.boolean && f.value.size() > kLimit) Broken("a JSON value kept past the limit");
            line += (k ? ", " : "") + JsonString(f.name) + ": " +
                    (f.boolean ? std::string(f.value == "1" ? "true" : "false") : JsonString(f.value));
        }
        line += "}";
        // JsonString replaces bytes that are no UTF-8; only valid text must come back as it was.
        bool valid = true;
        for (const auto& f : r.fields) valid = valid && arvale::ValidUtf8(f.name) == f.name && arvale::ValidUtf8(f.value) == f.value;
        if (!valid) continue;
        try {
            const auto back = ParseJsonObjectLine(line);
            if (back.size() != r.fields.size()) Broken("a JSON line does not read back");
            for (std::size_t k = 0; k < back.size(); ++k)
                if (back[k].name != r.fields[k].name || back[k].value != r.fields[k].value ||
                    back[k].boolean != r.fields[k].boolean)
                    Broken("a JSON member does not read back");
        } catch (const BatchError&) {
            Broken("a JSON line written from one read is refused");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t step = 1 + data[0] % 7;  // how many bytes each read hands over
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CheckCsv(text, step);
    CheckJson(text, step == 1 ? 4096 : step);
    return 0;
}
