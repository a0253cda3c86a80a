#include "core/section72.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/mortality.h"
#include "core/numbers.h"

namespace arvale {

namespace {

// The column's last age with survivors: the sums run to it.
constexpr int kLastLivingAge = kSection72LastAge - 1;  // 115

// Added to every multiple before rounding: payments are made through the year of death.
constexpr long double kPartYear = 11.0L / 24.0L;

// Every life-contingent loop here ends by age 116; this bounds it even for an age outside the column.
constexpr int kMaxYears = kSection72LastAge - kSection72FirstAge + 1;

// L72(age) / L72(entry) as the two-life sum counts it: 0 past 115 and 0 for a ratio outside 0..1.
long double SurvivalTo(int entry, int years) {
  const int age = entry + years;
  if (age > kLastLivingAge) return 0.0L;
  const long double r = Divide(L72(age), L72(entry));
  return r < 0.0L || r > 1.0L ? 0.0L : r;
}

}  // namespace

double L72(int age) { return Section72Lx(age); }

long double ExpectedReturnYears(int x) {
  const long double entry = L72(x);
  double sum = 0.0;
  for (int a = x + 1; a <= kLastLivingAge; ++a) {
    const double term = static_cast<double>(Divide(L72(a), entry));
    sum = static_cast<double>(static_cast<long double>(sum) + term);
  }
  // An empty sum still divides once, so an age without a value is the fault it is.
  if (x >= kLastLivingAge) (void)Divide(1.0L, entry);
  return static_cast<long double>(sum) + kPartYear;
}

long double ExpectedReturnYears(int x, int y) {
  // Both entry values are divisors: an age outside the column is the division fault at once.
  (void)Divide(1.0L, L72(x));
  (void)Divide(1.0L, L72(y));
  double sum = 0.0;
  for (int t = 0; t < kMaxYears; ++t) {
    const long double r = SurvivalTo(x, t + 1);
    const long double s = SurvivalTo(y, t + 1);
    const double term = static_cast<double>(r + s - r * s);
    sum = static_cast<double>(static_cast<long double>(sum) + term);
    if (term == 0.0) break;
  }
  return static_cast<long double>(sum) + kPartYear;
}

double ExpectedReturnMultiple(int x) { return Round(ExpectedReturnYears(x), 1); }

double ExpectedReturnMultiple(int x, int y) { return Round(ExpectedReturnYears(x, y), 1); }

double MultipleAdjustment(int m, bool atBeginning) {
  double end;
  switch (m) {
  case 1: end = -0.5; break;
  case 2: end = -0.2; break;
  case 4: end = -0.1; break;
  case 12:
  case 52: end = 0.0; break;
  default: throw std::invalid_argument("no return multiple adjustment for " + std::to_string(m) + " payments a year");
  }
  return atBeginning ? -end : end;
}

double AdjustedMultiple(double multiple, double adjustment) {
  return Checked(static_cast<double>(static_cast<long double>(multiple) + adjustment));
}

double ExpectedReturn(double adjustedMultiple, double annualAnnuity) {
  return Checked(static_cast<double>(static_cast<long double>(adjustedMultiple) * annualAnnuity));
}

double ExclusionRatio(double investment, double expectedReturn) {
  return std::min(Round(Divide(100.0L * investment, expectedReturn), 1), 100.0);
}

AllocatedGain GainAllocation(double annuityValue, double transferred, double basis, double adjustedMultiple) {
  const long double share = Divide(annuityValue, transferred);
  AllocatedGain g;
  g.basis = Checked(static_cast<double>(basis * share));
  const long double gain = (static_cast<long double>(transferred) - basis) * share;
  g.gain = Checked(static_cast<double>(gain));
  g.annual = Checked(static_cast<double>(Divide(gain, adjustedMultiple)));
  return g;
}

namespace {

// The parts of a payment A of which `excluded` is a return of the investment and `gain` (at most
// what is excluded, unless the gain alone is more) is capital gain.
PaymentParts Parts(long double A, long double excluded, long double gain) {
  PaymentParts p;
  p.total = static_cast<double>(A);
  p.capitalGain = static_cast<double>(gain);
  if (excluded - gain > 0) {
    p.nonTaxable = static_cast<double>(excluded - gain);
    p.ordinary = static_cast<double>(A - excluded);
  } else {
    p.nonTaxable = 0.0;
    p.ordinary = static_cast<double>(A - gain);
  }
  return p;
}

}  // namespace

PaymentParts PaymentSplit(double annualAnnuity, double exclusionRatio, double annualGain, Funding funding) {
  const long double A = annualAnnuity;
  const long double excluded = static_cast<long double>(exclusionRatio) / 100.0L * A;
  return Parts(A, excluded, funding == Funding::Cash ? 0.0L : static_cast<long double>(annualGain));
}

std::vector<PaymentParts> PaymentSchedule(double annualAnnuity, double exclusionRatio, double investment,
                                          const AllocatedGain& gain, Funding funding) {
  constexpr int kMaxScheduleYears = 200;
  constexpr long double kHalfCent = 0.005L;
  const bool property = funding == Funding::AppreciatedProperty;
  const long double A = annualAnnuity;
  const long double excludedEachYear = static_cast<long double>(exclusionRatio) / 100.0L * A;
  const long double gainEachYear = property ? static_cast<long double>(gain.annual) : 0.0L;
  std::vector<PaymentParts> years;
  if (!(excludedEachYear > 0) && !(gainEachYear > 0)) return years;

  long double investmentLeft = investment;
  long double gainLeft = property ? static_cast<long double>(gain.gain) : 0.0L;
  while (investmentLeft > kHalfCent && static_cast<int>(years.size()) < kMaxScheduleYears) {
    const long double yearGain = std::clamp(gainLeft, 0.0L, gainEachYear);
    // What the year recovers: the excluded part, or the gain where the gain alone is more.
    const long double recovered = std::min(std::max(excludedEachYear, yearGain), investmentLeft);
    years.push_back(Parts(A, recovered, std::min(yearGain, recovered)));
    investmentLeft -= recovered;
    gainLeft -= std::min(yearGain, recovered);
  }
  return years;
}

}  // namespace arvale
