#pragma once
// The amount of a trust included in the gross estate of a grantor who dies holding a retained
// annuity or unitrust interest: the corpus needed to pay the retained amount in perpetuity at the
// Section 7520 rate, never more than the trust is worth. Annuity trusts, unitrusts and graduated
// GRATs whose annuity grows by a fixed percentage a year. No mortality is involved.

#include <optional>
#include <string>

#include "shell/form/calculator.h"
#include "shell/form/date.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

enum class RetainedInterest { Unitrust = 1, Annuity = 2, GraduatedAnnuity = 3 };  // case-file codes

struct InclusionInput {
    RetainedInterest kind = RetainedInterest::Annuity;
    double i = 0;            // the rate as a decimal
    int m = 1;               // payments a year: 1, 2, 4 or 12
    double trustValue = 0;   // T
    double annuity = 0;      // A: the annual annuity, or the graduated annuity payable in the year of death
    double payout = 0;       // unitrust payout rate in percent
    int lag = 0;             // unitrust: months from the valuation date to the first payment
    double increase = 0;     // graduated: yearly increase as a fraction
    int remaining = 0;       // graduated: payments left after the one in the year of death
    form::Date death{}, nextPayment{};
};

struct InclusionResults {
    double includible = 0;       // min(X, T)
    double adjustedPayout = 0;   // unitrust: a, a fraction rounded to 5 decimals
    double equivalentRate = 0;   // unitrust: a / (1 - a), rounded to 5 decimals
};

// A zero rate is the runtime's division fault; a unitrust payout of 100 percent or more must be
// refused before (it has no equivalent rate).
InclusionResults IncludibleAmount(const InclusionInput& in);

// The fraction of a year from the date of death to the next payment: the days between them over
// the days of the year of death (366 in a leap year). Across a year end the days are counted
// through it, so the fraction still measures the wait.
double YearFractionToNextPayment(form::Date death, form::Date nextPayment);

class Tform8 : public form::CalculatorForm {
public:
    Tform8();

private:
    void calcbuttonClick();
    void clearbuttonClick();
    void showKind();
    RetainedInterest kind() const;
    void setKind(RetainedInterest kind);
    void lagstringExit();
    void reportValues(form::ReportValues& v) override;
    void afterCaseFileOpened() override { rates_.hideMonthLabel(); }

    form::RateGroup rates_;
    form::FrequencyList frequency_;
    RetainedInterest calculatedKind_ = RetainedInterest::Annuity;
};

}  // namespace arvale::calculators
