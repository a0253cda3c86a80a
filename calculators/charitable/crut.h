#pragma once
// Charitable remainder unitrust: the payout adjustment for payment frequency and lag, the adjusted
// payout, the remainder and income (unitrust interest) factors for a life or lives, a term of years
// or the shorter of the two, and the values of the unitrust interest and the charitable remainder.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calculators/charitable/trust_period.h"
#include "shell/form/calculator.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

struct UnitrustInput {
    TrustPeriod period = TrustPeriod::LifeOrLives;
    double i = 0;             // Section 7520 rate as a decimal
    int m = 1;                // payments a year: 1, 2, 4 or 12
    int lag = 0;              // months from the valuation date to the first payment
    double payout = 0;        // payout rate in percent
    std::vector<int> ages;    // not used for a term of years
    int term = 0;             // not used for life or lives
    double contribution = 0;  // K
    const MortalityTable* table = nullptr;  // the window's table; lives only
};

struct UnitrustResults {
    double adjustmentFactor = 0;  // F, not rounded
    double adjustedPayout = 0;    // p x F, percent
    double remainderFactor = 0;   // R: unrounded for lives, 6 decimals for a term of years
    double incomeFactor = 0;      // 1 - R
    // Lives: the two factors as shown to five decimals (R and 1 - R themselves on a grid rate).
    double shownRemainder = 0, shownIncome = 0;
    double remainderValue = 0;    // K x R (R to 5 decimals, as shown, for lives)
    double unitrustValue = 0;     // K - remainder value
};

// Everything Calculate shows.
UnitrustResults Unitrust(const UnitrustInput& in);

// The lag messages of both unitrust windows.
inline constexpr const char* kLagTooLong = "Cannot exceed number of months in payment period!";
inline constexpr const char* kLagImpermissible = "Impermissible entry!";

// Leaving the lag field of a unitrust window paying m times a year: a lag longer than the payment
// period, and one above 12 months or below 0, each get their message with the focus back in the field.
void CheckLagOnExit(form::CalculatorForm& form, const std::string& lagField, int m);

class Tform12 : public form::CalculatorForm {
public:
    Tform12();

private:
    void reportValues(form::ReportValues& v) override;
    void FormCreate();
    void calcbuttonClick();
    void BitBtn8Click();
    void payratestringExit();

    form::RateGroup rates_;
    form::FrequencyList frequency_;
    form::MortalityGroup mortality_;
    form::LivesGroup lives_;
    TrustPeriodGroup period_;

    TrustPeriod calculatedPeriod_ = TrustPeriod::LifeOrLives;
    int calculatedLives_ = 1;
    bool remainderBelowTenPercent_ = false;
};

}  // namespace arvale::calculators
