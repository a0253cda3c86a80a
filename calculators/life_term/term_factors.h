#pragma once
// Term of years factors: the term (income), remainder and annuity factors for a whole number of
// years certain, with the annuity adjusted for m payments a year at the end or the beginning of
// each period. No mortality is involved.

#include <optional>
#include <string>

#include "shell/form/calculator.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

struct TermFactorResults {
    double term = 0;             // 1 - v^n, not rounded
    double remainder = 0;        // v^n, not rounded
    double annuity = 0;          // rounded to 4 decimals
    double adjustment = 0;       // rounded to 4 decimals
    double adjustedAnnuity = 0;  // rounded annuity times rounded adjustment, not rounded again
};

// The factors at the decimal rate i. A zero rate raises the runtime's floating-point fault.
TermFactorResults TermFactors(double i, int years, int m, bool atBeginning);

class Ttermform : public form::CalculatorForm {
public:
    Ttermform();

private:
    void reportValues(form::ReportValues& v) override;
    void FormCreate();
    void FormActivate();
    void calcbuttonClick();
    void clearbuttonClick();

    form::RateGroup rates_;
    form::FrequencyButtons frequency_;
    form::TimingButtons timing_;
    form::TermField term_;
    bool calculatedAtBeginning_ = false;  // the report names the timing of the last calculation
};

}  // namespace arvale::calculators
