#pragma once
// arvale-calc CLASS --batch FILE: many cases of one calculator window, one a row.
//
// The file is CSV whose header names the controls (names match regardless of case), or JSON lines,
// one object of control names and values a line ("-" reads standard input; a first character "{"
// means JSON lines). Every row is calculated in a fresh window, exactly as a single run enters its
// CONTROL=VALUE arguments (those given on the command line are entered first, in every row); an
// empty CSV cell leaves its control as the window starts.
//
// The output has one row per case, in the order of the file: CSV (row, status, each result field,
// messages) or, with --json, JSON lines ({"row", "status", "window", "inputs", "results",
// "messages"}). The row is the case's row in the file as a spreadsheet counts it (the CSV header is
// row 1) or, for JSON lines, its line. The status is
//   completed  the calculation completed;
//   stopped    the window stopped it: a field check, a refusal or a fault (its messages say which);
//   rejected   the row itself is wrong: an unknown control, a value the control cannot take, a
//              malformed line (the message says what, and standard error repeats it with the row).
// A bad row never stops the others. The file is read and answered a row at a time, so its length
// does not matter; a row longer than kMaxBatchRowBytes is rejected ("the row is longer than ...").
// JSON lines refuse a name given twice (or two names of one control) and true or false for anything
// but a check box or a radio button.

#include "app/cli/batch_reader.h"

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace arvale::cli {

struct BatchRequest {
    std::string className;  // a registered window class
    std::string path;       // the file, or "-" for standard input
    std::vector<std::pair<std::string, std::string>> assignments;  // entered first in every case
    bool json = false;      // JSON lines out instead of CSV
};

// Runs every case, writing one output row each to `out` and the reasons for rejected rows to
// `err`. Returns 0 when every case completed and 1 when any was stopped or rejected; throws
// BatchError when the batch cannot start.
int RunBatch(const BatchRequest& request, std::istream& standardInput, std::ostream& out, std::ostream& err);

}  // namespace arvale::cli
