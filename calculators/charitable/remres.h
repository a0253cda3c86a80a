#pragma once
// Remainder in a personal residence to charity after a legal life estate of one or two lives: the
// building (less its salvage value) is taken to wear out on a straight line over its useful life,
// the land and the salvage value not at all, and each part gets a remainder factor of its own.

#include <span>

#include "core/mortality.h"
#include "shell/form/calculator.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

// The remainder factor of the depreciable part, to five decimals: year by year the probability
// that the last of the lives dies in year t + 1, discounted to the year's end and carried by
// (1 + i/2), times the part of the building still standing at the middle of that year,
// 1 - 1/(2L) - t/L; nothing is left after L years.
double DepreciableRemainderFactor(const MortalityTable& table, std::span<const int> ages, double i, int usefulLife);

struct ResidenceResults {
    double depreciableFactor = 0;     // five decimals
    double landFactor = 0;            // the remainder factor, five decimals
    double depreciableDeduction = 0;  // factor x the depreciable value
    double landDeduction = 0;         // factor x the value of land and salvage
    double deduction = 0;             // the two together
};
ResidenceResults ResidenceRemainder(const MortalityTable& table, std::span<const int> ages, double i, int usefulLife,
                                    double depreciable, double nonDepreciable);

class Tform3 : public form::CalculatorForm {
public:
    Tform3();

private:
    void reportValues(form::ReportValues& v) override;
    void FormCreate();
    void calcbuttonClick();
    void clearbuttonClick();

    form::RateGroup rates_;
    form::LivesGroup lives_;
    form::MortalityGroup mortality_;
    int calculatedLives_ = 1;
};

}  // namespace arvale::calculators
