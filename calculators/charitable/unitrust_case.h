#pragma once
// The ".qve" case file of the unitrust windows. The remainder unitrust and the lead unitrust write
// the same twenty values in the same order, so a case saved in either window opens in the other.
// Each window supplies how it reads and shows every value; the order, the code, the 6-byte width and
// the refusal message live here once.

#include <array>

#include "shell/form/calculator.h"

namespace arvale::calculators {

inline constexpr double kUnitrustCaseCode = 6;

// Payment-period codes stored in the last value.
inline constexpr int kPeriodTermOfYears = 1;
inline constexpr int kPeriodShorterOf = 2;
inline constexpr int kPeriodLifeOrLives = 3;

struct UnitrustCaseFields {
    form::CaseField rate;                  // Section 7520 rate in percent
    form::CaseField term;                  // years
    form::CaseField lives;                 // number of lives
    std::array<form::CaseField, 10> ages;  // ages 1 to 10 (a window with fewer stores 0)
    form::CaseField frequency;             // m: 1, 2, 4 or 12
    form::CaseField lag;                   // months
    form::CaseField contribution;          // dollars
    form::CaseField payout;                // payout rate in percent
    form::CaseField table;                 // 1 current, 2 Table 90CM, 3 Table 80CNSMT
    form::CaseField period;                // kPeriodTermOfYears, kPeriodShorterOf, kPeriodLifeOrLives
};

form::CaseFileLayout UnitrustCaseFile(UnitrustCaseFields fields);

}  // namespace arvale::calculators
