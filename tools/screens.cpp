// Saves a picture of every screen of the game, and of the boards opened over them, at one
// window size: tamzel-screens OUTDIR WIDTH HEIGHT [--software]. The game runs on the test
// fakes (no service answers), so the online screens show how they wait.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/sdl/SdlApp.h"
#include "platform/sdl/SdlCanvas.h"
#include "scores/Energy.h"
#include "shell/Rating.h"
#include "table/EndOfDeal.h"
#include "table/Take.h"
#include "tests/support/Scenario.h"

using namespace tz;

namespace {

struct Shot {
  std::string name;
  std::string screen;
  int frames;
  std::function<void(test::Scenario&)> then;  // opens a board or sets the state, after entering
};

std::vector<Shot> shots(World& w) {
  std::vector<Shot> out;
  for (int i = 1; i < w.screenCount(); ++i)
    out.push_back({w.screenAt(i).name, w.screenAt(i).name, 120, {}});
  out.push_back({"room0-deal", "room0", 900, {}});
  out.push_back(
      {"room0-take", "room0", 240, [](test::Scenario& s) { s.w().create<o_takeCards>(0, 0); }});
  out.push_back({"room0-quit", "room0", 240,
                 [](test::Scenario& s) { open_quit_question(s.w(), "Do you want to#Go Back?"); }});
  out.push_back({"rResult-lost", "rResult", 120, {}});
  out.push_back({"menu-rate", "menu", 60, [](test::Scenario& s) {
                   s.w().create<oRateUs>(s.w().screen().width / 2, s.g().yy);
                 }});
  out.push_back({"menu-energy", "menu", 60, [](test::Scenario& s) { show_reward_board(s.w()); }});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: tamzel-screens OUTDIR WIDTH HEIGHT [--software]\n");
    return 2;
  }
  std::string dir = argv[1];
  int W = std::atoi(argv[2]), H = std::atoi(argv[3]);
  SdlApp app;
  SdlOptions so;
  so.width = W;
  so.height = H;
  so.hidden = true;
  so.keepFrame = true;
  so.vsync = false;
  so.software = argc > 4 && std::string(argv[4]) == "--software";
  std::string err;
  if (!app.open(so, err)) {
    std::fprintf(stderr, "tamzel-screens: %s\n", err.c_str());
    return 1;
  }
  bool built = false;
  test::Scenario probe;
  for (const Shot& shot : shots(probe.w())) {
    test::Scenario s;
    if (!built) {
      app.buildSprites(s.sprites);  // every scenario registers the same sprites
      built = true;
    }
    s.w().displayW = W;
    s.w().displayH = H;
    s.g().tamzel = "You are#TAMZEL";
    s.boot();
    s.enter(shot.screen);
    s.step(2);
    if (shot.then) shot.then(s);
    s.step(shot.frames);
    app.beginFrame(s.w());
    s.w().draw(app.canvas());
    app.endFrame();
    std::string path = dir + "/" + shot.name + ".png";
    if (!app.screenshot(path, err)) {
      std::fprintf(stderr, "tamzel-screens: %s\n", err.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
