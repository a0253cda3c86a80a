#pragma once
// Probability of survival: the probability that a person now aged x is alive at a later age y, on a
// valuation table.

#include "calculators/survival/survival_form.h"
#include "core/mortality.h"

namespace arvale::calculators {

// l(y) / l(x), not rounded; 0 from age 110 on.
double ProbabilityOfSurvival(const MortalityTable& table, int x, int y);

class Tform6 : public SurvivalForm {
public:
    Tform6();

private:
    void reportValues(form::ReportValues& v) override;
    void calcbuttonClick();
    void age2stringExit();

    AgeField age1_, age2_;
};

}  // namespace arvale::calculators
