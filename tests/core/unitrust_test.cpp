#include "core/unitrust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/mortality.h"
#include "core/numbers.h"

namespace arvale {
namespace {

class Unitrust : public ::testing::Test {
 protected:
  const MortalityTable& cm2000 = MortalityTable::ForCode(kTable2000CM);
};

TEST_F(Unitrust, AdjustmentFactor) {
  EXPECT_EQ(UnitrustAdjustmentFactor(0.022, 1, 0), 1.0);
  EXPECT_EQ(FormatFixed(UnitrustAdjustmentFactor(0.022, 4, 0), 6), "0.991891");
  for (double i : {0.022, 0.08}) {
    const double v = 1 / (1 + i);
    EXPECT_NEAR(UnitrustAdjustmentFactor(i, 4, 0),
                (1 + std::pow(v, 0.25) + std::pow(v, 0.5) + std::pow(v, 0.75)) / 4, 1e-15);
    EXPECT_NEAR(UnitrustAdjustmentFactor(i, 4, 3),
                (std::pow(v, 0.25) + std::pow(v, 0.5) + std::pow(v, 0.75) + v) / 4, 1e-15);
    EXPECT_NEAR(UnitrustAdjustmentFactor(i, 1, 12), v, 1e-15);  // annual, paid a year on
    EXPECT_NEAR(UnitrustAdjustmentFactor(i, 12, 1), UnitrustAdjustmentFactor(i, 12, 0) * std::pow(v, 1.0 / 12), 1e-15);
  }
  EXPECT_EQ(AdjustedPayoutRate(0.05, 1.0), 0.05);
}

TEST_F(Unitrust, PayoutBracket) {
  // T = Trunc(A * 100000), the product taken in extended precision on the
  // double A. Rates that are exact in binary give the nominal figure; a
  // decimal such as 0.05347 is a shade low in binary and truncates one lower
  // (5346), which keeps the same brackets and, through Round(A, 5), the same
  // interpolation weight.
  struct Case { double a; long long t; bool exact; double lower, upper; };
  const Case cases[] = {
      {0.0625, 6250, false, 0.062, 0.064},     // 1/16
      {0.046875, 4687, false, 0.046, 0.048},   // 3/64: the fraction is dropped
      {0.05, 5000, true, 0.05, 0.052},
      {0.0, 0, true, 0.0, 0.002},
      {0.05347, 5346, false, 0.052, 0.054},
      {0.0519999, 5199, false, 0.05, 0.052},
      {0.052, 5199, false, 0.05, 0.052},
  };
  for (const Case& c : cases) {
    const PayoutRateBracket b = PayoutBracket(c.a);
    EXPECT_EQ(b.thousandths, c.t) << c.a;
    EXPECT_EQ(b.exact, c.exact) << c.a;
    EXPECT_NEAR(b.lower, c.lower, 1e-17) << c.a;
    EXPECT_NEAR(b.upper, c.upper, 1e-17) << c.a;
  }
  EXPECT_THROW(PayoutBracket(std::nan("")), MathError);
  EXPECT_THROW(PayoutBracket(1e300), MathError);
}

TEST_F(Unitrust, WorkedLifeFactors) {
  // 5 % on the grid: no interpolation.
  const double r5 = UnitrustRemainderFactor(cm2000, 0.05, {65});
  EXPECT_EQ(FormatFixed(r5, 5), "0.44454");
  EXPECT_EQ(FormatFixed(1 - Round(r5, 5), 5), "0.55546");
  EXPECT_EQ(FormatCurrency(100000 * Round(r5, 5)), "$44,454.00");
  EXPECT_EQ(r5, UnitrustRemainderSum(cm2000, 0.05, std::vector<int>{65}));

  // 5.347 %: between the 5.2 % and 5.4 % factors with weight 0.735.
  const std::vector<int> one{65};
  EXPECT_EQ(Round(UnitrustRemainderSum(cm2000, 0.052, one), 5), 0.43179);
  EXPECT_EQ(Round(UnitrustRemainderSum(cm2000, 0.054, one), 5), 0.41951);
  const double r = UnitrustRemainderFactor(cm2000, 0.05347, {65});
  EXPECT_NEAR(r, 0.4227642, 1e-12);
  EXPECT_EQ(FormatFixed(r, 5), "0.42276");
}

TEST_F(Unitrust, GridBoundaryGivesTheSameFactorEitherWay) {
  const double on_grid = Round(UnitrustRemainderSum(cm2000, 0.052, std::vector<int>{65}), 5);
  // 0.0519999 interpolates with A5 = 0.052, weight 1: the upper factor.
  EXPECT_NEAR(UnitrustRemainderFactor(cm2000, 0.0519999, {65}), on_grid, 1e-15);
  // Grid rates that truncate one short in extended precision (5.2 % -> 5199)
  // interpolate with weight 1 and show the factor of the direct sum.
  for (double a : {0.052, 0.054, 0.06, 0.07, 0.1}) {
    EXPECT_EQ(FormatFixed(UnitrustRemainderFactor(cm2000, a, {65}), 5),
              FormatFixed(UnitrustRemainderSum(cm2000, a, std::vector<int>{65}), 5)) << a;
    EXPECT_EQ(UnitrustTermRemainderFactor(a, 15), Round(std::pow(1 - a, 15), 6)) << a;
  }
}

TEST_F(Unitrust, RemainderSumEdges) {
  // A life aged 109 dies in the first year: the single term 1 - D/2.
  EXPECT_EQ(UnitrustRemainderSum(cm2000, 0.05, std::vector<int>{109}), static_cast<double>(1 - 0.05L / 2));
  // Shorter of life or term: a term of 0 years leaves everything to the remainder.
  EXPECT_EQ(UnitrustRemainderSum(cm2000, 0.05, std::vector<int>{65}, 0), 1.0);
  // A term the lives cannot outlast changes nothing.
  EXPECT_NEAR(UnitrustRemainderSum(cm2000, 0.05, std::vector<int>{65, 70}, 60),
              UnitrustRemainderSum(cm2000, 0.05, std::vector<int>{65, 70}), 1e-15);
  // One-year term over nine lives, from the definition: deaths in the year,
  // plus the remainder after a year if any of the nine is still alive.
  const std::vector<int> nine{40, 50, 60, 70, 80, 90, 100, 105, 108};
  const double d = 0.06;
  long double all_dead = 1;
  for (int x : nine) all_dead *= 1 - cm2000.lx(x + 1) / cm2000.lx(x);
  EXPECT_NEAR(UnitrustRemainderSum(cm2000, d, nine, 1),
              static_cast<double>((1 - d / 2) * all_dead + (1 - d) * (1 - all_dead)), 1e-15);
  // Dropping the oldest of the nine changes S: every life counts.
  std::vector<int> eight(nine.begin(), nine.end() - 1);
  EXPECT_NE(UnitrustRemainderSum(cm2000, d, nine, 5), UnitrustRemainderSum(cm2000, d, eight, 5));
  // Shorter of life or term through the factor: interpolated like lives.
  EXPECT_LT(UnitrustRemainderFactor(cm2000, 0.05347, {65}, 10), 1.0);
  EXPECT_GT(UnitrustRemainderFactor(cm2000, 0.05347, {65}, 10), UnitrustRemainderFactor(cm2000, 0.05347, {65}));
}

TEST_F(Unitrust, TermOfYears) {
  // On the grid: (1 - D)^n to 6 decimals; 0.95^20 = 0.3584859...
  EXPECT_EQ(FormatFixed(UnitrustTermRemainderFactor(0.05, 20), 6), "0.358486");
  EXPECT_EQ(UnitrustTermRemainderFactor(0.05, 0), 1.0);
  // Off the grid: interpolation of the 6-decimal factors, rounded to 6.
  const double low = Round(std::pow(1 - 0.052, 10), 6);
  const double high = Round(std::pow(1 - 0.054, 10), 6);
  EXPECT_EQ(UnitrustTermRemainderFactor(0.05347, 10), Round(low - 0.735L * (low - high), 6));
}

}  // namespace
}  // namespace arvale
