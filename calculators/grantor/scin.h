#pragma once
// Self-cancelling installment note: a note whose balance is cancelled at the seller's death must
// carry a premium for that chance, as a larger principal or as a higher rate. Both premiums for a
// self-amortizing, an interest-only and a level-principal note, and the payment schedules of each
// with every principal payment split into gain and basis by the installment method.

#include <string>
#include <vector>

#include "core/mortality.h"
#include "shell/form/calculator.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

enum class NoteType { SelfAmortizing = 1, InterestOnly = 2, LevelPrincipal = 3 };  // case-file codes

struct ScinInput {
    const MortalityTable* table = nullptr;
    double i = 0;          // Section 7520 rate as a decimal
    double marketRate = 0; // r
    int age = 0;           // x, 0..109
    int term = 0;          // n, 1..99
    double principal = 0;  // P
    double basis = 0;      // B
    NoteType type = NoteType::SelfAmortizing;
};

struct ScinRow {
    double payment = 0, interest = 0, gain = 0, basis = 0, principal = 0, balance = 0;
};

struct ScinSchedule {
    std::vector<ScinRow> years;
    ScinRow totals;  // balance unused
};

struct ScinResults {
    double principalPremium = 0;  // F' - P, never below 0
    double totalPrincipal = 0;    // F'
    double rateWithPremium = 0;   // R, a decimal
    int rateDecimals = 3;         // how the rates are shown (4 for the self-amortizing note)
    ScinSchedule principalSchedule;  // at the market rate on F'
    ScinSchedule interestSchedule;   // on P at R (or r when R is not higher)
};

// Everything the window shows. A zero market rate is refused by the caller for the
// self-amortizing note (its payment formula divides by the rate).
ScinResults Scin(const ScinInput& in);

class Tformscin : public form::CalculatorForm {
public:
    Tformscin();
    void MarkResultsStale() override;

private:
    void calcbuttonClick();
    void calculateAndPreview();
    void termstringExit();
    NoteType noteType() const;
    void writeSchedule(const char* grid, const ScinSchedule& s, int term);
    void reportValues(form::ReportValues& v) override;

    form::RateGroup rates_;
    form::MortalityGroup mortality_;
};

}  // namespace arvale::calculators
