// Mortality tables: the lx columns of the federal estate and gift tax valuation tables, and the
// Section 72 column.
//
// A column is a value (MortalityTable) handed to every operation that reads it, so a calculation
// can only ever read the table its own window chose: nothing is loaded into shared state first.
#pragma once

#include <memory>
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
// Years kept for each age by deadWithin(): t = 0..111, the year after the longest yearly loop (from
// age 0, t runs to 110 and reads t + 1).
inline constexpr int kSurvivalYears = kMortalityAges + 2;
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

  // 1 - l(x + t) / l(x), the probability that a life aged x has died within t years: exactly
  // 1.0L - ratio(x + t, lx(x)). For ages 0..109 and t = 0..111 it is read from values divided once
  // when the table is made, since every yearly loop reads them; other arguments are divided here,
  // with ratio()'s faults.
  long double deadWithin(int x, int t) const {
    if (x >= 0 && x < kMortalityAges && t >= 0 && t < kSurvivalYears)
      return dead_within_[x * kSurvivalYears + t];
    return 1.0L - ratio(x + t, lx(x));
  }

  // deadWithin(x, t) for t = 0..111 as one row, for ages 0..109 only.
  const long double* deadWithinRow(int x) const { return dead_within_ + x * kSurvivalYears; }

  // The probability that a life aged x dies in year t + 1, deadWithin(x, t + 1) - deadWithin(x, t),
  // for every age at once: high[x] + low[x], summed in extended precision, is that value exactly.
  // t = 0..109; the entries for ages 0..109 - t are the ones that can be nonzero.
  struct YearDeaths {
    const double* high;
    const double* low;
  };
  YearDeaths deathsInYear(int t) const {
    return {deaths_high_ + t * kMortalityAges, deaths_low_ + t * kMortalityAges};
  }

  // The smallest of those deaths (over every age and year in which the life can still die): a
  // lower bound that tells a whole-column loop no year's term can round to zero.
  long double fewestDeaths() const { return fewest_deaths_; }

  // The 110 stored values, ages 0..109.
  std::span<const double> column() const { return {column_, kMortalityAges}; }

  // Divides the survival values of the column once; the column itself is not copied.
  MortalityTable(int code, std::string name, const double* column);

 private:
  struct Survival;

  int code_;
  std::string name_;
  const double* column_;
  std::shared_ptr<const Survival> survival_;
  const long double* dead_within_;  // survival_'s [age][year], kSurvivalYears a row
  const double* deaths_high_;       // survival_'s [year][age], kMortalityAges a row
  const double* deaths_low_;
  long double fewest_deaths_;
};

// The deadWithin() rows of the lives of one calculation, for the loops that read them year after
// year (the last-survivor sums): no call and no range test per year.
class LifeRows {
 public:
  // An entry age without lx (outside 0..109, which only a skipped field check lets through) throws
  // here what the first year of a yearly loop meets: deadWithin(x, 1) of the first such life
  // divides by l(x) = 0. A loop that runs no year passes no ages.
  LifeRows(const MortalityTable& table, std::span<const int> ages);

  // The probability that every one of the lives has died within t years (t = 0..111), multiplied
  // in the order of the lives.
  long double allDeadWithin(int t) const {
    const long double* const* rows = count_ > std::size(local_) ? heap_.data() : local_;
    long double dead = 1.0L;
    for (std::size_t j = 0; j < count_; ++j) dead *= rows[j][t];
    return dead;
  }

 private:
  std::size_t count_;
  const long double* local_[10];  // up to ten lives without an allocation
  std::vector<const long double*> heap_;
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
