// The amortization window: loans solved for each unknown against the spreadsheet functions, the
// dated schedule and its annual summary, the window's states, case files and the printed schedules.

#include "calculators/finance/amortization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "calculators/finance/tvm.h"
#include "core/numbers.h"
#include "shell/form/date.h"
#include "shell/form/registry.h"

#include "solved_window.h"

namespace {

using arvale::calculators::AmortizationTables;
using arvale::calculators::Amortize;
using arvale::calculators::Cells;
using arvale::calculators::Loan;
using arvale::form::Date;
using arvale::test::Inputs;
using arvale::test::Texts;
namespace colour = arvale::form::colour;

double Money(const std::string& text) { return arvale::form::MoneyTextValue(text); }

// ---------------------------------------------------------------------------------------------------
// The loan formulas

// Loans worked with a spreadsheet: =PMT(rate/m, years*m, -P). The closed forms are written out below
// with pow, apart from the window's own arithmetic.
struct SpreadsheetLoan {
    double principal, percent, years;
    int m;
    double payment;
};
const SpreadsheetLoan kLoans[] = {
    {100000, 6, 30, 12, 599.5505251527569},  {200000, 5, 15, 12, 1581.5872534830928},
    {25000, 7.5, 5, 12, 500.94871489058835}, {50000, 8, 10, 1, 7451.474434853767},
    {100000, 6, 30, 4, 1801.8519904099712},  {350000, 4.25, 30, 12, 1721.7896187781666},
};

TEST(LoanFormulas, AgreeWithTheSpreadsheetFunctionsForEveryUnknown) {
    for (const SpreadsheetLoan& c : kLoans) {
        SCOPED_TRACE(c.principal);
        const double i = c.percent / 100 / c.m, n = c.years * c.m;
        ASSERT_NEAR(c.principal * i / (1 - std::pow(1 + i, -n)), c.payment, 1e-9);  // PMT
        EXPECT_NEAR(arvale::calculators::LoanPayment(c.principal, i, n), c.payment, 1e-9);
        // PV: the principal back from the payment; NPER: the term back.
        EXPECT_NEAR(arvale::calculators::LoanPrincipal(c.payment, i, n), c.payment * (1 - std::pow(1 + i, -n)) / i,
                    1e-8);
        EXPECT_NEAR(arvale::calculators::LoanPrincipal(c.payment, i, n), c.principal, 1e-8);
        EXPECT_NEAR(arvale::calculators::LoanYears(c.principal, i, c.payment, c.m),
                    -std::log(1 - i * c.principal / c.payment) / std::log(1 + i) / c.m, 1e-10);
        // RATE, rounded to five decimals of the annual rate as the window keeps it.
        EXPECT_EQ(arvale::calculators::LoanAnnualRate(c.principal, c.payment, n, c.m), c.percent / 100);
    }
    // =NPER(0.5%, -1000, 100000) = 138.9757 months; =RATE(360, -599.55, 100000) * 12 = 5.99999%,
    // which the window shows as 6.000 (a downward scan in steps of 0.00001 would stop at 5.998).
    EXPECT_NEAR(arvale::calculators::LoanYears(100000, 0.005, 1000, 12), 138.97572161069672 / 12, 1e-12);
    EXPECT_EQ(arvale::calculators::LoanAnnualRate(100000, 599.55, 360, 12), 0.06);
    EXPECT_EQ(arvale::FormatFixed(*arvale::calculators::LoanAnnualRate(100000, 599.55, 360, 12) * 100, 3), "6.000");
}

TEST(LoanFormulas, NoPositiveRateWhenThePaymentsDoNotExceedThePrincipal) {
    // 360 payments of 333.33 do not add up to 120,000: no rate is high enough to be negative.
    EXPECT_EQ(arvale::calculators::LoanAnnualRate(120000, 333.33, 360, 12), std::nullopt);
    EXPECT_EQ(arvale::calculators::LoanAnnualRate(120000, 120000.0 / 360, 360, 12), std::nullopt);
    const std::optional<double> barely = arvale::calculators::LoanAnnualRate(120000, 334, 360, 12);
    ASSERT_TRUE(barely.has_value());
    EXPECT_GT(*barely, 0);
    // A payment far above any loan's still has its rate: 1,000 a month on 1,000 is 100% a month.
    EXPECT_NEAR(*arvale::calculators::LoanAnnualRate(1000, 1000, 360, 12), 12, 1e-5);
}

TEST(RateSearch, FindsTheRootInsideItsBracketAndNothingOutside) {
    using arvale::calculators::FindRoot;
    using arvale::calculators::SolvePositiveRate;
    EXPECT_NEAR(static_cast<double>(*FindRoot([](long double x) { return x * x - 2; }, 0, 2)), std::sqrt(2.0), 1e-15);
    EXPECT_EQ(FindRoot([](long double x) { return x * x + 1; }, -1, 1), std::nullopt);
    EXPECT_EQ(FindRoot([](long double) { return std::nanl(""); }, -1, 1), std::nullopt);
    // A root beyond the widest bracket, a flat function and a root at zero are all "no positive rate".
    EXPECT_EQ(SolvePositiveRate([](long double j) { return j - 5e6L; }), std::nullopt);
    EXPECT_EQ(SolvePositiveRate([](long double) { return 1.0L; }), std::nullopt);
    EXPECT_EQ(SolvePositiveRate([](long double j) { return j; }), std::nullopt);
    EXPECT_NEAR(static_cast<double>(*SolvePositiveRate([](long double j) { return j - 1234.5L; })), 1234.5, 1e-9);
}

// ---------------------------------------------------------------------------------------------------
// The schedule

// The payment rows of a schedule, in order, as numbers: payment, interest, principal and balance.
struct Payment {
    int row;
    std::string number, date;
    double paid, interest, principal, balance;
};
std::vector<Payment> Payments(const Cells& s) {
    std::vector<Payment> out;
    for (std::size_t r = 3; r < s.size(); ++r)
        if (s[r][0].rfind("     ", 0) == 0)
            out.push_back({static_cast<int>(r), s[r][0], s[r][1], Money(s[r][2]), Money(s[r][3]), Money(s[r][4]),
                           Money(s[r][5])});
    return out;
}

int RowOf(const Cells& s, const std::string& first) {
    for (std::size_t r = 0; r < s.size(); ++r)
        if (s[r][0] == first) return static_cast<int>(r);
    return -1;
}

Loan WorkedLoan(Date date, int m = 12) {
    Loan loan;
    loan.principal = 100000;
    loan.annualPercent = 6;
    loan.years = 30;
    loan.payment = 599.55;
    loan.m = m;
    loan.date = date;
    return loan;
}

// Every payment row against the one before it, and the totals rows against the rows they total:
// a schedule that adds up whatever loan it lays out.
void ExpectConsistent(const Cells& s, const Loan& loan) {
    const double i = loan.annualPercent / 100 / loan.m;
    double balance = loan.principal, paid = 0, interest = 0, principal = 0;
    double totalPaid = 0, totalInterest = 0, totalPrincipal = 0;
    for (std::size_t r = 3; r < s.size(); ++r) {
        SCOPED_TRACE(r);
        if (s[r][0].rfind("     ", 0) == 0) {
            const double rowInterest = Money(s[r][3]), rowPrincipal = Money(s[r][4]);
            EXPECT_NEAR(rowInterest, std::round(i * balance * 100) / 100, 0.0051);  // half a cent either way at a tie
            EXPECT_NEAR(Money(s[r][2]), rowInterest + rowPrincipal, 0.0101);
            EXPECT_NEAR(Money(s[r][5]), balance - rowPrincipal, 1e-6);
            balance = Money(s[r][5]);
            paid += Money(s[r][2]), interest += rowInterest, principal += rowPrincipal;
            totalPaid += Money(s[r][2]), totalInterest += rowInterest, totalPrincipal += rowPrincipal;
        } else if (s[r][0].find(" Totals") != std::string::npos) {
            EXPECT_NEAR(Money(s[r][2]), paid, 1e-6);
            EXPECT_NEAR(Money(s[r][3]), interest, 1e-6);
            EXPECT_NEAR(Money(s[r][4]), principal, 1e-6);
            paid = interest = principal = 0;
        } else if (s[r][0] == "GRAND TOTALS") {
            EXPECT_NEAR(Money(s[r][2]), totalPaid, 1e-6);
            EXPECT_NEAR(Money(s[r][3]), totalInterest, 1e-6);
            EXPECT_EQ(Money(s[r][4]), loan.principal);
            EXPECT_NEAR(totalPrincipal, loan.principal, 1e-6);  // the principal column adds up to the loan
        }
    }
    EXPECT_EQ(balance, 0) << "the schedule ends owing nothing";
}

TEST(Schedule, MonthlyLoanOfJanuary31PaysOnEachMonthsLastDayAndTotalsEachYear) {
    const Loan loan = WorkedLoan({2016, 1, 31});
    const AmortizationTables t = Amortize(loan);
    const Cells& s = t.schedule;
    EXPECT_EQ(s[1], (std::vector<std::string>{"Number", "  Payment", "Payment", "Interest", "Principal", "Balance"}));
    EXPECT_EQ(s[2][1], "   Dates ");

    const std::vector<Payment> p = Payments(s);
    ASSERT_EQ(p.size(), 360u);
    EXPECT_EQ(p[0].number, "     1");
    EXPECT_EQ(s[3], (std::vector<std::string>{"     1", "02/29/2016", "$599.55", "$500.00", "$99.55", "$99,900.45"}));
    for (const auto& [k, date] : std::vector<std::pair<int, const char*>>{
             {1, "03/31/2016"}, {2, "04/30/2016"}, {3, "05/31/2016"}, {12, "02/28/2017"}, {359, "01/31/2046"}})
        EXPECT_EQ(p[static_cast<std::size_t>(k)].date, date);

    // Eleven payments in 2016, then its totals and a blank row; the numbers go on without a gap.
    EXPECT_EQ(s[14], (std::vector<std::string>{"2016 Totals", "", "$6,595.05", "$5,472.21", "$1,122.84", ""}));
    EXPECT_EQ(s[15], std::vector<std::string>(6));
    EXPECT_EQ(s[16][0], "     12");

    // The level payment of $599.55 is half a cent short: the last one pays the balance and its
    // interest. Figures worked in exact decimals, each amount rounded half to even.
    EXPECT_EQ(s[static_cast<std::size_t>(p.back().row)],
              (std::vector<std::string>{"     360", "01/31/2046", "$599.97", "$2.98", "$596.99", "$0.00"}));
    const int last = RowOf(s, "2046 Totals");
    ASSERT_EQ(last, p.back().row + 1);
    EXPECT_EQ(s[static_cast<std::size_t>(last + 2)],
              (std::vector<std::string>{"", "", "==========", "==========", "==========", ""}));
    EXPECT_EQ(s[static_cast<std::size_t>(last + 3)],
              (std::vector<std::string>{"GRAND TOTALS", "", "$215,838.42", "$115,838.44", "$100,000.00", ""}));
    EXPECT_EQ(s.size(), static_cast<std::size_t>(last + 5));
    ExpectConsistent(s, loan);

    // The summary: a row per year with the balance after its last payment, then the grand totals.
    const Cells& y = t.summary;
    EXPECT_EQ(y[1], (std::vector<std::string>{"", "Year", "Payments", "Interest", "Principal", "Balance"}));
    EXPECT_EQ(y[3], (std::vector<std::string>{"", "2016 Totals", "$6,595.05", "$5,472.21", "$1,122.84", "$98,877.16"}));
    ASSERT_EQ(y.size(), 3u + 31 + 2);
    EXPECT_EQ(y[33], (std::vector<std::string>{"", "2046 Totals", "$599.97", "$2.98", "$596.99", "$0.00"}));
    EXPECT_EQ(y[34], std::vector<std::string>(6));
    EXPECT_EQ(y[35], s[static_cast<std::size_t>(last + 3)]);
}

TEST(Schedule, DecemberLoanStartsWithAYearOfNoPayments) {
    const AmortizationTables t = Amortize(WorkedLoan({2015, 12, 10}));
    EXPECT_EQ(t.schedule[3], (std::vector<std::string>{"2015 Totals", "", "$0.00", "$0.00", "$0.00", ""}));
    EXPECT_EQ(t.schedule[4], std::vector<std::string>(6));
    EXPECT_EQ(t.schedule[5][1], "01/10/2016");
    // Its summary row has no payment above it, so no balance.
    EXPECT_EQ(t.summary[3], (std::vector<std::string>{"", "2015 Totals", "$0.00", "$0.00", "$0.00", ""}));
}

TEST(Schedule, AnnualPaymentsHaveNoYearlyTotalsAndASummaryOfGrandTotalsAlone) {
    Loan loan;
    loan.principal = 50000;
    loan.annualPercent = 8;
    loan.years = 10;
    loan.payment = 7451.47;  // =PMT(8%, 10, -50000) = 7,451.47
    loan.m = 1;
    loan.date = {2016, 3, 15};
    const AmortizationTables t = Amortize(loan);
    const Cells& s = t.schedule;
    EXPECT_EQ(s[3],
              (std::vector<std::string>{"     1", "03/15/2017", "$7,451.47", "$4,000.00", "$3,451.47", "$46,548.53"}));
    EXPECT_EQ(s[12], (std::vector<std::string>{"     10", "03/15/2026", "$7,451.54", "$551.97", "$6,899.57", "$0.00"}));
    EXPECT_EQ(s[13], std::vector<std::string>(6));  // no totals row for the last year
    EXPECT_EQ(s[14][2], "==========");
    EXPECT_EQ(s[15], (std::vector<std::string>{"GRAND TOTALS", "", "$74,514.77", "$24,514.77", "$50,000.00", ""}));
    EXPECT_EQ(s.size(), 18u);
    EXPECT_EQ(RowOf(s, "2017 Totals"), -1);
    ExpectConsistent(s, loan);
    ASSERT_EQ(t.summary.size(), 5u);
    EXPECT_EQ(t.summary[3], std::vector<std::string>(6));
    EXPECT_EQ(t.summary[4], s[15]);
}

TEST(Schedule, ALoanPaidOffBeforeItsLastScheduledPaymentEndsThere) {
    // 1,010.01 a month repays 100,000 at 6% in 136.998 payments: the term reads 11.42 years, which
    // schedules 138; the 137th pays off the loan, and no payments of nothing follow.
    Loan loan = WorkedLoan({2016, 1, 15});
    loan.years = 11.42;
    loan.payment = 1010.01;
    const std::vector<Payment> p = Payments(Amortize(loan).schedule);
    ASSERT_EQ(p.size(), 137u);
    EXPECT_LT(p.back().paid, 1010.01);
    EXPECT_EQ(p.back().balance, 0);
    ExpectConsistent(Amortize(loan).schedule, loan);

    // Quarterly payments over a term that is no whole number of periods: the last one settles.
    loan = WorkedLoan({2016, 1, 15}, 4);
    loan.years = 10.1;  // 40.4 periods: 41 payments
    loan.payment = 3200;
    ExpectConsistent(Amortize(loan).schedule, loan);
    EXPECT_EQ(Payments(Amortize(loan).schedule).size(), 41u);
}

TEST(Schedule, RefusesWhatNoScheduleCouldShow) {
    Loan loan = WorkedLoan({2016, 1, 15});
    loan.years = arvale::calculators::kLongestScheduleYears + 1;
    EXPECT_THROW(Amortize(loan), arvale::MathError);
    loan.years = 1e300;
    EXPECT_THROW(Amortize(loan), arvale::MathError);
    loan = WorkedLoan({2016, 1, 15});
    loan.principal = 1e20;
    EXPECT_THROW(Amortize(loan), arvale::MathError);
}

// ---------------------------------------------------------------------------------------------------
// The window

const std::vector<const char*> kFields = {"principalstring", "intereststring", "Termstring", "paymentstring"};
const std::vector<const char*> kButtons = {"principalbutton", "interestbutton", "termbutton", "paymentbutton"};

class AmortizationWindow : public arvale::test::SolvedWindowTest {
protected:
    AmortizationWindow() : SolvedWindowTest("Tamortform", kFields) {}
    const arvale::form::Control& grid(const char* name = "amortgrid") { return w()[name]; }
    void calculated(const Inputs& inputs) { solve("paymentbutton", inputs); }
};

TEST_F(AmortizationWindow, OpensOnTheInputPageWithThePaymentUnknown) {
    EXPECT_EQ(w().caption, "Amortization");
    EXPECT_EQ(w().heading, "Loan Amortization ");
    EXPECT_EQ(w().helpContext, 144);
    EXPECT_EQ(arvale::form::Registry::instance().findByMenuItem("AmortizationTables1")->className, "Tamortform");
    EXPECT_EQ(figures(), (Texts{"$0.00", "0", "0", "$0.00"}));
    EXPECT_EQ(w()["freqstring"].items, (std::vector<std::string>{"Annual", "Semiannual", "Quarterly", "Monthly"}));
    EXPECT_EQ(text("freqstring"), "Monthly");
    EXPECT_EQ(w()["DateTimePicker1"].date, (Date{2016, 1, 15}));
    EXPECT_EQ(w()["DateTimePicker1"].caption, "Date of Loan  ");
    EXPECT_EQ(w()["intereststring"].maxLength, 6);
    EXPECT_EQ(w()["Termstring"].maxLength, 8);
    for (std::size_t k = 0; k < kFields.size(); ++k) {
        SCOPED_TRACE(kFields[k]);
        const auto& f = w()[kFields[k]];
        const bool unknown = k == 3;
        EXPECT_EQ(w()[kButtons[k]].checked, unknown);
        EXPECT_EQ(f.readOnly, unknown);
        EXPECT_EQ(f.tabStop, !unknown);
        EXPECT_EQ(f.colour, unknown ? colour::Aqua : colour::White);
        EXPECT_EQ(f.fontColour, unknown ? colour::Gray : colour::Black);
        EXPECT_EQ(f.helpContext, k == 1 ? 146 : 42);
    }
    EXPECT_EQ(w()["DateTimePicker1"].helpContext, 42);
    EXPECT_EQ(w()["calcbutton"].caption, "&Calculate");
    EXPECT_EQ(w()["clearbutton"].caption, "C&lear");
    EXPECT_EQ(w()["amort2button"].caption, "&Amortize!");
    EXPECT_FALSE(w()["amort2button"].enabled);
    EXPECT_EQ(w().focused(), "principalstring");

    // The grids show their headings; three heading rows, navy text, the column widths.
    EXPECT_EQ(grid().cells, arvale::calculators::AmortizationHeadings().schedule);
    EXPECT_EQ(grid("annualgrid").cells, arvale::calculators::AmortizationHeadings().summary);
    for (const auto& [name, widths] : {std::pair{"amortgrid", std::vector<int>{135, 145, 175, 175, 175, 185}},
                                       std::pair{"annualgrid", std::vector<int>{170, 145, 175, 185, 175, 185}}}) {
        EXPECT_EQ(w()[name].fixedRows, 3);
        EXPECT_EQ(w()[name].colWidths, widths);
        EXPECT_EQ(w()[name].fontColour, colour::Navy);
    }
    const arvale::form::MenuItem* print = w().findMenu("Print1");
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->caption, "&Print");
    ASSERT_EQ(print->items.size(), 2u);
    EXPECT_EQ(print->items[0].caption, "&Annual Summary");
    EXPECT_EQ(print->items[1].caption, "&Full Schedule");
}

TEST_F(AmortizationWindow, SolvesEachUnknownOfTheWorkedLoanBackToTheOthers) {
    calculated({{"principalstring", "100,000"},
                {"intereststring", "6"},
                {"Termstring", "30"},
                {"DateTimePicker1", "2016-01-31"}});
    EXPECT_EQ(figures(), (Texts{"$100,000.00", "6.000", "30.00", "$599.55"}));
    EXPECT_EQ(w()["calcbutton"].caption, "&Calculate");
    EXPECT_TRUE(w()["amort2button"].enabled);
    for (const char* f : kFields) EXPECT_EQ(w()[f].fontColour, colour::Black) << f;
    EXPECT_EQ(grid().cell(2, 3), "$599.55");

    // Each figure solved back from the other three. The rate comes back as 6.000; the principal of
    // a payment rounded to cents is 99,999.91.
    struct Back {
        const char* button;
        Texts shown;
    };
    for (const Back& b : {Back{"interestbutton", {"$100,000.00", "6.000", "30.00", "$599.55"}},
                          Back{"termbutton", {"$100,000.00", "6.000", "30.00", "$599.55"}},
                          Back{"principalbutton", {"$99,999.91", "6.000", "30.00", "$599.55"}}}) {
        SCOPED_TRACE(b.button);
        w().click(b.button);
        w().click("calcbutton");
        EXPECT_EQ(messages(), Texts{});
        EXPECT_EQ(figures(), b.shown);
        EXPECT_TRUE(w().resultsCurrent());
    }

    // A term solved from a payment is shown to hundredths: =NPER(0.5%, -1000, 100000) / 12 = 11.58.
    open("Tamortform");
    solve("termbutton", {{"principalstring", "100000"}, {"intereststring", "6"}, {"paymentstring", "1000"}});
    EXPECT_EQ(text("Termstring"), "11.58");
    EXPECT_EQ(Payments(grid().cells).size(), 139u);
}

TEST_F(AmortizationWindow, RefusesWhatWouldFaultAndKeepsWhatIsShown) {
    calculated({{"principalstring", "100000"}, {"intereststring", "6"}, {"Termstring", "30"}});
    const auto revision = grid().revision;
    expectRefusals({
        {"paymentbutton", {{"principalstring", "0"}}, "Enter a principal amount greater than zero.", "principalstring"},
        {"paymentbutton",
         {{"principalstring", "100000"}, {"intereststring", "0"}},
         "Enter an interest rate greater than zero.",
         "intereststring"},
        {"paymentbutton",
         {{"intereststring", "6"}, {"Termstring", "0"}},
         "Enter a term greater than zero.",
         "Termstring"},
        {"paymentbutton", {{"Termstring", "1001"}}, "Enter a term of no more than 1,000 years.", "Termstring"},
        {"paymentbutton",
         {{"Termstring", "30"}, {"principalstring", "1000000000000"}},
         "Enter an amount under $1,000,000,000,000 for the principal amount.",
         "principalstring"},
        {"principalbutton", {{"paymentstring", "0"}}, "Enter a payment greater than zero.", "paymentstring"},
        // The payment only pays the interest, or the loan takes longer than any schedule shows.
        {"termbutton",
         {{"principalstring", "100000"}, {"paymentstring", "500"}},
         "The payment is not more than the interest on the principal, so the loan is never repaid.",
         "paymentstring"},
        {"termbutton",
         {{"principalstring", "1000000"}, {"intereststring", "0.01"}, {"paymentstring", "8.34"}},
         "This payment would take more than 1,000 years to repay the loan.",
         "paymentstring"},
        // No positive rate gives a payment that does not even add up to the principal.
        {"interestbutton",
         {{"principalstring", "100000"}, {"Termstring", "30"}, {"paymentstring", "250"}},
         "Answer out of range",
         "paymentstring"},
    });
    EXPECT_EQ(grid().revision, revision) << "a refused calculation leaves the schedule as it was";

    // After Clear the rate and the term are empty: the first one read is named and takes the focus,
    // unless the empty field is the unknown, which is never read.
    w().click("paymentbutton");
    w().click("clearbutton");
    EXPECT_EQ(figures(), (Texts{"0", "", "", "0"}));
    EXPECT_EQ(w().focused(), "principalstring");
    expectRefusedKeepingFigures("Enter the interest rate.", "intereststring");
    w().click("interestbutton");
    enter({{"principalstring", "100000"}, {"Termstring", "30"}, {"paymentstring", "599.55"}});
    w().click("calcbutton");
    EXPECT_EQ(messages(), Texts{});
    EXPECT_EQ(text("intereststring"), "6.000");
}

TEST_F(AmortizationWindow, TheUnknownsFieldIsReadOnlyAndAChangeGreysItAndStopsPrinting) {
    w().click("principalbutton");
    EXPECT_TRUE(w()["principalstring"].readOnly);
    EXPECT_EQ(w()["principalstring"].colour, colour::Aqua);
    EXPECT_FALSE(w()["paymentstring"].readOnly);
    EXPECT_EQ(w()["paymentstring"].colour, colour::White);
    EXPECT_EQ(w().focused(), "intereststring");
    w().click("termbutton");
    EXPECT_EQ(w().focused(), "principalstring");
    w().click("paymentbutton");

    calculated({{"principalstring", "100000"}, {"intereststring", "6"}, {"Termstring", "30"}});
    EXPECT_TRUE(w()["BitBtn2"].enabled && w()["BitBtn3"].enabled);
    EXPECT_TRUE(w().findMenu("AnnualSummary1")->enabled && w().findMenu("FullSchedule1")->enabled);
    enter({{"DateTimePicker1", "2016-02-01"}});
    EXPECT_EQ(w()["calcbutton"].caption, "&Recalculate");
    EXPECT_FALSE(w()["amort2button"].enabled);
    EXPECT_FALSE(w()["BitBtn2"].enabled || w()["BitBtn3"].enabled || w().findMenu("Save1")->enabled);
    EXPECT_FALSE(w().findMenu("AnnualSummary1")->enabled || w().findMenu("FullSchedule1")->enabled);
    EXPECT_EQ(w()["paymentstring"].fontColour, colour::Gray);
    EXPECT_EQ(w()["principalstring"].fontColour, colour::Black);

    // Leaving a field rewrites it: rates to three decimals, terms to whole years, amounts as money.
    enter({{"intereststring", "6.1235"}, {"Termstring", "29.6"}, {"principalstring", "$1,234.5"}});
    EXPECT_EQ(figures(), (Texts{"$1,234.50", "6.123", "30", "$599.55"}));
    w().type("intereststring", "six");
    w().leave("intereststring");
    EXPECT_EQ(messages(), Texts{"'six' is not a valid floating point value (interest rate)"});
    EXPECT_EQ(w().focused(), "intereststring");

    // The command line's entry cannot type into the unknown.
    EXPECT_FALSE(arvale::form::EnterValue(w(), arvale::form::CheckEntry(w(), "paymentstring", "1")));
}

TEST_F(AmortizationWindow, TheSchedulePagesCalculateFirstWhenTheResultsAreStale) {
    enter({{"principalstring", "100000"}, {"intereststring", "6"}, {"Termstring", "30"}});
    w().switchPage("TabbedNotebook1", 1);
    EXPECT_TRUE(w().resultsCurrent());
    EXPECT_EQ(w().focused(), "amortgrid");
    EXPECT_EQ(Payments(grid().cells).size(), 360u);
    w().switchPage("TabbedNotebook1", 2);
    EXPECT_EQ(w().focused(), "annualgrid");
    w().switchPage("TabbedNotebook1", 0);
    EXPECT_EQ(w().focused(), "principalstring");

    // A refused calculation keeps the input page, with the focus on the field to mend.
    enter({{"intereststring", "0"}});
    messages();
    w().switchPage("TabbedNotebook1", 1);
    EXPECT_EQ(messages(), Texts{"Enter an interest rate greater than zero."});
    EXPECT_EQ(w()["TabbedNotebook1"].pageIndex, 0);
    EXPECT_EQ(w().focused(), "intereststring");

    // Amortize lays the schedule out again from the fields as they stand.
    enter({{"intereststring", "6"}});
    w().click("calcbutton");
    const Cells laidOut = grid().cells;
    w()["amortgrid"].setCell(2, 3, "edited");
    w().click("amort2button");
    EXPECT_EQ(grid().cells, laidOut);
}

TEST_F(AmortizationWindow, CaseFilesHoldTheLoanAndItsDateAsSixByteReals) {
    calculated({{"principalstring", "100000"},
                {"intereststring", "6"},
                {"Termstring", "30"},
                {"DateTimePicker1", "2016-01-31"}});
    auto& saved = w();
    const std::string path = (dir / "loan.amt").string();
    saveCase(saved, path);
    EXPECT_EQ(messages(), Texts{});
    // 31 January 2016 is day 42,400 from 30 December 1899.
    const std::string expected =
        arvale::test::FileBytes(writeCase("expected", {212, 100000, 6, 30, 599.55, 12, 42400, 4}, true));
    EXPECT_EQ(arvale::test::FileBytes(path), expected);
    EXPECT_EQ(services.dialogs.back().filter, "Amortization|*.amt");

    // Opened: the loan shown as the case file keeps it, then calculated, on the page shown.
    auto& opened = open("Tamortform");
    opened.switchPage("TabbedNotebook1", 1);
    openCase(opened, path);
    EXPECT_EQ(messages(), Texts{});
    EXPECT_EQ(figures(opened), (Texts{"$100,000.00", "6.000", "30.00", "$599.55"}));
    EXPECT_EQ(opened["DateTimePicker1"].date, (Date{2016, 1, 31}));
    EXPECT_TRUE(opened.resultsCurrent());
    EXPECT_EQ(opened.focused(), "amortgrid");
    EXPECT_EQ(opened["amortgrid"].cells, saved["amortgrid"].cells);

    // Dates counted from 1 January of the year 1 (above 693,595), and damaged ones, which open as the
    // nearest date the picker shows.
    struct DateCase {
        double stored;
        Date shown;
    };
    for (const DateCase& d : {DateCase{42400 + 693594, {2016, 1, 31}}, DateCase{42430.75, {2016, 3, 1}},
                              DateCase{-1e9, {1900, 1, 1}}, DateCase{1e30, {9999, 12, 31}}}) {
        SCOPED_TRACE(d.stored);
        auto& window = openedCase("Tamortform", writeCase("dated.amt", {212, 1000, 5, 1, 0, 1, d.stored}, true));
        EXPECT_EQ(window["DateTimePicker1"].date, d.shown);
        EXPECT_EQ(window["paymentstring"].text, "$1,050.00");
    }

    // Another calculator's file and a short one change nothing.
    auto& other = open("Tamortform");
    openCase(other, writeCase("other.amt", {2473, 5, 1000, 10, 1}, true));
    EXPECT_EQ(messages(), Texts{"Wrong input for this amortization tables"});
    openCase(other, writeCase("short.amt", {212, 100000, 6}, true));
    EXPECT_EQ(messages(), Texts{"Read beyond end of file"});
    EXPECT_EQ(figures(other), (Texts{"$0.00", "0", "0", "$0.00"}));
}

TEST_F(AmortizationWindow, PrintsTheLoanAndTheScheduleChosen) {
    calculated({{"principalstring", "100000"},
                {"intereststring", "6"},
                {"Termstring", "30"},
                {"DateTimePicker1", "2016-01-31"}});
    arvale::test::ExpectReportValues(w(), {{"Principal", "$100,000.00"},
                                           {"interest", "6.000  %"},
                                           {"periodicrate", "0.50000 %"},
                                           {"dailyrate", "0.01644 %"},
                                           {"term", "30.00"},
                                           {"payment", "$599.55"},
                                           {"frequency", "Monthly"},
                                           {"loandate", "1/31/2016"},
                                           {"pageheader", "Amortization Schedule"}});
    // The toolbar's button on the input page: the full schedule, every grid row a band row.
    const Texts full = reportTexts(w());
    for (const char* t : {"Loan Amortization", "Loan Date:  ", "Amortization Schedule", "Number", "   Dates ",
                          "02/29/2016", "$99,900.45", "2046 Totals", "GRAND TOTALS", "$215,838.42"})
        EXPECT_TRUE(arvale::test::Contains(full, t)) << t;
    EXPECT_EQ(services.reports.back().dataSets.at("frxUserDataSet1"), &w()["amortgrid"]);

    w().chooseMenu("AnnualSummary1");
    ASSERT_EQ(services.reports.size(), 2u);
    EXPECT_EQ(services.reports.back().dataSets.at("frxUserDataSet1"), &w()["annualgrid"]);
    EXPECT_EQ(services.reports.back().value("pageheader"), "Annual Summary");
    const Texts summary = arvale::test::ReportTexts(services.reports.back());
    EXPECT_TRUE(arvale::test::Contains(summary, "$98,877.16"));
    EXPECT_FALSE(arvale::test::Contains(summary, "02/29/2016"));
    w().chooseMenu("FullSchedule1");
    EXPECT_EQ(services.reports.back().dataSets.at("frxUserDataSet1"), &w()["amortgrid"]);
    // The toolbar's button pops up the two items beside the toolbar; dismissing the menu prints nothing.
    services.popupAnswers = {"AnnualSummary1", std::nullopt};
    w().click("BitBtn3");
    ASSERT_EQ(services.popups.size(), 1u);
    ASSERT_EQ(services.popups.back().size(), 2u);
    EXPECT_EQ(services.popups.back()[0].caption, "&Annual Summary");
    EXPECT_EQ(services.popups.back()[1].caption, "&Full Schedule");
    ASSERT_EQ(services.reports.size(), 4u);
    EXPECT_EQ(services.reports.back().dataSets.at("frxUserDataSet1"), &w()["annualgrid"]);
    w().click("BitBtn3");
    EXPECT_EQ(services.reports.size(), 4u);

    // Without a choice the report prints the schedule last looked at (the command line's way of
    // asking for the summary).
    w().switchPage("TabbedNotebook1", 1);
    EXPECT_EQ(w().reportJob().dataSets.at("frxUserDataSet1"), &w()["amortgrid"]);
    w().switchPage("TabbedNotebook1", 2);
    EXPECT_EQ(w().reportJob().dataSets.at("frxUserDataSet1"), &w()["annualgrid"]);
    EXPECT_EQ(w().frxReport1GetValue("pageheader"), "Annual Summary");

    // A stale loan pops nothing up.
    w().switchPage("TabbedNotebook1", 0);
    enter({{"Termstring", "15"}});
    w().click("BitBtn3");
    EXPECT_EQ(services.popups.size(), 2u);
}

}  // namespace
