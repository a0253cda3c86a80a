/*
 * Tests the two text exports of a prepared report. ToCsv is fed hand-built tables directly. ToRtf
 * is fed a report prepared from the embedded schedule template, with a 60-row grid and bound
 * values. The CSV case checks quoting and the separation between tables; the RTF case checks
 * escaping, brace balance, reading order, table rows and section breaks between pages.
 */
#include <gtest/gtest.h>

#include "report_fixtures.h"

namespace arvale::report {
namespace {

// Each search restarts one character past the previous hit, so overlapping matches are counted
// too; for the one- and two-character needles used here this is what the brace arithmetic below
// expects.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Fields holding a comma, a quote or a line break are quoted with inner quotes doubled; leading
// blanks stay unquoted, an empty field prints as nothing, every line ends CRLF, and one empty line
// separates the two tables.
TEST(CsvExport, WritesScheduleRowsWithRfc4180Quoting) {
  PreparedReport r;
  r.tables.push_back({"frxUserDataSet1",
                      {{"Number", "Payment"},
                       {"     1", "$1,234.56"},
                       {"2024 Totals", "say \"hi\""},
                       {"two\nlines", ""}}});
  r.tables.push_back({"frxUserDataSet2", {{"a", "b"}}});
  EXPECT_EQ(ToCsv(r),
            "Number,Payment\r\n"
            "     1,\"$1,234.56\"\r\n"
            "2024 Totals,\"say \"\"hi\"\"\"\r\n"
            "\"two\nlines\",\r\n"
            "\r\n"
            "a,b\r\n");
}

TEST(RtfExport, KeepsReadingOrderAndMakesScheduleRowsATable) {
  GridDataSet grid(testing::ScheduleGrid(60));
  Bindings b;
  b.today = testing::kToday;
  b.values = ValueTable({{"principal", "$100,000.00"}, {"interest", "6 {x} \\ é"},
                         {"pageheader", "Amortization Schedule"}});
  b.dataSets["frxUserDataSet1"] = &grid;
  PreparedReport r = Prepare(testing::Embedded("schedule"), b);
  const std::string rtf = ToRtf(r);

  EXPECT_TRUE(rtf.starts_with("{\\rtf1"));
  EXPECT_TRUE(rtf.ends_with("}\n"));
  // The plain counts of { and } also include the escaped \{ and \}, so adding the escaped opens
  // and subtracting the escaped closes checks that only the structural braces balance.
  EXPECT_EQ(Count(rtf, "{"), Count(rtf, "}") + Count(rtf, "\\{") - Count(rtf, "\\}"));
  EXPECT_NE(rtf.find("6 \\{x\\} \\\\ \\u233?"), std::string::npos);  // escaped, not RTF syntax
  // Reading order: title, then the loan amount, then the schedule.
  const std::size_t title = rtf.find("Loan Amortization");
  const std::size_t amount = rtf.find("$100,000.00");
  const std::size_t schedule = rtf.find("Amortization Schedule");
  ASSERT_NE(title, std::string::npos);
  EXPECT_LT(title, amount);
  EXPECT_LT(amount, schedule);
  // One table row per band row; the captions repeated on each page are paragraphs.
  EXPECT_EQ(Count(rtf, "\\trowd"), 61u);
  // Each page after the first opens a new section, so n pages yield n - 1 breaks.
  EXPECT_EQ(Count(rtf, "\\sect\\sectd"), r.pages.size() - 1);
  EXPECT_NE(rtf.find("\\paperw12240\\paperh15840"), std::string::npos);  // US Letter in twips
}

}  // namespace
}  // namespace arvale::report
