#pragma once
// Value at age X of $1.00 at age Y: the present worth, at the Section 7520 rate, of the right of a
// person now aged X to receive $1.00 at age Y if then living (a pure endowment).

#include "calculators/survival/survival_form.h"
#include "core/mortality.h"

namespace arvale::calculators {

// v^(y - x) l(y) / l(x) at the decimal rate i, not rounded.
double PureEndowment(const MortalityTable& table, int x, int y, double i);

class Tform13 : public SurvivalForm {
public:
    Tform13();

private:
    void reportValues(form::ReportValues& v) override;
    void calcbuttonClick();
    void ageystringExit();

    AgeField ageX_, ageY_;
};

}  // namespace arvale::calculators
