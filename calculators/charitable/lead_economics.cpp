/*
 * Projects a charitable lead annuity trust year by year and presents the result as a schedule and
 * a chart. ProjectTrust produces the EconomicYear rows. ShowEconomicGrid writes them as whole
 * dollars into a grid that PrepareEconomicGrid first set up, and EconomicChart turns the same rows
 * into a balance line and payment bars. ShowLifeNotice takes the schedule's place when a life, not
 * a term, is measured.
 */
#include "calculators/charitable/lead_economics.h"

#include <algorithm>

#include "core/numbers.h"

namespace arvale::calculators {

namespace {

// Year, opening balance, growth, annuity and closing balance, in that column order.
constexpr int kColumns = 5;
constexpr int kPreparedRows = 10000;
constexpr std::uint32_t kNavy = 8388608;  // the schedule's text colour

}  // namespace

std::vector<EconomicYear> ProjectTrust(double contribution, double growth, int m, std::span<const double> payments) {
    const int n = static_cast<int>(payments.size());
    std::vector<EconomicYear> years;
    years.reserve(payments.size());
    double balance = contribution;
    double grown = 0;  // accrued this year, credited at its end
    EconomicYear year;
    year.opening = contribution;
    // One pass per payment period; the loop stops once payments.size() years are recorded, so an
    // empty span gives no years, and m must be at least 1 for the division and the year-end test.
    for (long long period = 1; static_cast<int>(years.size()) < n; ++period) {
        const long double pay = payments[years.size()];
        // Growth accrues on the balance before this period's payment leaves. With a contribution
        // of 1000, growth 0.05, m of 1 and a payment of 100: grown is 50, the balance drops to
        // 900, then rises to 950 at the year's end.
        grown = static_cast<double>(grown + static_cast<long double>(growth) / m * balance);
        balance = static_cast<double>(balance - pay / m);
        const bool yearEnd = period % m == 0;
        if (yearEnd) {
            balance = static_cast<double>(static_cast<long double>(balance) + grown);
            year.growth = grown;
            year.payment = static_cast<double>(pay);
            year.closing = balance;
            years.push_back(year);
            year = EconomicYear{};
            year.opening = balance;  // as it fell: below zero once, before the next year starts from zero
        }
        // The clamp comes after the year is recorded, so a shortfall still shows in closing and in
        // the next opening, while later growth starts from zero; it also applies within a year.
        if (balance < 0) balance = 0;
        // Cleared only after crediting, so accruals add up across all m periods of the year.
        if (yearEnd) grown = 0;
    }
    return years;
}

void PrepareEconomicGrid(form::Control& grid) {
    grid.fixedRows = 1;
    grid.fixedCols = 1;
    grid.fontColour = kNavy;
    grid.colWidths = {80, 120, 120, 110, 120};
    grid.setGridSize(kColumns, kPreparedRows);
    for (int row = 1; row < kPreparedRows; ++row) grid.setCell(0, row, std::to_string(row));
}

void ShowEconomicGrid(form::Control& grid, const std::vector<EconomicYear>& years, const std::string& growthText) {
    const int n = static_cast<int>(years.size());
    const auto dollars = [](const char* pad, double v) { return pad + FormatCurrency(v, 0); };
    // A heading row, n year rows and one trailing blank row.
    grid.setGridSize(kColumns, n + 2);
    grid.clearCells();
    grid.setCell(0, 0, "    Year");
    grid.setCell(1, 0, "Opening Balance");
    grid.setCell(2, 0, "  " + growthText + "%" + " Growth");
    grid.setCell(3, 0, "    Annuity");
    grid.setCell(4, 0, "Closing Balance");
    for (int r = 1; r <= n; ++r) {
        const EconomicYear& y = years[static_cast<std::size_t>(r - 1)];
        grid.setCell(0, r, "       " + std::to_string(r));
        grid.setCell(1, r, dollars("   ", y.opening));
        grid.setCell(2, r, dollars("    ", y.growth));
        grid.setCell(3, r, dollars("    ", y.payment));
        grid.setCell(4, r, dollars("   ", y.closing));
    }
    for (int c = 0; c < kColumns; ++c) grid.setCell(c, n + 1, "   ");
}

void ShowLifeNotice(form::Control& grid) {
    grid.clearCells();
    grid.setCell(0, 0, "For term ");
    grid.setCell(1, 0, "lead trusts only");
}

report::Chart EconomicChart(const std::vector<EconomicYear>& years) {
    report::Chart chart;
    if (years.empty()) return chart;
    chart.title = "Projected Trust Balance and Annuity Payments";
    chart.currency = true;
    report::ChartSeries balance{"Trust balance", report::SeriesStyle::Line, 0x1F4E9A, {}};
    report::ChartSeries paid{"Annuity", report::SeriesStyle::Bars, 0xE0882B, {}};
    for (std::size_t r = 0; r < years.size(); ++r) {
        chart.categories.push_back(std::to_string(r + 1));
        // The schedule shows a year's shortfall as a negative closing balance; the trust itself
        // holds nothing then, and the line stays on zero rather than suggesting a debt.
        balance.values.push_back(std::max(0.0, years[r].closing));
        paid.values.push_back(years[r].payment);
    }
    chart.series = {std::move(paid), std::move(balance)};
    return chart;
}

}  // namespace arvale::calculators
