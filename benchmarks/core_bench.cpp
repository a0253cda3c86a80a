// Factor engine timings: the remainder factor for one, two and ten lives, and
// a whole single-life table (ages 0..109 at every rate 0.2 % .. 26.0 %).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/factors.h"
#include "core/mortality.h"
#include "core/unitrust.h"

namespace {

const arvale::MortalityTable& Table() { return arvale::MortalityTable::ForCode(arvale::kTable2000CM); }

void BM_RemainderFactor(benchmark::State& state, std::vector<int> ages) {
  for (auto _ : state) benchmark::DoNotOptimize(arvale::RemainderFactor(Table(), ages, 0.022));
}
BENCHMARK_CAPTURE(BM_RemainderFactor, one_life_65, std::vector<int>{65});
BENCHMARK_CAPTURE(BM_RemainderFactor, one_life_0, std::vector<int>{0});
BENCHMARK_CAPTURE(BM_RemainderFactor, two_lives_65_60, std::vector<int>{65, 60});
BENCHMARK_CAPTURE(BM_RemainderFactor, ten_lives_0, std::vector<int>(10, 0));

void BM_SingleLifeTable(benchmark::State& state) {
  for (auto _ : state) {
    double total = 0;
    for (int tenths = 2; tenths <= 260; tenths += 2) {
      const double i = tenths / 1000.0;
      for (int age = 0; age < arvale::kMortalityAges; ++age) {
        const int ages[] = {age};
        total += arvale::RemainderFactor(Table(), ages, i);
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 130 * arvale::kMortalityAges);
}
BENCHMARK(BM_SingleLifeTable)->Unit(benchmark::kMillisecond);

void BM_UnitrustRemainderFactor(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(arvale::UnitrustRemainderFactor(Table(), 0.05347, {65}));
}
BENCHMARK(BM_UnitrustRemainderFactor);

}  // namespace

BENCHMARK_MAIN();
