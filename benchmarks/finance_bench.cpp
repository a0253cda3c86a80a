// Loan timings: a 30-year monthly loan calculated in the window as its Calculate button does it
// (solving the unknown, laying out the 360 payments with their yearly totals and the annual summary,
// and filling both model grids), for the payment and for the rate as the unknown; and the schedule
// alone. The goal is well under a tenth of a second for each.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calculators/finance/amortization.h"
#include "shell/form/entry.h"
#include "shell/form/registry.h"
#include "shell/form/services.h"

namespace {

using arvale::form::Form;

std::unique_ptr<Form> LoanWindow(arvale::form::RecordingServices& services, const char* unknown,
                                 const std::vector<std::pair<std::string, std::string>>& inputs) {
  services.setToday({2016, 1, 31});
  std::unique_ptr<Form> w = arvale::form::CreateWindow("Tamortform", services);
  w->click(unknown);
  for (const auto& [name, value] : inputs)
    arvale::form::EnterValue(*w, arvale::form::CheckEntry(*w, name, value));
  return w;
}

void BM_CalculateThirtyYearMonthlyLoan(benchmark::State& state, const char* unknown,
                                       std::vector<std::pair<std::string, std::string>> inputs) {
  arvale::form::RecordingServices services;
  const std::unique_ptr<Form> w = LoanWindow(services, unknown, inputs);
  for (auto _ : state) {
    w->click("calcbutton");
    benchmark::DoNotOptimize((*w)["amortgrid"].revision);
  }
  if (!services.messages.empty()) state.SkipWithError(services.messages.front().text.c_str());
  if ((*w)["amortgrid"].rowCount() < 360) state.SkipWithError("no schedule");
}
BENCHMARK_CAPTURE(BM_CalculateThirtyYearMonthlyLoan, payment_unknown, "paymentbutton",
                  {{"principalstring", "100000"}, {"intereststring", "6"}, {"Termstring", "30"}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CalculateThirtyYearMonthlyLoan, rate_unknown, "interestbutton",
                  {{"principalstring", "100000"}, {"paymentstring", "599.55"}, {"Termstring", "30"}})
    ->Unit(benchmark::kMillisecond);

void BM_ScheduleAlone(benchmark::State& state) {
  arvale::calculators::Loan loan;
  loan.principal = 100000;
  loan.annualPercent = 6;
  loan.years = 30;
  loan.payment = 599.55;
  loan.m = 12;
  loan.date = {2016, 1, 31};
  for (auto _ : state) benchmark::DoNotOptimize(arvale::calculators::Amortize(loan));
}
BENCHMARK(BM_ScheduleAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
