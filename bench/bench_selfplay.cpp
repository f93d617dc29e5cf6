// Whole deals of self-play, headless: the table, its 52 cards and the bot on seat 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "table/SelfPlay.h"
#include "table/controller.h"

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

// One frame of the table waiting for seat 1 to choose, every card at rest: what any frame of a
// deal costs at least, whatever happens in it.
void BM_TableWaitingFrame(benchmark::State& state) {
  SelfPlay sp(1);
  sp.checkEveryFrame = false;
  std::string err;
  bool over = false;
  if (!sp.startDeal(err)) return state.SkipWithError(err.c_str());
  World& w = sp.world();
  GameState& g = sp.state();
  controller* table = w.find<controller>();
  auto choosing = [&] {
    return g.your_turn == 1 && g.pick == 1 && table->timerLeft(10) < 0 &&
           table->timerLeft(11) < 0 && table->timerLeft(1) < 0;
  };
  while (!choosing()) {
    if (!sp.stepDeal(err, over) || over) return state.SkipWithError("seat 1 never had to choose");
  }
  // Long enough for every card to come to rest.
  for (int f = 0; f < 600; ++f) w.frame(nullptr);
  if (!choosing()) return state.SkipWithError("the table did not wait for seat 1");
  for (auto _ : state) w.frame(nullptr);
  int awake = 0, asleep = 0;
  for (Entity* e : w.all<Entity>()) (e->asleep() ? asleep : awake)++;
  state.counters["awake"] = awake;
  state.counters["asleep"] = asleep;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TableWaitingFrame);

// The most an hour of play adds to a total, for the score service's growth bound: deals of
// self-play (their frames at 60 a second, their score as the deal-score screen counts it) on a
// simulated clock with the energy rules: 20 a deal, 1 back a minute up to 100, +5 after a deal of
// 100 or more, and with videos a 30-second video for +25 whenever energy is short. The result
// and deal-score screens and the taps between deals are counted as no time, so this is high.
struct Deal {
  double seconds, score;
};

double points_in(const std::vector<Deal>& deals, double hours, bool videos, double& deals_played) {
  double t = 0, energy = 100, points = 0;
  deals_played = 0;
  const double end = hours * 3600;
  for (std::size_t i = 0; t < end;) {
    if (energy < 20) {
      const double dt = videos ? 30 : (20 - energy) * 60;
      t += dt;
      energy = std::min(100.0, energy + dt / 60 + (videos ? 25 : 0));
      continue;
    }
    const Deal& d = deals[i++ % deals.size()];
    if (t + d.seconds > end) break;
    t += d.seconds;
    energy = std::min(100.0, energy - 20 + d.seconds / 60 + (d.score >= 100 ? 5 : 0));
    points += d.score;
    deals_played += 1;
  }
  return points;
}

void BM_SelfPlayGrowthPerHour(benchmark::State& state) {
  SelfPlay sp(uint64_t(state.range(0)));
  sp.checkEveryFrame = false;
  std::string err;
  std::vector<Deal> deals;
  for (auto _ : state) {
    const uint64_t before = sp.stats().frames;
    if (!sp.playDeal(err)) {
      state.SkipWithError(err.c_str());
      return;
    }
    const GameState& g = sp.state();
    const double away = g.tamzel == "YOU#are#TAMZEL" ? 0 : 100.0 * double(g.otherPlaying.size());
    deals.push_back({double(sp.stats().frames - before) / 60, away + 5 * g.thisDealTholaGiven});
  }
  double best = 0, fastest = 1e9, n = 0;
  for (const Deal& d : deals) {
    best = std::max(best, d.score);
    fastest = std::min(fastest, d.seconds);
  }
  state.counters["best deal"] = best;
  state.counters["fastest deal s"] = fastest;
  // The best hour: the deals in their best order, the highest first, as many as fit.
  std::vector<Deal> sorted = deals;
  std::sort(sorted.begin(), sorted.end(), [](const Deal& a, const Deal& b) {
    return a.score / a.seconds > b.score / b.seconds;
  });
  state.counters["pts/h no video"] = points_in(deals, 1, false, n);
  state.counters["pts/h videos"] = points_in(deals, 1, true, n);
  state.counters["deals/h videos"] = n;
  state.counters["best pts/h videos"] = points_in(sorted, 1, true, n);
  state.counters["pts/day videos"] = points_in(deals, 24, true, n);
}
BENCHMARK(BM_SelfPlayGrowthPerHour)->Arg(1)->Arg(7)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
