#pragma once
// A life income interest with the power to withdraw, each year, the greater of 5 percent of the
// corpus or $5,000: the holder is assumed to withdraw in full every year, so the remainder is the
// corpus left at death, and the holder's interest is the initial corpus less that remainder.

#include <optional>
#include <string>

#include "core/mortality.h"
#include "shell/form/calculator.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

struct FiveAndFiveResults {
    double lifeEstate = 0;  // P - R
    double remainder = 0;   // R
};

// The corpus P, the holder aged x (0..109), the rate as a decimal. Not rounded. A zero rate needs
// no division; every year's discount is exp((t + 1) ln v).
FiveAndFiveResults FiveAndFive(const MortalityTable& table, int age, double corpus, double i);

class Tform14 : public form::CalculatorForm {
public:
    Tform14();

private:
    void calcbuttonClick();
    void clearbuttonClick();
    void agestringExit();
    void reportValues(form::ReportValues& v) override;
    void afterCaseFileOpened() override { rates_.hideMonthLabel(); }

    form::RateGroup rates_;
    form::MortalityGroup mortality_;
};

}  // namespace arvale::calculators
