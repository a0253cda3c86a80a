/*
 * Checks the compiled mortality columns against the published lx figures, the CSV data file and
 * each other. Every column must start at 100,000 and fall strictly to a positive value at age 109.
 * Ages past the column or below 0 must read 0 rather than memory outside it. The code lookups must
 * map exactly four codes to tables and refuse the rest, and ratios built from an out-of-range age
 * must raise MathError. The Section 72 column, which starts at age 5, gets its own row and
 * monotonicity checks.
 */
#include "core/mortality.h"

#include "core/numbers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

namespace arvale {
namespace {

// The four table codes, used by the tests that walk every table.
constexpr int kCodes[] = {kTable2000CM, kTable90CM, kTable80CNSMT, kTable2010CM};

// Goes through ForCode, which throws std::out_of_range for a code with no table.
double LoadedLx(int code, int age) { return MortalityTable::ForCode(code).lx(age); }

TEST(Mortality, TellingRows) {
  struct Row { int age; double cm2000, cm90, cnsmt80; };
  const Row rows[] = {
      {0, 100000, 100000, 100000}, {1, 99305, 99064, 98740}, {50, 93591, 92370, 91526},
      {65, 82224, 79519, 77107},   {100, 1477, 1424, 1150},  {109, 11, 17, 33},
      {110, 0, 0, 0},              {111, 0, 0, 0},           {1000, 0, 0, 0},
  };
  // The rows at 110, 111 and 1000 check that any age past the column reads 0 in all three tables.
  for (const Row& r : rows) {
    EXPECT_EQ(LoadedLx(kTable2000CM, r.age), r.cm2000) << "2000CM age " << r.age;
    EXPECT_EQ(LoadedLx(kTable90CM, r.age), r.cm90) << "90CM age " << r.age;
    EXPECT_EQ(LoadedLx(kTable80CNSMT, r.age), r.cnsmt80) << "80CNSMT age " << r.age;
  }
  // Ages below 0 read 0 rather than memory outside the column.
  EXPECT_EQ(LoadedLx(kTable2000CM, -1), 0.0);
  EXPECT_EQ(LoadedLx(kTable2000CM, -1000), 0.0);
}

TEST(Mortality, EveryColumnFallsStrictlyToAge109) {
  for (int code : kCodes) {
    const double* column = MortalityColumn(code);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column[0], 100000.0);
    // Strict decrease together with a positive value at 109 keeps lx nonzero at every age in the
    // column, so any division by lx(x) there has a nonzero divisor.
    for (int age = 1; age < kMortalityAges; ++age) {
      EXPECT_LT(column[age], column[age - 1]) << "code " << code << " age " << age;
    }
    EXPECT_GT(column[109], 0.0) << "code " << code;
  }
  // Codes 0, 4, 6 and -1 have no column and yield null.
  for (int code : {0, 4, 6, -1}) EXPECT_EQ(MortalityColumn(code), nullptr) << code;
}

TEST(Mortality, CompiledColumnsEqualTheDataFile) {
  // ARVALE_MORTALITY_CSV is a path defined by the build.
  std::ifstream csv(ARVALE_MORTALITY_CSV);
  ASSERT_TRUE(csv) << ARVALE_MORTALITY_CSV;
  std::string line;
  std::getline(csv, line);
  // Only the first 54 characters, exactly the header text, are compared, so a trailing \r or extra
  // columns still pass.
  ASSERT_EQ(line.substr(0, 54), "age,table_80cnsmt,table_90cm,table_2000cm,table_2010cm");
  // The file lists the tables in a different order from kCodes, so each field is matched to its
  // code through this array.
  const int codes_in_file_order[] = {kTable80CNSMT, kTable90CM, kTable2000CM, kTable2010CM};
  int rows = 0;
  while (std::getline(csv, line)) {
    // Blank lines, including a lone \r from a CRLF file, are skipped without counting as rows.
    if (line.empty() || line == "\r") continue;
    std::stringstream fields(line);
    std::string field;
    std::getline(fields, field, ',');
    const int age = std::stoi(field);
    // Ages must run 0, 1, 2 … with no gaps, because the row counter doubles as the expected age.
    ASSERT_EQ(age, rows);
    for (int code : codes_in_file_order) {
      ASSERT_TRUE(std::getline(fields, field, ','));
      const double value = std::stod(field);
      // Rows beyond the compiled column must be 0 both in the file and through lx.
      if (age < kMortalityAges) {
        EXPECT_EQ(MortalityColumn(code)[age], value) << "code " << code << " age " << age;
      } else {
        EXPECT_EQ(value, 0.0);
        EXPECT_EQ(LoadedLx(code, age), 0.0);
      }
    }
    ++rows;
  }
  // 111 rows means ages 0 to 110.
  EXPECT_EQ(rows, 111);
  // 2010CM keeps the published decimals.
  EXPECT_EQ(MortalityColumn(kTable2010CM)[109], 15.47804);
}

TEST(Mortality, TablesByCode) {
  struct Case { int code; const char* name; double lx109; };
  const Case cases[] = {{kTable2000CM, "2000CM", 11}, {kTable90CM, "90CM", 17}, {kTable80CNSMT, "80CNSMT", 33},
                        {kTable2010CM, "2010CM", 15.47804}};
  for (const Case& c : cases) {
    const MortalityTable& t = MortalityTable::ForCode(c.code);
    EXPECT_EQ(t.code(), c.code);
    EXPECT_EQ(t.name(), c.name);
    EXPECT_EQ(t.lx(109), c.lx109) << c.name;
    EXPECT_EQ(t.column().data(), MortalityColumn(c.code));
  }
  for (int other : {0, 4, 6, -3}) {
    EXPECT_EQ(MortalityTable::Find(other), nullptr) << other;
    EXPECT_THROW(MortalityTable::ForCode(other), std::out_of_range) << other;
  }
  // A ratio from an age outside the column is the invalid-operation fault, not a read outside it.
  const MortalityTable& t = MortalityTable::ForCode(kTable2000CM);
  // lx(-1) reads 0, so a ratio with it as divisor throws MathError. lx(110) is also 0, but only as
  // a numerator, so that ratio is simply 0.
  EXPECT_THROW(t.ratio(5, t.lx(-1)), MathError);
  EXPECT_EQ(t.ratio(110, t.lx(65)), 0.0L);
}

TEST(Section72, ColumnAsPublished) {
  struct Row { int age; double l; };
  // Index 0 of this column is age 5. Ages below 5 or above 115 read 0, and ages 96 to 115 keep
  // their published decimals.
  const Row rows[] = {{5, 1000000},  {6, 999729},  {65, 899221}, {95, 118151}, {96, 94871.7},
                      {109, 470.955}, {114, 1.19385}, {115, 0.11146}, {116, 0}, {117, 0},
                      {200, 0},      {4, 0},       {0, 0},      {-1, 0}};
  for (const Row& r : rows) EXPECT_EQ(Section72Lx(r.age), r.l) << "age " << r.age;
  const double* column = Section72Column();
  EXPECT_EQ(column[0], 1000000.0);
  EXPECT_EQ(column[kSection72Ages - 1], 0.0);
  // The age in the message is n + 5 because the column begins at age 5.
  for (int n = 1; n < kSection72Ages; ++n) EXPECT_LT(column[n], column[n - 1]) << "age " << n + 5;
}

}  // namespace
}  // namespace arvale
