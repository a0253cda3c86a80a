#include "core/unitrust.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/mortality.h"
#include "core/numbers.h"

namespace arvale {

namespace {

constexpr long double kGridStep = 0.002L;  // 0.2 percent
constexpr int kLastYear = kMortalityAges;  // the year after age 109, from age 0

}  // namespace

double UnitrustAdjustmentFactor(double i, int m, int lag_months) {
  const Powers v(Divide(1.0L, 1.0L + static_cast<long double>(i)));
  double sum = 0.0;
  for (int k = 0; k < m; ++k) {
    const long double months = static_cast<long double>(k) * 12.0L / m + lag_months;
    const double term = static_cast<double>(v(months / 12.0L));
    sum = static_cast<double>(static_cast<long double>(sum) + term);
  }
  return Checked(static_cast<double>(Divide(1.0L, m) * sum));
}

double AdjustedPayoutRate(double payout_rate, double adjustment_factor) {
  return Checked(static_cast<double>(static_cast<long double>(payout_rate) * adjustment_factor));
}

PayoutRateBracket PayoutBracket(double adjusted_payout_rate) {
  if (!std::isfinite(adjusted_payout_rate)) throw InvalidOperation();
  const long double scaled = static_cast<long double>(adjusted_payout_rate) * 100000.0L;
  if (std::fabs(scaled) >= 1e18L) throw InvalidOperation();
  PayoutRateBracket bracket{};
  bracket.thousandths = static_cast<long long>(std::trunc(scaled));
  bracket.exact = bracket.thousandths % 200 == 0;
  long long step = bracket.thousandths / 200;
  if (bracket.thousandths % 200 != 0 && bracket.thousandths < 0) --step;  // floor, not toward zero
  bracket.lower = static_cast<double>(static_cast<long double>(step) / 500.0L);
  bracket.upper = static_cast<double>(static_cast<long double>(bracket.lower) + kGridStep);
  return bracket;
}

namespace {

// low - (A5 - lower) / 0.002 x (low - high), worked out on the decimals themselves: the rate A5 in
// hundred-thousandths and the two factors in units of their last decimal are whole numbers, so the
// weight (a count of 200ths) and the product are exact, and the result is the double nearest the
// exact decimal. Binary weights such as 0.50000000000000044 would move an exact half in the
// factor's next decimal to the wrong side when it is shown.
double Interpolated(const PayoutRateBracket& bracket, double rate5, double low, double high, int decimals) {
  const long double scale = decimals == 5 ? 1e5L : 1e6L;
  const long long rate = std::llround(static_cast<long double>(rate5) * 100000.0L);
  const long long lower = std::llround(static_cast<long double>(bracket.lower) * 100000.0L);
  const long long lo = std::llround(static_cast<long double>(low) * scale);
  const long long hi = std::llround(static_cast<long double>(high) * scale);
  const long long twoHundredths = lo * 200 - (rate - lower) * (lo - hi);  // the result x scale x 200
  return static_cast<double>(static_cast<long double>(twoHundredths) / (scale * 200.0L));
}

}  // namespace

double UnitrustRemainderSum(const MortalityTable& table, double rate, std::span<const int> ages,
                            std::optional<int> term) {
  const long double d = rate;
  const long double first_factor = 1.0L - d / 2.0L;
  const auto powers = PowerSeries::Shared(1.0L - d);
  const PowerSeries& keep = *powers;

  // The term for t = n is 0 by definition: the sum covers t = 0..n-1.
  const int years = term ? std::clamp(*term, 0, kLastYear + 1) : kLastYear + 1;
  const LifeRows lives(table, years > 0 ? ages : std::span<const int>());

  double sum = 0.0;
  long double dead_by_now = lives.allDeadWithin(0);
  for (int t = 0; t < years; ++t) {
    const long double dead_by_next = lives.allDeadWithin(t + 1);
    const double year = static_cast<double>(first_factor * keep[t] * (dead_by_next - dead_by_now));
    sum = static_cast<double>(static_cast<long double>(sum) + year);
    if (year == 0.0) break;
    dead_by_now = dead_by_next;
  }
  if (term) {
    // Any term: the survival at its end is divided here when it lies outside the rows.
    long double all_dead = 1.0L;
    for (int x : ages) all_dead *= table.deadWithin(x, *term);
    const double at_term = static_cast<double>(keep(*term) * (1.0L - all_dead));
    sum = static_cast<double>(static_cast<long double>(sum) + at_term);
  }
  return Checked(sum);
}

double UnitrustRemainderFactor(const MortalityTable& table, double adjusted_payout_rate,
                               std::span<const int> ages, std::optional<int> term) {
  const PayoutRateBracket bracket = PayoutBracket(adjusted_payout_rate);
  const double rate5 = Round(adjusted_payout_rate, 5);
  if (bracket.exact) return UnitrustRemainderSum(table, rate5, ages, term);
  const double low = Round(UnitrustRemainderSum(table, bracket.lower, ages, term), 5);
  const double high = Round(UnitrustRemainderSum(table, bracket.upper, ages, term), 5);
  return Checked(Interpolated(bracket, rate5, low, high, 5));
}

double UnitrustRemainderFactor(const MortalityTable& table, double adjusted_payout_rate,
                               std::initializer_list<int> ages, std::optional<int> term) {
  return UnitrustRemainderFactor(table, adjusted_payout_rate, std::span<const int>(ages.begin(), ages.size()), term);
}

double UnitrustTermRemainderFactor(double adjusted_payout_rate, int n) {
  const PayoutRateBracket bracket = PayoutBracket(adjusted_payout_rate);
  double factor;
  if (bracket.exact) {
    factor = static_cast<double>(Power(1.0L - bracket.thousandths / 100000.0L, n));
  } else {
    const double low = Round(Power(1.0L - bracket.lower, n), 6);
    const double high = Round(Power(1.0L - bracket.upper, n), 6);
    factor = Interpolated(bracket, Round(adjusted_payout_rate, 5), low, high, 6);
  }
  return Round(factor, 6);
}

}  // namespace arvale
