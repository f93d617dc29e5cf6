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
#include "tests/support/Walk.h"

using namespace tz;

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
  for (const test::WalkState& shot : test::walk_states(probe.w())) {
    test::Scenario s;
    if (!built) {
      app.buildSprites(s.sprites);  // every scenario registers the same sprites
      built = true;
    }
    test::reach(s, shot, W, H);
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
