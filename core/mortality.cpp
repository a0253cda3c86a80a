#include "core/mortality.h"

#include <stdexcept>

#include "core/numbers.h"

namespace arvale {

// Compiled-in columns (generated from data/mortality_tables.csv at build time).
extern const double kTable2000CMColumn[kMortalityAges];
extern const double kTable90CMColumn[kMortalityAges];
extern const double kTable80CNSMTColumn[kMortalityAges];
extern const double kTable2010CMColumn[kMortalityAges];
extern const double kSection72Column[kSection72Ages];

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
