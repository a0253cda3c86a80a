#include "core/mortality.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/numbers.h"

namespace arvale {

// Compiled-in columns (generated from data/mortality_tables.csv at build time).
extern const double kTable2000CMColumn[kMortalityAges];
extern const double kTable90CMColumn[kMortalityAges];
extern const double kTable80CNSMTColumn[kMortalityAges];
extern const double kTable2010CMColumn[kMortalityAges];
extern const double kSection72Column[kSection72Ages];

// The survival values of one column, divided once: deadWithin() by age, and the deaths of each year
// split into two doubles by year, so that a loop over every age at one year reads two plain rows.
struct MortalityTable::Survival {
  std::array<long double, kMortalityAges * kSurvivalYears> dead_within;
  std::array<std::array<double, kMortalityAges>, kMortalityAges> deaths_high;  // [year][age]
  std::array<std::array<double, kMortalityAges>, kMortalityAges> deaths_low;
};

MortalityTable::MortalityTable(int code, std::string name, const double* column)
    : code_(code), name_(std::move(name)), column_(column) {
  auto survival = std::make_shared<Survival>();
  for (int x = 0; x < kMortalityAges; ++x)
    for (int t = 0; t < kSurvivalYears; ++t)
      survival->dead_within[x * kSurvivalYears + t] = 1.0L - ratio(x + t, lx(x));

  fewest_deaths_ = 1.0L;
  for (int t = 0; t < kMortalityAges; ++t) {
    for (int x = 0; x < kMortalityAges; ++x) {
      const long double* dead = &survival->dead_within[x * kSurvivalYears];
      const long double deaths = dead[t + 1] - dead[t];
      // The split is exact: high is deaths rounded to 53 bits, and what is left over has at most
      // 11 significant bits, far above the smallest double.
      const double high = static_cast<double>(deaths);
      survival->deaths_high[t][x] = high;
      survival->deaths_low[t][x] = static_cast<double>(deaths - high);
      if (x + t < kMortalityAges) fewest_deaths_ = std::min(fewest_deaths_, deaths);
    }
  }
  dead_within_ = survival->dead_within.data();
  deaths_high_ = survival->deaths_high[0].data();
  deaths_low_ = survival->deaths_low[0].data();
  survival_ = std::move(survival);
}

const MortalityTable* MortalityTable::Find(int code) {
  static const MortalityTable tables[] = {
      {kTable2000CM, "2000CM", kTable2000CMColumn},
      {kTable90CM, "90CM", kTable90CMColumn},
      {kTable80CNSMT, "80CNSMT", kTable80CNSMTColumn},
      {kTable2010CM, "2010CM", kTable2010CMColumn},
  };
  for (const MortalityTable& t : tables)
    if (t.code() == code) return &t;
  return nullptr;
}

const MortalityTable& MortalityTable::ForCode(int code) {
  if (const MortalityTable* t = Find(code)) return *t;
  throw std::out_of_range("no mortality table has the code " + std::to_string(code));
}

long double MortalityTable::ratio(int age, long double entry_lx) const {
  const long double l = lx(age);
  if (l == 0 && entry_lx != 0) return 0.0L;
  return Divide(l, entry_lx);
}

std::vector<long double> MortalityTable::entryLx(std::span<const int> ages) const {
  std::vector<long double> entry;
  entry.reserve(ages.size());
  for (int x : ages) entry.push_back(lx(x));
  return entry;
}

LifeRows::LifeRows(const MortalityTable& table, std::span<const int> ages) : count_(ages.size()), local_{} {
  for (int x : ages)
    if (x < 0 || x >= kMortalityAges) (void)table.deadWithin(x, 1);
  if (count_ > std::size(local_)) heap_.resize(count_);
  const long double** rows = count_ > std::size(local_) ? heap_.data() : local_;
  for (std::size_t j = 0; j < count_; ++j) rows[j] = table.deadWithinRow(ages[j]);
}

const double* MortalityColumn(int code) {
  const MortalityTable* t = MortalityTable::Find(code);
  return t ? t->column().data() : nullptr;
}

const double* Section72Column() { return kSection72Column; }

double Section72Lx(int age) {
  if (age < kSection72FirstAge || age > kSection72LastAge) return 0.0;
  return kSection72Column[age - kSection72FirstAge];
}

}  // namespace arvale
