#include "calculators/finance/amortization.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "calculators/finance/tvm.h"
#include "calculators/finance/unknowns.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

// ---------------------------------------------------------------------------------------------------
// The loan

double LoanPayment(double principal, double i, double n) {
    return Checked(static_cast<double>(principal / DiscountFactor(i, n)));
}

double LoanPrincipal(double payment, double i, double n) {
    return Checked(static_cast<double>(payment * DiscountFactor(i, n)));
}

double LoanYears(double principal, double i, double payment, int m) {
    const long double payments =
        -std::log1p(-static_cast<long double>(i) * principal / payment) / std::log1p(static_cast<long double>(i));
    return Checked(static_cast<double>(payments / m));
}

std::optional<double> LoanAnnualRate(double principal, double payment, double n, int m) {
    // The payment grows with the rate, from P / n at no interest to beyond any bound, so a payment
    // above P / n has exactly one rate; the search brackets it and closes in on it to the last digit.
    const std::optional<long double> periodic =
        SolvePositiveRate([&](long double j) { return principal / DiscountFactor(j, n) - payment; });
    if (!periodic) return std::nullopt;
    return Round(*periodic * m, 5);
}

// ---------------------------------------------------------------------------------------------------
// The schedule

long long ScheduledPayments(double years, int m) {
    const long double end = static_cast<long double>(years) * m + 1;
    if (!(end > 1)) return 0;
    // r = 1, 2, ... while r < end; a term too long for any schedule still gives a count (refused later)
    return static_cast<long long>(std::ceil(std::min(end, 1e15L))) - 1;
}

namespace {

constexpr int kColumns = 6;

using Wide = __int128;  // cents times the rate's denominator: beyond 64 bits for large loans

Wide Cents(double dollars) { return std::llround(static_cast<long double>(dollars) * 100); }

std::string Money(Wide cents) { return FormatCurrency(static_cast<double>(static_cast<long double>(cents) / 100), 2); }

// num / den (den > 0) rounded to the nearest integer, an exact half to the even one.
Wide DivideHalfEven(Wide num, Wide den) {
    Wide q = num / den, r = num % den;
    if (r < 0) {  // floor division
        r += den;
        --q;
    }
    if (2 * r > den || (2 * r == den && (q & 1) != 0)) ++q;
    return q;
}

std::string PaymentDate(const form::Date& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", d.month, d.day, d.year);
    return text;
}

}  // namespace

AmortizationTables AmortizationHeadings() {
    const std::vector<std::string> blank(kColumns);
    return {{blank,
             {"Number", "  Payment", "Payment", "Interest", "Principal", "Balance"},
             {"", "   Dates ", "", "", "", ""}},
            {blank, {"", "Year", "Payments", "Interest", "Principal", "Balance"}, blank}};
}

AmortizationTables Amortize(const Loan& loan) {
    const long long payments = ScheduledPayments(loan.years, loan.m);
    const int monthsApart = form::MonthsPerPeriod(loan.m);
    if (payments > static_cast<long long>(kLongestScheduleYears) * loan.m || monthsApart == 0 ||
        !(std::fabs(loan.principal) < kLargestAmount && std::fabs(loan.payment) < kLargestAmount &&
          std::fabs(loan.annualPercent) < kLargestPercent))
        throw Overflow();
    // Cents and the rate per period as the exact fraction rate / den: every interest and principal
    // is the true amount rounded half to even, never a binary neighbour of it.
    const Wide rate = std::llround(static_cast<long double>(loan.annualPercent) * 1000);  // thousandths of a percent
    const Wide den = Wide{100000} * loan.m;
    const Wide level = Cents(loan.payment);
    const std::vector<std::string> blank(kColumns);

    AmortizationTables t = AmortizationHeadings();
    Cells& s = t.schedule;
    s.reserve(static_cast<std::size_t>(payments + payments / loan.m * 2 + 12));

    Wide balance = Cents(loan.principal);
    int year = loan.date.year;
    Wide yearPaid = 0, yearInterest = 0, yearPrincipal = 0, totalPaid = 0, totalInterest = 0;
    int lastYear = year;
    auto totalsRow = [&](int labelYear) {
        s.push_back({std::to_string(labelYear) + " Totals", "", Money(yearPaid), Money(yearInterest),
                     Money(yearPrincipal), ""});
    };

    for (long long r = 1; r <= payments; ++r) {
        const form::Date due = form::AddMonths(loan.date, static_cast<int>(r * monthsApart));
        if (loan.m > 1 && due.year > year) {
            totalsRow(due.year - 1);
            s.push_back(blank);
            yearPaid = yearInterest = yearPrincipal = 0;
            ++year;
        }
        // A loan paid off early (a payment rounded up, a term rounded up to hundredths of a year)
        // has nothing left to pay: no rows of zeros after it.
        if (balance <= 0) break;

        const Wide interest = DivideHalfEven(balance * rate, den);
        Wide paid, principal;
        if (r == payments || level * den > balance * (den + rate)) {
            // The last payment settles the loan: the balance and its interest, whether the level
            // payment, rounded to cents, would leave a little owing or overpay it.
            principal = balance;
            paid = interest + principal;
        } else {
            paid = level;
            principal = DivideHalfEven(level * den - balance * rate, den);
        }
        balance -= principal;

        s.push_back({"     " + std::to_string(r), PaymentDate(due), Money(paid), Money(interest), Money(principal),
                     Money(balance)});
        yearPaid += paid;
        yearInterest += interest;
        yearPrincipal += principal;
        totalPaid += paid;
        totalInterest += interest;
        lastYear = due.year;
    }

    // The last year's totals, then the grand totals under a rule. Annual payments have no yearly
    // totals: the row is left blank.
    const std::size_t lastTotals = s.size();
    if (loan.m > 1) {
        totalsRow(lastYear);
        s.push_back(blank);
    } else {
        s.push_back(blank);
    }
    s.push_back({"", "", "==========", "==========", "==========", ""});
    s.push_back({"GRAND TOTALS", "", Money(totalPaid), Money(totalInterest), Money(Cents(loan.principal)), ""});
    s.resize(lastTotals + 5, blank);

    // The summary: one row per yearly totals row, with the balance after that year's last payment.
    Cells& y = t.summary;
    for (std::size_t k = 3; k < s.size(); ++k) {
        if (s[k][0].find("Totals") == std::string::npos) continue;
        y.push_back({"", s[k][0], s[k][2], s[k][3], s[k][4], s[k - 1][5]});
    }
    y.push_back(blank);
    y.push_back(s[lastTotals + (loan.m > 1 ? 3 : 2)]);
    return t;
}

// ---------------------------------------------------------------------------------------------------
// The window

namespace {

constexpr const char* kPages = "TabbedNotebook1";
constexpr const char* kInputPage = "LoanAssumptions";
constexpr const char* kSchedulePage = "FullSchedule";
constexpr const char* kSummaryPage = "AnnualSummary";
constexpr const char* kPrincipal = "principalstring";
constexpr const char* kInterest = "intereststring";
constexpr const char* kTerm = "Termstring";
constexpr const char* kPayment = "paymentstring";
constexpr const char* kDate = "DateTimePicker1";
constexpr const char* kSchedule = "amortgrid";
constexpr const char* kSummary = "annualgrid";
constexpr const char* kPrintItems[] = {"AnnualSummary1", "FullSchedule1"};

constexpr UnknownButton kUnknowns[] = {{"principalbutton", "Principal Amount", kPrincipal},
                                       {"interestbutton", "Interest Rate", kInterest},
                                       {"termbutton", "Term in Years", kTerm},
                                       {"paymentbutton", "Payment", kPayment}};

constexpr double kOldDayNumbersFrom = 693595;
constexpr double kOldDayNumberOffset = 693594;

form::Control ScheduleGrid(const char* name, const char* page, std::vector<int> widths) {
    form::Control g = form::Grid(name, page);
    g.fixedRows = 3;
    g.colWidths = std::move(widths);
    g.fontColour = form::colour::Navy;
    return g;
}

void FillGrid(form::Control& grid, const Cells& cells) {
    grid.setGridSize(kColumns, static_cast<int>(cells.size()));
    for (std::size_t r = 0; r < cells.size(); ++r)
        for (std::size_t c = 0; c < cells[r].size(); ++c)
            grid.setCell(static_cast<int>(c), static_cast<int>(r), cells[r][c]);
}

}  // namespace

Tamortform::Tamortform()
    : CalculatorForm("Tamortform", "Amortization", 144),
      frequency_(*this, {.weekly = false, .name = "freqstring", .label = "Payment Frequency", .parent = kInputPage}) {
    addFrame("Loan Amortization ", form::StandardToolbar(), {.previewCaption = "&Print"});
    findMenu("Print1")->items = {{kPrintItems[0], "&Annual Summary", false, true, 0, {}},
                                 {kPrintItems[1], "&Full Schedule", false, true, 0, {}}};

    add(form::Pages(kPages));
    add(form::Page(kInputPage, "Loan Assumptions", kPages));
    add(form::Page(kSchedulePage, "Full Amortization Schedule", kPages));
    add(form::Page(kSummaryPage, "Annual Payment Summary", kPages));

    add(form::Label("unknownlabel", "Select unknown variable:", kInputPage));
    // The input page: each field beside the button that makes it the unknown.
    for (const UnknownButton& u : kUnknowns) {
        const std::string_view name = u.field;
        form::Control field = name == kInterest || name == kTerm
                                  ? form::Edit(u.field, "", kInputPage, name == kInterest ? 6 : 8)
                                  : form::MoneyEdit(u.field, "", kInputPage);
        field.helpContext = name == kInterest ? 146 : 42;
        AddUnknownRow(*this, u, std::move(field), name == kInterest);
    }
    frequency_.add();
    form::Control date = form::DatePicker(kDate, "Date of Loan  ", kInputPage);
    date.helpContext = 42;
    add(std::move(date));
    add(form::Button(calcButton, form::kCalculateCaption, kInputPage));
    for (const auto& [name, label] : {std::pair{"clearbutton", "C&lear"}, std::pair{"amort2button", "&Amortize!"}}) {
        form::Control b = form::Button(name, label, kInputPage);
        b.sameRow = true;
        add(std::move(b));
    }
    (*this)["amort2button"].enabled = false;  // a schedule needs a calculated loan

    add(ScheduleGrid(kSchedule, kSchedulePage, {135, 145, 175, 175, 175, 185}));
    add(ScheduleGrid(kSummary, kSummaryPage, {170, 145, 175, 185, 175, 185}));
    firstInput = kPrincipal;

    caseFile = {
        .extension = "amt",
        .filter = "Amortization|*.amt",
        .code = 212,
        .width = form::CaseWidth::Real48,
        .wrongCodeMessage = "Wrong input for this amortization tables",
    };
    caseFile.fields = {
        form::MoneyTextField(*this, kPrincipal),
        // The rate and the term as their fields show them: a term solved for (20.93 years) opens as
        // 20.93, not rounded to whole years.
        form::TextField(*this, kInterest),
        form::TextField(*this, kTerm),
        form::MoneyTextField(*this, kPayment),
        frequency_.caseField(),
        // The loan date as a day serial; one above 693,595 counts from 1 January of the year 1 (an
        // older way of storing it), and a damaged one opens as the nearest date the picker shows.
        {[this] { return form::DateSerial((*this)[kDate].date); },
         [this](double v) {
             if (v > kOldDayNumbersFrom) v -= kOldDayNumberOffset;
             form::Control& picker = (*this)[kDate];
             const form::Date d = std::clamp(form::DateFromSerial(v), picker.minDate, picker.maxDate);
             if (d == picker.date) return;
             picker.date = d;
             MarkResultsStale();
         }},
    };
    // Added after the original 7 values: the unknown solved for (1 principal, 2 rate, 3 term,
    // 4 payment); older files lack it and open solved for the unknown shown.
    caseFile.tail = form::AppendedFields({form::RadioField(
        *this, {{kUnknowns[0].button, 1}, {kUnknowns[1].button, 2}, {kUnknowns[2].button, 3}, {kUnknowns[3].button, 4}})});
    reportTemplate = "amortization";
    reportDataSets["frxUserDataSet1"] = kSchedule;

    on("FormCreate", [this] { FormCreate(); });
    on("FormClose", [this] { FormClose(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("clearbuttonClick", [this] { clearbuttonClick(); });
    on("amort2buttonClick", [this] { amort2buttonClick(); });
    for (const UnknownButton& u : kUnknowns) {
        on(std::string(u.button) + "Click", [this] { unknownClick(); });
        on(std::string(u.field) + "Change", [this] { MarkResultsStale(); });
    }
    on(std::string(kInterest) + "Exit", [this] { rewriteEditedNumber(kInterest, 3); });
    on(std::string(kTerm) + "Exit", [this] { rewriteEditedNumber(kTerm, 0); });
    on(std::string(kDate) + "Change", [this] { MarkResultsStale(); });
    on(std::string(kPages) + "Change", [this] { TabbedNotebook1Change(); });
    // The toolbar's button pops up the File menu's two Print items beside the toolbar.
    on("BitBtn3Click", [this] {
        if (!resultsCurrent()) return;
        if (const std::optional<std::string> item = services().choosePopupItem(findMenu("Print1")->items, 10, 40))
            chooseMenu(*item);
    });
    on(std::string(kPrintItems[0]) + "Click", [this] { printChosen(kSummary); });
    on(std::string(kPrintItems[1]) + "Click", [this] { printChosen(kSchedule); });
}

void Tamortform::FormCreate() {
    // Set directly: opening the window is no change of the user's.
    (*this)[kDate].date = services().today();
    (*this)[kInterest].text = "0";
    (*this)[kTerm].text = "0";
    frequency_.selectForM(12);
    setChecked("paymentbutton");
    applyUnknown();
    const AmortizationTables headings = AmortizationHeadings();
    FillGrid((*this)[kSchedule], headings.schedule);
    FillGrid((*this)[kSummary], headings.summary);
}

void Tamortform::FormClose() { (*this)[kPages].pageIndex = 0; }

std::string Tamortform::unknownField() const { return CheckedUnknown(*this, kUnknowns); }

std::string Tamortform::inputFocus() const { return unknownField() == kPrincipal ? kInterest : kPrincipal; }

void Tamortform::applyUnknown() {
    const std::string unknown = unknownField();
    TabStopAtChecked(*this, kUnknowns);
    for (const UnknownButton& u : kUnknowns) {
        form::Control& f = (*this)[u.field];
        const bool isUnknown = unknown == u.field;
        f.readOnly = isUnknown;
        f.tabStop = !isUnknown;
        f.colour = isUnknown ? form::colour::Aqua : form::colour::White;
        f.fontColour = isUnknown ? form::colour::Gray : form::colour::Black;
    }
}

void Tamortform::unknownClick() {
    applyUnknown();
    setFocus(inputFocus());
}

void Tamortform::MarkResultsStale() {
    CalculatorForm::MarkResultsStale();
    (*this)["amort2button"].enabled = false;
    for (const char* item : kPrintItems) findMenu(item)->enabled = false;
    (*this)[unknownField()].fontColour = form::colour::Gray;
}

void Tamortform::MarkResultsCurrent() {
    CalculatorForm::MarkResultsCurrent();
    (*this)["amort2button"].enabled = true;
    for (const char* item : kPrintItems) findMenu(item)->enabled = true;
    for (const UnknownButton& u : kUnknowns) (*this)[u.field].fontColour = form::colour::Black;
}

Loan Tamortform::loanOnScreen() {
    Loan loan;
    loan.principal = shownNumber(kPrincipal);
    loan.annualPercent = shownNumber(kInterest);
    loan.years = shownNumber(kTerm);
    loan.payment = shownNumber(kPayment);
    loan.m = frequency_.m();
    loan.date = (*this)[kDate].date;
    return loan;
}

void Tamortform::showTables(const Loan& loan) {
    const AmortizationTables tables = Amortize(loan);
    FillGrid((*this)[kSchedule], tables.schedule);
    FillGrid((*this)[kSummary], tables.summary);
}

void Tamortform::calcbuttonClick() {
    const std::string unknown = unknownField();
    const int m = frequency_.m();
    // The unknown's field is not read: after Clear it may well be empty.
    const auto known = [&](const char* name) { return unknown == name ? 0 : shownNumber(name); };
    double principal = known(kPrincipal);
    double percent = known(kInterest);
    double years = known(kTerm);
    double payment = known(kPayment);

    // What the formulas divide by, or take the logarithm of, must be above zero.
    if (unknown != kPrincipal && !(principal > 0))
        return (void)refuse(kPrincipal, "Enter a principal amount greater than zero.");
    if (unknown != kInterest && !(percent > 0))
        return (void)refuse(kInterest, "Enter an interest rate greater than zero.");
    if (unknown != kTerm && !(years > 0)) return (void)refuse(kTerm, "Enter a term greater than zero.");
    if (unknown != kTerm && years > kLongestScheduleYears)
        return (void)refuse(kTerm, "Enter a term of no more than 1,000 years.");
    if (unknown != kPayment && !(payment > 0)) return (void)refuse(kPayment, "Enter a payment greater than zero.");
    // Beyond these no schedule could show the cents.
    const std::string amountLimit = "Enter an amount below " + FormatCurrency(kLargestAmount) + ".";
    if (unknown != kPrincipal && !(principal < kLargestAmount)) return (void)refuse(kPrincipal, amountLimit);
    if (unknown != kInterest && !(percent < kLargestPercent))
        return (void)refuse(kInterest, "Enter an interest rate below 1,000,000,000%.");
    if (unknown != kPayment && !(payment < kLargestAmount)) return (void)refuse(kPayment, amountLimit);

    const double i = percent / 100 / m;
    const double n = years * m;
    if (unknown == kPayment) {
        payment = LoanPayment(principal, i, n);
    } else if (unknown == kPrincipal) {
        principal = LoanPrincipal(payment, i, n);
    } else if (unknown == kTerm) {
        if (!(payment > i * principal))
            return (void)refuse(
                kPayment, "The payment is not more than the interest on the principal, so the loan is never repaid.");
        years = LoanYears(principal, i, payment, m);
        if (years > kLongestScheduleYears)
            return (void)refuse(kPayment, "This payment would take more than 1,000 years to repay the loan.");
    } else {
        const std::optional<double> rate = LoanAnnualRate(principal, payment, n, m);
        if (!rate) return (void)refuse(kPayment, "Answer out of range");
        percent = *rate * 100;
    }

    if (!(principal < kLargestAmount && payment < kLargestAmount && percent < kLargestPercent))
        return (void)refuse(inputFocus(), "Answer out of range");

    // The four fields as Calculate leaves them; the schedule is laid out from exactly those figures.
    const std::string principalText = FormatCurrency(Checked(principal));
    const std::string percentText = FormatFixed(Checked(percent), 3);
    const std::string yearsText = FormatFixed(Checked(years), 2);
    const std::string paymentText = FormatCurrency(Checked(payment));
    Loan loan;
    loan.principal = form::MoneyTextValue(principalText);
    loan.annualPercent = StrToFloat(percentText);
    loan.years = StrToFloat(yearsText);
    loan.payment = form::MoneyTextValue(paymentText);
    loan.m = m;
    loan.date = (*this)[kDate].date;
    const AmortizationTables tables = Amortize(loan);  // a fault here leaves the window as it was

    setAmount(kPrincipal, loan.principal);
    setText(kInterest, percentText);
    setText(kTerm, yearsText);
    setAmount(kPayment, loan.payment);
    (*this)[kInterest].edited = (*this)[kTerm].edited = false;
    FillGrid((*this)[kSchedule], tables.schedule);
    FillGrid((*this)[kSummary], tables.summary);
    MarkResultsCurrent();
    const int page = (*this)[kPages].pageIndex;
    setFocus(page == 1 ? kSchedule : page == 2 ? kSummary : inputFocus());
}

void Tamortform::amort2buttonClick() {
    const Loan loan = loanOnScreen();
    // The button is enabled only while the fields hold a calculated loan; this keeps a term no
    // schedule could lay out from reaching it in any case.
    if (!(loan.years > 0 && loan.years <= kLongestScheduleYears))
        return (void)refuse(kTerm, "Enter a term greater than zero.");
    showTables(loan);
}

void Tamortform::clearbuttonClick() {
    setText(kPrincipal, "0");
    setText(kInterest, "");
    setText(kTerm, "");
    setText(kPayment, "0");
    frequency_.selectForM(12);
    MarkResultsStale();
    setFocus(kPrincipal);
}

void Tamortform::TabbedNotebook1Change() {
    form::Control& pages = (*this)[kPages];
    const int page = pages.pageIndex;
    if (page == 0) {
        setFocus(inputFocus());
        return;
    }
    // The report prints the schedule last looked at, or last chosen from the Print items.
    printGrid_ = page == 1 ? kSchedule : kSummary;
    reportDataSets["frxUserDataSet1"] = printGrid_;
    if ((*this)[calcButton].caption == recalculateCaption) {
        // Calculated on the input page, so that a refusal can put the focus on its field there.
        pages.pageIndex = 0;
        if (!fire(calcButton + "Click") || !resultsCurrent()) return;
        pages.pageIndex = page;
    }
    setFocus(page == 1 ? kSchedule : kSummary);
}

void Tamortform::printChosen(const std::string& grid) {
    if (!resultsCurrent()) return;
    printGrid_ = grid;
    reportDataSets["frxUserDataSet1"] = grid;
    PreviewReport();
}

void Tamortform::reportValues(form::ReportValues& v) {
    const int m = form::FrequencyFromWord(frequency_.word());
    std::string periodic, daily;
    try {
        const long double percent = StrToFloat((*this)[kInterest].text);
        periodic = FormatFixed(static_cast<double>(percent / m), 5) + " %";
        daily = FormatFixed(static_cast<double>(percent / 365), 5) + " %";
    } catch (const ConvertError&) {
        // Reports are printed from calculated loans only; an unreadable rate prints no rates.
    }
    v.fields({{"principal", kPrincipal}, {"term", kTerm}, {"payment", kPayment}});
    v.set("interest", (*this)[kInterest].text + "  %")
        .set("frequency", frequency_.word())
        .set("periodicrate", periodic)
        .set("dailyrate", daily)
        .set("loandate", form::ShortDate((*this)[kDate].date))
        .set("pageheader", printGrid_ == kSummary ? "Annual Summary" : "Amortization Schedule");
}

ARVALE_REGISTER_WINDOW(Tamortform, "AmortizationTables1");

}  // namespace arvale::calculators
