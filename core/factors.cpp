#include "core/factors.h"

#include <algorithm>
#include <vector>

#include "core/mortality.h"
#include "core/numbers.h"

namespace arvale {

namespace {

// The longest possible life loop: from age 0 the year after age 109 is t = 110.
constexpr int kLastYear = kMortalityAges;

long double Discount(double i) { return Divide(1.0L, 1.0L + static_cast<long double>(i)); }

// The last-survivor sum: year by year, the probability that the last of the lives
// dies in that year, discounted to the year's end and carried by (1 + i/2). At most `years` years;
// it stops after the first year that adds exactly 0 (every life past 109).
double LastSurvivorSum(const MortalityTable& table, std::span<const int> ages, double i, int years,
                      int* iterations) {
  const Powers v(Discount(i));
  const long double half_year = 1.0L + static_cast<long double>(i) / 2.0L;
  const std::vector<long double> entry = table.entryLx(ages);

  double sum = 0.0;
  int counted = 0;
  for (int t = 0; t < years; ++t) {
    long double dead_by_next = 1.0L;  // all lives dead by the end of year t+1
    long double dead_by_now = 1.0L;   // all lives dead by the start of year t+1
    for (size_t j = 0; j < ages.size(); ++j) {
      dead_by_next *= 1.0L - table.ratio(ages[j] + t + 1, entry[j]);
      dead_by_now *= 1.0L - table.ratio(ages[j] + t, entry[j]);
    }
    const double term = static_cast<double>(v(t + 1) * half_year * (dead_by_next - dead_by_now));
    sum = static_cast<double>(static_cast<long double>(sum) + term);
    counted = t + 1;
    if (term == 0.0) break;
  }
  if (iterations) *iterations = counted;
  return Checked(sum);
}

}  // namespace

double SurvivalRatio(const MortalityTable& table, int x, int t) {
  if (x + t >= kMortalityAges) return 0.0;
  return static_cast<double>(table.ratio(x + t, table.lx(x)));
}

double LifeExpectancy(const MortalityTable& table, int x) {
  const long double entry = table.lx(x);
  double years = 0.0;
  for (int a = x + 1; a < kMortalityAges; ++a)
    years = static_cast<double>(static_cast<long double>(years) +
                                static_cast<double>(Divide(table.lx(a), entry)));
  return Checked(static_cast<double>(0.5L + years));
}

double RemainderFactor(const MortalityTable& table, std::span<const int> ages, double i, int* iterations) {
  return LastSurvivorSum(table, ages, i, kLastYear + 1, iterations);
}

double RemainderFactorWithinTerm(const MortalityTable& table, std::span<const int> ages, double i, int term) {
  return LastSurvivorSum(table, ages, i, std::min(term, kLastYear + 1), nullptr);
}

double RemainderFactor(const MortalityTable& table, std::initializer_list<int> ages, double i,
                       int* iterations) {
  return RemainderFactor(table, std::span<const int>(ages.begin(), ages.size()), i, iterations);
}

double LifeEstateFactor(double remainder) {
  return Checked(static_cast<double>(1.0L - Round(remainder, 5)));
}

double LifeAnnuityFactor(double remainder, double i) {
  return Round(Divide(1.0L - remainder, i), 4);
}

namespace {

// Sum for k = first..last of ((1 + i)^(k/m) - 1), each term stored, / m + 1.
double PeriodAdjustment(double i, int m, int first, int last) {
  const Powers growth(1.0L + static_cast<long double>(i));
  double sum = 0.0;
  for (int k = first; k <= last; ++k) {
    const double term = static_cast<double>(growth(static_cast<long double>(k) / m) - 1.0L);
    sum = static_cast<double>(static_cast<long double>(sum) + term);
  }
  return Round(Divide(sum, m) + 1.0L, 4);
}

}  // namespace

double EndOfPeriodAdjustment(double i, int m) {
  if (m == 1) return 1.0;
  return PeriodAdjustment(i, m, 1, m - 1);
}

double BeginningOfPeriodAdjustment(double i, int m) { return PeriodAdjustment(i, m, 1, m); }

double AdjustedAnnuityFactor(double annuity_factor, double adjustment) {
  return Round(static_cast<long double>(annuity_factor) * adjustment, 4);
}

double TermRemainderFactor(double i, int n) {
  return Checked(static_cast<double>(Power(Discount(i), n)));
}

double TermIncomeFactor(double i, int n) {
  return Checked(static_cast<double>(1.0L - Power(Discount(i), n)));
}

double TermAnnuityFactor(double i, int n) {
  return Round(Divide(1.0L - Power(Discount(i), n), i), 4);
}

double TermOrLifeIncomeFactor(const MortalityTable& table, int x, int n, double i) {
  const Powers v(Discount(i));
  const long double entry_lx = table.lx(x);
  const long double survives_term = (x + n > kMortalityAges - 1) ? 0.0L : table.ratio(x + n, entry_lx);

  // Years past age 109 add exactly 0, so the loop need not run past them
  // (a term of a million years costs no more than one of 110).
  double sum = 0.0;
  for (int t = 0; t < n && t <= kLastYear; ++t) {
    const long double dead_by_next = 1.0L - table.ratio(x + t + 1, entry_lx);
    const long double dead_by_now = 1.0L - table.ratio(x + t, entry_lx);
    const double term = static_cast<double>(v(t + 1) * (dead_by_next - dead_by_now));
    sum = static_cast<double>(static_cast<long double>(sum) + term);
  }
  const long double falls_in = (1.0L + static_cast<long double>(i) / 2.0L) * sum;
  return Checked(static_cast<double>(1.0L - v(n) * survives_term - falls_in));
}

}  // namespace arvale
