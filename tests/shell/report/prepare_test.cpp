/*
 * Tests how bindings turn a parsed template into laid-out pages. It covers placeholder expansion
 * through the value handler and the built-in date, the order in which the grid data set is walked,
 * and Prepare's placement of bands, repeated headers, page counts and rows across pages. The
 * schedule cases run one template over grids of several sizes and follow table rows from page to
 * page. The last cases cover an unbound data set, an endless one, fixed rows per page and bands
 * too tall to share a page.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "report_fixtures.h"

namespace arvale::report {
namespace {

using testing::kToday;

// Returns the first run whose text matches exactly, or null, so callers assert on the result
// before they dereference it.
const TextRun* FindRun(const PreparedPage& page, const std::string& text) {
  for (const TextRun& r : page.texts)
    if (r.text == text) return &r;
  return nullptr;
}

TEST(Placeholders, ResolveThroughTheHandler) {
  Bindings b;
  b.today = kToday;
  // The exhaustion value keeps trailing blanks so a case can show that expansion does not trim
  // them.
  b.values = ValueTable({{"interest", "6.2"}, {"term factor", "0.55839"}, {"exhaustion", "N/A        "}});
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"[interest] %", "6.2 %"},
      {"[Interest]", "6.2"},                    // names match whatever their case
      {"[INTEREST]", "6.2"},
      {"[term factor]", "0.55839"},             // names may hold blanks
      {"[ Term Factor ]", "0.55839"},
      {"[exhaustion]|", "N/A        |"},        // values keep their blanks
      {"[unknown]", ""},                        // nobody knows it: prints empty
      {"a [unknown] b", "a  b"},
      {"Rate [interest], factor [term factor].", "Rate 6.2, factor 0.55839."},
      {"[interest][interest]", "6.26.2"},
      {"[date]", "3/7/2024"},                   // the engine's own, not the handler's
      {"Printed [Date]", "Printed 3/7/2024"},
      {"no placeholder", "no placeholder"},
      {"[] and [unclosed", "[] and [unclosed"},  // not placeholders: printed as written
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandPlaceholders(c.text, b), c.expected) << c.text;
}

TEST(Placeholders, HandlerSeesTheNameAsWrittenAndMayBeMissing) {
  std::vector<std::string> asked;
  Bindings b;
  // This handler records every name it is asked for and knows none of them, so each placeholder
  // expands to nothing.
  b.values = [&asked](const std::string& name) -> std::optional<std::string> {
    asked.push_back(name);
    return std::nullopt;
  };
  EXPECT_EQ(ExpandPlaceholders("[Heading] [term factor]", b), " ");
  // Names arrive in the order they appear, with their own case and inner blank untouched.
  EXPECT_EQ(asked, (std::vector<std::string>{"Heading", "term factor"}));

  Bindings none;  // a report without a handler still prints its literal text
  EXPECT_EQ(ExpandPlaceholders("Rate: [interest] %", none), "Rate:  %");
}

TEST(Placeholders, ShortDateHasNoLeadingZeros) {
  using namespace std::chrono;
  // Month and day drop leading zeros while the year is padded to four digits, as the year 987 case
  // shows.
  EXPECT_EQ(ShortDate(year{2024} / 3 / 7), "3/7/2024");
  EXPECT_EQ(ShortDate(year{1999} / 12 / 31), "12/31/1999");
  EXPECT_EQ(ShortDate(year{987} / 1 / 1), "1/1/0987");
}

TEST(GridDataSetTest, WalksHeadingRowThenDataRows) {
  // The last row is shorter than the others; its missing second cell reads as empty.
  GridDataSet grid({{"Year", "Balance"}, {"2024", "$1.00"}, {"2025"}});
  std::vector<std::string> seen;
  // The heading row is visited first, like any data row, and cells are addressed by position as
  // field1, field2.
  for (grid.First(); !grid.CheckEOF(); grid.Next())
    seen.push_back(grid.GetValue("field1") + "|" + grid.GetValue("field2"));
  EXPECT_EQ(seen, (std::vector<std::string>{"Year|Balance", "2024|$1.00", "2025|"}));
  // Rewinding puts the cursor back on a valid row, so the empty results below come from name
  // matching and not from reading past the end.
  grid.First();
  for (const char* field : {"field3", "Field1", "field", "field0", "field1x", "col1", ""})
    EXPECT_EQ(grid.GetValue(field), "") << field;  // fields are compared exactly
}

TEST(PrepareLayout, OnePageReportPlacesTitleValuesAndDatedFooter) {
  Bindings b;
  b.today = kToday;
  b.values = testing::LifeFactorValues();
  PreparedReport r = Prepare(testing::Embedded("sample"), b);
  ASSERT_EQ(r.pages.size(), 1u);
  EXPECT_FALSE(r.HasSchedule());
  const PreparedPage& page = r.pages[0];

  const TextRun* title = FindRun(page, "Factors for a Life or Lives");
  ASSERT_TRUE(title);
  EXPECT_TRUE(title->font.bold);
  EXPECT_EQ(title->align, Align::Center);
  EXPECT_DOUBLE_EQ(title->x, 10);  // band positions are taken from the left margin
  // The centred title spans the full width between the margins: the 215.9 sheet less 10 on each
  // side.
  EXPECT_NEAR(title->x + title->width, 215.9 - 10, 1e-9);

  const TextRun* rate = FindRun(page, "6.2 %");
  ASSERT_TRUE(rate);
  EXPECT_EQ(rate->align, Align::Right);
  EXPECT_DOUBLE_EQ(rate->font.sizePt, 12);
  EXPECT_EQ(rate->font.family, "Arial");
  EXPECT_TRUE(FindRun(page, "Interest rate:"));
  EXPECT_TRUE(FindRun(page, "8.6441"));

  const TextRun* date = FindRun(page, "3/7/2024");
  ASSERT_TRUE(date);
  // With a 279.4 sheet and a 10 margin, the date's top must lie in the last 10 above the bottom
  // margin and its bottom must not pass that margin, with 0.01 allowed for rounding.
  EXPECT_GT(date->y, 279.4 - 10 - 10);  // inside the footer at the foot of the sheet
  EXPECT_LT(date->y + date->height, 279.4 - 10 + 0.01);

  // Ages beyond the number of lives are unknown to this handler and print empty.
  EXPECT_EQ(std::count_if(page.texts.begin(), page.texts.end(),
                          [](const TextRun& t) { return t.text.empty(); }),
            8);
}

// One entry in the parameter table, pairing a grid size with the page count Prepare must produce
// for it.
struct ScheduleCase {
  int dataRows;
  int pages;  // the first page holds the assumptions, the schedule starts on the second
};

class ScheduleLayout : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(ScheduleLayout, PrintsHeadingRowPlusEveryDataRowAcrossPages) {
  const ScheduleCase c = GetParam();
  GridDataSet grid(testing::ScheduleGrid(c.dataRows));
  Bindings b;
  b.today = kToday;
  b.values = ValueTable({{"pageheader", "Amortization Schedule"}});
  b.dataSets["frxUserDataSet1"] = &grid;
  PreparedReport r = Prepare(testing::Embedded("schedule"), b);

  ASSERT_EQ(r.tables.size(), 1u);
  const auto& rows = r.tables[0].rows;
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.dataRows + 1));  // n + 1: headings first
  EXPECT_EQ(rows.front(), (std::vector<std::string>{"Number", "Payment"}));
  if (c.dataRows > 0) {
    // With no data rows only the headings exist, so there is no last data row to compare.
    EXPECT_EQ(rows.back(), (std::vector<std::string>{std::to_string(c.dataRows), "$599.55"}));
  }
  ASSERT_EQ(r.pages.size(), static_cast<std::size_t>(c.pages));

  std::size_t printed = 0;
  // Starting at -1 means the heading row, table row 0, must be the first row printed; after that,
  // rows must rise by exactly one, even across page boundaries.
  int lastRow = -1;
  // Page 0 holds the assumptions, so the walk starts on the second page.
  for (std::size_t p = 1; p < r.pages.size(); ++p) {
    const PreparedPage& page = r.pages[p];
    // Every schedule page repeats the page header and the column captions above its rows...
    const TextRun* header = FindRun(page, "Amortization Schedule");
    const TextRun* caption = FindRun(page, "Payment");
    ASSERT_TRUE(header && caption) << "page " << p + 1;
    EXPECT_LT(header->y, caption->y);
    // ...carries the page count in its footer...
    const std::string count =
        "Page " + std::to_string(p + 1) + " of " + std::to_string(r.pages.size());
    const TextRun* footer = FindRun(page, count);
    ASSERT_TRUE(footer) << count;
    // ...and its rows follow on from the page before, below the captions and above the footer.
    for (const TextRun& t : page.texts) {
      // Only runs at the left edge count, one per row: runs with x above 11 are further cells of a
      // row already counted, and a negative tableRow marks text outside the table.
      if (t.tableRow < 0 || t.x > 11) continue;
      EXPECT_EQ(t.tableRow, lastRow + 1);
      lastRow = t.tableRow;
      EXPECT_GT(t.y, caption->y);
      // A row's top plus 5 must still reach no lower than the top of the footer.
      EXPECT_LE(t.y + 5, footer->y);
      ++printed;
    }
  }
  // Every table row, headings included, is printed exactly once across the schedule pages.
  EXPECT_EQ(printed, rows.size());
}

// 45 data rows still fit on the second page and 46 spill onto a third, so this pair pins the
// page-break boundary; 120 rows need a fourth page.
INSTANTIATE_TEST_SUITE_P(Rows, ScheduleLayout,
                         ::testing::Values(ScheduleCase{0, 2}, ScheduleCase{3, 2},
                                           ScheduleCase{45, 2}, ScheduleCase{46, 3},
                                           ScheduleCase{120, 4}),
                         [](const ::testing::TestParamInfo<ScheduleCase>& row) {
                           return std::to_string(row.param.dataRows) + "DataRows";
                         });

TEST(PrepareLayout, DataBandWithoutItsDataSetIsAnError) {
  try {
    // Empty bindings leave the schedule's data band without its set; the message names the
    // template and the line of the data band.
    Prepare(testing::Embedded("schedule"), Bindings{});
    FAIL() << "prepared without data";
  } catch (const ReportError& e) {
    EXPECT_STREQ(e.what(), "schedule line 27: data set 'frxUserDataSet1' is not bound");
  }
}

TEST(PrepareLayout, EndlessDataSetStopsWithAnError) {
  // CheckEOF never turns true, so Prepare must give up with an error instead of adding rows and
  // pages without end.
  struct Endless : DataSet {
    void First() override {}
    void Next() override {}
    bool CheckEOF() const override { return false; }
    std::string GetValue(const std::string&) const override { return "x"; }
  } endless;
  Bindings b;
  b.dataSets["rows"] = &endless;
  EXPECT_THROW(Prepare(ParseTemplate("page\ndata rows height=5\ntext \"[rows.\"field1\"]\"\n"), b),
               ReportError);
}

TEST(PrepareLayout, DataBandWithRowsPerPageStartsAPageAfterEachBlock) {
  GridDataSet rows({{"a"}, {"b"}, {"c"}, {"d"}, {"e"}});
  Bindings b;
  b.dataSets["rows"] = &rows;
  // With rows=2, each block of two rows ends its page; the title band prints only on the first
  // page, so the second page starts with c.
  const PreparedReport r =
      Prepare(ParseTemplate("page\ntitle\ntext \"top\"\ndata rows height=5 rows=2\ntext \"[rows.\"field1\"]\"\n"), b);
  ASSERT_EQ(r.pages.size(), 3u);
  EXPECT_TRUE(FindRun(r.pages[0], "top") && FindRun(r.pages[0], "b") && !FindRun(r.pages[0], "c"));
  EXPECT_TRUE(FindRun(r.pages[1], "c") && FindRun(r.pages[1], "d") && !FindRun(r.pages[1], "top"));
  EXPECT_TRUE(FindRun(r.pages[2], "e"));
  // rows must be a whole number and is accepted only on a data band.
  EXPECT_THROW(ParseTemplate("data rows rows=1.5\n"), ReportError);
  EXPECT_THROW(ParseTemplate("band rows=2\n"), ReportError);
}

TEST(PrepareLayout, BandTallerThanThePageStillPrints) {
  // Would loop for ever if a band that can never fit kept asking for a fresh page.
  Template t = ParseTemplate("page\nband height=250\ntext \"a\"\nband height=250\ntext \"b\"\n");
  PreparedReport r = Prepare(t, Bindings{});
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_TRUE(FindRun(r.pages[0], "a"));
  EXPECT_TRUE(FindRun(r.pages[1], "b"));
}

}  // namespace
}  // namespace arvale::report
