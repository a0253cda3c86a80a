#pragma once
// Life expectancy: the expected remaining lifetime of one person, or the expected time until the
// second death of two (joint and survivor), on a valuation table or on the Section 72 table, whose
// convention gives the expected return multiple of annuity taxation.

#include <optional>
#include <string>

#include "calculators/survival/survival_form.h"
#include "core/mortality.h"
#include "shell/form/calculator.h"
#include "shell/form/groups.h"

namespace arvale::calculators {

// One life on a valuation table is the factor engine's LifeExpectancy (core/factors.h), shown unrounded.
// Two lives on a valuation table: the years in which at least one is alive, plus one half, rounded
// to 2 decimals.
double JointLifeExpectancy(const MortalityTable& table, int x, int y);
// The same on the Section 72 table (ages 5 and up), with 11/24 in place of one half; rounded to 2
// decimals, one decimal finer than the expected return multiple.
double Section72Expectancy(int x);
double Section72JointExpectancy(int x, int y);

class Tform10 : public form::CalculatorForm {
public:
    Tform10();

private:
    void reportValues(form::ReportValues& v) override;
    void FormCreate();
    void calcbuttonClick();
    void BitBtn7Click();
    void setLives(int n);  // the lives button's effect: the second age enabled for two

    AgeField age1_, age2_;
    form::MortalityGroup mortality_;
    int lives_ = 1;  // set by the last click on a lives button
};

}  // namespace arvale::calculators
