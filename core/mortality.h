// Mortality tables: the lx columns of the federal estate and gift tax
// valuation tables, the process-wide table choice, and the Section 72 column.
#pragma once

#include <span>
#include <vector>

namespace arvale {

// Table codes. 1..3 are offered by every calculator's table buttons; 4 is set
// only by the life-expectancy window (it selects the Section 72 column); 5 is
// the 2010CM column, kept with the data but not offered by any window yet.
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

// Process-wide table choice, shared by every open window; 0 at start (nothing
// loaded). Each calculation sets it from its own checked button and calls
// LoadMortalityTable before reading any age, because another window may have
// changed both in between.
extern int MortalityTableCode;

// Copies the column of MortalityTableCode (1, 2, 3, or 5) into the working
// column. Any other code leaves the working column as it is. Never fails.
void LoadMortalityTable();

// The Section 72 column is a compiled-in constant that Section72Lx reads
// directly; this call is kept so calculators can follow the usual
// load-then-read order. It does nothing.
void LoadSection72Table();

// l(age) of the working column: the stored value for 0..109, 0 for 110 and
// above. Ages below 0 (which only a skipped field check can produce) read 0,
// which makes any ratio built on them fail as an invalid operation instead of
// reading outside the column.
double Lx(int age);

// l(age) / l(entry) on the working column: 0 once the age is past 109. An entry
// lx of 0 (an entry age outside 0..109) makes it 0/0, the invalid-operation fault.
long double LxRatio(int age, long double entryLx);

// l(x) of each life at its entry age, the denominators of LxRatio.
std::vector<long double> EntryLx(std::span<const int> ages);

// l(age) of the Section 72 column (radix 1,000,000): the stored value for
// 5..116, 0 above. Ages below 5 have no value and read 0.
double Section72Lx(int age);

// The 110 stored values (ages 0..109) of a column by code (1, 2, 3 or 5), for
// the table views; nullptr for any other code.
const double* MortalityColumn(int code);

// The 112 stored values of the Section 72 column, ages 5..116.
const double* Section72Column();

// The working column itself (ages 0..109), for tests and table views.
const double* WorkingMortalityColumn();

}  // namespace arvale
