#pragma once
// Pooled income fund factors: the remainder and life-income factors of a gift to a pooled income
// fund, valued not at the Section 7520 rate but at the fund's highest rate of return of the years
// before, interpolated between the neighbouring multiples of 0.2 percent.

#include <span>

#include "core/mortality.h"
#include "shell/form/calculator.h"
#include "shell/form/groups.h"

namespace arvale::calculators {

// The remainder factor for the last survivor of the lives at the fund's rate of return (percent),
// to five decimals. On a multiple of 0.2 percent it is the plain remainder factor at that rate;
// between two, the factors at both neighbours (each to five decimals) are interpolated, and the
// interpolation is reduced by 1E-8 before rounding, so an exact half in the sixth decimal goes down.
double PooledIncomeRemainderFactor(const MortalityTable& table, std::span<const int> ages, double ratePercent);

struct PooledIncomeResults {
    double remainder = 0;   // R, five decimals
    double lifeEstate = 0;  // 1 - R
    double income = 0;      // K (1 - R)
    double deduction = 0;   // K R
};
PooledIncomeResults PooledIncomeFund(const MortalityTable& table, std::span<const int> ages, double ratePercent,
                                     double contribution);

class Tform11 : public form::CalculatorForm {
public:
    Tform11();

private:
    void reportValues(form::ReportValues& v) override;
    void FormCreate();
    void CalcbuttonClick();
    void clearbuttonClick();

    form::LivesGroup lives_;
    form::MortalityGroup mortality_;
    int calculatedLives_ = 1;
};

}  // namespace arvale::calculators
