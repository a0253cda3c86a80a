#pragma once
// Amortization: a level-payment loan solved for whichever of principal, rate, term and payment is
// unknown, then laid out payment by payment from the loan date, with a totals line for each calendar
// year, grand totals and an annual summary.

#include <optional>
#include <string>
#include <vector>

#include "shell/form/calculator.h"
#include "shell/form/date.h"
#include "shell/form/groups.h"
#include "shell/form/input_bounds.h"

namespace arvale::calculators {

// The payment, principal and term of a loan of n payments at the rate i per period. The windows
// refuse a zero rate, term, principal or payment before asking.
double LoanPayment(double principal, double i, double n);  // P i / (1 - (1 + i)^-n)
double LoanPrincipal(double payment, double i, double n);  // PMT (1 - (1 + i)^-n) / i
// Years of m payments a year that repay the principal; needs a payment above the interest i P.
double LoanYears(double principal, double i, double payment, int m);
// The annual rate (a fraction, rounded to five decimals as the window shows it to three in percent)
// at which n payments a year of m repay the principal; nullopt when no positive rate does, that is
// when n payments do not even add up to the principal.
std::optional<double> LoanAnnualRate(double principal, double payment, double n, int m);

// A loan as its schedule is laid out: the figures as the window shows them after Calculate (the
// amounts in cents, the rate in thousandths of a percent).
struct Loan {
    double principal = 0;
    double annualPercent = 0;
    double years = 0;
    double payment = 0;
    int m = 12;  // 1, 2, 4 or 12 payments a year
    form::Date date{};
};

// The number of payments the schedule lays out: every r = 1, 2, ... below years x m + 1.
long long ScheduledPayments(double years, int m);
// Schedules are kept to this many years of payments (a term typed as 99999999 years would never end),
// to amounts whose cents a double still holds, and to rates no loan comes near.
inline constexpr int kLongestScheduleYears = 1000;
inline constexpr double kLargestAmount = form::kMostAmount;  // dollars
inline constexpr double kLargestPercent = 1e9;

using Cells = std::vector<std::vector<std::string>>;  // [row][column], row 0 .. 2 the headings

struct AmortizationTables {
    Cells schedule;  // six columns: number, date, payment, interest, principal, balance
    Cells summary;   // six columns: -, year, payments, interest, principal, balance
};

// The payment schedule and the annual summary of a loan. Each payment's interest and principal are
// the exact amounts rounded to cents apart (half to even), so they may differ from the payment by a
// cent; the last payment of the term (or an earlier one that the level payment would overpay) pays the
// balance and its interest, so every schedule ends owing nothing. A loan beyond the limits above is the
// runtime's overflow fault.
AmortizationTables Amortize(const Loan& loan);
// The heading rows of both tables alone, as the window shows them before a calculation.
AmortizationTables AmortizationHeadings();

class Tamortform : public form::CalculatorForm {
public:
    Tamortform();
    void MarkResultsStale() override;
    void MarkResultsCurrent() override;

private:
    void reportValues(form::ReportValues& v) override;
    void FormCreate();
    void FormClose();
    void calcbuttonClick();
    void clearbuttonClick();
    void amort2buttonClick();
    void unknownClick();
    void TabbedNotebook1Change();
    void printChosen(const std::string& grid);

    void applyUnknown();
    std::string unknownField() const;
    std::string inputFocus() const;  // the principal field, or the rate when the principal is unknown
    Loan loanOnScreen();
    void showTables(const Loan& loan);

    form::FrequencyList frequency_;
    std::string printGrid_ = "amortgrid";  // the grid the report schedules
};

}  // namespace arvale::calculators
