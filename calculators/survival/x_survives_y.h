#pragma once
// Probability X will survive Y: the probability that a person aged X outlives a person aged Y, both
// on the same valuation table, deaths spread evenly over each year of age.

#include "calculators/survival/survival_form.h"
#include "core/mortality.h"

namespace arvale::calculators {

// Year by year from t = 0: the chance that X is alive at the end of year t + 1, or dies within it
// after Y (half of X's deaths in that year), times the chance that Y dies in year t + 1, discounted
// v^(t+1) at the decimal rate i (0: no discount). Stops after the first year that adds exactly 0, when
// either life has passed 109. Not rounded.
double XSurvivesYSum(const MortalityTable& table, int x, int y, double i);

// The probability itself: the undiscounted sum rounded to 5 decimals.
double ProbabilityXSurvivesY(const MortalityTable& table, int x, int y);

class Tform20 : public SurvivalForm {
public:
    Tform20();

private:
    void reportValues(form::ReportValues& v) override;
    void calcbuttonClick();

    AgeField ageX_, ageY_;
};

}  // namespace arvale::calculators
