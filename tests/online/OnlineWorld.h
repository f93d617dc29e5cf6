#pragma once
// A bare world for protocol tests: no screens, the game state, fake services except the digest,
// and any HttpClient (the fake by default, the real one for the service tests).
#include "engine/Fakes.h"
#include "engine/World.h"
#include "platform/Md5.h"
#include "shell/GameState.h"

namespace tz::test {

struct OnlineWorld {
  FakeClock clock;
  Random random{true, 1};
  Random cosmetic{true, 2};
  MemoryIni ini;
  FakeHttp fakeHttp;
  FakeSystem system;
  OpenSslMd5 md5;
  FakeAds ads;
  Sprites sprites;
  std::unique_ptr<World> world;

  explicit OnlineWorld(HttpClient* http = nullptr,
                       const std::string& base = "http://127.0.0.1:8088/Tamzel/") {
    Services s;
    s.clock = &clock;
    s.random = &random;
    s.cosmetic = &cosmetic;
    s.ini = &ini;
    s.http = http ? http : &fakeHttp;
    s.md5 = &md5;
    s.adsPrimary = &ads;
    s.adsSecondary = &ads;
    s.system = &system;
    world = std::make_unique<World>(sprites, s);
    world->setStateFactory([base] {
      auto g = std::make_unique<GameState>();
      g->BASEURL = base;
      g->salt = g->settings.salt;
      return g;
    });
  }
  World& w() { return *world; }
  GameState& g() { return gs(*world); }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) world->frame(nullptr);
  }
};

}  // namespace tz::test
