#include "core/section72.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/numbers.h"

namespace arvale {
namespace {

TEST(Section72, ExpectedReturnMultiples) {
  struct One { int x; double m; };
  for (const One& c : {One{5, 76.6}, One{65, 20.0}, One{70, 16.0}, One{90, 5.0}, One{109, 1.1}}) {
    EXPECT_EQ(ExpectedReturnMultiple(c.x), c.m) << c.x;
  }
  // Past 115 nothing is left to sum: only the part year.
  EXPECT_EQ(ExpectedReturnMultiple(115), 0.5);

  struct Two { int x, y; double m; };
  // 90 and 50: the sum goes on with the younger life alone once the elder passes 115.
  for (const Two& c : {Two{65, 65, 25.0}, Two{90, 50, 33.2}, Two{50, 90, 33.2}}) {
    EXPECT_EQ(ExpectedReturnMultiple(c.x, c.y), c.m) << c.x << "/" << c.y;
  }
  // A second life who cannot outlive the first adds little; never less than the first alone.
  EXPECT_GE(ExpectedReturnMultiple(65, 109), ExpectedReturnMultiple(65));
}

TEST(Section72, AgesOutsideTheColumnAreTheDivisionFault) {
  for (int x : {4, 0, -1, 116, 200}) {
    EXPECT_THROW(ExpectedReturnMultiple(x), MathError) << x;
    EXPECT_THROW(ExpectedReturnMultiple(65, x), MathError) << x;
    EXPECT_THROW(ExpectedReturnMultiple(x, 65), MathError) << x;
  }
  EXPECT_EQ(L72(5), 1000000.0);
  EXPECT_EQ(L72(115), 0.11146);
  EXPECT_EQ(L72(116), 0.0);
  EXPECT_EQ(L72(4), 0.0);
}

TEST(Section72, MultipleAdjustmentByFrequencyAndTiming) {
  struct Case { int m; double end; };
  for (const Case& c : {Case{1, -0.5}, Case{2, -0.2}, Case{4, -0.1}, Case{12, 0.0}, Case{52, 0.0}}) {
    EXPECT_EQ(MultipleAdjustment(c.m), c.end) << c.m;
    EXPECT_EQ(MultipleAdjustment(c.m, true), -c.end) << c.m;
  }
  EXPECT_THROW(MultipleAdjustment(3), std::invalid_argument);
  EXPECT_EQ(FormatFixed(AdjustedMultiple(20.0, MultipleAdjustment(1)), 1), "19.5");
  EXPECT_EQ(AdjustedMultiple(20.0, MultipleAdjustment(12)), 20.0);
}

// One annuitant aged 65, 2.2 percent, annual payments of 5,000 for 100,000, valued at 70,032.50.
TEST(Section72, WorkedGiftAnnuity) {
  const double adjusted = AdjustedMultiple(ExpectedReturnMultiple(65), MultipleAdjustment(1));
  const double expected = ExpectedReturn(adjusted, 5000);
  EXPECT_EQ(FormatCurrency(expected), "$97,500.00");
  const double e = ExclusionRatio(70032.50, expected);
  EXPECT_EQ(e, 71.8);

  const PaymentParts cash = PaymentSplit(5000, e, 0, Funding::Cash);
  EXPECT_EQ(FormatCurrency(cash.nonTaxable), "$3,590.00");
  EXPECT_EQ(FormatCurrency(cash.ordinary), "$1,410.00");
  EXPECT_EQ(cash.capitalGain, 0);
  EXPECT_EQ(cash.total, 5000);

  const AllocatedGain g = GainAllocation(70032.50, 100000, 40000, adjusted);
  EXPECT_EQ(FormatCurrency(g.basis), "$28,013.00");
  EXPECT_EQ(FormatCurrency(g.gain), "$42,019.50");
  EXPECT_EQ(FormatCurrency(g.annual), "$2,154.85");
  const PaymentParts property = PaymentSplit(5000, e, g.annual, Funding::AppreciatedProperty);
  EXPECT_EQ(FormatCurrency(property.nonTaxable), "$1,435.15");
  EXPECT_EQ(FormatCurrency(property.ordinary), "$1,410.00");
  EXPECT_EQ(FormatCurrency(property.capitalGain), "$2,154.85");
  EXPECT_EQ(property.total, 5000);
}

TEST(Section72, GainTakesTheWholeExclusionWhenTheBasisIsZero) {
  // Basis 0: all of V is gain, so e x A - g differs from 0 only by the rounding of E.
  const double adjusted = 19.5;
  const double e = ExclusionRatio(70032.50, ExpectedReturn(adjusted, 5000));
  const AllocatedGain g = GainAllocation(70032.50, 100000, 0, adjusted);
  EXPECT_EQ(g.basis, 0);
  EXPECT_DOUBLE_EQ(g.gain, 70032.50);
  const PaymentParts p = PaymentSplit(5000, e, g.annual, Funding::AppreciatedProperty);
  ASSERT_LE(e / 100 * 5000 - g.annual, 0);  // 3,590.00 against 3,591.41
  EXPECT_EQ(p.nonTaxable, 0);
  EXPECT_DOUBLE_EQ(p.ordinary, 5000 - g.annual);
  EXPECT_DOUBLE_EQ(p.capitalGain, g.annual);
}

TEST(Section72, ExclusionRatioRoundsToOneDecimalAndStopsAt100) {
  EXPECT_EQ(ExclusionRatio(1, 3), 33.3);
  EXPECT_EQ(ExclusionRatio(2, 3), 66.7);
  EXPECT_EQ(ExclusionRatio(120, 100), 100.0);
  EXPECT_THROW(ExclusionRatio(100, 0), MathError);
}

// Year by year the split holds until the investment is recovered; the last year excludes only what
// is left, and the parts of all years add up to the investment, the basis and the gain allocated.
TEST(Section72, ScheduleRecoversExactlyTheInvestment) {
  const double e = 71.8, value = 70032.50, adjusted = 19.5;
  struct Case { Funding funding; double basis; };
  for (const Case& c : {Case{Funding::Cash, 0}, Case{Funding::AppreciatedProperty, 40000},
                        Case{Funding::AppreciatedProperty, 0}}) {
    SCOPED_TRACE(c.basis);
    const AllocatedGain g = GainAllocation(value, 100000, c.basis, adjusted);
    const std::vector<PaymentParts> years = PaymentSchedule(5000, e, value, g, c.funding);
    const PaymentParts first = PaymentSplit(5000, e, g.annual, c.funding);
    ASSERT_FALSE(years.empty());
    EXPECT_EQ(years.front().nonTaxable, first.nonTaxable);
    EXPECT_EQ(years.front().ordinary, first.ordinary);
    long double taxFree = 0, gain = 0;
    for (const PaymentParts& y : years) {
      taxFree += y.nonTaxable;
      gain += y.capitalGain;
      EXPECT_NEAR(y.nonTaxable + y.ordinary + y.capitalGain, 5000, 1e-9);
      EXPECT_GE(y.nonTaxable, 0);
    }
    EXPECT_NEAR(static_cast<double>(taxFree + gain), value, 1e-6);
    if (c.funding == Funding::Cash) {
      ASSERT_EQ(years.size(), 20u);  // 19 full years of 3,590.00 and 1,822.50 in the twentieth
      EXPECT_EQ(FormatCurrency(years.back().nonTaxable), "$1,822.50");
      EXPECT_EQ(FormatCurrency(years.back().ordinary), "$3,177.50");
    } else if (c.basis > 0) {
      EXPECT_NEAR(static_cast<double>(taxFree), g.basis, 1e-6);
      EXPECT_NEAR(static_cast<double>(gain), g.gain, 1e-6);
    }
  }
  // Nothing excluded: no schedule, and no endless loop.
  EXPECT_TRUE(PaymentSchedule(5000, 0, 100, AllocatedGain{}, Funding::Cash).empty());
  EXPECT_LE(PaymentSchedule(5000, 0.1, 1e9, AllocatedGain{}, Funding::Cash).size(), 200u);
}

}  // namespace
}  // namespace arvale
