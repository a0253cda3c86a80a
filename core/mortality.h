// Mortality tables: the lx columns of the federal estate and gift tax valuation tables, and the
// Section 72 column.
//
// A column is a value (MortalityTable) handed to every operation that reads it, so a calculation
// can only ever read the table its own window chose: nothing is loaded into shared state first.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace arvale {

// Table codes, as the windows and their case files store them. 4 stands for the Section 72
// column and is used by the life-expectancy window only.
enum MortalityTableCodes : int {
  kTable2000CM = 1,
  kTable90CM = 2,
  kTable80CNSMT = 3,
  kSection72Code = 4,
  kTable2010CM = 5,
};

inline constexpr int kMortalityAges = 110;    // stored ages 0..109; 110 and above read 0
inline constexpr int kSection72FirstAge = 5;
inline constexpr int kSection72LastAge = 116;
inline constexpr int kSection72Ages = kSection72LastAge - kSection72FirstAge + 1;  // 112

// One valuation column (radix 100,000 at age 0).
class MortalityTable {
 public:
  // The compiled-in table of a code (1, 2, 3 or 5); nullptr for any other code.
  static const MortalityTable* Find(int code);
  // The same, for a code known to be valid; std::out_of_range otherwise.
  static const MortalityTable& ForCode(int code);

  int code() const { return code_; }
  // "2010CM", "2000CM", "90CM", "80CNSMT".
  const std::string& name() const { return name_; }

  // l(age): the stored value for 0..109, 0 for 110 and above. Ages below 0 (which only a skipped
  // field check can produce) read 0, which makes any ratio built on them fail as an invalid
  // operation instead of reading outside the column.
  double lx(int age) const {
    return age < 0 || age >= kMortalityAges ? 0.0 : column_[age];
  }

  // l(age) / l(entry): 0 once the age is past 109. An entry lx of 0 (an entry age outside
  // 0..109) makes it 0/0, the invalid-operation fault.
  long double ratio(int age, long double entry_lx) const;

  // l(x) of each life at its entry age, the denominators of ratio().
  std::vector<long double> entryLx(std::span<const int> ages) const;

  // The 110 stored values, ages 0..109.
  std::span<const double> column() const { return {column_, kMortalityAges}; }

  MortalityTable(int code, std::string name, const double* column)
      : code_(code), name_(std::move(name)), column_(column) {}

 private:
  int code_;
  std::string name_;
  const double* column_;
};

// The 110 stored values (ages 0..109) of a column by code (1, 2, 3 or 5), for the table views;
// nullptr for any other code.
const double* MortalityColumn(int code);

// l(age) of the Section 72 column (radix 1,000,000): the stored value for 5..116, 0 above.
// Ages below 5 have no value and read 0.
double Section72Lx(int age);

// The 112 stored values of the Section 72 column, ages 5..116.
const double* Section72Column();

}  // namespace arvale
