// Factor engine timings: the remainder factor for one, two and ten lives, and a whole single-life
// table (ages 0..109 at every rate 0.2 % .. 26.0 %, 14,300 factors).
//
// Powers of a rate are taken once and shared (PowerSeries::Shared), so after the first iteration
// every benchmark at a fixed rate reads them from the memo. The *NewRate(s) benchmarks use rates
// never seen before in each iteration, so they also pay for the exponentials (about 112 a rate).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/factors.h"
#include "core/mortality.h"
#include "core/unitrust.h"

namespace {

const arvale::MortalityTable& Table() { return arvale::MortalityTable::ForCode(arvale::kTable2000CM); }

constexpr int kTableRates = 130;  // 0.2 % .. 26.0 % by 0.2 %

double TableRate(int k) { return (2 * k + 2) / 1000.0; }

void BM_RemainderFactor(benchmark::State& state, std::vector<int> ages) {
  for (auto _ : state) benchmark::DoNotOptimize(arvale::RemainderFactor(Table(), ages, 0.022));
}
BENCHMARK_CAPTURE(BM_RemainderFactor, one_life_65, std::vector<int>{65});
BENCHMARK_CAPTURE(BM_RemainderFactor, one_life_0, std::vector<int>{0});
BENCHMARK_CAPTURE(BM_RemainderFactor, two_lives_65_60, std::vector<int>{65, 60});
BENCHMARK_CAPTURE(BM_RemainderFactor, ten_lives_0, std::vector<int>(10, 0));

// A two-life factor at a rate the program has not used yet: the first factor of a new rate.
void BM_RemainderFactorNewRate(benchmark::State& state) {
  const std::vector<int> ages{65, 60};
  double i = 0.022;
  for (auto _ : state) {
    i = std::nextafter(i, 1.0);
    benchmark::DoNotOptimize(arvale::RemainderFactor(Table(), ages, i));
  }
}
BENCHMARK(BM_RemainderFactorNewRate);

// The whole table, a column of ages at a time.
void BM_SingleLifeTable(benchmark::State& state) {
  for (auto _ : state) {
    double total = 0;
    for (int k = 0; k < kTableRates; ++k) {
      for (double r : arvale::SingleLifeRemainderFactors(Table(), TableRate(k))) total += r;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kTableRates * arvale::kMortalityAges);
}
BENCHMARK(BM_SingleLifeTable)->Unit(benchmark::kMillisecond);

// The same with 130 rates the program has not seen (each a hair off the grid rate, the same work):
// every power of every rate is taken inside the timing.
void BM_SingleLifeTableNewRates(benchmark::State& state) {
  std::vector<double> rates(kTableRates);
  for (int k = 0; k < kTableRates; ++k) rates[k] = TableRate(k);
  for (auto _ : state) {
    state.PauseTiming();
    for (double& i : rates) i = std::nextafter(i, 1.0);
    state.ResumeTiming();
    double total = 0;
    for (double i : rates) {
      for (double r : arvale::SingleLifeRemainderFactors(Table(), i)) total += r;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kTableRates * arvale::kMortalityAges);
}
BENCHMARK(BM_SingleLifeTableNewRates)->Unit(benchmark::kMillisecond);

// The whole table one factor at a time, as a window asks for them.
void BM_SingleLifeTableByFactor(benchmark::State& state) {
  for (auto _ : state) {
    double total = 0;
    for (int k = 0; k < kTableRates; ++k) {
      for (int age = 0; age < arvale::kMortalityAges; ++age) {
        const int ages[] = {age};
        total += arvale::RemainderFactor(Table(), ages, TableRate(k));
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kTableRates * arvale::kMortalityAges);
}
BENCHMARK(BM_SingleLifeTableByFactor)->Unit(benchmark::kMillisecond);

void BM_UnitrustRemainderFactor(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(arvale::UnitrustRemainderFactor(Table(), 0.05347, {65}));
}
BENCHMARK(BM_UnitrustRemainderFactor);

}  // namespace

BENCHMARK_MAIN();
