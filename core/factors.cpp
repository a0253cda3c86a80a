#include "core/factors.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "core/mortality.h"
#include "core/numbers.h"

namespace arvale {

namespace {

// The longest possible life loop: from age 0 the year after age 109 is t = 110.
constexpr int kLastYear = kMortalityAges;
constexpr long double kSmallestNormal = DBL_MIN;
static_assert(PowerSeries::kLength > kLastYear + 1, "a series holds v^(t + 1) for every year of the loop");

long double Discount(double i) { return Divide(1.0L, 1.0L + static_cast<long double>(i)); }

// The last-survivor sum: year by year, the probability that the last of the lives
// dies in that year, discounted to the year's end and carried by (1 + i/2). At most `years` years;
// it stops after the first year that adds exactly 0 (every life past 109).
double LastSurvivorSum(const MortalityTable& table, std::span<const int> ages, double i,
                       const PowerSeries& v, int years, int* iterations) {
  const long double half_year = 1.0L + static_cast<long double>(i) / 2.0L;
  const LifeRows lives(table, years > 0 ? ages : std::span<const int>());

  double sum = 0.0;
  int counted = 0;
  long double dead_by_now = lives.allDeadWithin(0);  // all lives dead by the start of year t+1
  for (int t = 0; t < years; ++t) {
    const long double dead_by_next = lives.allDeadWithin(t + 1);
    const double term = static_cast<double>(v[t + 1] * half_year * (dead_by_next - dead_by_now));
    sum = static_cast<double>(static_cast<long double>(sum) + term);
    counted = t + 1;
    if (term == 0.0) break;
    dead_by_now = dead_by_next;
  }
  if (iterations) *iterations = counted;
  return Checked(sum);
}

double LastSurvivorSum(const MortalityTable& table, std::span<const int> ages, double i, int years,
                       int* iterations) {
  const auto v = PowerSeries::Shared(Discount(i));
  return LastSurvivorSum(table, ages, i, *v, years, iterations);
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

std::array<double, kMortalityAges> SingleLifeRemainderFactors(const MortalityTable& table, double i) {
  const auto v = PowerSeries::Shared(Discount(i));
  const long double half_year = 1.0L + static_cast<long double>(i) / 2.0L;

  // v^(t+1) (1 + i/2): the first product of every age's term in year t+1.
  std::array<long double, kMortalityAges> discount;
  bool plain = true;
  for (int t = 0; t < kMortalityAges; ++t) {
    discount[t] = (*v)[t + 1] * half_year;
    // A year whose term could round to zero before the life is past 109 would end that age's sum
    // early, and a discount beyond the extended range would turn the closing zero term into a NaN:
    // such rates take the loop of a single factor, age by age.
    plain = plain && std::isfinite(discount[t]) && discount[t] * table.fewestDeaths() >= kSmallestNormal;
  }

  std::array<double, kMortalityAges> sums{};
  if (plain) {
    // Year by year over every age still alive in it: the same terms, added in the same order, as
    // the factor of each age alone. The year after 109 adds exactly 0 to each sum and is left out.
    for (int t = 0; t < kMortalityAges; ++t) {
      const long double d = discount[t];
      const MortalityTable::YearDeaths deaths = table.deathsInYear(t);
      const int ages = kMortalityAges - t;
      for (int x = 0; x < ages; ++x) {
        const long double died = static_cast<long double>(deaths.high[x]) + deaths.low[x];
        const double term = static_cast<double>(d * died);
        sums[x] = static_cast<double>(static_cast<long double>(sums[x]) + term);
      }
    }
  } else {
    for (int x = 0; x < kMortalityAges; ++x) {
      const int ages[] = {x};
      sums[x] = LastSurvivorSum(table, ages, i, *v, kLastYear + 1, nullptr);
    }
  }
  for (double& sum : sums) sum = Checked(sum);
  return sums;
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
  const auto powers = PowerSeries::Shared(Discount(i));
  const PowerSeries& v = *powers;
  const long double entry_lx = table.lx(x);
  const long double survives_term = (x + n > kMortalityAges - 1) ? 0.0L : table.ratio(x + n, entry_lx);

  // Years past age 109 add exactly 0, so the loop need not run past them
  // (a term of a million years costs no more than one of 110).
  const int years = std::clamp(n, 0, kLastYear + 1);
  const int ages[] = {x};
  const LifeRows life(table, years > 0 ? ages : std::span<const int>());
  double sum = 0.0;
  for (int t = 0; t < years; ++t) {
    const long double dead_by_next = life.allDeadWithin(t + 1);
    const long double dead_by_now = life.allDeadWithin(t);
    const double term = static_cast<double>(v[t + 1] * (dead_by_next - dead_by_now));
    sum = static_cast<double>(static_cast<long double>(sum) + term);
  }
  const long double falls_in = (1.0L + static_cast<long double>(i) / 2.0L) * sum;
  return Checked(static_cast<double>(1.0L - v(n) * survives_term - falls_in));
}

}  // namespace arvale
