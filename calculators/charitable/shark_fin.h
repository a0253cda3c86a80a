#pragma once
// Shark-fin payments of a charitable lead annuity trust: a term of years whose annuity differs from
// year to year (typically small payments and a large final one). The payments are entered year by
// year in a box of forty fields, as amounts or as a first payment growing by a percentage, and the
// final payment may be set so that the payments' present value equals the contribution (a
// zeroed-out trust).

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/form/calculator.h"

namespace arvale::calculators {

// Present value of the payments P_1 .. P_n (n = payments.size()) made in years 1 .. n: the sum of
// P_k v^k times the frequency adjustment, v = 1 / (1 + i).
double SharkFinPresentValue(std::span<const double> payments, double i, double adjustment);

// The final payment P_n that brings the present value of P_1 .. P_n to the contribution exactly.
double ZeroedOutFinalPayment(std::span<const double> payments, double contribution, double i, double adjustment);

// The payments of years 2 .. count grown from the first by `increase` (a decimal) a year:
// P_k = P_(k-1) (1 + increase). Element 0 is the first payment itself.
std::vector<double> GrowingPayments(double first, double increase, int count);

// The box "Annual Annuity Payments" (sharkbox): year1 .. year40, the choice of dollar amounts or
// percentage increases, the increase, "Zero out final payment" with its "Click to calculate", and
// "Click when Done". Hidden until the window opens it.
class SharkFinBox {
public:
    static constexpr int kYears = 40;

    struct Options {
        std::string parent;
        std::function<void()> calculate;  // "Click to calculate"
        std::string focusWhenDone;        // the control "Click when Done" leaves the focus in
    };
    SharkFinBox(form::CalculatorForm& form, Options options);
    SharkFinBox(const SharkFinBox&) = delete;
    SharkFinBox& operator=(const SharkFinBox&) = delete;

    // Declares the box and wires its handlers.
    void add();

    // "Enter Shark-Fin Payments": the box shown, the years of the term enabled, the results stale,
    // and each enabled payment from year 2 on read and shown again as an amount.
    void open(int term);
    // "Click when Done": the results stale, the box hidden, the focus on the window's next field.
    void done();
    void hide();
    bool showing() const;
    // Year 1 always, years 2 .. 40 while they lie within the term; the others disabled.
    void enableYears(int term);

    static std::string yearName(int year) { return "year" + std::to_string(year); }
    // The payments of years 1 .. n as the window keeps them.
    std::vector<double> payments(int n) const;
    // A payment kept and shown with its cents ("%m").
    void setPayment(int year, double amount);

    // "Zero out final payment" is checked; clearing it disables "Click to calculate" again.
    bool zeroOut() const;
    void clearZeroOut();

    // The payment of a year in the case file (its amount; opening shows it with "%m").
    form::CaseField caseField(int year);

private:
    void year1Exit();
    void yearExit(int year);
    void entryModeClick(bool percent);
    void dollar_entryExit();
    void Increase_percentExit();
    void zerocalcboxClick();

    form::CalculatorForm& form_;
    Options options_;
    double increase_ = 0;  // the percentage increase as a decimal
};

}  // namespace arvale::calculators
