#pragma once
// Value at age X of $1.00 at age Y: the present worth, at the Section 7520 rate, of the right of a
// person now aged X to receive $1.00 at age Y if then living (a pure endowment).

#include "calculators/survival/survival_form.h"
#include "core/mortality.h"
#include "shell/form/calculator.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

// v^(y - x) l(y) / l(x) at the decimal rate i, not rounded.
double PureEndowment(const MortalityTable& table, int x, int y, double i);

class Tform13 : public form::CalculatorForm {
public:
    Tform13();

private:
    void reportValues(form::ReportValues& v) override;
    void FormCreate();
    void FormActivate();
    void calcbuttonClick();
    void BitBtn8Click();
    void ageystringExit();

    form::RateGroup rates_;
    AgeField ageX_, ageY_;
    form::MortalityGroup mortality_;
};

}  // namespace arvale::calculators
