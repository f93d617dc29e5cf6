#pragma once
// A bare world for protocol tests: no screens, the game state pointed at a service, and any
// HttpClient (the fake by default, the real one for the service tests).
#include "tests/support/Scenario.h"

namespace tz::test {

struct OnlineWorld : Scenario {
  FakeHttp& fakeHttp = http;

  explicit OnlineWorld(HttpClient* real = nullptr,
                       const std::string& base = "http://127.0.0.1:8088/Tamzel/")
      : Scenario(false, real) {
    world->setStateFactory([base] {
      auto g = std::make_unique<GameState>();
      g->BASEURL = base;
      g->salt = g->settings.salt;
      return g;
    });
  }
};

}  // namespace tz::test
