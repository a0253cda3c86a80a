#include "core/factors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/mortality.h"
#include "core/numbers.h"

namespace arvale {
namespace {

class Factors : public ::testing::Test {
 protected:
  const MortalityTable& cm2000 = MortalityTable::ForCode(kTable2000CM);
};

std::string FaultOf(auto&& f) {
  try {
    f();
  } catch (const MathError& e) {
    return e.what();
  }
  return "(no fault)";
}

// Worked values under Table 2000CM, as shown: remainder "%.5f", life estate
// "%.5f", annuity factor "%.4f".
TEST_F(Factors, WorkedLifeFactors) {
  struct Case {
    std::vector<int> ages;
    double rate;
    const char *remainder, *life_estate, *annuity;
    int iterations;
  };
  const Case cases[] = {
      {{65}, 0.022, "0.69186", "0.30814", "14.0065", 46},
      {{65, 60}, 0.022, "0.58606", "0.41394", "18.8156", 51},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.022, "0.12692", nullptr, nullptr, 111},
      {{65}, 0.10, "0.25777", nullptr, "7.4223", 46},
      {{109}, 0.022, "0.98924", "0.01076", "0.4892", 2},
  };
  for (const Case& c : cases) {
    int iterations = 0;
    const double r = RemainderFactor(cm2000, c.ages, c.rate, &iterations);
    SCOPED_TRACE(::testing::Message() << "ages[0]=" << c.ages[0] << " lives=" << c.ages.size() << " i=" << c.rate);
    EXPECT_EQ(FormatFixed(r, 5), c.remainder);
    if (c.life_estate) {
      EXPECT_EQ(FormatFixed(LifeEstateFactor(r), 5), c.life_estate);
    }
    if (c.annuity) {
      EXPECT_EQ(FormatFixed(LifeAnnuityFactor(r, c.rate), 4), c.annuity);
    }
    EXPECT_EQ(iterations, c.iterations);
  }
}

TEST_F(Factors, LifeAged109DiesInTheFirstYear) {
  for (double i : {0.022, 0.1, 0.002, 0.26}) {
    EXPECT_NEAR(RemainderFactor(cm2000, {109}, i), (1 + i / 2) / (1 + i), 1e-15) << i;  // exp/ln path: a few ulps
  }
}

TEST_F(Factors, LastSurvivorOfSeveralLives) {
  // The order of the lives does not matter, and a younger second life makes
  // the remainder wait longer.
  EXPECT_EQ(RemainderFactor(cm2000, {65, 60}, 0.022), RemainderFactor(cm2000, {60, 65}, 0.022));
  EXPECT_LT(RemainderFactor(cm2000, {65, 60}, 0.022), RemainderFactor(cm2000, {65}, 0.022));
  EXPECT_GT(LifeAnnuityFactor(RemainderFactor(cm2000, {65, 60}, 0.022), 0.022),
            LifeAnnuityFactor(RemainderFactor(cm2000, {65}, 0.022), 0.022));
  // A life that must die first (109) adds nothing to the last survivor.
  EXPECT_NEAR(RemainderFactor(cm2000, {60, 109}, 0.05), RemainderFactor(cm2000, {60}, 0.05), 1e-15);
  // Ten identical lives: the remainder waits for the last of them.
  EXPECT_LT(RemainderFactor(cm2000, {70, 70, 70, 70, 70, 70, 70, 70, 70, 70}, 0.05), RemainderFactor(cm2000, {70, 70}, 0.05));
}

TEST_F(Factors, EachCalculationUsesTheTableItIsGiven) {
  const double current = RemainderFactor(cm2000, {65}, 0.05);
  // The older table has more deaths before 65's expectancy, so the remainder
  // falls in sooner and is worth more.
  EXPECT_GT(RemainderFactor(MortalityTable::ForCode(kTable80CNSMT), {65}, 0.05), current);
  EXPECT_EQ(RemainderFactor(cm2000, {65}, 0.05), current);
}

TEST_F(Factors, PaymentFrequencyAdjustments) {
  struct Case { double i; int m; double end, beginning; };
  const Case cases[] = {
      {0.10, 1, 1.0000, 1.1000},  {0.10, 2, 1.0244, 1.0744},  {0.10, 4, 1.0368, 1.0618},
      {0.10, 12, 1.0450, 1.0534}, {0.10, 52, 1.0482, 1.0502}, {0.022, 1, 1.0000, 1.0220},
      {0.022, 2, 1.0055, -1},     {0.022, 4, 1.0082, -1},     {0.022, 12, 1.0100, -1},
      {0.022, 52, 1.0107, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EndOfPeriodAdjustment(c.i, c.m), c.end) << c.i << " m=" << c.m;
    if (c.beginning > 0) {
      EXPECT_EQ(BeginningOfPeriodAdjustment(c.i, c.m), c.beginning) << c.i << " m=" << c.m;
    }
  }
}

TEST_F(Factors, AdjustmentsMatchTheirClosedForms) {
  // end: i / (m((1+i)^(1/m) - 1)); beginning: i / (m(1 - v^(1/m))).
  for (int tenths = 2; tenths <= 260; tenths += 2) {
    const double i = tenths / 1000.0;
    for (int m : {2, 4, 12, 52}) {
      const long double root = std::pow(1.0L + i, 1.0L / m);
      EXPECT_EQ(EndOfPeriodAdjustment(i, m), Round(i / (m * (root - 1)), 4)) << i << " m=" << m;
      EXPECT_EQ(BeginningOfPeriodAdjustment(i, m), Round(i / (m * (1 - 1 / root)), 4)) << i << " m=" << m;
    }
  }
}

TEST_F(Factors, AdjustedAnnuityIsRoundedProduct) {
  EXPECT_EQ(AdjustedAnnuityFactor(14.0065, 1.0082), Round(14.0065L * 1.0082L, 4));
  EXPECT_EQ(FormatFixed(AdjustedAnnuityFactor(14.0065, 1.0082), 4), "14.1214");  // 14.12135... -> 14.1214
  EXPECT_EQ(AdjustedAnnuityFactor(7.4223, 1.0), 7.4223);
}

TEST_F(Factors, TermCertain) {
  // A term of 0 years: remainder 1, income 0, annuity 0.
  EXPECT_EQ(TermRemainderFactor(0.022, 0), 1.0);
  EXPECT_EQ(TermIncomeFactor(0.022, 0), 0.0);
  EXPECT_EQ(TermAnnuityFactor(0.022, 0), 0.0);
  // The annuity-certain of 10 years at 10 % is 6.144567 (standard tables).
  EXPECT_EQ(FormatFixed(TermAnnuityFactor(0.10, 10), 4), "6.1446");
  EXPECT_NEAR(TermRemainderFactor(0.10, 1), 1 / 1.1, 1e-16);
  EXPECT_NEAR(TermRemainderFactor(0.05, 20) + TermIncomeFactor(0.05, 20), 1.0, 1e-16);
  EXPECT_NEAR(TermRemainderFactor(0.05, 20), std::pow(1.05, -20), 1e-15);
}

TEST_F(Factors, TermOrLifeIncome) {
  const double i = 0.022;
  // One year: survive and the income is paid, or die and the remainder falls in.
  const double p = cm2000.lx(66) / cm2000.lx(65);
  EXPECT_NEAR(TermOrLifeIncomeFactor(cm2000, 65, 1, i), 1 - p / (1 + i) - (1 + i / 2) * (1 - p) / (1 + i), 1e-15);
  // A term the life cannot outlast is a life estate.
  for (int n : {45, 46, 60, 1000000}) {
    EXPECT_NEAR(TermOrLifeIncomeFactor(cm2000, 65, n, i), 1 - RemainderFactor(cm2000, {65}, i), 1e-15) << n;
  }
  EXPECT_EQ(TermOrLifeIncomeFactor(cm2000, 65, 0, i), 0.0);
  // Shorter than both the term and the life alone.
  const double both = TermOrLifeIncomeFactor(cm2000, 60, 15, i);
  EXPECT_LT(both, TermIncomeFactor(i, 15));
  EXPECT_LT(both, 1 - RemainderFactor(cm2000, {60}, i));
}

TEST_F(Factors, SurvivalRatio) {
  EXPECT_EQ(SurvivalRatio(cm2000, 65, 0), 1.0);
  EXPECT_EQ(SurvivalRatio(cm2000, 65, 44), 11.0 / 82224.0);
  EXPECT_EQ(SurvivalRatio(cm2000, 65, 45), 0.0);
  EXPECT_EQ(SurvivalRatio(cm2000, 109, 1), 0.0);
  EXPECT_EQ(SurvivalRatio(cm2000, 0, 65), 82224.0 / 100000.0);
}

TEST_F(Factors, FaultsInsteadOfNanOrEndlessLoops) {
  // A zero rate where the engine divides by it.
  EXPECT_EQ(FaultOf([this] { LifeAnnuityFactor(0.7, 0.0); }), "Floating point division by zero");
  EXPECT_EQ(FaultOf([this] { TermAnnuityFactor(0.0, 10); }), "Invalid floating point operation");  // 0/0
  EXPECT_EQ(FaultOf([this] { LifeAnnuityFactor(RemainderFactor(cm2000, {65}, 0.0), 0.0); }), "Floating point division by zero");
  // An age past the field checks has no lx to divide by.
  EXPECT_EQ(FaultOf([this] { RemainderFactor(cm2000, {110}, 0.022); }), "Invalid floating point operation");
  EXPECT_EQ(FaultOf([this] { RemainderFactor(cm2000, {65, 250}, 0.022); }), "Invalid floating point operation");
  EXPECT_NE(FaultOf([this] { RemainderFactor(cm2000, {-1}, 0.022); }), "(no fault)");
  EXPECT_NE(FaultOf([this] { TermOrLifeIncomeFactor(cm2000, -5, 10, 0.022); }), "(no fault)");
  EXPECT_EQ(FaultOf([this] { EndOfPeriodAdjustment(0.022, 0); }), "Invalid floating point operation");
  EXPECT_NE(FaultOf([this] { TermRemainderFactor(-1.0, 5); }), "(no fault)");
  // A zero rate is fine where nothing divides by it.
  EXPECT_EQ(FaultOf([this] { RemainderFactor(cm2000, {65}, 0.0); }), "(no fault)");
}

}  // namespace
}  // namespace arvale
