// A chart as plain data: categories along the bottom, a value per category in each series, drawn as
// a line or as bars. The window model holds one in a chart control (the Qt view draws it with Qt
// Charts) and the report engine lays one out on a page, so a chart on screen and on paper show the
// same numbers. No Qt here, and nothing that needs linking: the scale below is inline.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace arvale::report {

enum class SeriesStyle { Line, Bars };

struct ChartSeries {
  std::string name;  // the legend's text
  SeriesStyle style = SeriesStyle::Line;
  std::uint32_t rgb = 0;      // 0xRRGGBB
  std::vector<double> values;  // one per category; a series shorter than the categories stops early
};

struct Chart {
  std::string title;
  std::vector<std::string> categories;  // e.g. the years "1", "2", ...
  std::vector<ChartSeries> series;
  bool currency = false;  // values are dollars: the value axis reads "$1,250,000"

  // Nothing to draw: no category or no value.
  bool Empty() const {
    if (categories.empty()) return true;
    for (const ChartSeries& s : series)
      if (!s.values.empty()) return false;
    return true;
  }
};

// The value axis: from `low` to `high` in steps of `step`, every tick a round number (1, 2 or 5
// times a power of ten) and zero always on it.
struct ChartScale {
  double low = 0, high = 1, step = 1;
  int Ticks() const { return static_cast<int>(std::lround((high - low) / step)) + 1; }
  double Tick(int k) const { return low + k * step; }
};

// The scale for values between `lo` and `hi`, with at most `maxTicks` ticks (at least 2).
inline ChartScale NiceScale(double lo, double hi, int maxTicks = 6) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0;
  lo = std::min(lo, 0.0);
  hi = std::max(hi, 0.0);
  if (hi - lo <= 0) hi = lo + 1;
  const int intervals = std::max(1, maxTicks - 1);
  const double raw = (hi - lo) / intervals;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power * 10;
  for (double f : {1.0, 2.0, 5.0})
    if (power * f >= raw * (1 - 1e-12)) {
      step = power * f;
      break;
    }
  ChartScale s;
  s.step = step;
  s.low = std::floor(lo / step + 1e-9) * step;
  s.high = std::ceil(hi / step - 1e-9) * step;
  if (s.high <= s.low) s.high = s.low + step;
  return s;
}

// A value as the axis prints it: whole numbers with thousands separators, "$" for currency, and
// fractions only when the step needs them ("0.5").
inline std::string AxisLabel(double v, double step, bool currency) {
  if (std::fabs(v) < step * 1e-9) v = 0;
  int decimals = 0;
  for (double s = step; decimals < 6 && std::fabs(s - std::round(s)) > 1e-9 * std::max(1.0, s); s *= 10) ++decimals;
  const double scale = std::pow(10.0, decimals);
  const long long units = std::llround(std::fabs(v) * scale);
  const long long whole = units / static_cast<long long>(scale);
  std::string digits = std::to_string(whole);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  if (decimals > 0) {
    std::string frac = std::to_string(units % static_cast<long long>(scale));
    frac.insert(0, static_cast<std::size_t>(decimals) - frac.size(), '0');
    grouped += "." + frac;
  }
  return std::string(v < 0 ? "-" : "") + (currency ? "$" : "") + grouped;
}

}  // namespace arvale::report
