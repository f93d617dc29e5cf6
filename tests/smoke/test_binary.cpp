// The real game binary, as a player or a script starts it.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int code = -1;
  std::string out;
};

// Runs a shell line (our own fixed arguments) and collects stdout and stderr.
Outcome run(const std::string& line) {
  Outcome r;
  FILE* p = ::popen((line + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = ::pclose(p);
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

fs::path tempDir() {
  fs::path p = fs::temp_directory_path() /
               ("tamzel-smoke-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
  fs::create_directories(p);
  return p;
}

const std::string bin = TAMZEL_BIN;

}  // namespace

TEST(Binary, HeadlessRunsFramesAndWritesTheBootFiles) {
  fs::path d = tempDir();
  Outcome r = run(bin + " --headless --frames 30 --offline --data-dir " + d.string());
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(fs::exists(d / "records.ini")) << r.out;
  EXPECT_TRUE(fs::exists(d / "MyTime.ini"));
  fs::remove_all(d);
}

TEST(Binary, BadStartsFailClearlyBeforeAnyPlay) {
  struct Case {
    std::string args, env, mustSay;
  } cases[] = {
      {"--headless --data-dir /proc/tamzel-nowhere", "", "/proc/tamzel-nowhere"},
      {"--frames 5 --offline", "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11", "--headless"},
      {"--frames lots", "", "whole number"},
      {"--screenshot nonsense", "", "FRAME:FILE.png"},
      {"--service ftp://example", "", "http"},
      {"--bogus", "", "unknown flag"},
  };
  fs::path d = tempDir();
  for (auto& c : cases) {
    std::string args = c.args.find("--data-dir") == std::string::npos
                           ? c.args + " --data-dir " + d.string()
                           : c.args;
    Outcome r = run(c.env + " " + bin + " " + args);
    EXPECT_NE(r.code, 0) << args;
    EXPECT_NE(r.out.find(c.mustSay), std::string::npos) << args << "\n" << r.out;
  }
  fs::remove_all(d);
}

// The real window under the display the tests run in (Xvfb in CI): what it drew is not blank.
TEST(Binary, WindowShowsMoreThanOneColour) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  fs::path d = tempDir();
  fs::path shot = d / "shot.png";
  Outcome r = run(bin + " --offline --data-dir " + d.string() + " --screenshot 40:" + shot.string());
  ASSERT_EQ(r.code, 0) << r.out;
  ASSERT_TRUE(fs::exists(shot)) << r.out;
  SDL_Surface* raw = IMG_Load(shot.string().c_str());
  ASSERT_NE(raw, nullptr) << IMG_GetError();
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  ASSERT_NE(s, nullptr);
  EXPECT_GE(s->w, 320);
  std::set<uint32_t> colours;
  auto* px = static_cast<uint32_t*>(s->pixels);
  for (int y = 0; y < s->h; y += 3)
    for (int x = 0; x < s->w; x += 3) colours.insert(px[y * (s->pitch / 4) + x]);
  SDL_FreeSurface(s);
  EXPECT_GT(colours.size(), 50u);
  fs::remove_all(d);
}
