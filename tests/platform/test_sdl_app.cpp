#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "art/Art.h"
#include "engine/Fakes.h"
#include "platform/sdl/SdlApp.h"
#include "platform/sdl/SdlCanvas.h"

using namespace tz;

namespace {

bool have_display() {
  return std::getenv("DISPLAY") && *std::getenv("DISPLAY");
}

int red_pixels(const std::vector<uint32_t>& px) {
  int n = 0;
  for (uint32_t p : px) {
    int a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    if (a > 200 && r > 150 && g < 90 && b < 110) ++n;
  }
  return n;
}

// A world with the services a window's frame needs and no game.
struct BareWorld {
  explicit BareWorld(const Sprites& sprites) : world(sprites, services()) {}
  Services services() {
    Services sv;
    sv.clock = &clock;
    sv.random = &random;
    sv.cosmetic = &cosmetic;
    return sv;
  }
  FakeClock clock;
  Random random{true, 1}, cosmetic{true, 2};
  World world;
};

}  // namespace

// One painted app for the whole suite: painting is the expensive part.
class SdlAppTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!have_display()) return;
    app = new SdlApp;
    SdlOptions o;
    o.hidden = true;
    o.vsync = false;
    o.keepFrame = true;
    std::string err;
    if (!app->open(o, err)) {
      openError = err;
      return;
    }
    sprites = new Sprites;
    register_sprites(*sprites);
    app->buildSprites(*sprites);
  }
  static void TearDownTestSuite() {
    delete app;
    delete sprites;
    app = nullptr;
    sprites = nullptr;
  }
  void SetUp() override {
    if (!have_display()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    ASSERT_TRUE(openError.empty()) << openError;
  }
  std::vector<uint32_t> frame(const char* name, int f, int& w, int& h) {
    std::vector<uint32_t> px;
    EXPECT_TRUE(app->readSprite(sprites->find(name), f, px, w, h)) << name;
    return px;
  }
  static SdlApp* app;
  static Sprites* sprites;
  static std::string openError;
};
SdlApp* SdlAppTest::app = nullptr;
Sprites* SdlAppTest::sprites = nullptr;
std::string SdlAppTest::openError;

TEST_F(SdlAppTest, EveryFrameOfEverySpriteIsPainted) {
  for (size_t id = 0; id < sprites->size(); ++id) {
    const SpriteInfo* si = sprites->info(SpriteId(id));
    for (int f = 0; f < si->frames; ++f) {
      int w = 0, h = 0;
      auto px = frame(si->name.c_str(), f, w, h);
      ASSERT_GE(w, si->w);
      size_t seen = 0;
      for (uint32_t p : px) seen += (p >> 24) > 64;
      // Even the faintest spark frame shows; panels and cards cover most of their box.
      EXPECT_GT(seen, px.size() / 400) << si->name << " frame " << f;
    }
  }
}

TEST_F(SdlAppTest, FacesAndCardFacesAreAllDifferent) {
  for (auto [name, n] : {std::pair{"sUniqFaces", 108}, std::pair{"sCards", 52}}) {
    std::set<std::vector<uint32_t>> seen;
    for (int f = 0; f < n; ++f) {
      int w, h;
      seen.insert(frame(name, f, w, h));
    }
    EXPECT_EQ(seen.size(), size_t(n)) << name;
  }
}

TEST_F(SdlAppTest, HeartsAndDiamondsAreRedClubsAndSpadesAreNot) {
  for (int img = 0; img < 52; ++img) {
    int suit = img / 13 + 1, rank = img % 13 + 1, w, h;
    if (rank > 10) continue;  // court cards carry gold and both inks
    int red = red_pixels(frame("sCards", img, w, h));
    if (suit == 1 || suit == 3)
      EXPECT_GT(red, w * h / 50) << "img " << img;
    else
      EXPECT_EQ(red, 0) << "img " << img;
  }
}

TEST_F(SdlAppTest, SpritesTurnAndMirrorAboutTheirOrigin) {
  // sEnergyBar frame 0 is an opaque 100 x 50 bar with its origin at the top-left corner.
  struct Case {
    double xs, angle;
    int inX, inY, outX, outY;  // a pixel inside the drawn bar and one outside it
  } cases[] = {
      {1, 0, 150, 125, 50, 125},   // to the right and below (100, 100)
      {-1, 0, 50, 125, 150, 125},  // mirrored: to the left
      {1, 90, 125, 50, 150, 125},  // turned counter-clockwise: upwards
      {1, -90, 75, 150, 125, 50},  // clockwise: downwards, to the left of x 100
  };
  SpriteId bar = sprites->find("sEnergyBar");
  for (auto& c : cases) {
    std::vector<uint32_t> px;
    std::string err;
    ASSERT_TRUE(app->renderToPixels(
        200, 200, [&](Canvas& cv) { cv.drawSprite(bar, 0, 100, 100, c.xs, 1, c.angle); }, px, err))
        << err;
    auto lit = [&](int x, int y) { return (px[size_t(y * 200 + x)] & 0xFFFFFF) != 0; };
    EXPECT_TRUE(lit(c.inX, c.inY)) << c.xs << " " << c.angle;
    EXPECT_FALSE(lit(c.outX, c.outY)) << c.xs << " " << c.angle;
  }
}

TEST_F(SdlAppTest, TextIsRenderedOnceAcrossFramesAndAligned) {
  auto* canvas = dynamic_cast<SdlCanvas*>(&app->canvas());
  ASSERT_NE(canvas, nullptr);
  std::vector<uint32_t> px;
  std::string err;
  uint64_t before = canvas->texts().renders();
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(app->renderToPixels(
        300, 100,
        [&](Canvas& c) {
          c.setFont(fonts::cooper30);
          c.setColor(col::white);
          c.setHAlign(HAlign::Right);
          c.setVAlign(VAlign::Middle);
          c.drawText(290, 50, "Tamzel#Tamzel");
        },
        px, err))
        << err;
  EXPECT_EQ(canvas->texts().renders(), before + 1);
  // Right-aligned at 290: ink ends left of it, and nothing is drawn on the left third.
  int minX = 300, maxX = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x)
      if ((px[size_t(y * 300 + x)] & 0xFF) > 128) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  EXPECT_LE(maxX, 290);
  EXPECT_GT(maxX, 270);
  EXPECT_GT(minX, 100);
  double w = canvas->textWidth("Tamzel");
  canvas->setFont(fonts::cooper30);
  EXPECT_NEAR(canvas->textWidth("Tamzel"), maxX - minX, 8);
  EXPECT_DOUBLE_EQ(canvas->textWidth("Tamzel#Tam"), canvas->textWidth("Tamzel"));
  (void)w;
}

TEST_F(SdlAppTest, SpritesAndShapesSharingATextureAreOneDrawCall) {
  auto* canvas = dynamic_cast<SdlCanvas*>(&app->canvas());
  ASSERT_NE(canvas, nullptr);
  SpriteId cards = sprites->find("sCards");
  // The card faces that landed on the same atlas page as the ace of hearts.
  std::vector<int> same;
  SDL_Texture* page = canvas->frameTexture(cards, 0);
  for (int f = 0; f < 52; ++f)
    if (canvas->frameTexture(cards, f) == page) same.push_back(f);
  ASSERT_GE(same.size(), 8u);
  std::vector<uint32_t> px;
  std::string err;
  uint64_t before = 0, after = 0;
  ASSERT_TRUE(app->renderToPixels(
      400, 200,
      [&](Canvas& c) {
        before = canvas->drawCalls();
        for (size_t i = 0; i < 8; ++i) {
          c.drawSprite(cards, same[i], 40 + double(i) * 20, 100, 0.5, 0.5, double(i) * 5);
          c.setColor(Color::hex(0xFF0000));
          c.setAlpha(0.5);
          c.fillRect(300, 10 + double(i) * 20, 390, 20 + double(i) * 20);
          c.setAlpha(1);
        }
        canvas->flush();
        after = canvas->drawCalls();
      },
      px, err))
      << err;
  EXPECT_EQ(after - before, 1u);
  // Half-strength red over black, as straight-alpha blending would give it.
  uint32_t p = px[size_t(15 * 400 + 345)];
  EXPECT_NEAR(int((p >> 16) & 255), 128, 2);
  EXPECT_LE(int((p >> 8) & 255), 1);
}

TEST(SdlAppLazy, FramesArePaintedWhenFirstDrawn) {
  if (!have_display()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  SdlApp app;
  SdlOptions o;
  o.hidden = true;
  o.vsync = false;
  std::string err;
  ASSERT_TRUE(app.open(o, err)) << err;
  Sprites s;
  register_sprites(s);
  app.buildSprites(s);
  auto* canvas = dynamic_cast<SdlCanvas*>(&app.canvas());
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->texturePixels(), 0u);
  std::vector<uint32_t> px;
  ASSERT_TRUE(app.renderToPixels(
      200, 200,
      [&](Canvas& c) {
        c.setColor(col::black);  // the painter's colours must not leak into the game's
        c.drawSprite(s.find("sCards"), 0, 100, 100);
        c.fillRect(0, 0, 10, 10);
      },
      px, err))
      << err;
  EXPECT_GT(canvas->texturePixels(), 0u);
  EXPECT_EQ(canvas->color(), col::black);
  size_t afterOne = canvas->texturePixels();
  app.paintAll();
  EXPECT_GT(canvas->texturePixels(), 4 * afterOne);
  EXPECT_EQ(px[5 * 200 + 5] & 0xFFFFFF, 0u);
  int white = 0;  // the card's face
  for (uint32_t p : px) white += (p & 0xFFFFFF) > 0xE0E0E0 && (p & 0xFF) > 0xE0;
  EXPECT_GT(white, 100 * 140 / 2);
}

// The window measures what it really shows; the world carries it to the F1 overlay.
TEST_F(SdlAppTest, PresentedFramesGiveTheWorldItsFrameRateAndFrameTime) {
  BareWorld bare(*sprites);
  World& world = bare.world;
  EXPECT_EQ(world.measuredFps, 0) << "nothing measured yet";
  for (int f = 0; f < 5; ++f) {
    ASSERT_TRUE(app->pump(world));
    app->beginFrame(world);
    app->canvas().drawSprite(sprites->find("sFelt"), 0, 0, 0);
    app->endFrame();
  }
  ASSERT_TRUE(app->pump(world));
  EXPECT_GT(world.measuredFps, 0);
  EXPECT_GT(world.measuredFrameMs, 0);
}

TEST_F(SdlAppTest, ScreenshotOfADrawnFrameIsNotFlat) {
  BareWorld bare(*sprites);
  World& world = bare.world;
  world.view = {0, 0, kTableW, kTableH};
  ASSERT_TRUE(app->pump(world));
  app->beginFrame(world);
  Canvas& c = app->canvas();
  c.drawSprite(sprites->find("sFelt"), 0, 0, 0);
  c.drawSprite(sprites->find("sCards"), 39, kTableW / 2, kTableH / 2);
  app->endFrame();
  auto path =
      std::filesystem::temp_directory_path() / ("tz_shot_" + std::to_string(getpid()) + ".png");
  std::string err;
  ASSERT_TRUE(app->screenshot(path.string(), err)) << err;
  SDL_Surface* s = IMG_Load(path.string().c_str());
  ASSERT_NE(s, nullptr) << IMG_GetError();
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  ASSERT_NE(argb, nullptr);
  EXPECT_EQ(double(argb->w), world.displayW);
  std::set<uint32_t> colours;
  for (int y = 0; y < argb->h; y += 7)
    for (int x = 0; x < argb->w; x += 7)
      colours.insert(static_cast<uint32_t*>(argb->pixels)[y * argb->pitch / 4 + x]);
  // The card's white face sits in the middle of a green table.
  uint32_t mid =
      static_cast<uint32_t*>(argb->pixels)[(argb->h / 2) * argb->pitch / 4 + argb->w / 2 + 30];
  SDL_FreeSurface(argb);
  std::filesystem::remove(path);
  EXPECT_GT(colours.size(), 50u);
  EXPECT_GT(mid & 0xFF, 200u);
}

TEST_F(SdlAppTest, ArtSheetIsWritten) {
  const char* keep = std::getenv("TAMZEL_ART_SHEET");
  auto path = keep ? std::filesystem::path(keep)
                   : std::filesystem::temp_directory_path() /
                         ("tz_sheet_" + std::to_string(getpid()) + ".png");
  std::string err;
  ASSERT_TRUE(render_art_sheet(path.string(), err)) << err;
  EXPECT_GT(std::filesystem::file_size(path), 100000u);
  if (!keep) std::filesystem::remove(path);
}

// With DISPLAY and WAYLAND_DISPLAY unset: the X11 driver asked for, or no driver asked for (SDL
// then falls back to one that shows nothing); either way the window does not open.
TEST(SdlAppNoDisplay, OpenFailsNamingHeadless) {
  for (const char* driver : {"x11", ""}) {
    SCOPED_TRACE(*driver ? driver : "no driver asked for");
    // In a child, so the display of the other tests is untouched.
    int fd[2];
    ASSERT_EQ(pipe(fd), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fd[0]);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      if (*driver)
        setenv("SDL_VIDEODRIVER", driver, 1);
      else
        unsetenv("SDL_VIDEODRIVER");
      SdlApp app;
      std::string err;
      bool ok = app.open(SdlOptions{}, err);
      (void)!write(fd[1], err.data(), err.size());
      _exit(ok ? 1 : 0);
    }
    close(fd[1]);
    std::string msg;
    char buf[256];
    ssize_t n;
    while ((n = read(fd[0], buf, sizeof buf)) > 0) msg.append(buf, size_t(n));
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << msg;
    EXPECT_NE(msg.find("--headless"), std::string::npos) << msg;
  }
}

// The window keeps its place between runs in a file of the data folder; a file that makes no
// sense (or puts the window on no display) opens it as the first time.
TEST(SdlWindow, ItsPlaceAndSizeAreKeptBetweenRunsAndABadFileIsIgnored) {
  if (!have_display()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("tamzel-window-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string file = (dir / "window.txt").string();
  auto run = [&](const std::string& content) {
    if (!content.empty()) {
      std::FILE* f = std::fopen(file.c_str(), "w");
      std::fputs(content.c_str(), f);
      std::fclose(f);
    }
    SdlApp app;
    SdlOptions o;
    o.hidden = true;
    o.vsync = false;
    o.width = 640;
    o.height = 400;
    o.windowFile = file;
    std::string err;
    EXPECT_TRUE(app.open(o, err)) << err;
    EXPECT_TRUE(app.saveWindow(err)) << err;
    std::ifstream in(file);
    int x, y, w, h, full;
    in >> x >> y >> w >> h >> full;
    return std::vector<int>{w, h, full};
  };
  EXPECT_EQ(run(""), (std::vector<int>{640, 400, 0})) << "no file yet: the default size";
  EXPECT_EQ(run("40 30 900 700 0\n"), (std::vector<int>{900, 700, 0}));
  for (const char* bad :
       {"garbage\n", "40 30 90 70 0\n", "99999 99999 900 700 0\n", "40 30 900 700 7\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(run(bad), (std::vector<int>{640, 400, 0}));
  }
  fs::remove_all(dir);
}
