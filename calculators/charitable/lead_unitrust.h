#pragma once
// Charitable lead unitrust: a fixed percentage of the yearly revalued trust to charity for one life, a
// term of years or the shorter of the two, then the rest to the family. The unitrust interest is the
// charity's deduction, the remainder the gift to the family. The factors are the remainder unitrust's
// for one measuring life, without that trust's qualification tests, and both windows keep their cases
// in the same ".qve" file.

#include <functional>
#include <optional>
#include <vector>

#include "calculators/charitable/trust_period.h"
#include "shell/form/calculator.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

class Tleadunitrustform : public form::CalculatorForm {
public:
    Tleadunitrustform();

private:
    void reportValues(form::ReportValues& v) override;
    void FormCreate();
    void calcbuttonClick();
    void BitBtn8Click();
    void periodClick(TrustPeriod period);
    void applyPeriod(TrustPeriod period);
    TrustPeriod period() const;
    void setPeriod(TrustPeriod period);
    void applyOpenedCase();

    form::RateGroup rates_;
    form::FrequencyList frequency_;
    form::MortalityGroup mortality_;
    form::TermField term_;

    TrustPeriod calculatedPeriod_ = TrustPeriod::LifeOrLives;
    // A case file is applied only once every value is read and it is a case of one life.
    std::vector<std::function<void(double)>> apply_;
    std::vector<double> opened_;
};

}  // namespace arvale::calculators
