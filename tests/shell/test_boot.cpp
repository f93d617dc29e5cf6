/*
 * Starts the game in a Scenario and checks what the shell makes of the stored settings, the window
 * size and the keys. The boot tests fill the scenario's ini data first, then call boot() and read
 * GameState, since values placed later would miss the start. Other tests enter a screen, advance
 * it frame by frame with step(), and look at the current screen, the live objects or the recorded
 * drawing. The view tests partly call fit_view directly and partly read the edges that a screen
 * publishes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "shell/AdsLayer.h"
#include "shell/Boot.h"
#include "tests/support/Scenario.h"

using namespace tz;
using tz::test::Scenario;

// Nothing is stored beforehand, so these are the defaults plus the first bonus of the day: 5
// points go to both today's score and the total, and both are written back to records.ini at once.
TEST(Boot, FirstStartValues) {
  Scenario s;
  s.boot();
  GameState& g = s.g();
  EXPECT_EQ(g.todayScore, 5);
  EXPECT_EQ(g.score, 5);
  EXPECT_EQ(s.ini.get("records.ini", "Records", "todayScore"), "5");
  EXPECT_EQ(s.ini.get("records.ini", "Records", "scores"), "5");
  EXPECT_EQ(g.energy, 100);
  EXPECT_EQ(g.energyMax, 100);
  EXPECT_EQ(g.prevRank, 200);
  EXPECT_EQ(g.skipName, 1);
  EXPECT_EQ(g.name, "");
  // The first photo has no fixed value, so only its range is checked.
  EXPECT_GE(g.myPhoto, 0);
  EXPECT_LT(g.myPhoto, 100);
  EXPECT_EQ(s.ini.get("MyTime.ini", "Time", "mySec"), "1");
  EXPECT_EQ(s.ini.get("MyTime.ini", "MyTime", "DayString"), g.current_dayString);
}

// With 25 already stored for today no bonus is added, so the total stays at 340 and does not
// become 345.
TEST(Boot, StoredValuesAreReadAndTheBonusOnlyComesWithAZeroToday) {
  Scenario s;
  s.ini.files["records.ini"]["Records"] = {
      {"scores", "340"}, {"todayScore", "25"}, {"gplayed", "7"}};
  s.ini.files["save.ini"]["Photo"] = {{"Photo", "12.5"}};
  s.ini.files["save.ini"]["Energy"] = {{"MyEnergy", "40"}};
  s.boot();
  EXPECT_EQ(s.g().score, 340);
  EXPECT_EQ(s.g().todayScore, 25);
  EXPECT_EQ(s.g().gamesplayed, 7);
  EXPECT_EQ(s.g().myPhoto, 12.5);
  EXPECT_EQ(s.g().energy, 40);
}

TEST(Boot, OpponentsAreThreeDifferentNamesOfTheNine) {
  const std::set<std::string> nine = {"POPY", "BABBU", "BALLU", "SANTA", "BANTA",
                                      "TEJA", "KARMA", "BHOLA", "BIKAR"};
  std::set<std::string> seen;
  // Fixed seeds make the 30 starts repeatable, so the final check that all nine names turned up
  // cannot fail by chance.
  for (int run = 0; run < 30; ++run) {
    Scenario s;
    s.random.setSeed(uint64_t(run));
    s.boot();
    std::set<std::string> three = {s.g().n2, s.g().n3, s.g().n4};
    // A set drops duplicates, so a size of 3 means the three opponents differ.
    EXPECT_EQ(three.size(), 3u);
    for (auto& n : three) EXPECT_TRUE(nine.count(n)) << n;
    seen.insert(three.begin(), three.end());
  }
  EXPECT_EQ(seen.size(), 9u);
}

TEST(Boot, WelcomeScreenOpensOnTheTenthFrameAndSpaceHurriesIt) {
  Scenario s;
  s.enter("boot");
  s.step(9);
  EXPECT_EQ(s.w().screenName(), "boot");
  s.step(1);
  EXPECT_EQ(s.w().screenName(), "rPhotoMenu");

  // Space during the last wait opens the screen on the seventh step instead of the tenth.
  Scenario t;
  t.enter("boot");
  t.step(6);  // steps 1 to 8 done, the last wait running
  t.key(key::Space);
  t.step(1);
  EXPECT_EQ(t.w().screenName(), "rPhotoMenu");
}

TEST(ViewFitting, LandscapePortraitAndSquare) {
  struct Case {
    double dw, dh, w, h;
  } cases[] = {
      {1600, 1200, 1109, 832},   // 4:3
      {900, 1600, 1024, 1820},   // 9:16
      {1000, 1000, 1024, 1024},  // square takes the portrait branch
  };
  // The view keeps the display's shape and grows beyond 1024x832 on one side. At 1600x1200 the
  // height stays 832 and the width is 832 * 1600 / 1200 = 1109.3, rounded to 1109; at 900x1600 the
  // width stays 1024 and the height is 1024 * 1600 / 900 = 1820.4, rounded to 1820.
  for (auto& c : cases) {
    View v = fit_view(c.dw, c.dh, 1024, 832, 0);
    EXPECT_EQ(v.w, c.w) << c.dw << "x" << c.dh;
    EXPECT_EQ(v.h, c.h) << c.dw << "x" << c.dh;
  }
  View sq = fit_view(1000, 1000, 1024, 832, 0);
  EXPECT_EQ(sq.x, 0);
  // The extra height is split evenly above and below, so the view starts at -96.
  EXPECT_EQ(sq.y, (832 - 1024) / 2.0);
}

TEST(ViewFitting, PublishesEdgesOnEveryScreen) {
  Scenario s;
  s.w().displayW = 1600;
  s.w().displayH = 1200;
  s.enter("menu");
  EXPECT_EQ(s.g().view_w, 1109);
  // The view is 85 wider than the room, so left is -42.5 and right 1066.5. Code that places things
  // at the screen edge has to expect a negative left.
  EXPECT_EQ(s.g().left, (1024 - 1109) / 2.0);
  EXPECT_EQ(s.g().right, s.g().left + 1109);
  EXPECT_EQ(s.g().bottom, 832);
  EXPECT_DOUBLE_EQ(s.g().view_ratio, 832.0 / 1200);
}

TEST(ViewFitting, AnOpenBoardDoesNotFreezeTheNextScreen) {
  Scenario s;
  s.enter("menu");
  // Both flags are set as an open board would leave them; the change of screen has to clear them,
  // or the next screen would start paused.
  s.g().pause1 = true;
  s.g().pause = true;
  s.w().gotoScreen("rules_room");
  s.step();
  EXPECT_FALSE(s.g().pause1);
  EXPECT_FALSE(s.g().pause);
}

// F1 shows what the window measured on whichever screen is open, and hides it again.
TEST(FrameRateOverlay, F1ShowsTheRateAndTheFrameTimeOnEveryScreen) {
  Scenario s;
  s.w().measuredFps = 59.6;
  s.w().measuredFrameMs = 3.24;
  s.enter("menu");
  EXPECT_FALSE(s.drawn().hasText("60 fps")) << "hidden until asked for";
  s.key(key::F1);
  for (const char* screen : {"menu", "room0", "rPhotoMenu", "rThisDealScores"}) {
    SCOPED_TRACE(screen);
    // F1 was pressed once, before the loop, so the overlay's state has to survive each change of
    // screen, with exactly one oFPS present every time.
    s.enter(screen);
    ASSERT_EQ(s.count<oFPS>(), 1);
    RecordingCanvas& seen = s.drawn();
    const auto* rate = seen.findText("60 fps");
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->x, 50);
    EXPECT_EQ(rate->y, 20);
    EXPECT_TRUE(seen.hasText("3.2 ms a frame"));
  }
  // No step runs between the new measurement and the drawing, so the text must be made from the
  // value at draw time.
  s.w().measuredFps = 30;
  EXPECT_TRUE(s.drawn().hasText("30 fps")) << "the figures follow the measurement";
  s.key(key::F1);
  EXPECT_FALSE(s.drawn().hasText("30 fps"));
}

// A hand-edited value that is not a number reads as its key's default; energy stays between 0
// and its maximum; counts that are not finite read as their defaults.
TEST(Boot, HandEditedNumbersReadAsTheirDefaultsAndEnergyStaysInRange) {
  struct Case {
    const char* file;
    const char* section;
    const char* key;
    const char* text;
    std::function<double(GameState&)> field;
    double expect;
  } cases[] = {
      {"save.ini", "Energy", "MyEnergy", "lots", [](GameState& g) { return g.energy; }, 100},
      {"save.ini", "Energy", "MyEnergy", "-5", [](GameState& g) { return g.energy; }, 0},
      {"save.ini", "Energy", "MyEnergy", "250", [](GameState& g) { return g.energy; }, 100},
      {"save.ini", "Energy", "MyEnergy", "nan", [](GameState& g) { return g.energy; }, 100},
      {"save.ini", "Energy", "MyEnergy", "1e999", [](GameState& g) { return g.energy; }, 100},
      {"save.ini", "Energy", "MyEnergy", " 40 ", [](GameState& g) { return g.energy; }, 40},
      {"save.ini", "Skip", "Skip", "yes", [](GameState& g) { return g.skipName; }, 1},
      {"save.ini", "Photo", "click", "x", [](GameState& g) { return g.photo_clicked; }, 0},
      {"records.ini", "Records", "prevrank", "n/a", [](GameState& g) { return g.prevRank; }, 200},
      {"records.ini", "Records", "gplayed", "inf", [](GameState& g) { return g.gamesplayed; }, 0},
      {"records.ini", "Records", "scores", "-inf", [](GameState& g) { return g.score; }, 5},
      {"records.ini", "Records", "tholagiven", "3 times",
       [](GameState& g) { return g.tholagivenTotal; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    Scenario s;
    // Sets a single key, so the rest of the data is missing and reads as defaults.
    s.ini.files[c.file][c.section][c.key] = c.text;
    s.boot();
    EXPECT_EQ(c.field(s.g()), c.expect);
  }
  // Energy above a lower maximum comes down to it.
  Scenario s;
  s.ini.files["save.ini"]["Energy"] = {{"MyEnergy", "95"}, {"MaxEnergy", "80"}};
  s.boot();
  EXPECT_EQ(s.g().energy, 80);
}

// Stored numbers far beyond an int still pick a face of the set and every third deal's
// interstitial; a cast to int would be undefined there.
TEST(Boot, HugeStoredNumbersStayDefined) {
  struct Case {
    const char* photo;
    const char* played;
    // 3000000000 is divisible by 3 and brings the interstitial; 3000000001 leaves 1 and does not.
    // Both exceed 2147483647, the largest 32-bit int.
    bool interstitial;
  } cases[] = {{"1e300", "3000000000", true}, {"4294967296.5", "3000000001", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photo);
    Scenario s;
    s.ini.files["save.ini"]["Photo"]["Photo"] = c.photo;
    s.ini.files["records.ini"]["Records"]["gplayed"] = c.played;
    s.boot();
    RecordingCanvas& d = s.drawn();
    SpriteId faces = s.sprites.find("sUniqFaces");
    int n = s.sprites.info(faces)->frames;
    // Without this flag the loop would pass even if no face had been drawn.
    bool drawn = false;
    for (auto& it : d.items)
      if (it.op == RecordingCanvas::Op::Sprite && it.sprite == faces) {
        drawn = true;
        EXPECT_GE(it.frame, 0);
        EXPECT_LT(it.frame, n);
      }
    EXPECT_TRUE(drawn);
    s.enter("rThisDealScores");
    EXPECT_EQ(s.count<ads_int_show>(), c.interstitial ? 1 : 0);
  }
}
