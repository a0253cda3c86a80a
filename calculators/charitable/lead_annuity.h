#pragma once
// Charitable lead annuity trust: a fixed annuity to charity for a life, a term of years, the shorter
// of the two, or a term with a payment of its own each year (a shark-fin trust), then the rest to the
// family. Values the charity's annuity and the remainder; for an annuity measured by a life that may
// run the trust dry, also the charity's annuity as limited by the eroding-corpus rule (Example 5 of
// Reg. section 25.7520-3(b)(2)(v)): payments that stop when the corpus runs out. Two tab pages: the
// assumptions and results, and the economic analysis (the trust projected year by year under an
// assumed growth rate, as a schedule and a chart).

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calculators/charitable/shark_fin.h"
#include "core/mortality.h"
#include "shell/form/calculator.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

// The payment period, by the code its case file stores.
enum class LeadPeriod { TermOfYears = 1, ShorterOf = 2, Life = 3, SharkFin = 4 };

struct LeadAnnuityInput {
    LeadPeriod period = LeadPeriod::Life;
    double i = 0;              // Section 7520 rate as a decimal, above 0
    int m = 1;                 // payments a year: 1, 2, 4, 12 or 52
    bool atBeginning = false;  // payments at the beginning of each period
    int age = 0;               // the measuring life (life and shorter of life or term)
    int term = 0;              // years (term of years and shorter of life or term)
    double contribution = 0;   // C, above 0
    double annuity = 0;        // A, a year
    const MortalityTable* table = nullptr;  // the window's table, when a life is measured
};

// The charity's annuity under the eroding-corpus rule.
struct ErodingCorpus {
    int years = 0;            // T: the payments the corpus can make, the last one partial
    double finalPayment = 0;  // P: the last payment, which uses up exactly the contribution
    double value = 0;         // L: T - 1 payments of A and one of P, each while the life is living
};

struct LeadAnnuityResults {
    double payoutRate = 0;      // 100 A / C
    double factor = 0;          // annuity factor, 4 decimals
    double adjustment = 0;      // frequency adjustment, 4 decimals
    double adjustedFactor = 0;  // 4 decimals
    double annuityValue = 0;    // V: to the cent for a life; as computed for a term of years
    double remainder = 0;       // what the family receives, never below 0
    std::optional<ErodingCorpus> eroding;  // a life is measured
    double limitedValue = 0;    // the smaller of L and V, where a life is measured
};

// Everything Calculate shows for a life, a term of years or the shorter of the two.
LeadAnnuityResults LeadAnnuity(const LeadAnnuityInput& in);

// The years T the corpus can pay the annuity: followed period by period from the age x at the
// periodic rate (1 + i)^(1/m) - 1, until it is overdrawn or the life would be 110. With m > 1 a
// fraction of a year counts as a whole one once it shows in the first decimal.
int ErodingCorpusYears(double contribution, double annuity, double i, int m, bool atBeginning, int age);

// The charity's annuity for T years under the eroding-corpus rule, `adjustment` the frequency
// adjustment (4 decimals). The life annuities come from the commutation columns of the table.
ErodingCorpus ErodingCorpusValue(const MortalityTable& table, double contribution, double annuity, double i,
                                 double adjustment, int age, int years);

class Tlead_annuityform : public form::CalculatorForm {
public:
    Tlead_annuityform();
    form::ReportJob reportJob() override;

private:
    void reportValues(form::ReportValues& v) override;
    void afterCaseFileOpened() override;
    void FormCreate();
    void calcbuttonClick();
    bool calculateSharkFin(double i, int term);
    void BitBtn8Click();
    void periodClick(LeadPeriod period);
    void applyPeriod(LeadPeriod period);
    void applyAgeAndTerm();
    void termstringExit();
    void TabbedNotebook1Change();
    LeadPeriod period() const;
    bool setPeriod(int code);
    std::optional<int> readTerm();

    form::RateGroup rates_;
    form::FrequencyList frequency_;
    form::TimingButtons timing_;
    form::MortalityGroup mortality_;
    SharkFinBox shark_;

    LeadPeriod calculatedPeriod_ = LeadPeriod::Life;
    form::Control blankSchedule_;  // what page 2 prints for a life: nothing
};

}  // namespace arvale::calculators
