#pragma once
// Private annuity: property sold for an obligor's promise to pay the seller a fixed annual amount
// for life (possibly deferred, possibly growing by a fixed percentage). The annuity whose value
// equals the property, and the income tax on each payment under Section 72: the expected return
// multiple, the exclusion ratio, the split into ordinary income, capital gain and tax-free
// recovery, the gain on issuance under the 2006 proposed regulations, and the split year by year.

#include <optional>
#include <string>
#include <vector>

#include "core/mortality.h"
#include "shell/form/calculator.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

struct PrivateAnnuityInput {
    const MortalityTable* table = nullptr;
    double i = 0;              // the rate as a decimal
    int age = 0;               // x, 5..109
    int m = 1;                 // payments a year: 1, 2, 4, 12
    bool atBeginning = false;
    double value = 0;          // V
    double basis = 0;          // B
    int deferral = 0;          // n years (0 when not deferred)
    double increase = 0;       // g, a fraction (0 when not graduated)
    bool graduated = false;
    bool proposedRules = true;
};

struct PrivateAnnuityYear {
    int year = 0;
    bool paid = false;  // false: a year of the deferral, only its number is shown
    double payment = 0, ordinary = 0, capitalGain = 0, taxFree = 0;
};

struct PrivateAnnuityResults {
    double factor = 0;          // F0, rounded to 4 decimals
    double adjustment = 0;      // A, rounded to 4 decimals
    double adjustedFactor = 0;  // Fa
    double multiple = 0;        // ERM, to one decimal
    double multipleAdjustment = 0;
    double adjustedMultiple = 0;  // R
    double exclusionRatio = 0;  // r, at most 1
    double payment = 0;         // P, to cents
    double ordinary = 0, capitalGain = 0, taxFree = 0;  // of the first payment
    std::optional<double> gainOnIssuance;  // with the proposed rules
    std::vector<PrivateAnnuityYear> years;
    int finalYear = 0;          // K, the year after the last full one
    // The payment factor rounds to 0.0000 (payments so far off, or so unlikely, that no payment buys
    // the property): nothing after the factors is computed.
    bool noPayment = false;
};

// Everything the window shows. The age plus the deferral must not exceed 109 and the value must
// not be 0 (the caller refuses both); a zero rate is the runtime's division fault.
PrivateAnnuityResults PrivateAnnuity(const PrivateAnnuityInput& in);

class Tprtann : public form::CalculatorForm {
public:
    Tprtann();
    void MarkResultsStale() override;

private:
    void calcbuttonClick();
    void calculateAndPreview();
    void deferralCheckBoxClick();
    void graduatedcheckboxClick();
    void writeSchedule(const PrivateAnnuityResults& r, bool graduated);
    void reportValues(form::ReportValues& v) override;
    void afterCaseFileOpened() override;

    form::RateGroup rates_;
    form::FrequencyButtons frequency_;
    form::TimingButtons timing_;
    form::MortalityGroup mortality_;
};

}  // namespace arvale::calculators
