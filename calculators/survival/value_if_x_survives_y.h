#pragma once
// Value of $1.00 if X survives Y: the present worth, at the Section 7520 rate, of $1.00 payable at the
// death of a person aged Y provided a person aged X is then alive (a contingent reversion), both
// lives on the same valuation table.

#include "calculators/survival/survival_form.h"
#include "core/mortality.h"
#include "shell/form/calculator.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

// (1 + i/2) times the discounted X-survives-Y sum, rounded to 5 decimals: the payment moved from the
// end of the year of Y's death to the moment of it, as in the remainder factors.
double ValueIfXSurvivesY(const MortalityTable& table, int x, int y, double i);

class Tform18 : public form::CalculatorForm {
public:
    Tform18();

private:
    void reportValues(form::ReportValues& v) override;
    void FormCreate();
    void FormActivate();
    void calcbuttonClick();
    void clearbuttonClick();

    form::RateGroup rates_;
    AgeField ageX_, ageY_;
    form::MortalityGroup mortality_;
};

}  // namespace arvale::calculators
