// Annuity taxation under Section 72: how each payment of an annuity bought with money or property
// (a charitable gift annuity, a private annuity) divides into a tax-free recovery of the
// annuitant's investment, capital gain and ordinary income.
//
//   M     = ExpectedReturnMultiple(65)               20.0 years, from the Section 72 column
//   d     = MultipleAdjustment(m)                    -0.5 for annual payments at the period's end
//   M_adj = AdjustedMultiple(M, d)                   19.5
//   E     = ExclusionRatio(V, ExpectedReturn(M_adj, A))   percent, one decimal
//   gain  = GainAllocation(V, C, B, M_adj)           bargain-sale split of basis and gain
//   parts = PaymentSplit(A, E, gain.annual, funding) one year's payment in its three parts
//
// Like the factor engine these keep no state, read only the constant Section 72 column, carry
// their arithmetic in extended precision and store 8-byte results; a division by zero (an age
// outside the column, a zero annuity) throws MathError with the runtime's message instead of
// returning NaN or INF.
#pragma once

#include <vector>

namespace arvale {

// l(age) of the Section 72 column (radix 1,000,000): the stored value for ages 5..116 (l(116) = 0),
// 0 above 116. Ages below 5 have no value and read 0.
double L72(int age);

// Expected return of one life aged x before any rounding, in years: the sum for a = x+1..115 of
// L72(a) / L72(x), plus 11/24. x must be 5..115 (L72(x) > 0); otherwise the division by zero fault.
long double ExpectedReturnYears(int x);

// The same for the joint and last survivor of two lives: year by year the probability that at
// least one of them is alive, r + s - r*s, summed until both are past 115, plus 11/24. The
// younger life's years after the elder passes 115 count in full.
long double ExpectedReturnYears(int x, int y);

// The expected return multiple: ExpectedReturnYears rounded to one decimal, as the tables print it.
// (The life-expectancy window shows the same years to two decimals.)
double ExpectedReturnMultiple(int x);
double ExpectedReturnMultiple(int x, int y);

// Adjustment of the multiple for the payment frequency m: -0.5, -0.2, -0.1 for annual, semiannual
// and quarterly payments at the end of each period, 0 for monthly (and weekly) payments; the same
// with the opposite sign for payments at the beginning of each period. std::invalid_argument for
// any other m.
double MultipleAdjustment(int m, bool atBeginning = false);

// M + d; not rounded again (windows show it "%.1f").
double AdjustedMultiple(double multiple, double adjustment);

// M_adj x A: the total the annuitant expects to receive. Not rounded.
double ExpectedReturn(double adjustedMultiple, double annualAnnuity);

// The percent of each payment excluded from income: Round(100 V / expected return, 1), where V is
// the investment in the contract (the value of the annuity, in cents). Never above 100: no more
// than the whole payment can be a return of the investment.
double ExclusionRatio(double investment, double expectedReturn);

// A gift of appreciated property for an annuity is a bargain sale: the part of the basis and of
// the gain in proportion to the annuity's share of the value transferred goes with the annuity,
// and that gain is reported evenly over the adjusted multiple. None of the three is rounded.
struct AllocatedGain {
  double basis = 0;   // B x V / C
  double gain = 0;    // (C - B) x V / C
  double annual = 0;  // gain / M_adj: the capital gain in each year's payments
};
AllocatedGain GainAllocation(double annuityValue, double transferred, double basis, double adjustedMultiple);

enum class Funding { Cash, AppreciatedProperty };

// One year's payments in their parts: the excluded part (e x A, e = E / 100) is tax-free for cash;
// for appreciated property the capital gain g comes out of it first, and when g takes it all the
// tax-free part is 0 and the ordinary part A - g. Not rounded; parts always add up to A.
struct PaymentParts {
  double nonTaxable = 0;
  double ordinary = 0;
  double capitalGain = 0;
  double total = 0;
};
PaymentParts PaymentSplit(double annualAnnuity, double exclusionRatio, double annualGain, Funding funding);

// The split year by year, from the first year of payments, for as long as part of the investment is
// still to be recovered: every full year as PaymentSplit gives it, then a last year with only what
// is left of the investment (and of the gain) excluded; all later payments are ordinary income.
// Empty when nothing is excluded (E = 0). At most 200 years.
std::vector<PaymentParts> PaymentSchedule(double annualAnnuity, double exclusionRatio, double investment,
                                          const AllocatedGain& gain, Funding funding);

}  // namespace arvale
