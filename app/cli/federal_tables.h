#pragma once
// The actuarial tables of the federal estate and gift tax regulations, printed for one rate the way
// they are published, so a planner can print a whole table or check one against the book. Every
// value comes from the engine operations the calculator windows use, shown with the windows' digits.
//
//   S   single-life factors by age: annuity, life estate, remainder    (7520 rate, mortality table)
//   B   term certain by years 1..60: annuity, income interest, remainder      (7520 rate)
//   K   adjustment for payments at the end of each period, by frequency      (7520 rate)
//   J   the same for payments at the beginning of each period                (7520 rate)
//   U1  unitrust single-life remainder factors by age               (adjusted payout, mortality table)
//   D   unitrust term-certain remainder factors by years 1..60                (adjusted payout)
//   F   unitrust payout adjustment by months to the first payout and frequency (7520 rate)

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace arvale::cli {

// A request the tables cannot answer: an unknown table, a rate that is not a number or not one the
// table is published at, a mortality table the table does not use. what() says which.
struct TableRequestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct FederalTable {
    std::string title;                           // "Table S (3.2): ..."
    std::vector<std::string> header;             // column names
    std::vector<std::vector<std::string>> rows;  // cells as shown; "" where the table has no value
};

// `name` is S, B, K, J, U1 (or U(1)), D or F in any case; `rate` the rate in percent as typed (a
// multiple of 0.2 for the tables of the Section 7520 rate; any payout from 0 up to 100 for U1 and
// D, between the published rates by the regulations' interpolation); `mortality` 2010CM (the
// default, in force from June 2023), 2000CM, 90CM or 80CNSMT, for S and U1 only.
// Throws TableRequestError for a request it cannot answer.
FederalTable BuildFederalTable(const std::string& name, const std::string& rate,
                               const std::optional<std::string>& mortality);

// Aligned columns under the title, or (csv) the header and the rows as comma-separated values.
void WriteFederalTable(std::ostream& out, const FederalTable& table, bool csv);

}  // namespace arvale::cli
