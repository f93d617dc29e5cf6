// Whole deals of self-play, headless: the table, its 52 cards and the bot on seat 1.
#include <benchmark/benchmark.h>

#include <string>

#include "table/SelfPlay.h"

using namespace tz;

namespace {

void run(benchmark::State& state, bool checked) {
  SelfPlay sp(uint64_t(state.range(0)));
  sp.checkEveryFrame = checked;
  std::string err;
  for (auto _ : state) {
    if (!sp.playDeal(err)) {
      state.SkipWithError(err.c_str());
      return;
    }
  }
  const SelfPlayStats& s = sp.stats();
  state.counters["frames/deal"] = benchmark::Counter(double(s.frames) / s.deals);
  state.counters["frames/s"] = benchmark::Counter(double(s.frames), benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations());
}

// One deal as the game plays it.
void BM_SelfPlayDeal(benchmark::State& state) {
  run(state, false);
}
BENCHMARK(BM_SelfPlayDeal)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same with every card's place checked after every frame, as the tests run it.
void BM_SelfPlayDealChecked(benchmark::State& state) {
  run(state, true);
}
BENCHMARK(BM_SelfPlayDealChecked)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
