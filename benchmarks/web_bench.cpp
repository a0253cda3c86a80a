// arvale-web's cost of one window request without HTTP: a fresh life factors window, its history
// replayed (rate, age and Calculate, several times over), one more Calculate, the state written.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "web/window_session.h"

namespace {

// Builds a request body whose log repeats six actions a given number of rounds (type 2.2 as the
// rate, leave, focus the first age, type an age, leave, Calculate), with one more Calculate in
// act.
std::string Request(int rounds) {
    std::string log;
    for (int r = 0; r < rounds; ++r) {
        // The comma goes only between rounds, and the typed age is 40 plus the round, so each
        // round enters a different age.
        log += std::string(log.empty() ? "" : ",") +
               R"({"a":"type","n":"interestrate","t":"2.2"},{"a":"leave","n":"interestrate"},)"
               R"({"a":"focus","n":"agestring1"},{"a":"type","n":"agestring1","t":")" +
               std::to_string(40 + r) + R"("},{"a":"leave","n":"agestring1"},{"a":"click","n":"calcbutton"})";
    }
    // With zero rounds the log is empty and only the act's Calculate runs.
    return R"({"w":"TForm1","log":[)" + log + R"(],"act":[{"a":"click","n":"calcbutton"}]})";
}

void BM_WindowRequest(benchmark::State& state) {
    arvale::web::WebHost host;
    host.tempRoot = std::filesystem::temp_directory_path();
    const std::string body = Request(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto answer = arvale::web::HandleWindowRequest(host, body);
        if (answer.status != 200) state.SkipWithError("the request failed");
        benchmark::DoNotOptimize(answer.body.data());
    }
    // Four rounds are labelled 4 * 6 + 1 = 25 actions: the logged ones plus the one in act.
    state.SetLabel(std::to_string(state.range(0) * 6 + 1) + " actions");
}
BENCHMARK(BM_WindowRequest)->Arg(0)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_ScheduleWindowOpens(benchmark::State& state) {
    arvale::web::WebHost host;
    host.tempRoot = std::filesystem::temp_directory_path();
    // A body naming only the window opens it with no actions to replay.
    for (auto _ : state) benchmark::DoNotOptimize(arvale::web::HandleWindowRequest(host, R"({"w":"Tlead_annuityform"})"));
}
BENCHMARK(BM_ScheduleWindowOpens)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
