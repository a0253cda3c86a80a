#pragma once
// The economic analysis of a charitable lead annuity trust: the fund projected year by year under an
// assumed asset growth rate (opening balance, growth, the annuity paid, closing balance), shown as a
// schedule and as a chart of the balance against the payments, on screen and on the report's second
// page.

#include <span>
#include <string>
#include <vector>

#include "shell/form/form.h"
#include "shell/report/chart.h"

namespace arvale::calculators {

struct EconomicYear {
    double opening = 0;  // the year's opening balance: the contribution, then last year's closing
    double growth = 0;   // growth credited at the year's end
    double payment = 0;  // the annuity paid during the year
    double closing = 0;  // shown as it falls, even below zero; the next year then grows from zero
};

// The fund over payments.size() years. Growth accrues each period on the balance at the start of the
// period at growth / m and is credited at the year's end; the year's payment goes out in m equal
// parts, whatever the payment timing. A balance that falls below zero is carried on as zero.
std::vector<EconomicYear> ProjectTrust(double contribution, double growth, int m, std::span<const double> payments);

// The grid as a new window shows it: 5 columns, 10,000 rows, the years numbered down column 0.
void PrepareEconomicGrid(form::Control& grid);
// The projection in the grid: the heading row (`growthText` is the growth rate as typed), a row a
// year with whole dollars, and a blank row after the last year.
void ShowEconomicGrid(form::Control& grid, const std::vector<EconomicYear>& years, const std::string& growthText);
// A trust for a life has no projection: the heading row says so, every other cell is blank.
void ShowLifeNotice(form::Control& grid);

// The balance at each year's end as a line (never below zero) and the payments as bars; empty
// without years.
report::Chart EconomicChart(const std::vector<EconomicYear>& years);

}  // namespace arvale::calculators
