// The factor engine against the plain loops it replaced, bit for bit, over whole tables.
//
// The engine takes every power once per rate and every survival ratio once per table and reuses
// them; none of that may move a single bit of a factor, so the loops below are kept as they were
// (each power taken with Powers, each ratio divided where it is used) and every factor is compared
// with EXPECT_EQ on the doubles: every age at rates across the range, two, three and ten lives,
// terms, the unitrust sums, the faults, under every mortality table.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/factors.h"
#include "core/mortality.h"
#include "core/numbers.h"
#include "core/unitrust.h"

namespace arvale {
namespace {

// ---------------------------------------------------------------------------
// The reference loops
// ---------------------------------------------------------------------------

constexpr int kLastYear = kMortalityAges;

// Discount factor v = 1/(1+i), taken in long double; at i = -1 the divisor is zero, and both sides
// are compared on whatever Divide then gives.
long double Discount(double i) { return Divide(1.0L, 1.0L + static_cast<long double>(i)); }

// Each year t adds v^(t+1) times the mid-year factor (1+i/2) times the chance that the last of the
// lives dies in that year: the product of every life's chance of being dead by t+1 minus the same
// product at t. For one life this is ratio(x+t) - ratio(x+t+1).
double ReferenceLastSurvivorSum(const MortalityTable& table, std::span<const int> ages, double i, int years,
                                int* iterations) {
  const Powers v(Discount(i));
  const long double half_year = 1.0L + static_cast<long double>(i) / 2.0L;
  // Each life's entry value is the divisor of all of that life's ratios, so an age outside the
  // column fails on its first ratio.
  const std::vector<long double> entry = table.entryLx(ages);
  double sum = 0.0;
  int counted = 0;
  // The loop stops at the first term that is exactly zero, when every life is past the table or
  // the discounted term underflows.
  for (int t = 0; t < years; ++t) {
    long double dead_by_next = 1.0L;
    long double dead_by_now = 1.0L;
    for (size_t j = 0; j < ages.size(); ++j) {
      dead_by_next *= 1.0L - table.ratio(ages[j] + t + 1, entry[j]);
      dead_by_now *= 1.0L - table.ratio(ages[j] + t, entry[j]);
    }
    const double term = static_cast<double>(v(t + 1) * half_year * (dead_by_next - dead_by_now));
    // The running sum is widened, added to and rounded back to double every year, so the engine
    // must round in the same places to match bit for bit.
    sum = static_cast<double>(static_cast<long double>(sum) + term);
    // The count includes the zero term that ends the loop, and the engine's iteration count must
    // equal it.
    counted = t + 1;
    if (term == 0.0) break;
  }
  // Callers that do not compare counts pass nullptr.
  if (iterations) *iterations = counted;
  return Checked(sum);
}

double ReferenceRemainder(const MortalityTable& table, std::span<const int> ages, double i, int* iterations) {
  // kLastYear + 1 years means t runs from 0 through kMortalityAges, so even a life aged 0 is
  // summed past the last age of the table.
  return ReferenceLastSurvivorSum(table, ages, i, kLastYear + 1, iterations);
}

double ReferenceWithinTerm(const MortalityTable& table, std::span<const int> ages, double i, int term) {
  // The term is capped at the whole-life length. A term of zero or less runs no years and returns
  // Checked(0.0).
  return ReferenceLastSurvivorSum(table, ages, i, std::min(term, kLastYear + 1), nullptr);
}

// 1 minus the discounted chance of surviving the n years minus the mid-year-adjusted discounted
// deaths within them.
double ReferenceTermOrLife(const MortalityTable& table, int x, int n, double i) {
  const Powers v(Discount(i));
  const long double entry_lx = table.lx(x);
  // When x + n lies past the last age, survival is taken as 0 and the table is not read.
  const long double survives_term = (x + n > kMortalityAges - 1) ? 0.0L : table.ratio(x + n, entry_lx);
  double sum = 0.0;
  // The second bound stops huge terms such as 1000000 after kMortalityAges + 1 years.
  for (int t = 0; t < n && t <= kLastYear; ++t) {
    const long double dead_by_next = 1.0L - table.ratio(x + t + 1, entry_lx);
    const long double dead_by_now = 1.0L - table.ratio(x + t, entry_lx);
    const double term = static_cast<double>(v(t + 1) * (dead_by_next - dead_by_now));
    sum = static_cast<double>(static_cast<long double>(sum) + term);
  }
  // Here the half-year factor multiplies the rounded total once, not each term, so the rounding
  // differs from the last survivor sum.
  const long double falls_in = (1.0L + static_cast<long double>(i) / 2.0L) * sum;
  return Checked(static_cast<double>(1.0L - v(n) * survives_term - falls_in));
}

// Each year's chance that the last life dies is weighted by (1 - d/2)(1 - d)^t. With a term, the
// term's power of (1 - d) times the chance that not every life is dead by then is added.
double ReferenceUnitrustSum(const MortalityTable& table, double rate, std::span<const int> ages,
                            std::optional<int> term) {
  const std::vector<long double> entry = table.entryLx(ages);
  const long double d = rate;
  const long double first_factor = 1.0L - d / 2.0L;
  const Powers keep(1.0L - d);
  double sum = 0.0;
  for (int t = 0; t <= kLastYear; ++t) {
    // A term of zero or less ends the loop before the first year, but the at-term part below is
    // still added with the term as given.
    if (term && t >= *term) break;
    long double dead_by_next = 1.0L;
    long double dead_by_now = 1.0L;
    for (size_t k = 0; k < ages.size(); ++k) {
      dead_by_next *= 1.0L - table.ratio(ages[k] + t + 1, entry[k]);
      dead_by_now *= 1.0L - table.ratio(ages[k] + t, entry[k]);
    }
    const double year = static_cast<double>(first_factor * keep(t) * (dead_by_next - dead_by_now));
    sum = static_cast<double>(static_cast<long double>(sum) + year);
    // Stops on a zero year like the other loops, without keeping a count.
    if (year == 0.0) break;
  }
  if (term) {
    long double all_dead = 1.0L;
    for (size_t k = 0; k < ages.size(); ++k) all_dead *= 1.0L - table.ratio(ages[k] + *term, entry[k]);
    const double at_term = static_cast<double>(keep(*term) * (1.0L - all_dead));
    sum = static_cast<double>(static_cast<long double>(sum) + at_term);
  }
  return Checked(sum);
}

// ---------------------------------------------------------------------------
// Comparison
// ---------------------------------------------------------------------------

// A factor or the fault that stopped it.
struct Outcome {
  // Stays 0 when a fault is caught, so two faulting calls also agree on value.
  double value = 0;
  // Empty when the call returns normally.
  std::string fault;
};

// Only MathError is caught; any other exception escapes and fails the test.
template <class F>
Outcome OutcomeOf(F&& f) {
  Outcome o;
  try {
    o.value = f();
  } catch (const MathError& e) {
    o.fault = e.what();
  }
  return o;
}

// EXPECT_EQ on the doubles themselves: the same bits, not merely the same printed digits.
#define EXPECT_SAME(engine, reference)                         \
  do {                                                         \
    const Outcome e_ = OutcomeOf([&] { return (engine); });          \
    const Outcome r_ = OutcomeOf([&] { return (reference); });       \
    EXPECT_EQ(e_.fault, r_.fault);                             \
    EXPECT_EQ(e_.value, r_.value);                             \
  } while (0)

// Every comparison below runs under each of these tables.
constexpr int kCodes[] = {kTable2000CM, kTable90CM, kTable80CNSMT, kTable2010CM};

// Rates across the range of the tables, one off the 0.2 % grid, and zero (nothing divides by it).
constexpr double kRates[] = {0.0, 0.002, 0.022, 0.032, 0.046, 0.0537, 0.1, 0.26};

// Trace label for failures. The rate is printed by FormatShortestRoundTrip so a rate such as
// 0.0537 reads as written.
std::string Where(int code, double i, std::span<const int> ages) {
  std::string s = "table " + std::to_string(code) + " i=" + FormatShortestRoundTrip(i) + " ages";
  for (int x : ages) s += " " + std::to_string(x);
  return s;
}

// For each age, the engine's single-life factor, its iteration count and the matching entry of its
// precomputed column must all equal the reference.
TEST(ReferenceLoops, EverySingleLifeFactorOfEveryTable) {
  for (int code : kCodes) {
    const MortalityTable& table = MortalityTable::ForCode(code);
    for (double i : kRates) {
      const std::array<double, kMortalityAges> column = SingleLifeRemainderFactors(table, i);
      for (int x = 0; x < kMortalityAges; ++x) {
        const int ages[] = {x};
        SCOPED_TRACE(Where(code, i, ages));
        int iterations = 0, reference_iterations = 0;
        EXPECT_EQ(RemainderFactor(table, ages, i, &iterations), ReferenceRemainder(table, ages, i, &reference_iterations));
        EXPECT_EQ(iterations, reference_iterations);
        EXPECT_EQ(column[x], ReferenceRemainder(table, ages, i, nullptr));
      }
    }
  }
}

TEST(ReferenceLoops, TwoThreeAndTenLives) {
  std::vector<std::vector<int>> lives;
  // Pairs on coarse grids of 9 and 13 years, and triples on grids of 17 and 23 whose third age (x
  // + y) modulo kMortalityAges stays inside the column.
  for (int x = 0; x < kMortalityAges; x += 9)
    for (int y = 3; y < kMortalityAges; y += 13) lives.push_back({x, y});
  for (int x = 1; x < kMortalityAges; x += 17)
    for (int y = 5; y < kMortalityAges; y += 23) lives.push_back({x, y, (x + y) % kMortalityAges});
  // Edge sets: three lives at the last age, two equal ages, ten newborns and ten ages spread to
  // the end of the table.
  lives.push_back({109, 109, 109});
  lives.push_back({65, 65});
  lives.push_back(std::vector<int>(10, 0));
  lives.push_back({40, 50, 60, 70, 80, 90, 100, 105, 108, 109});
  for (int code : kCodes) {
    const MortalityTable& table = MortalityTable::ForCode(code);
    for (double i : {0.002, 0.032, 0.1, 0.26}) {
      for (const auto& ages : lives) {
        SCOPED_TRACE(Where(code, i, ages));
        int iterations = 0, reference_iterations = 0;
        EXPECT_EQ(RemainderFactor(table, ages, i, &iterations), ReferenceRemainder(table, ages, i, &reference_iterations));
        EXPECT_EQ(iterations, reference_iterations);
      }
    }
  }
}

TEST(ReferenceLoops, TermsCutShortByDeath) {
  // Negative and zero terms, terms around the end of the table (110, 111) and one far past it.
  const int terms[] = {-3, 0, 1, 2, 10, 20, 45, 60, 110, 111, 1000000};
  const std::vector<std::vector<int>> lives = {{0}, {30}, {65}, {65, 60}, {80, 85, 90}, {109}};
  for (int code : kCodes) {
    const MortalityTable& table = MortalityTable::ForCode(code);
    for (double i : {0.002, 0.022, 0.0537, 0.26}) {
      for (int n : terms) {
        for (int x = 0; x < kMortalityAges; ++x) {
          // Where takes a span, so the single age is wrapped in a temporary vector.
          SCOPED_TRACE(Where(code, i, std::vector<int>{x}) + " term " + std::to_string(n));
          EXPECT_SAME(TermOrLifeIncomeFactor(table, x, n, i), ReferenceTermOrLife(table, x, n, i));
        }
        for (const auto& ages : lives) {
          SCOPED_TRACE(Where(code, i, ages) + " term " + std::to_string(n));
          EXPECT_SAME(RemainderFactorWithinTerm(table, ages, i, n), ReferenceWithinTerm(table, ages, i, n));
        }
      }
    }
  }
}

TEST(ReferenceLoops, UnitrustSums) {
  std::vector<std::vector<int>> lives;
  for (int x = 0; x < kMortalityAges; ++x) lives.push_back({x});
  lives.push_back({65, 70});
  lives.push_back({20, 95, 109});
  lives.push_back({40, 50, 60, 70, 80, 90, 100, 105, 108});
  // No term, negative and zero terms, and terms past the table's length.
  const std::optional<int> terms[] = {std::nullopt, -2, 0, 1, 10, 20, 110, 115};
  for (int code : kCodes) {
    const MortalityTable& table = MortalityTable::ForCode(code);
    for (double d : {0.002, 0.05, 0.052, 0.0537, 0.2}) {
      for (const auto& term : terms) {
        for (const auto& ages : lives) {
          SCOPED_TRACE(Where(code, d, ages) + " term " + (term ? std::to_string(*term) : "none"));
          EXPECT_SAME(UnitrustRemainderSum(table, d, ages, term), ReferenceUnitrustSum(table, d, ages, term));
        }
      }
    }
  }
}

// Rates no window lets through: a discount so small that terms round to zero before the lives are
// past 109 (the sum stops there), so large that terms overflow, below -1, infinite or NaN; and
// entry ages outside the column, whose first ratio divides by zero.
TEST(ReferenceLoops, OddRatesAndAgesFailOrStopTheSameWay) {
  const double odd_rates[] = {1e3, 1e300, -0.5, -0.9999, -1.0, -1.5, -3.0,
                              std::numeric_limits<double>::infinity(), std::nan("")};
  const std::vector<std::vector<int>> odd_lives = {{110}, {-1}, {-2}, {65, 250}, {-1, 200}, {250, -1}, {65, -1}};
  for (int code : kCodes) {
    const MortalityTable& table = MortalityTable::ForCode(code);
    for (double i : odd_rates) {
      // The column is computed for every age, so reading element 0 is enough to catch the fault of
      // any age.
      const Outcome column_fault = OutcomeOf([&] { return SingleLifeRemainderFactors(table, i)[0]; });
      for (int x = 0; x < kMortalityAges; ++x) {
        const int ages[] = {x};
        SCOPED_TRACE(Where(code, i, ages));
        EXPECT_SAME(RemainderFactor(table, ages, i), ReferenceRemainder(table, ages, i, nullptr));
        EXPECT_SAME(TermOrLifeIncomeFactor(table, x, 30, i), ReferenceTermOrLife(table, x, 30, i));
      }
      // The column fails with the fault of its first failing age, or gives every age's factor.
      std::string first_fault;
      // The search stops at the first age whose reference faults; first_fault stays empty if none
      // does.
      for (int x = 0; x < kMortalityAges && first_fault.empty(); ++x) {
        const int ages[] = {x};
        first_fault = OutcomeOf([&] { return ReferenceRemainder(table, ages, i, nullptr); }).fault;
      }
      // An empty age list makes Where print the table and rate alone.
      EXPECT_EQ(column_fault.fault, first_fault) << Where(code, i, {});
      // Only when no age faults is the column read in full and compared age by age.
      if (first_fault.empty()) {
        const auto column = SingleLifeRemainderFactors(table, i);
        for (int x = 0; x < kMortalityAges; ++x) {
          const int ages[] = {x};
          EXPECT_EQ(column[x], ReferenceRemainder(table, ages, i, nullptr)) << Where(code, i, ages);
        }
      }
    }
    // Out-of-column ages are tried at one ordinary rate and payout, with terms of 0 and -1 as well
    // as no term.
    for (const auto& ages : odd_lives) {
      SCOPED_TRACE(Where(code, 0.022, ages));
      EXPECT_SAME(RemainderFactor(table, ages, 0.022), ReferenceRemainder(table, ages, 0.022, nullptr));
      EXPECT_SAME(RemainderFactorWithinTerm(table, ages, 0.022, 0), ReferenceWithinTerm(table, ages, 0.022, 0));
      EXPECT_SAME(UnitrustRemainderSum(table, 0.05, ages), ReferenceUnitrustSum(table, 0.05, ages, std::nullopt));
      EXPECT_SAME(UnitrustRemainderSum(table, 0.05, ages, 0), ReferenceUnitrustSum(table, 0.05, ages, 0));
      EXPECT_SAME(UnitrustRemainderSum(table, 0.05, ages, -1), ReferenceUnitrustSum(table, 0.05, ages, -1));
      // Only the first age of each set is used, since this factor takes a single life.
      EXPECT_SAME(TermOrLifeIncomeFactor(table, ages[0], 5, 0.022), ReferenceTermOrLife(table, ages[0], 5, 0.022));
    }
    // Payout rates of 1 or more make 1 - d zero or negative; -1 and NaN are also tried.
    for (double d : {1.5, 2.0, 3.0, -1.0, std::nan("")}) {
      EXPECT_SAME(UnitrustRemainderSum(table, d, std::vector<int>{65}),
                  ReferenceUnitrustSum(table, d, std::vector<int>{65}, std::nullopt));
    }
  }
}

}  // namespace
}  // namespace arvale
