#include "core/mortality.h"

#include "core/numbers.h"

#include <algorithm>

namespace arvale {

// Compiled-in columns (generated from data/mortality_tables.csv at build time).
extern const double kTable2000CMColumn[kMortalityAges];
extern const double kTable90CMColumn[kMortalityAges];
extern const double kTable80CNSMTColumn[kMortalityAges];
extern const double kTable2010CMColumn[kMortalityAges];
extern const double kSection72Column[kSection72Ages];

int MortalityTableCode = 0;

namespace {

double working_column[kMortalityAges] = {};

}  // namespace

const double* MortalityColumn(int code) {
  switch (code) {
    case kTable2000CM: return kTable2000CMColumn;
    case kTable90CM: return kTable90CMColumn;
    case kTable80CNSMT: return kTable80CNSMTColumn;
    case kTable2010CM: return kTable2010CMColumn;
    default: return nullptr;
  }
}

const double* Section72Column() { return kSection72Column; }

const double* WorkingMortalityColumn() { return working_column; }

void LoadMortalityTable() {
  if (const double* column = MortalityColumn(MortalityTableCode)) {
    std::copy(column, column + kMortalityAges, working_column);
  }
}

void LoadSection72Table() {}

double Lx(int age) {
  if (age < 0 || age >= kMortalityAges) return 0.0;
  return working_column[age];
}

long double LxRatio(int age, long double entryLx) {
  const long double lx = Lx(age);
  if (lx == 0 && entryLx != 0) return 0.0L;
  return Divide(lx, entryLx);
}

std::vector<long double> EntryLx(std::span<const int> ages) {
  std::vector<long double> entry;
  entry.reserve(ages.size());
  for (int x : ages) entry.push_back(Lx(x));
  return entry;
}

double Section72Lx(int age) {
  if (age < kSection72FirstAge || age > kSection72LastAge) return 0.0;
  return kSection72Column[age - kSection72FirstAge];
}

}  // namespace arvale
