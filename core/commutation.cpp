#include "core/commutation.h"

#include <cmath>

#include "core/numbers.h"

namespace arvale {

double CommutationScale(double i) {
  double scale = 1.0;
  for (double threshold : {0.099, 0.167, 0.191, 0.217})
    if (i > threshold) scale *= 10.0;
  return scale;
}

std::vector<CommutationFactors> CommutationColumns(const MortalityTable& table, double i) {
  const Powers v(Divide(1.0L, 1.0L + static_cast<long double>(i)));
  const long double scale = CommutationScale(i);
  const long double half_year = 1.0L + static_cast<long double>(i) / 2.0L;

  // Each term is stored as an 8-byte real, as every summed term of the factor engine is.
  std::vector<double> c(kMortalityAges), d(kMortalityAges);
  for (int y = 0; y < kMortalityAges; ++y) {
    c[y] =
        static_cast<double>(v(y + 1) * (static_cast<long double>(table.lx(y)) - table.lx(y + 1)));
    d[y] = static_cast<double>(v(y) * table.lx(y));
  }
  // Every age's death sum runs from that age upwards, as a single age's would.
  const auto death_sum = [&](int x) {
    double sum = 0.0;
    for (int y = x; y < kMortalityAges; ++y)
      sum = static_cast<double>(static_cast<long double>(sum) + c[y]);
    return sum;
  };

  std::vector<CommutationFactors> columns(kMortalityAges);
  for (int x = 0; x < kMortalityAges; ++x) {
    CommutationFactors& f = columns[x];
    const double s = death_sum(x);
    double later = 0.0;  // D from x + 1 on
    for (int y = x + 1; y < kMortalityAges; ++y)
      later = static_cast<double>(static_cast<long double>(later) + d[y]);
    f.d = Checked(static_cast<double>(scale * d[x]));
    f.m = Checked(static_cast<double>(scale * half_year * s));
    f.n = Checked(static_cast<double>(
        scale * (static_cast<long double>(later) + static_cast<long double>(s) / 2.0L)));
  }
  for (int x = 0; x < kMortalityAges; ++x) {
    double sum = 0.0;
    for (int y = x; y < kMortalityAges; ++y)
      sum = static_cast<double>(static_cast<long double>(sum) + columns[y].m);
    const double shown_m = StrToFloat(FormatCommutationFactor(columns[x].m));
    columns[x].r = Checked(static_cast<double>(static_cast<long double>(sum) -
                                               static_cast<long double>(shown_m) / 2.0L));
  }
  return columns;
}

std::string FormatCommutationFactor(double v) {
  // The first row whose bound v exceeds gives the decimals: one more for each tenfold smaller.
  struct Row {
    double above;
    int decimals;
  };
  static constexpr Row kRows[] = {
      {999999.99999, 0}, {99999.99999, 1},  {9999.99999, 2},  {999.99999, 3},   {99.99999, 4},
      {9.99999, 5},      {0.99999, 6},      {0.099999, 7},    {0.00999999, 8},  {0.000999999, 9},
      {9.99999E-05, 10}, {9.99999E-06, 11}, {9.9999E-07, 12}, {9.9999E-08, 13}, {9.9999E-09, 14},
  };
  for (const Row& row : kRows)
    if (v > row.above) return FormatFixed(v, row.decimals);
  if (!(v > 0)) return FormatGeneral(v);
  // Seven significant digits.
  const int exponent = static_cast<int>(std::floor(std::log10(v)));
  const long double unit = std::pow(10.0L, exponent - 6);
  return FormatGeneral(static_cast<double>(std::round(v / unit) * unit));
}

}  // namespace arvale
