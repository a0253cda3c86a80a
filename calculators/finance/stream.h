#pragma once
// Time value of a stream of level payments: their present or future value, with the payment
// frequency p and the compounding frequency c chosen apart and payments at the end or the beginning
// of each period, solved for the payment, the annual rate, the term, the present value or the future
// value.

#include <optional>
#include <string>

#include "shell/form/calculator.h"

namespace arvale::calculators {

struct Stream {
    double payment = 0;
    double j = 0;  // rate per payment period
    double n = 0;  // number of payments, N x p
    bool atBeginning = false;
};

// The rate per payment period of an annual rate I (a fraction) compounded c times a year, for p
// payments a year: (1 + I/c)^(c/p) - 1.
double PeriodRate(double annualRate, int c, int p);
double StreamFutureValue(const Stream& s);   // PMT s(j, n), times (1 + j) at the beginning
double StreamPresentValue(const Stream& s);  // PMT a(j, n), times (1 + j) at the beginning
// The payment (s.payment is ignored) whose stream has the given future or present value.
double StreamPaymentForFuture(const Stream& s, double futureValue);
double StreamPaymentForPresent(const Stream& s, double presentValue);
// The number of payments (s.n is ignored) that reach the future value, or that the present value
// buys. The present value needs a payment above its interest, V j < PMT (V at the beginning being
// PV / (1 + j)); the window refuses it otherwise.
double StreamPaymentsForFuture(const Stream& s, double futureValue);
double StreamPaymentsForPresent(const Stream& s, double presentValue);
// The annual rate, compounded c times a year and rounded to five decimals (a fraction), at which
// n payments a year of p have the given value (s.j is ignored); nullopt when no positive rate does.
std::optional<double> StreamAnnualRateForFuture(const Stream& s, double futureValue, int c, int p);
std::optional<double> StreamAnnualRateForPresent(const Stream& s, double presentValue, int c, int p);

class TStream : public form::CalculatorForm {
public:
    TStream();

private:
    void reportValues(form::ReportValues& v) override;
    bool beforeExit(form::Control& c) override;
    void calcbuttonClick();
    void clearbuttonClick();
    void unknownClick();
    void intereststringExit();
    void termstringExit();

    std::string unknownField() const;
    void solveFor(const std::string& unknown);

    // The annual rate in percent and the years as last read from their fields, opened or
    // calculated; the payment and the two values are the kept amounts of their money fields.
    double percent_ = 0;
    double years_ = 0;
};

}  // namespace arvale::calculators
