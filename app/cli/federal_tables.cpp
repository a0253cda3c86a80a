/*
 * Builds and prints the federal actuarial tables for one rate. BuildFederalTable reads the table
 * letter, then the mortality table, then the rate, and each of these steps throws
 * TableRequestError on a bad request. It then hands the checked Rate to one builder per kind. Each
 * builder fills a FederalTable with strings that are already formatted, calling the core factor
 * functions row by row. WriteFederalTable prints those strings as CSV or as right-aligned columns
 * under the title.
 */
#include "app/cli/federal_tables.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>

#include "app/cli/csv.h"
#include "core/factors.h"
#include "core/mortality.h"
#include "core/numbers.h"
#include "core/unitrust.h"
#include "rates/section7520.h"

namespace arvale::cli {

namespace {

constexpr int kLastTermYear = 60;  // the term-certain tables run from 1 to 60 years

// The cast to unsigned char keeps bytes above 127 out of toupper's undefined negative range.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

enum class Kind { S, B, K, J, U1, D, F };

// Matching ignores case, and "U(1)" is accepted in the spelling the titles use.
Kind KindOf(const std::string& name) {
    const std::string n = Upper(name);
    if (n == "S") return Kind::S;
    if (n == "B") return Kind::B;
    if (n == "K") return Kind::K;
    if (n == "J") return Kind::J;
    if (n == "U1" || n == "U(1)") return Kind::U1;
    if (n == "D") return Kind::D;
    if (n == "F") return Kind::F;
    throw TableRequestError("unknown table '" + name + "' (S, B, K, J, U1, D or F)");
}

// Only S and U1 read a mortality table. U1 and D take an adjusted payout rate, and every other
// table takes a Section 7520 rate.
bool UsesMortality(Kind kind) { return kind == Kind::S || kind == Kind::U1; }
bool UsesPayoutRate(Kind kind) { return kind == Kind::U1 || kind == Kind::D; }

// U1 is printed as U(1), as the titles write it. The final return is reached only for a value
// outside the enumeration.
const char* Letter(Kind kind) {
    switch (kind) {
    case Kind::S: return "S";
    case Kind::B: return "B";
    case Kind::K: return "K";
    case Kind::J: return "J";
    case Kind::U1: return "U(1)";
    case Kind::D: return "D";
    case Kind::F: return "F";
    }
    return "?";
}

struct Rate {
    double percent;  // as the windows hold it: 3.2
    std::string text;  // as the title shows it: "3.2"
};

// A Section 7520 rate: the tables are published at its multiples of 0.2 percent, and the windows
// refuse any other, as they refuse one outside the bounds every rate is held to (up to 30 percent).
Rate SectionRate(Kind kind, const std::string& text, double r) {
    // Written as a negation so that a NaN fails too, since every comparison with NaN is false.
    if (!(r > 0 && rates::WithinRateBounds(r)))
        throw TableRequestError("--rate " + text + ": give a rate above 0 and at most " +
                                FormatGeneral(rates::kMaxRatePercent) + " percent");
    // Works in whole tenths. 3.2 gives 32, which is even and accepted. 3.3 gives 33, which is odd
    // and refused. 3.25 gives 32.5, which lies 0.5 from the rounded 33 and is refused as no whole
    // tenth. The 1e-9 tolerance absorbs binary error, such as 3.2 * 10 not being exactly 32.
    const long tenths = std::lround(r * 10);
    if (std::fabs(r * 10 - static_cast<double>(tenths)) > 1e-9 || tenths % 2 != 0)
        throw TableRequestError("--rate " + text + ": Table " + Letter(kind) +
                                " is published at the Section 7520 rates, multiples of 0.2 percent");
    // Rebuilding the value from the tenths makes "3.20" and "3.2" give the same double and the
    // same title text "3.2".
    const double percent = static_cast<double>(tenths) / 10.0;  // the double the window's "3.2" reads as
    return {percent, FormatFixed(percent, 1)};
}

// An adjusted payout rate: any rate from 0 up to 100 percent; between the published multiples of
// 0.2 percent the factor is interpolated, as in the unitrust windows.
Rate PayoutRate(const std::string& text, double r) {
    // Zero is allowed and 100 is not. The text keeps general formatting, so 5.25 stays 5.25 in the
    // title instead of being cut to one decimal.
    if (!(r >= 0 && r < 100))
        throw TableRequestError("--rate " + text + ": give an adjusted payout rate of at least 0 and below 100 percent");
    return {r, FormatGeneral(r)};
}

// The letter must already be known, because it decides which of the two rate rules applies.
Rate ReadRate(Kind kind, const std::string& text) {
    double r;
    try {
        r = StrToFloat(text);
    } catch (const ConvertError&) {
        throw TableRequestError("--rate '" + text + "' is not a number (write the rate in percent, e.g. 3.2)");
    }
    return UsesPayoutRate(kind) ? PayoutRate(text, r) : SectionRate(kind, text, r);
}

// Tables without mortality still get 2010CM back, so BuildFederalTable can pass one table to every
// builder; only the S and U1 builders read it.
const MortalityTable& ReadMortality(Kind kind, const std::optional<std::string>& name) {
    if (!UsesMortality(kind)) {
        if (name) throw TableRequestError(std::string("Table ") + Letter(kind) + " does not use a mortality table; leave out --mortality");
        return MortalityTable::ForCode(kTable2010CM);
    }
    if (!name) return MortalityTable::ForCode(kTable2010CM);  // in force for valuation dates from June 2023
    // Compared by name, ignoring case, against the four tables the error message lists.
    for (int code : {kTable2010CM, kTable2000CM, kTable90CM, kTable80CNSMT}) {
        const MortalityTable& table = MortalityTable::ForCode(code);
        if (Upper(table.name()) == Upper(*name)) return table;
    }
    throw TableRequestError("--mortality '" + *name + "' is not a mortality table (2010CM, 2000CM, 90CM or 80CNSMT)");
}

std::string Percent(const Rate& rate) { return rate.text + " percent"; }

// Every row comes from the remainder factor for that age: the annuity and life estate are derived
// from it. The annuity is shown to 4 decimals and the others to 5. The rate in percent is divided
// by 100, so 3.2 becomes 0.032.
FederalTable SingleLife(const MortalityTable& table, const Rate& rate) {
    const double i = rate.percent / 100;
    FederalTable t{"Table S (" + rate.text + "): single life factors based on Life Table " + table.name() +
                       ", interest at " + Percent(rate),
                   {"Age", "Annuity", "Life Estate", "Remainder"},
                   {}};
    // The remainder factors for all ages are computed once; the rows then cover ages 0 through
    // kMortalityAges - 1.
    const auto remainders = SingleLifeRemainderFactors(table, i);
    for (int age = 0; age < kMortalityAges; ++age) {
        const double r = remainders[age];
        t.rows.push_back({std::to_string(age), FormatFixed(LifeAnnuityFactor(r, i), 4),
                          FormatFixed(LifeEstateFactor(r), 5), FormatFixed(Round(r, 5), 5)});
    }
    return t;
}

FederalTable TermCertain(const Rate& rate) {
    const double i = rate.percent / 100;
    FederalTable t{"Table B (" + rate.text + "): term certain annuity, income interest and remainder factors, interest at " +
                       Percent(rate),
                   {"Years", "Annuity", "Income Interest", "Remainder"},
                   {}};
    // Rows 1 through 60 years, each factor computed on its own from i and n.
    for (int n = 1; n <= kLastTermYear; ++n) {
        t.rows.push_back({std::to_string(n), FormatFixed(TermAnnuityFactor(i, n), 4),
                          FormatFixed(TermIncomeFactor(i, n), 6), FormatFixed(TermRemainderFactor(i, n), 6)});
    }
    return t;
}

FederalTable FrequencyAdjustment(Kind kind, const Rate& rate) {
    const double i = rate.percent / 100;
    const bool beginning = kind == Kind::J;
    // K and J share this builder: J uses beginning-of-period factors and K end-of-period ones. The
    // single row holds the rate as "3.2%" followed by one factor for each payment frequency.
    FederalTable t{std::string("Table ") + Letter(kind) + ": adjustment factors for annuities payable at the " +
                       (beginning ? "beginning" : "end") + " of each interval, interest at " + Percent(rate),
                   {"Interest Rate", "Annual", "Semiannual", "Quarterly", "Monthly", "Weekly"},
                   {{rate.text + "%"}}};
    // 1, 2, 4, 12 and 52 payments a year, in the order of the Annual to Weekly headers.
    for (int m : {1, 2, 4, 12, 52})
        t.rows[0].push_back(FormatFixed(beginning ? BeginningOfPeriodAdjustment(i, m) : EndOfPeriodAdjustment(i, m), 4));
    return t;
}

FederalTable UnitrustSingleLife(const MortalityTable& table, const Rate& rate) {
    // Here the rate is the adjusted payout, so 5.25 percent becomes 0.0525.
    const double payout = rate.percent / 100;
    FederalTable t{"Table U(1): unitrust single life remainder factors based on Life Table " + table.name() +
                       ", adjusted payout rate " + Percent(rate),
                   {"Age", "Remainder"},
                   {}};
    for (int age = 0; age < kMortalityAges; ++age)
        t.rows.push_back({std::to_string(age), FormatFixed(UnitrustRemainderFactor(table, payout, {age}), 5)});
    return t;
}

FederalTable UnitrustTermCertain(const Rate& rate) {
    const double payout = rate.percent / 100;
    FederalTable t{"Table D: unitrust remainder factors, term certain, adjusted payout rate " + Percent(rate),
                   {"Years", "Remainder"},
                   {}};
    for (int n = 1; n <= kLastTermYear; ++n)
        t.rows.push_back({std::to_string(n), FormatFixed(UnitrustTermRemainderFactor(payout, n), 6)});
    return t;
}

// Rows by whole months from the annual valuation date to the first payout ("at least L but less
// than L + 1"; the last row is exactly 12), columns by payments a year; a lag longer than the
// period has no value.
FederalTable PayoutAdjustment(const Rate& rate) {
    const double i = rate.percent / 100;
    FederalTable t{"Table F (" + rate.text + "): factors for computing adjusted payout rates for unitrusts, interest at " +
                       Percent(rate),
                   {"At Least", "But Less Than", "Annual", "Semiannual", "Quarterly", "Monthly"},
                   {}};
    // Thirteen rows, for lags 0 through 12. The last row's "But Less Than" cell is blank because
    // its lag is exactly 12.
    for (int lag = 0; lag <= 12; ++lag) {
        std::vector<std::string> row{std::to_string(lag), lag < 12 ? std::to_string(lag + 1) : ""};
        for (int m : {1, 2, 4, 12})
            row.push_back(lag <= 12 / m ? FormatFixed(UnitrustAdjustmentFactor(i, m, lag), 6) : "");
        t.rows.push_back(std::move(row));
    }
    return t;
}

}  // namespace

FederalTable BuildFederalTable(const std::string& name, const std::string& rate,
                               const std::optional<std::string>& mortality) {
    // This order decides which error is reported: an unknown letter first, then a mortality name,
    // then the rate.
    const Kind kind = KindOf(name);
    const MortalityTable& table = ReadMortality(kind, mortality);
    const Rate r = ReadRate(kind, rate);
    switch (kind) {
    case Kind::S: return SingleLife(table, r);
    case Kind::B: return TermCertain(r);
    case Kind::K:
    case Kind::J: return FrequencyAdjustment(kind, r);
    case Kind::U1: return UnitrustSingleLife(table, r);
    case Kind::D: return UnitrustTermCertain(r);
    case Kind::F: return PayoutAdjustment(r);
    }
    // Reached only if kind holds a value outside the enumeration, since every case above returns.
    throw TableRequestError("unknown table '" + name + "'");
}

// CSV output has no title line, and each cell is quoted by CsvCell where needed.
void WriteFederalTable(std::ostream& out, const FederalTable& table, bool csv) {
    if (csv) {
        auto line = [&](const std::vector<std::string>& cells) {
            for (std::size_t c = 0; c < cells.size(); ++c) out << (c ? "," : "") << CsvCell(cells[c]);
            out << '\n';
        };
        line(table.header);
        for (const auto& row : table.rows) line(row);
        return;
    }
    // Each column is as wide as its widest cell, header included. This relies on every builder
    // making rows exactly as long as the header.
    std::vector<std::size_t> width(table.header.size());
    for (std::size_t c = 0; c < width.size(); ++c) {
        width[c] = table.header[c].size();
        for (const auto& row : table.rows) width[c] = std::max(width[c], row[c].size());
    }
    auto line = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (std::size_t c = 0; c < cells.size(); ++c)
            text += (c ? "  " : "") + std::string(width[c] - cells[c].size(), ' ') + cells[c];
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << '\n';
    };
    // The title is followed by one blank line, then the header and the rows.
    out << table.title << "\n\n";
    line(table.header);
    for (const auto& row : table.rows) line(row);
}

}  // namespace arvale::cli
