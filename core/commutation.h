// Commutation columns of a valuation table at a Section 7520 rate, for building life-contingent
// values by hand: D, M, N and R. The death columns carry the (1 + i/2) mid-year adjustment of the
// remainder factors, so M(x) / D(x) is the remainder factor of a life aged x and N(x) / D(x) its
// annuity factor (1 - M/D) / i, as the federal commutation tables give them.
#pragma once

#include <string>
#include <vector>

#include "core/mortality.h"

namespace arvale {

struct CommutationFactors {
  double d = 0;  // v^x l(x)
  double m = 0;  // (1 + i/2) times the sum from x on of v^(y+1) (l(y) - l(y+1))
  double n = 0;  // the D column from x + 1 on, plus half the unadjusted death sum
  double r = 0;  // the M column from x on, less half of M(x) as shown
};

// At high rates the columns of old ages fall below the digits a field can show, so every factor is
// multiplied by 10^k, k being the number of the thresholds 0.099, 0.167, 0.191 and 0.217 that the
// decimal rate exceeds: 1 up to 9.8 percent, 10 from 10.0, 100 from 16.8, 1,000 from 19.2 and
// 10,000 from 21.8 percent.
double CommutationScale(double i);

// The factors of every age 0..109 at the decimal rate i, each multiplied by the scale. Any rate of
// 0 or more is valid (nothing divides by it). R is built on M as displayed, the figure a user
// copies from the column.
std::vector<CommutationFactors> CommutationColumns(const MortalityTable& table, double i);

// A factor as the columns show it: fixed notation with about seven significant digits, the
// decimals chosen by its size (100000.0, 6694.636, 90259.34, 0.4067790). A value below that range
// (no valid age and rate reach it) is shown with seven significant digits in exponent form rather
// than not at all.
std::string FormatCommutationFactor(double v);

}  // namespace arvale
