#pragma once
// Value of $1.00 if X survives Y: the present worth, at the Section 7520 rate, of $1.00 payable at the
// death of a person aged Y provided a person aged X is then alive (a contingent reversion), both
// lives on the same valuation table.

#include "calculators/survival/survival_form.h"
#include "core/mortality.h"

namespace arvale::calculators {

// (1 + i/2) times the discounted X-survives-Y sum, rounded to 5 decimals: the payment moved from the
// end of the year of Y's death to the moment of it, as in the remainder factors.
double ValueIfXSurvivesY(const MortalityTable& table, int x, int y, double i);

class Tform18 : public SurvivalForm {
public:
    Tform18();

private:
    void reportValues(form::ReportValues& v) override;
    void calcbuttonClick();

    AgeField ageX_, ageY_;
};

}  // namespace arvale::calculators
