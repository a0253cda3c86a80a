#pragma once
// Time value of a single sum: a present value, a future value, an annual rate compounded m times a
// year and a number of years, solved for whichever one is unknown.

#include <string>

#include "shell/form/calculator.h"
#include "shell/form/groups.h"

namespace arvale::calculators {

// i is the annual rate as a fraction, compounded m times a year. The window refuses what would
// fault before asking: a rate of -100 m percent or less, and, for the rate and the years, values that
// are not above zero.
double SumFutureValue(double presentValue, double i, int m, double years);              // PV (1 + i/m)^(N m)
double SumPresentValue(double futureValue, double i, int m, double years);              // FV (1 + i/m)^-(N m)
double SumAnnualPercent(double presentValue, double futureValue, int m, double years);  // ((FV/PV)^(1/Nm) - 1) m 100
double SumYears(double presentValue, double futureValue, double i, int m);              // ln(FV/PV) / (m ln(1 + i/m))

class TTimeValue : public form::CalculatorForm {
public:
    TTimeValue();

private:
    void reportValues(form::ReportValues& v) override;
    void FormCreate();
    void calcbuttonClick();
    void clearbuttonClick();
    void unknownClick();
    void intereststringExit();
    void termstringExit();

    std::string unknownField() const;
    void applyUnknown();

    form::FrequencyList frequency_;
    // The rate (a fraction) and the years as last read from their fields, opened or calculated; the
    // two sums are the kept amounts of their money fields.
    double i_ = 0;
    double years_ = 0;
};

}  // namespace arvale::calculators
