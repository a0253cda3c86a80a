#pragma once
// Qualified personal residence trust: the gift made when a grantor puts a residence in trust and
// keeps its use for a term of years plus the reversion if the grantor (or, with two lives, the
// last of them) dies within the term. The gift is the residence less the retained interest, and
// the window shows the annuity that value would buy if the trust stopped qualifying.

#include <string>
#include <vector>

#include "core/mortality.h"
#include "shell/form/calculator.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

struct QprtResults {
    double income = 0;          // I, rounded to 5 decimals
    double reversion = 0;       // R, rounded to 5 decimals (shown)
    double retained = 0;        // K = Round(I + R, 5) with R unrounded
    double giftFactor = 0;      // 1 - K
    double gift = 0;            // G = W (1 - K) in whole dollars
    double retainedValue = 0;   // W - G
    double annuityPayable = 0;  // (W - G) / Round(I / i, 4)
};

// One or two lives (ages 0..109), a term of at least 1 year, the residence value W. A zero rate is
// the runtime's division fault.
QprtResults Qprt(const MortalityTable& table, const std::vector<int>& ages, int term, double i, double residence);

class TQform : public form::CalculatorForm {
public:
    TQform();

private:
    void calcbuttonClick();
    void BitBtn8Click();
    void numberoflivesstringExit();
    void reportValues(form::ReportValues& v) override;
    void afterCaseFileOpened() override;

    form::RateGroup rates_;
    form::MortalityGroup mortality_;
    int lives_ = 1;  // as last confirmed by leaving its field
};

}  // namespace arvale::calculators
