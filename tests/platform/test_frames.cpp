// A window that redraws only what changed shows, frame after frame, the picture that drawing
// every frame whole shows.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "engine/FramePresenter.h"
#include "platform/sdl/SdlApp.h"
#include "tests/support/Walk.h"

using namespace tz;
namespace fs = std::filesystem;

namespace {

struct Case {
  const char* state;
  bool software;
  int w = 1366, h = 832;  // the window asked for (smaller if the display is)
};

// Turns a case into a test name, which GoogleTest needs to be unique and made of letters, digits
// and underscores: {"room0-deal", true} becomes room0_deal_software. A width other than 1366 is
// appended, as in room0_gl_1100; the height is not, so two cases that differ just in height would
// clash.
std::string label(const ::testing::TestParamInfo<Case>& i) {
  std::string s = std::string(i.param.state) + (i.param.software ? "_software" : "_gl") +
                  (i.param.w != 1366 ? "_" + std::to_string(i.param.w) : "");
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

// The last presented frame's pixels, read back through a PNG.
std::vector<uint32_t> shown(SdlApp& app, const fs::path& png, int& w) {
  std::string err;
  EXPECT_TRUE(app.screenshot(png.string(), err)) << err;
  std::vector<uint32_t> px;
  SDL_Surface* s = IMG_Load(png.string().c_str());
  if (!s) return px;
  // Whatever layout the PNG loads in, this gives one uint32_t per pixel, so two pictures compare
  // as plain integers.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  w = argb->w;
  for (int y = 0; y < argb->h; ++y) {
    // pitch counts bytes and may include padding after the last pixel, so the row is found by byte
    // address and just w pixels are taken from it.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(argb->pixels) + y * argb->pitch);
    px.insert(px.end(), row, row + argb->w);
  }
  SDL_FreeSurface(argb);
  return px;
}

}  // namespace

class PartialFrames : public ::testing::TestWithParam<Case> {};

// Two apps opened with equal options show two scenarios walked to the same state, one drawn whole
// and one through the presenter. Each world gets one frame() call per pass, which keeps the two in
// step; a call on one side alone would make the pictures incomparable.
TEST_P(PartialFrames, GiveThePictureOfWholeFrames) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  const Case& c = GetParam();
  SdlOptions o;
  o.hidden = true;
  o.vsync = false;
  o.keepFrame = true;
  o.software = c.software;
  o.width = c.w;
  o.height = c.h;
  SdlApp whole, part;
  std::string err;
  ASSERT_TRUE(whole.open(o, err)) << err;
  ASSERT_TRUE(part.open(o, err)) << err;
  test::Scenario a, b;
  test::WalkState st;
  for (const test::WalkState& s : test::walk_states(a.w()))
    if (s.name == c.state) st = s;
  // If no state has the wanted name, st keeps its default and the test stops here instead of
  // walking somewhere else.
  ASSERT_EQ(st.name, c.state);
  test::reach(a, st, 1366, 832);
  test::reach(b, st, 1366, 832);
  whole.buildSprites(a.sprites);
  part.buildSprites(b.sprites);
  FramePresenter presenter(part.frames(), b.sprites);
  fs::path dir = fs::temp_directory_path() / ("tz-frames-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const int frames = 48;
  for (int f = 1; f <= frames; ++f) {
    whole.beginFrame(a.w());
    a.w().frame(&whole.canvas());
    whole.endFrame();
    part.prepareFrame(b.w());
    Canvas* canvas = presenter.begin();
    ASSERT_NE(canvas, nullptr);
    b.w().frame(canvas);
    presenter.end();
    // The passes in between are still drawn on both sides, so anything a partial redraw leaves
    // behind can pile up until frames 6, 12 and so on to 48 are read back.
    if (f % 6 != 0) continue;
    int w = 0;
    std::vector<uint32_t> pa = shown(whole, dir / "a.png", w), pb = shown(part, dir / "b.png", w);
    ASSERT_EQ(pa.size(), pb.size());
    size_t differ = 0;
    // The box starts inside out, so the first differing pixel sets all four edges.
    int x1 = 99999, y1 = 99999, x2 = -1, y2 = -1;
    for (size_t i = 0; i < pa.size(); ++i)
      if (pa[i] != pb[i]) {
        ++differ;
        // Pixels lie row after row: at a width of 1366, index 2734 is x 2, y 2.
        int x = int(i % size_t(w)), y = int(i / size_t(w));
        x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
      }
    EXPECT_EQ(differ, 0u) << "frame " << f << ", pixels " << x1 << "," << y1 << " to " << x2 << ","
                          << y2;
  }
  // The first frame is drawn whole; the rest only where something moved.
  EXPECT_GE(presenter.presented(), 1u);
  EXPECT_LE(presenter.presented(), uint64_t(frames));
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(States, PartialFrames,
                         ::testing::Values(Case{"rPhotoMenu", true}, Case{"rPhotoMenu", false},
                                           Case{"menu", true}, Case{"menu", false},
                                           Case{"room0", true}, Case{"room0", false},
                                           Case{"room0-deal", true}, Case{"room0-deal", false},
                                           Case{"rResult-away", true},
                                           // Drawn smaller than its units: everything stretched.
                                           Case{"rPhotoMenu", true, 1100, 670},
                                           Case{"room0", true, 1100, 670},
                                           Case{"room0", false, 1100, 670}),
                         label);
