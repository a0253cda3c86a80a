#pragma once
// Factors for a life or lives: the life estate, remainder and annuity factors for one life or for
// the last survivor of up to ten lives, with the annuity adjusted for payments at the end of each
// of m periods a year.

#include <optional>
#include <span>
#include <string>

#include "shell/form/calculator.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

struct LifeFactorResults {
    double lifeEstate = 0;       // 1 - remainder rounded to 5 decimals
    double remainder = 0;        // rounded to 5 decimals
    double annuity = 0;          // rounded to 4 decimals
    double adjustment = 0;       // end-of-period adjustment, rounded to 4 decimals
    double adjustedAnnuity = 0;  // rounded to 4 decimals
};

// The factors on the table, at the decimal rate i. A zero rate raises the runtime's floating-point
// fault.
LifeFactorResults LifeFactors(const MortalityTable& table, std::span<const int> ages, double i, int m);

class TForm1 : public form::CalculatorForm {
public:
    TForm1();

private:
    void reportValues(form::ReportValues& v) override;
    void FormCreate();
    void FormActivate();
    void calcbuttonClick();
    void BitBtn8Click();

    form::RateGroup rates_;
    form::LivesGroup lives_;
    form::FrequencyButtons frequency_;
    form::MortalityGroup mortality_;
    int calculatedLives_ = 1;  // the report lists the ages of the last calculation
};

}  // namespace arvale::calculators
