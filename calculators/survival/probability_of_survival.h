#pragma once
// Probability of survival: the probability that a person now aged x is alive at a later age y, on a
// valuation table.

#include "calculators/survival/survival_form.h"
#include "core/mortality.h"
#include "shell/form/calculator.h"
#include "shell/form/groups.h"

namespace arvale::calculators {

// l(y) / l(x), not rounded; 0 from age 110 on.
double ProbabilityOfSurvival(const MortalityTable& table, int x, int y);

class Tform6 : public form::CalculatorForm {
public:
    Tform6();

private:
    void reportValues(form::ReportValues& v) override;
    void FormCreate();
    void calcbuttonClick();
    void clearbuttonClick();
    void age2stringExit();

    AgeField age1_, age2_;
    form::MortalityGroup mortality_;
};

}  // namespace arvale::calculators
