#pragma once
// A headless game for tests: fake services, the real screens, and short verbs to drive it.
#include <memory>
#include <string>

#include "art/Art.h"
#include "engine/Fakes.h"
#include "engine/RecordingCanvas.h"
#include "engine/World.h"
#include "friends/Friends.h"
#include "platform/Md5.h"
#include "shell/GameState.h"
#include "shell/Screens.h"

namespace tz::test {

struct Scenario {
  FakeClock clock;
  Random random{true, 12345};
  Random cosmetic{true, 999};
  MemoryIni ini;
  FakeHttp http;
  FakeAds ads;
  FakeSystem system;
  OpenSslMd5 md5;
  Sprites sprites;
  Settings settings;
  RecordingCanvas canvas;
  FriendRows friendRows;
  std::unique_ptr<World> world;

  // install: the game's screens; httpClient: a real client in place of the fake.
  explicit Scenario(bool install = true, HttpClient* httpClient = nullptr) {
    register_sprites(sprites);
    Services s;
    s.clock = &clock;
    s.random = &random;
    s.cosmetic = &cosmetic;
    s.ini = &ini;
    s.http = httpClient ? httpClient : &http;
    s.adsPrimary = &ads;
    s.adsSecondary = &ads;
    s.system = &system;
    s.md5 = &md5;
    world = std::make_unique<World>(sprites, s);
    world->displayW = 1366;
    world->displayH = 832;
    Settings copy = settings;
    world->setStateFactory([copy] {
      auto g = std::make_unique<GameState>();
      g->settings = copy;
      return g;
    });
    if (install) {
      install_screens(*world);
      world->lend<WorldRowHooks>(&friendRows);
    }
  }

  GameState& g() { return gs(*world); }
  World& w() { return *world; }

  // Enters a screen directly (no boot), as if the map had led there.
  void enter(const std::string& screen) { world->enterScreenNow(screen); }
  // Runs the boot and stops on the welcome screen.
  void boot() {
    world->enterScreenNow("boot");
    step(10);
  }
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world->frame(nullptr);
  }
  // One frame drawn to the recording canvas (cleared first).
  RecordingCanvas& drawn() {
    canvas.clear();
    world->frame(&canvas);
    return canvas;
  }
  void press(double x, double y) {
    world->pushInput({InputType::Press, x, y});
    step();
  }
  void release(double x, double y) {
    world->pushInput({InputType::Release, x, y});
    step();
  }
  void tap(double x, double y) {
    press(x, y);
    release(x, y);
  }
  void move(double x, double y) {
    world->pushInput({InputType::Move, x, y});
    step();
  }
  void key(int k) {
    world->pushInput({InputType::KeyDown, 0, 0, k});
    world->pushInput({InputType::KeyUp, 0, 0, k});
    step();
  }
  void keyUp(int k) {
    world->pushInput({InputType::KeyUp, 0, 0, k});
    step();
  }
  template <class T>
  T* find() {
    return world->find<T>();
  }
  template <class T>
  int count() {
    return world->count<T>();
  }
  // Taps the centre of the first entity of type T.
  template <class T>
  void tapOn() {
    T* e = find<T>();
    if (e) tap(e->x, e->y);
  }
};

}  // namespace tz::test
