// One frame of a busy world: 250 entities with timers, motion and drawing.
#include <benchmark/benchmark.h>

#include "art/Art.h"
#include "engine/Fakes.h"
#include "engine/RecordingCanvas.h"
#include "engine/World.h"

using namespace tz;

namespace {

struct Busy : Entity {
  TZ_ENTITY(Busy)
  int fired = 0;
  void onCreate() override {
    // First delays run from 1 to 10 and differ by id, so the timers don't all fire in the same
    // frame: id 9 gets 3, 4, 5 and 6.
    for (int t = 0; t < 4; ++t) setTimer(t, 1 + int(id() % 7) + t);
    setMotion(double(id() % 360), 1.5);
  }
  void onTimer(int n) override {
    ++fired;
    // Sets the timer that just fired again, so the load lasts for the whole run.
    setTimer(n, 3 + n);
  }
  void onStep() override {
    if (x < 0 || x > 1366) setDirection(180 - direction());
    if (y < 0 || y > 832) setDirection(-direction());
  }
  void onDraw(Canvas& c) override {
    drawSelf(c);
    c.drawText(x, y + 20, "label");
  }
};

void BM_WorldFrame250(benchmark::State& state) {
  Sprites sprites;
  register_sprites(sprites);
  FakeClock clock;
  Random r(true, 1), cr(true, 2);
  MemoryIni ini;
  // Holds pointers to the locals above, which must outlive the world and so are declared before
  // it.
  Services s;
  s.clock = &clock;
  s.random = &r;
  s.cosmetic = &cr;
  s.ini = &ini;
  World w(sprites, s);
  w.addScreen({"bench", 1366, 832, nullptr});
  w.enterScreenNow("bench");
  SpriteId card = sprites.find("sCards");
  for (int i = 0; i < 250; ++i) {
    auto* e = w.create<Busy>(double(i * 5 % 1366), double(i * 7 % 832));
    e->sprite = card;
    e->frame = i % 52;
    e->depth = -i;
  }
  RecordingCanvas canvas;
  for (auto _ : state) {
    // Without this the recording would grow with each iteration, and the count below would no
    // longer be one frame's.
    canvas.clear();
    w.frame(&canvas);
    benchmark::DoNotOptimize(canvas.items.size());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WorldFrame250);

}  // namespace

BENCHMARK_MAIN();
