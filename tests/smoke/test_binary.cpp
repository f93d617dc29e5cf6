// The real game binary, as a player or a script starts it.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>

#include "tests/profile/ScoreService.h"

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
  fs::path p = fs::temp_directory_path() / ("tamzel-smoke-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(std::random_device{}()));
  fs::create_directories(p);
  return p;
}

const std::string bin = TAMZEL_BIN;

fs::path writeFile(const fs::path& p, const std::string& text) {
  std::ofstream(p) << text;
  return p;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The Continue button of the welcome screen, on a run with no network.
const std::string kTapContinue =
    "# leave the welcome screen\n30 press 512 576\n31 release 512 576\n";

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
      {"--frames 5 --offline", "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11",
       "--headless"},
      {"--frames 5 --offline", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
       "--headless"},
      {"--frames lots", "", "whole number"},
      {"--screenshot nonsense", "", "FRAME:FILE.png"},
      {"--service ftp://example", "", "http"},
      {"--store-url ftp://store", "", "--store-url needs an http"},
      {"--bogus", "", "unknown flag"},
      {"--headless --frames 99999999999999999999", "", "--frames needs a whole number"},
      {"--headless stray", "", "unexpected argument 'stray'"},
      {"--headless -- stray", "", "unexpected argument 'stray'"},
      {"--paced --frames 5 --offline", "", "--headless"},
      {"--headless --selfplay 1 --frames 5", "", "--frames does nothing with --selfplay"},
      {"--headless --selfplay 1 --offline", "", "--offline does nothing with --selfplay"},
      {"--headless --frames 5 --screenshot 3:x.png", "", "--screenshot needs the window"},
      {"--headless --input /nonexistent/script.txt", "", "cannot read the input script"},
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

// --help and --version answer on standard output with 0, as GNU programs do; --help says what
// each flag does.
TEST(Binary, HelpAndVersionGoToStandardOutput) {
  Outcome version = run("(" + bin + " --version 2>/dev/null)");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("tamzel ", 0), 0u) << version.out;
  Outcome help = run("(" + bin + " --help 2>/dev/null)");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--data-dir DIR         keep the game's files in DIR"), std::string::npos)
      << help.out;
}

// Without --data-dir the settings and sound files live under $XDG_CONFIG_HOME and the window's
// place under $XDG_STATE_HOME; the files an older version kept in the data folder move there.
TEST(Binary, SettingsMoveFromTheDataFolderToTheXdgFolders) {
  fs::path d = tempDir();
  fs::create_directories(d / "data/tamzel");
  writeFile(d / "data/tamzel/settings.ini", "[Table]\nFourColour=1\n");
  writeFile(d / "data/tamzel/sound.ini", "[Sound]\nMuted=1\n");
  writeFile(d / "data/tamzel/window.txt", "10 20 800 600\n");
  const std::string env = "env HOME=" + (d / "home").string() +
                          " XDG_DATA_HOME=" + (d / "data").string() +
                          " XDG_CONFIG_HOME=" + (d / "config").string() +
                          " XDG_STATE_HOME=" + (d / "state").string() + " ";
  Outcome r = run(env + bin + " --headless --frames 30 --offline");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(readFile(d / "config/tamzel/settings.ini"), "[Table]\nFourColour=1\n");
  EXPECT_EQ(readFile(d / "config/tamzel/sound.ini"), "[Sound]\nMuted=1\n");
  EXPECT_EQ(readFile(d / "state/tamzel/window.txt"), "10 20 800 600\n");
  for (const char* f : {"settings.ini", "sound.ini", "window.txt"})
    EXPECT_FALSE(fs::exists(d / "data/tamzel" / f)) << f;
  EXPECT_TRUE(fs::exists(d / "data/tamzel/records.ini")) << "the records stay in the data folder";
  fs::remove_all(d);
}

// The real window under the display the tests run in (Xvfb in CI): what it drew is not blank.
TEST(Binary, WindowShowsMoreThanOneColour) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  fs::path d = tempDir();
  fs::path shot = d / "shot.png";
  Outcome r =
      run(bin + " --offline --data-dir " + d.string() + " --screenshot 40:" + shot.string());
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

// A script taps Continue through the input path, headless and in the window; without it the
// game stays on the welcome screen.
TEST(Binary, InputScriptDrivesTheGameHeadlessAndWindowed) {
  fs::path d = tempDir();
  fs::path script = writeFile(d / "tap.txt", kTapContinue);
  fs::path idle = writeFile(d / "idle.txt", "# nothing\n");
  struct Case {
    std::string mode;
    fs::path script;
    std::string screen;
  } cases[] = {
      {"--headless", script, "screen rYesterdayScore"},
      {"--headless", idle, "screen rPhotoMenu"},
      {"", script, "screen rYesterdayScore"},
      {"", idle, "screen rPhotoMenu"},
  };
  for (auto& c : cases) {
    if (c.mode.empty() && !std::getenv("DISPLAY")) continue;
    fs::path data = d / ("data" + std::to_string(&c - cases));
    Outcome r = run(bin + " " + c.mode + " --frames 60 --offline --data-dir " + data.string() +
                    " --input " + c.script.string());
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(c.screen), std::string::npos) << c.mode << " " << c.script << "\n"
                                                       << r.out;
  }
  fs::remove_all(d);
}

// The third visit opens the rating prompt; without --store-url "Rate Now" says that there is no
// store, counts as answered, and the game waits for the note to be read instead of moving on.
TEST(Binary, RateNowWithoutAStorePageSaysSo) {
  fs::path d = tempDir();
  fs::path data = d / "data";
  fs::create_directories(data);
  writeFile(data / "records.ini", "[Records]\nrateCount=2\ngplayed=1\n");
  fs::path script = writeFile(d / "rate.txt", "# Rate Now\n30 press 762 566\n31 release 762 566\n");
  Outcome r = run(bin + " --headless --frames 80 --offline --data-dir " + data.string() +
                  " --input " + script.string());
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("screen rPhotoMenu"), std::string::npos) << r.out;
  std::ifstream in(data / "records.ini");
  std::string records((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(records.find("nowPressed=1"), std::string::npos) << records;
  fs::remove_all(d);
}

TEST(Binary, AMalformedScriptLineStopsTheRunBeforeAnyPlay) {
  fs::path d = tempDir();
  fs::path script = writeFile(d / "bad.txt", kTapContinue + "40 tap 1 2\n");
  for (std::string mode : {"--headless", ""}) {
    fs::path data = d / "data";
    Outcome r = run(bin + " " + mode + " --frames 60 --offline --data-dir " + data.string() +
                    " --input " + script.string());
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("bad.txt line 4: unknown event 'tap'"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(data / "records.ini")) << r.out;
  }
  fs::remove_all(d);
}

// With --paced a headless run waits as the window does, so the version check gets the real
// service's answer inside its 120 frames: the newest version is stored and Update is offered
// (there is a store page to open).
TEST(Binary, PacedHeadlessRunGetsTheRealServicesAnswerInTime) {
  if (!tz::test::score_service_built()) GTEST_SKIP() << "no tamzel-server";
  fs::path d = tempDir();
  tz::test::ScoreService service(d / "service", {"--vertest", "4000"});
  fs::path data = d / "data";
  fs::create_directories(data);
  writeFile(data / "check.ini", "[data]\ncheck = 4\n");  // the check runs on every fifth welcome
  Outcome r = run(bin + " --headless --paced --frames 200 --service " + service.base() +
                  " --store-url https://example.org/tamzel --data-dir " + data.string());
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("screen rPhotoMenu"), std::string::npos) << r.out;
  std::ifstream in(data / "newver.ini");
  std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(stored.find("vertest=4000"), std::string::npos) << r.out << stored;
  fs::remove_all(d);
}

namespace {

// The clock stamp of MyTime.ini as Unix seconds, -1 when there is none.
long long stampOf(const fs::path& data) {
  std::ifstream in(data / "MyTime.ini");
  std::map<std::string, int> v;
  bool inTime = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '[') inTime = line == "[Time]";
    size_t eq = line.find('=');
    if (inTime && eq != std::string::npos) v[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
  }
  if (!v.count("year")) return -1;
  std::tm t{};
  t.tm_year = v["year"] - 1900;
  t.tm_mon = v["month"] - 1;
  t.tm_mday = v["day"];
  t.tm_hour = v["hour"];
  t.tm_min = v["min"];
  t.tm_sec = v["sec"];
  return (long long)timegm(&t);
}

}  // namespace

// However the program ends, it stamps the clock as when going to the background, so the next
// start does not count from an old stamp; the stored energy stays as it was.
TEST(Binary, EveryEndOfTheProgramStampsTheClock) {
  struct Case {
    std::string how, line;
  } cases[] = {
      {"the frames ran out", "BIN --headless --frames 30"},
      {"SIGTERM headless",
       "BIN --headless --paced --frames 100000 & p=$!; sleep 1; kill -TERM $p; wait $p"},
      {"SIGTERM in the window", "BIN --frames 100000 & p=$!; sleep 2; kill -TERM $p; wait $p"},
  };
  fs::path d = tempDir();
  for (auto& c : cases) {
    if (c.how == "SIGTERM in the window" && !std::getenv("DISPLAY")) continue;
    SCOPED_TRACE(c.how);
    fs::path data = d / ("data" + std::to_string(&c - cases));
    fs::create_directories(data);
    writeFile(data / "MyTime.ini", "[Time]\nyear=2020\nmonth=1\nday=1\nhour=10\nmin=0\nsec=0\n");
    writeFile(data / "save.ini", "[Energy]\nMyEnergy=50\n");
    std::string line = c.line;
    line.replace(line.find("BIN"), 3, bin + " --offline --data-dir " + data.string());
    long long before = (long long)std::time(nullptr);
    Outcome r = run(line);
    EXPECT_EQ(r.code, 0) << r.out;
    long long stamped = stampOf(data);
    EXPECT_GE(stamped, before) << r.out;
    EXPECT_LE(stamped, (long long)std::time(nullptr)) << r.out;
    std::ifstream in(data / "save.ini");
    std::string save((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(save.find("MyEnergy=50"), std::string::npos) << save;
  }
  fs::remove_all(d);
}

// Self-play keeps its records where --data-dir says, adding to what is there as the game does;
// without it nothing is written to the player's own folder.
TEST(Binary, SelfPlayWritesItsRecordsToTheDataFolderOnlyWhenGivenOne) {
  fs::path d = tempDir();
  fs::path data = d / "data", home = d / "home";
  fs::create_directories(data);
  writeFile(data / "records.ini", "[Records]\ngplayed=5\n");
  Outcome r = run("XDG_DATA_HOME=" + home.string() + " " + bin +
                  " --headless --selfplay 2 --seed 7 --data-dir " + data.string());
  ASSERT_EQ(r.code, 0) << r.out;
  std::ifstream in(data / "records.ini");
  std::string records((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(records.find("gplayed=7"), std::string::npos) << records;

  r = run("XDG_DATA_HOME=" + home.string() + " " + bin + " --headless --selfplay 2 --seed 7");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(fs::exists(home / "tamzel" / "records.ini")) << r.out;
  fs::remove_all(d);
}

// Every fourth start asks the score service for a newer version. Self-play reaches no service:
// once the counter is due it still plays its deals, keeps their records and counts the start
// as one without network.
TEST(Binary, SelfPlayPlaysOnWhenTheVersionCheckIsDue) {
  const struct {
    const char* check;
    const char* after;
  } cases[] = {{"3", "4"}, {"4", "5"}, {"9", "10"}};
  for (const auto& c : cases) {
    fs::path data = tempDir();
    writeFile(data / "check.ini", std::string("[data]\ncheck=") + c.check + "\n");
    writeFile(data / "records.ini", "[Records]\ngplayed=5\n");
    Outcome r = run(bin + " --headless --selfplay 2 --seed 7 --data-dir " + data.string());
    EXPECT_EQ(r.code, 0) << "counter " << c.check << ": " << r.out;
    const std::string records = readFile(data / "records.ini");
    EXPECT_NE(records.find("gplayed=7"), std::string::npos) << "counter " << c.check << records;
    const std::string check = readFile(data / "check.ini");
    EXPECT_NE(check.find(std::string("check=") + c.after + "\n"), std::string::npos)
        << "counter " << c.check << ": " << check;
    fs::remove_all(data);
  }
}
