// Charts laid out as bars, lines and labels the renderer draws like the rest of a page.
#include <algorithm>
#include <cmath>

#include "shell/report/report.h"

namespace arvale::report {
namespace {

constexpr double kPointMm = 25.4 / 72.0;
constexpr std::uint32_t kGridRgb = 0xD9D9D9;
constexpr std::uint32_t kAxisRgb = 0x404040;

// Widths are estimated from the font size (an average Arial character is a little over half an em):
// enough to keep labels apart without measuring glyphs, which only the renderer can do.
double TextWidth(const std::string& text, double pt) { return static_cast<double>(text.size()) * pt * kPointMm * 0.56; }

TextRun Label(double x, double y, double width, double height, double pt, Align align, std::string text,
              bool bold = false) {
  TextRun r;
  r.x = x;
  r.y = y;
  r.width = width;
  r.height = height;
  r.font.sizePt = pt;
  r.font.bold = bold;
  r.align = align;
  r.text = std::move(text);
  return r;
}

}  // namespace

ChartRun LayOutChart(const Chart& chart, double x, double y, double width, double height, double fontPt) {
  ChartRun run;
  run.x = x;
  run.y = y;
  run.width = width;
  run.height = height;
  if (chart.Empty()) return run;

  const double line = fontPt * kPointMm * 1.25;
  double top = y;
  if (!chart.title.empty()) {
    run.labels.push_back(Label(x, top, width, line * 1.2, fontPt + 1.5, Align::Center, chart.title, true));
    top += line * 1.2 + 1.5;
  }

  // Legend along the foot, centred.
  const double legendY = y + height - line;
  double legendWidth = 0;
  for (const ChartSeries& s : chart.series) legendWidth += 6 + TextWidth(s.name, fontPt) + 4;
  double lx = x + std::max(0.0, (width - legendWidth) / 2);
  for (const ChartSeries& s : chart.series) {
    const double mid = legendY + line / 2;
    if (s.style == SeriesStyle::Bars)
      run.bars.push_back({lx, mid - 1.2, 4.5, 2.4, s.rgb});
    else
      run.lines.push_back({lx, mid, lx + 4.5, mid, 0.6, s.rgb});
    const double w = TextWidth(s.name, fontPt);
    run.labels.push_back(Label(lx + 6, legendY, w, line, fontPt, Align::Left, s.name));
    lx += 6 + w + 4;
  }

  // The value axis: round ticks over every value, zero included.
  double lo = 0, hi = 0;
  for (const ChartSeries& s : chart.series)
    for (double v : s.values)
      if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
  const ChartScale scale = NiceScale(lo, hi, 6);
  std::vector<std::string> tickLabels;
  double labelWidth = 0;
  for (int k = 0; k < scale.Ticks(); ++k) {
    tickLabels.push_back(AxisLabel(scale.Tick(k), scale.step, chart.currency));
    labelWidth = std::max(labelWidth, TextWidth(tickLabels.back(), fontPt));
  }

  const double plotX = x + labelWidth + 2;
  const double plotW = std::max(1.0, x + width - 2 - plotX);
  const double plotY = top + line / 2;  // room for the top tick's label
  const double plotH = std::max(1.0, legendY - 2 - line - plotY);
  const auto yOf = [&](double v) { return plotY + plotH * (scale.high - v) / (scale.high - scale.low); };

  for (int k = 0; k < scale.Ticks(); ++k) {
    const double ty = yOf(scale.Tick(k));
    run.lines.push_back({plotX, ty, plotX + plotW, ty, 0.1, kGridRgb});
    run.labels.push_back(Label(x, ty - line / 2, labelWidth + 0.5, line, fontPt, Align::Right,
                               tickLabels[static_cast<std::size_t>(k)]));
  }

  // One slot per category: the bar series side by side in its middle, the line series through it.
  const std::size_t count = chart.categories.size();
  const double slot = plotW / static_cast<double>(count);
  std::size_t barSeries = 0;
  for (const ChartSeries& s : chart.series) barSeries += s.style == SeriesStyle::Bars ? 1 : 0;
  const double group = slot * 0.7;
  const double barWidth = barSeries ? group / static_cast<double>(barSeries) : 0;
  std::size_t bar = 0;
  for (const ChartSeries& s : chart.series) {
    const std::size_t n = std::min(count, s.values.size());
    if (s.style == SeriesStyle::Bars) {
      for (std::size_t c = 0; c < n; ++c) {
        if (!std::isfinite(s.values[c])) continue;
        const double a = yOf(0), b = yOf(s.values[c]);
        const double bx = plotX + static_cast<double>(c) * slot + (slot - group) / 2 + static_cast<double>(bar) * barWidth;
        run.bars.push_back({bx, std::min(a, b), barWidth, std::fabs(a - b), s.rgb});
      }
      ++bar;
    } else {
      for (std::size_t c = 1; c < n; ++c) {
        if (!std::isfinite(s.values[c - 1]) || !std::isfinite(s.values[c])) continue;
        run.lines.push_back({plotX + (static_cast<double>(c) - 0.5) * slot, yOf(s.values[c - 1]),
                             plotX + (static_cast<double>(c) + 0.5) * slot, yOf(s.values[c]), 0.5, s.rgb});
      }
    }
  }
  run.lines.push_back({plotX, plotY, plotX, plotY + plotH, 0.2, kAxisRgb});
  run.lines.push_back({plotX, yOf(0), plotX + plotW, yOf(0), 0.2, kAxisRgb});

  // Category labels: every one when they fit, else every 2nd, 5th, 10th... (and the first).
  double categoryWidth = 0;
  for (const std::string& c : chart.categories) categoryWidth = std::max(categoryWidth, TextWidth(c, fontPt));
  const double needed = categoryWidth + 1.5;
  std::size_t every = 1;
  for (std::size_t e : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000}) {
    every = e;
    if (slot * static_cast<double>(e) >= needed) break;
  }
  const double labelY = plotY + plotH + 0.8;
  for (std::size_t c = 0; c < count; ++c) {
    const bool first = c == 0 && (every == 1 || slot * static_cast<double>(every - 1) >= needed);
    if (!first && (c + 1) % every != 0) continue;
    const double cx = plotX + (static_cast<double>(c) + 0.5) * slot;
    run.labels.push_back(Label(cx - needed / 2, labelY, needed, line, fontPt, Align::Center, chart.categories[c]));
  }
  return run;
}

}  // namespace arvale::report
