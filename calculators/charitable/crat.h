#pragma once
// Charitable remainder annuity trust: the value of a fixed annuity paid for a life or lives, a term
// of years or the shorter of the two, the charitable remainder, and the qualification tests of such
// a trust (payout between 5 and 50 percent, a remainder of at least 10 percent, a term of at most 20
// years, and the 5 percent probability of exhaustion test).

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calculators/charitable/trust_period.h"
#include "shell/form/calculator.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

struct AnnuityTrustInput {
    TrustPeriod period = TrustPeriod::LifeOrLives;
    double i = 0;               // Section 7520 rate as a decimal
    int m = 1;                  // payments a year
    bool atBeginning = false;   // payments at the beginning of each period
    std::vector<int> ages;      // the measuring lives (not used for a term of years)
    int term = 0;               // years (not used for life or lives)
    double contribution = 0;    // F
    double annuity = 0;         // A, a year
    const MortalityTable* table = nullptr;  // the window's table; lives only
};

struct AnnuityTrustResults {
    double payoutRate = 0;      // 100 A / F
    double factor = 0;          // annuity factor, rounded to 4 decimals
    double adjustment = 0;      // frequency adjustment, rounded to 4 decimals
    double adjustedFactor = 0;  // rounded to 4 decimals
    double annuityValue = 0;    // V (rounded to cents for lives; as computed for a term of years)
    double remainder = 0;       // F - V
    std::optional<double> exhaustion;  // percent; not computed for a term of years
};

// Everything Calculate shows. A zero rate is the runtime's division fault. The contribution must not be 0.
AnnuityTrustResults AnnuityTrust(const AnnuityTrustInput& in);

// The probability, in percent, that a life is still living when the trust runs dry, the corpus
// earning i a year (credited once a year) and paying A / m each period. With a term (shorter of
// life or term) a corpus still positive at the end of the term gives 0.
double ProbabilityOfExhaustion(const MortalityTable& table, double contribution, double annuity, double i, int m, bool atBeginning,
                               std::span<const int> ages, std::optional<int> term = std::nullopt);


class Tformcrat : public form::CalculatorForm {
public:
    Tformcrat();

private:
    void reportValues(form::ReportValues& v) override;
    void FormCreate();
    void FormActivate();
    void calcbuttonClick();
    void BitBtn8Click();

    form::RateGroup rates_;
    form::FrequencyList frequency_;
    form::TimingButtons timing_;
    form::MortalityGroup mortality_;
    form::LivesGroup lives_;
    TrustPeriodGroup period_;

    // What the last completed calculation was made for (the report describes it).
    TrustPeriod calculatedPeriod_ = TrustPeriod::LifeOrLives;
    int calculatedLives_ = 1;
    double exhaustion_ = 0;
    bool remainderBelowTenPercent_ = false;
};

}  // namespace arvale::calculators
