// Unitrust factors: the payout-rate adjustment for payment frequency and lag,
// and the remainder factors for lives, the shorter of lives and a term, and a
// term of years, interpolated between the neighbouring multiples of 0.2 %.
//
// Rates are decimals (5 % -> 0.05). Like the factor engine these read only the
// mortality table they are given, keep no state, and throw MathError instead of
// returning NaN or INF.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>

#include "core/mortality.h"

namespace arvale {

// F = (1/m) * sum for k = 0..m-1 of v^((k*12/m + lag_months)/12), v = 1/(1+i).
// m = 1, 2, 4 or 12; lag_months = months from the valuation date to the first
// payment. Not rounded (windows show it "%.6f"). Annual with no lag gives 1.
double UnitrustAdjustmentFactor(double i, int m, int lag_months);

// A = p * F.
double AdjustedPayoutRate(double payout_rate, double adjustment_factor);

// How an adjusted payout rate A meets the 0.2 % grid.
struct PayoutRateBracket {
  long long thousandths;  // T = Trunc(A * 100000) in extended precision: 5.347 % -> 5347
  bool exact;             // T is a multiple of 200: A is used as it is, no interpolation
  double lower;           // 0.002 * floor(T / 200): 0.052 for T = 5347
  double upper;           // lower + 0.002
};

// Note that 0.052 * 100000 truncates to 5199 in extended precision, so a
// payout of exactly 5.2 % interpolates between 5.0 % and 5.2 % with weight 1;
// the result agrees with the direct sum to five decimals.
// Throws MathError (invalid operation) for a NaN or a rate too large to
// truncate.
PayoutRateBracket PayoutBracket(double adjusted_payout_rate);

// Raw remainder factor at a payout-like rate D for the last survivor of the
// lives: sum over t of (1 - D/2) (1 - D)^t (Pr all dead by t+1 - Pr all dead
// by t), stopping at the first term that is exactly 0. With a term n (shorter
// of life or term) the sum covers t = 0..n-1 and (1 - D)^n * Pr(at least one
// life survives n years) is added.
double UnitrustRemainderSum(const MortalityTable& table, double rate, std::span<const int> ages,
                            std::optional<int> term = std::nullopt);

// Remainder factor R for lives or the shorter of lives and a term, not
// rounded: the sum at Round(A, 5) when A is on the grid, otherwise the linear
// interpolation between the two neighbouring sums, each rounded to 5 decimals.
// The income (unitrust interest) factor is 1 - R.
double UnitrustRemainderFactor(const MortalityTable& table, double adjusted_payout_rate,
                               std::span<const int> ages, std::optional<int> term = std::nullopt);
double UnitrustRemainderFactor(const MortalityTable& table, double adjusted_payout_rate,
                               std::initializer_list<int> ages, std::optional<int> term = std::nullopt);

// Remainder factor for a term of n years, rounded to 6 decimals:
// (1 - T/100000)^n on the grid, otherwise interpolated between the
// 6-decimal factors at the neighbouring multiples of 0.2 %.
double UnitrustTermRemainderFactor(double adjusted_payout_rate, int n);

}  // namespace arvale
