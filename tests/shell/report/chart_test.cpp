// Charts in templates: the statement and its faults, a bound chart laid out as bars, lines and
// labels inside its box, and the round value axis the screen and the page share.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/report/report.h"

namespace arvale::report {
namespace {

constexpr const char* kTemplate =
    "page portrait\n"
    "band height=90\n"
    "text \"Above\"\n"
    "chart economics x=10 y=6 w=150 h=80 size=8\n";

Chart Sample() {
  Chart c;
  c.title = "Balance";
  c.currency = true;
  for (int year = 1; year <= 40; ++year) c.categories.push_back(std::to_string(year));
  c.series.push_back({"Paid", SeriesStyle::Bars, 0xE0882B, std::vector<double>(40, 25000)});
  ChartSeries balance{"Balance", SeriesStyle::Line, 0x1F4E9A, {}};
  for (int year = 1; year <= 40; ++year) balance.values.push_back(1000000 - 30000.0 * year);
  c.series.push_back(std::move(balance));
  return c;
}

TEST(ChartTemplate, StatementAndItsFaults) {
  const Template t = ParseTemplate(kTemplate, "t");
  const Band& band = t.sections[0].bands[0];
  ASSERT_EQ(band.charts.size(), 1u);
  EXPECT_EQ(band.charts[0].name, "economics");
  EXPECT_EQ(band.charts[0].width, 150);
  struct Case {
    const char* text;
    const char* message;
  };
  const Case faults[] = {
      {"page\nchart x\n", "t line 2: 'chart' outside a band"},
      {"page\nband\nchart w=5\n", "t line 3: 'chart' needs the name of its chart"},
      {"page\nband\nchart c x=100 w=150\n", "t line 3: the chart runs past the right margin (x + w > 195.9)"},
      {"page\nband\nchart c colour=red\n", "t line 3: unknown attribute 'colour' for 'chart'"},
  };
  for (const Case& f : faults) {
    try {
      ParseTemplate(f.text, "t");
      ADD_FAILURE() << f.text;
    } catch (const ReportError& e) {
      EXPECT_EQ(std::string(e.what()), f.message);
    }
  }
}

TEST(ChartLayout, BoundChartFillsItsBoxAndAnUnboundOneIsAFault) {
  const Template t = ParseTemplate(kTemplate, "t");
  const Chart chart = Sample();
  Bindings b;
  b.charts["economics"] = &chart;
  const PreparedReport r = Prepare(t, b);
  ASSERT_EQ(r.pages[0].charts.size(), 1u);
  const ChartRun& run = r.pages[0].charts[0];
  EXPECT_EQ(run.x, 20);  // the left margin and x=10
  EXPECT_EQ(run.y, 16);  // the top margin and y=6
  EXPECT_EQ(run.bars.size(), 41u);  // one a year and the legend's swatch
  for (const RectRun& bar : run.bars) {
    EXPECT_GE(bar.x, run.x);
    EXPECT_LE(bar.x + bar.width, run.x + run.width + 1e-9);
    EXPECT_GE(bar.y, run.y);
    EXPECT_LE(bar.y + bar.height, run.y + run.height + 1e-9);
  }
  // The balance crosses zero: it is drawn below the zero line, the payments above it.
  const auto has = [&](const std::string& text) {
    return std::any_of(run.labels.begin(), run.labels.end(), [&](const TextRun& l) { return l.text == text; });
  };
  for (const char* label : {"Balance", "Paid", "$1,000,000", "$0", "-$500,000", "40"})
    EXPECT_TRUE(has(label)) << label;
  // Forty years do not all fit under the chart: only every so many is labelled.
  const auto years = std::count_if(run.labels.begin(), run.labels.end(), [](const TextRun& l) {
    return !l.text.empty() && std::all_of(l.text.begin(), l.text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  });
  EXPECT_GE(years, 8);
  EXPECT_LE(years, 20);
  // Charts stay out of the text exports.
  EXPECT_EQ(ToRtf(r).find("1,000,000"), std::string::npos);

  EXPECT_THROW(Prepare(t, Bindings{}), ReportError);
  const Chart empty;
  b.charts["economics"] = &empty;
  EXPECT_TRUE(Prepare(t, b).pages[0].charts.empty());
}

TEST(ChartScaleTest, RoundTicksWithZeroOnTheAxis) {
  struct Case {
    double lo, hi, low, high, step;
  };
  const Case cases[] = {
      {0, 1000000, 0, 1000000, 200000},
      {-25000, 100000, -50000, 100000, 50000},
      {0, 0, 0, 1, 0.2},
      {0, 7, 0, 8, 2},
      {-3, -1, -3, 0, 1},
  };
  for (const Case& c : cases) {
    const ChartScale s = NiceScale(c.lo, c.hi, 6);
    EXPECT_DOUBLE_EQ(s.low, c.low) << c.lo << " " << c.hi;
    EXPECT_DOUBLE_EQ(s.high, c.high) << c.lo << " " << c.hi;
    EXPECT_DOUBLE_EQ(s.step, c.step) << c.lo << " " << c.hi;
    EXPECT_LE(s.Ticks(), 6);
  }
  EXPECT_EQ(AxisLabel(1250000, 250000, true), "$1,250,000");
  EXPECT_EQ(AxisLabel(-50000, 50000, true), "-$50,000");
  EXPECT_EQ(AxisLabel(0.4, 0.2, false), "0.4");
  EXPECT_EQ(AxisLabel(-1e-12, 0.2, false), "0.0");
}

}  // namespace
}  // namespace arvale::report
