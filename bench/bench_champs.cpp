// One frame of the world list screen with 200 rows loaded, while the list is dragged.
#include <benchmark/benchmark.h>

#include "online/Leaders.h"
#include "tests/support/ListAnswers.h"
#include "tests/support/Scenario.h"

using namespace tz;
using namespace tz::test;

namespace {

void BM_ChampsRoomDragging200(benchmark::State& state) {
  Scenario s;
  s.boot();
  s.g().name = row_name(120);
  s.g().prevRank = 120;
  s.enter("rChampsRoom");
  s.step(2);
  for (int id = 1; id < s.http.nextId; ++id) s.http.answer(id, answer(ranked_rows(200)));
  s.step(5);
  if (s.g().maxLim != 200) state.SkipWithError("the list did not load");
  double x = s.w().screen().width / 2;
  s.press(x, 600);
  // Up and down over 40 rows, a little each frame, without letting go.
  double y = 600, dir = -1;
  for (auto _ : state) {
    y += dir * 23;
    if (y < 600 - 40 * 89 || y > 600) dir = -dir;
    s.w().pushInput({InputType::Move, x, y});
    s.canvas.clear();
    s.w().frame(&s.canvas);
    benchmark::DoNotOptimize(s.canvas.items.size());
  }
  state.counters["drawn"] = double(s.canvas.items.size());
}
BENCHMARK(BM_ChampsRoomDragging200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
