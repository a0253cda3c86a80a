#pragma once
// Charitable gift annuities, current and deferred: a donor transfers cash or appreciated property to
// a charity for its promise of a fixed annuity for one life or the joint and last-survivor lives of
// two. The value of the annuity, the charitable deduction and the Section 72 taxation of each
// payment (expected return multiple, exclusion ratio, bargain-sale gain and the split of the
// payments into tax-free, capital-gain and ordinary parts, year by year) are computed here; the two
// windows (cga.h, dcga.h) share one window body that differs only where a deferral does.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/mortality.h"
#include "core/section72.h"
#include "shell/form/calculator.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

struct GiftAnnuityInput {
    const MortalityTable* table = nullptr;
    double i = 0;              // Section 7520 rate as a decimal
    int m = 1;                 // payments a year, each at the end of its period: 1, 2, 4 or 12
    std::vector<int> ages;     // one or two annuitants, as entered
    int deferral = 0;          // whole years before payments start; 0 = payments in the first year
    double transferred = 0;    // C
    double annuity = 0;        // A, a year
    Funding funding = Funding::Cash;
    double basis = 0;          // B, for appreciated property
};

struct GiftAnnuityResults {
    double factor = 0;          // annuity factor at the starting ages, rounded to 4 decimals
    double adjustment = 0;      // frequency adjustment K, rounded to 4 decimals
    double adjustedFactor = 0;  // the factor the annuity is valued with: Round(a K, 4), or the deferred factor
    double annuityValue = 0;    // V: A x the factor, at most C, in cents
    double deduction = 0;       // C - V
    double multiple = 0;        // expected return multiple at the starting ages
    double multipleAdjustment = 0;
    double adjustedMultiple = 0;
    double expectedReturn = 0;
    double exclusionRatio = 0;  // percent, one decimal
    AllocatedGain gain;         // computed for every funding; it matters for appreciated property only
    PaymentParts payment;       // one year's payments split
    std::vector<PaymentParts> schedule;  // year by year until the investment is recovered
};

// The factor of a life annuity of 1 a year deferred `deferral` years: the annuity factor at the
// starting ages (times K, to 4 decimals) carried back for interest and survival over the deferral;
// for two lives the last-survivor value built from the two single-life deferred annuities less the
// joint one.
double DeferredAnnuityFactor(const MortalityTable& table, std::span<const int> ages, double i, double adjustment,
                             int deferral);

// Everything Calculate shows. The caller refuses what would fault first: a zero rate, amount
// transferred or annuity, and starting ages outside 5..109.
GiftAnnuityResults GiftAnnuity(const GiftAnnuityInput& in);

// The window body both gift annuity windows share, with what tells them apart.
class GiftAnnuityWindow : public form::CalculatorForm {
public:
    struct Options {
        bool deferred = false;
        std::string heading;
        std::string table90Name = "table90cmbutton";
        std::string fundingCaption = "Gift Funded With";
        std::string viewButton = "analysis_button";
        form::ChildMenu menu;
        std::string reportTemplate;
    };
    GiftAnnuityWindow(std::string className, std::string windowCaption, int helpTopic, Options options);

    void MarkResultsStale() override;
    void MarkResultsCurrent() override;

protected:
    void reportValues(form::ReportValues& v) override;

private:
    void addAssumptions();
    void addResultsAndPayments();
    void setUpCaseFile();
    void FormCreate();
    void calcbuttonClick();
    void BitBtn8Click();
    void viewPaymentsClick();
    void setFunding(Funding funding, bool focusBasis);
    Funding funding() const;
    // The starting ages checked against the Section 72 column and the valuation tables; nullopt once refused.
    std::optional<GiftAnnuityInput> readInputs();
    void showResults(const GiftAnnuityInput& in, const GiftAnnuityResults& r);
    void fillPaymentGrids(const GiftAnnuityResults& r, Funding f);

    Options options_;
    form::RateGroup rates_;
    form::LivesGroup lives_;
    form::FrequencyButtons frequency_;
    form::MortalityGroup mortality_;

    // What the last completed calculation was made for (the report describes it).
    std::optional<GiftAnnuityResults> calculated_;
    Funding calculatedFunding_ = Funding::Cash;
    int calculatedLives_ = 1;
};

}  // namespace arvale::calculators
