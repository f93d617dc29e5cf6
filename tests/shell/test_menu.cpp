/*
 * Checks the menu and the things around it: opponents' faces, the overlay before a deal, the quit
 * question, the logo's developer mode and the decor effects. Apart from the face table, which
 * calls one function directly, the tests boot a Scenario, enter a named screen, send taps or keys
 * and step frames. Results are then read from GameState, from the live entities, from the text on
 * the recording canvas or from the stored ini values. GameState fields are set between boot and
 * enter, because entering a screen may already read or reset them.
 */
#include <gtest/gtest.h>

#include <set>

#include "scores/DealScore.h"
#include "scores/Energy.h"
#include "shell/Decor.h"
#include "shell/Faces.h"
#include "shell/Menu.h"
#include "shell/Rules.h"
#include "tests/support/Game.h"

using namespace tz;
using namespace tz::test;

// A field of -1 means "choose by name": POPY gives 50, while ASHA has no face of her own and stays
// -1. An empty field takes the seat's default instead, so POPY in seat 2 gives 92, not 50. Other
// values win over the name.
TEST(Faces, ComputerNamesDefaultsAndOthers) {
  struct Case {
    Value field;
    std::string name;
    int seat;
    double face;
    // The field after the call. It can differ from the returned face: "12.7" returns 12 but stays
    // the text "12.7".
    Value stored;
  } cases[] = {
      {-1, "POPY", 2, 50, 50},  {-1, "BABBU", 3, 30, 30},        {-1, "BALLU", 4, 17, 17},
      {-1, "SANTA", 2, 31, 31}, {-1, "BANTA", 2, 40, 40},        {-1, "TEJA", 3, 46, 46},
      {-1, "KARMA", 4, 91, 91}, {-1, "BHOLA", 2, 100, 100},      {-1, "BIKAR", 3, 102, 102},
      {-1, "ASHA", 3, -1, -1},  {"", "POPY", 2, 92, 92},         {"", "TEJA", 3, 68, 68},
      {"", "", 4, 107, 107},    {"12.7", "ASHA", 2, 12, "12.7"}, {33, "POPY", 4, 33, 33},
  };
  for (Case& c : cases) {
    // The call writes the chosen face back into its argument, so it gets a copy and the table row
    // stays as written.
    Value field = c.field;
    EXPECT_EQ(resolve_seat_face(field, c.name, c.seat), c.face) << c.name << " " << c.seat;
    EXPECT_EQ(field, c.stored);
  }
}

TEST(Menu, OpponentsOverlayShowsTheThreeFacesAndLeadsToTheTable) {
  Scenario s;
  s.boot();
  GameState& g = s.g();
  g.n2 = "POPY";
  g.n3 = "TEJA";
  g.n4 = "MEERA";
  // Empties seat 4 only, so it falls to its default 107, while seats 2 and 3 resolve by name to 50
  // and 46.
  g.myPhoto4 = "";
  s.enter("menu");
  auto* play = s.find<oButton_play>();
  s.tap(play->x, play->y);
  // The energy icons fly first: the overlay opens 56 frames after the release.
  int frames = 0;
  // The limit of 100 turns an overlay that never opens into a failed check instead of an endless
  // loop.
  while (!s.find<oLetsPlay>() && frames < 100) {
    s.step();
    ++frames;
  }
  EXPECT_EQ(frames, 56);
  auto* overlay = s.find<oLetsPlay>();
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(g.pause1);
  std::vector<double> faces;
  for (auto* f : s.w().all<SeatFace>()) faces.push_back(f->face);
  EXPECT_EQ(faces, (std::vector<double>{50, 46, 107}));
  // The resolved faces must also land in GameState, not just in the drawn entities.
  EXPECT_EQ(g.myPhoto2, Value(50));
  EXPECT_EQ(g.myPhoto4, Value(107));
  RecordingCanvas& d = s.drawn();
  auto* title = shown(d, "Other Players");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->color, col::yellow);
  EXPECT_EQ(title->y, overlay->y - 175);
  for (const char* n : {"POPY", "TEJA", "MEERA"}) {
    auto* t = shown(d, n);
    ASSERT_NE(t, nullptr) << n;
    EXPECT_EQ(t->color, col::cyan);
    EXPECT_EQ(t->y, overlay->y + 80);
  }
  // This point lies above even the title, which sits 175 over the overlay's centre, so the tap
  // need not hit the middle.
  s.tap(overlay->x, overlay->y - 250);
  s.step();
  EXPECT_EQ(s.w().screenName(), "room0");
  EXPECT_FALSE(s.g().pause1);
}

TEST(Menu, PlayResetsTheDealFieldsWhenTheMenuOpens) {
  Scenario s;
  s.boot();
  GameState& g = s.g();
  // Set before the menu is entered, since it is the entering that must clear them.
  g.thisDealScore = g.GotAwayScore = g.TholaBonus = 40;
  g.thisDealTholaGiven = g.thisDealTholaTaken = 3;
  g.otherPlaying = {"POPY"};
  g.n1 = "ASHA";
  s.enter("menu");
  EXPECT_EQ(g.thisDealScore + g.GotAwayScore + g.TholaBonus, 0);
  EXPECT_EQ(g.thisDealTholaGiven + g.thisDealTholaTaken, 0);
  EXPECT_TRUE(g.otherPlaying.empty());
  EXPECT_EQ(g.n1, "YOU");
}

TEST(Menu, PlayButtonShowsItsCost) {
  Scenario s;
  s.boot();
  s.enter("menu");
  auto* play = s.find<oButton_play>();
  RecordingCanvas& d = s.drawn();
  // The 20 energy one deal takes; the navigation tests see it fall to 80 after one Play.
  auto* cost = shown(d, "20");
  ASSERT_NE(cost, nullptr);
  EXPECT_EQ(cost->x, play->x - 180);
  EXPECT_EQ(cost->font, fonts::Arial26);
  for (const char* label : {"Play", "Help", "Record", "Champions"}) EXPECT_TRUE(d.hasText(label));
}

TEST(Menu, BackKeyOnTheMenuAsksFirstThenYesStampsTheClockAndEndsFiveFramesLater) {
  Scenario s;
  // Set before boot so that the hour 8, minute 9 and day 2 stored at the end can only come from
  // this clock.
  s.clock.set(at(2027, 4, 2, 8, 9, 10));
  s.boot();
  s.enter("menu");
  s.step(10);  // the energy board parks once, 5 frames after it came
  ASSERT_TRUE(s.g().timeUpdated);
  // The key asks; the key again, or No, keeps the game.
  for (bool byKey : {true, false}) {
    SCOPED_TRACE(byKey ? "the key again" : "No");
    s.keyUp(key::Back);
    s.step(30);
    ASSERT_NE(s.find<oQuitGame>(), nullptr);
    EXPECT_TRUE(s.drawn().hasText("Quit Tamzel?"));
    EXPECT_TRUE(s.g().pause1) << "the menu's buttons wait under the question";
    EXPECT_FALSE(s.w().ended());
    EXPECT_TRUE(s.g().timeUpdated);
    if (byKey) {
      s.keyUp(key::Back);
    } else {
      s.tapOn<oQuitGame_No>();
    }
    EXPECT_EQ(s.find<oQuitGame>(), nullptr);
    EXPECT_FALSE(s.g().pause1);
    // Thirty frames is well past the five that Yes needs, so an ending started by mistake would
    // show here.
    s.step(30);
    EXPECT_FALSE(s.w().ended());
    EXPECT_EQ(s.w().screenName(), "menu");
  }
  s.keyUp(key::Back);
  s.tapOn<oQuitGame_Yes>();
  EXPECT_FALSE(s.g().timeUpdated);
  EXPECT_EQ(stored(s, "MyTime.ini", "Time", "hour"), 8);
  EXPECT_EQ(stored(s, "MyTime.ini", "Time", "min"), 9);
  EXPECT_EQ(stored(s, "MyTime.ini", "Time", "day"), 2);
  s.step(4);
  EXPECT_FALSE(s.w().ended());
  s.step(1);
  EXPECT_TRUE(s.w().ended());
}

TEST(Logo, DeveloperModeOnTheDealScoreScreen) {
  struct Case {
    double x, y;
    double energy, score;
  } cases[] = {
      {40, 200, 70, 25},   // left, upper half: +20 energy
      {40, 600, 30, 25},   // left, lower half: -20 energy
      {900, 200, 50, 45},  // right, upper half: +20 score
      {900, 600, 50, 5},   // right, lower half: -20 score
      {400, 200, 50, 25},  // the middle does nothing
  };
  for (const Case& c : cases) {
    Scenario s;
    s.boot();
    s.g().energy = 50;
    s.g().timeUpdated = true;
    s.g().score = s.g().todayScore = 25;
    s.g().pre_utime = s.g().utime;
    s.enter("rThisDealScores");
    s.step(11);
    auto* l = s.find<logo>();
    // The setting counts the taps that still do nothing: with a value of 3, the fourth tap would
    // arm the mode.
    int taps = s.g().settings.logoTaps;
    for (int k = 0; k < taps; ++k) s.tap(l->x, l->y);
    EXPECT_FALSE(l->devMode);
    s.tap(l->x, l->y);
    ASSERT_TRUE(l->devMode);
    EXPECT_EQ(s.g().energy, 50);  // the arming tap itself does nothing
    // A release with no press before it is enough once the mode is armed.
    s.release(c.x, c.y);
    s.step(6);
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(s.g().energy, c.energy);
    EXPECT_EQ(s.g().score, c.score);
    EXPECT_EQ(s.g().todayScore, c.score);
    EXPECT_EQ(stored(s, "save.ini", "Energy", "MyEnergy"), c.energy);
  }
}

TEST(Decor, SparkleShowerIsElevenBurstsOfNineteen) {
  Scenario s;
  s.boot();
  s.enter("menu");
  s.w().create<oSparklesCont>(0, 0);
  std::set<EntityId> made;
  for (int f = 0; f < 800; ++f) {
    s.step();
    // A spark is seen in many frames, but the set keeps its id once, so the size counts sparks
    // made, not sightings.
    for (auto* p : s.w().all<oSpark>()) made.insert(p->id());
  }
  EXPECT_EQ(s.count<oSparklesCont>(), 0);
  EXPECT_EQ(made.size(), 11u * 19u);
  EXPECT_EQ(s.count<oSpark>(), 0);  // all fell out of the view
}

TEST(Decor, FlareCycleColours) {
  Scenario s;
  s.boot();
  s.enter("menu");
  s.w().create<oEff_02>(500, 400);
  std::vector<uint32_t> flares;  // after the gold one it starts with
  for (int f = 0; f < 24; ++f) {
    s.step();
    // Age 1 picks up each flare in a single frame of its life, so none is listed twice.
    for (auto& e : s.w().effects().list())
      if (e.age == 1 && e.kind == EffectKind::Flare && e.color.rgb() != 0xFFE280)
        flares.push_back(e.color.rgb());
  }
  std::vector<uint32_t> cycle = {0xFF0000, 0xFF80C0, 0xFFFF00, 0x80FFFF, 0x80FF00};
  // Ten flares are two full rounds of the five colours, which proves the wrap: flares[5] must be
  // red again. The assert also guards the indexing below.
  ASSERT_GE(flares.size(), 10u);
  for (size_t k = 0; k < 10; ++k) EXPECT_EQ(flares[k], cycle[k % 5]) << k;
}
