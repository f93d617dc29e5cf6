#pragma once
// A world with fake services and no game: what the engine tests stand on.
#include <memory>

#include "engine/Fakes.h"
#include "engine/World.h"

namespace tz::test {

struct EngineWorld {
  FakeClock clock;
  Random rnd{true, 1}, cos{true, 2};
  MemoryIni ini;
  FakeHttp http;
  FakeSystem sys;
  Sprites sprites;
  std::unique_ptr<World> w;

  EngineWorld() {
    Services s;
    s.clock = &clock;
    s.random = &rnd;
    s.cosmetic = &cos;
    s.ini = &ini;
    s.http = &http;
    s.system = &sys;
    w = std::make_unique<World>(sprites, s);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) w->frame(nullptr);
  }
};

}  // namespace tz::test
