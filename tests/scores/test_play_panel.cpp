/*
 * Checks the panel that starts a paid deal from the champs and today screens, and the texts and
 * faces shown around it. The tests boot a scenario, plant the name or other globals, enter the
 * screen and act on the panel. Results are read from the energy, from the objects created and from
 * what the canvas recorded. The clock texts are checked directly, as plain functions of a time.
 */
#include <gtest/gtest.h>

#include "online/Champs.h"
#include "scores/Energy.h"
#include "shell/Menu.h"
#include "tests/support/Game.h"

using namespace tz;
using namespace tz::test;

TEST(PlayPanel, OnlyReleasesInsideThePanelBandAct) {
  // Both edges belong to the band: 185 to either side of the panel's x and heights from 590 to 690
  // act, while one unit further does nothing and costs nothing.
  struct Case {
    double dx, y;
    bool acts;
  } cases[] = {{0, 589, false},  {0, 691, false},   {0, 590, true},    {0, 690, true},
               {185, 640, true}, {-185, 640, true}, {186, 640, false}, {-186, 640, false}};
  for (const Case& c : cases) {
    Scenario s;
    s.boot();
    s.g().name = "ASHA------12345678";
    s.g().timeUpdated = true;
    s.enter("rChampsRoom");
    s.step();
    // A drag that ends on the panel counts as much as a tap.
    s.release(s.find<oPlayChamp>()->x + c.dx, c.y);
    s.step(60);
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.y));
    EXPECT_EQ(s.g().energy, c.acts ? 80 : 100);
    EXPECT_EQ(s.count<oLetsPlay>(), c.acts ? 1 : 0);
  }
}

TEST(PlayPanel, WithoutANameItAsksForOne) {
  Scenario s;
  s.boot();
  // A name skipped earlier must not block the way back. The tap opens the name screen, clears the
  // flag in memory and in the file, and takes no energy.
  s.g().skipName = 1;
  s.enter("rTodayRoom");
  RecordingCanvas& d = s.drawn();
  EXPECT_TRUE(d.hasText("To Submit Score Online"));
  EXPECT_TRUE(d.hasText("Enter Display Name"));
  EXPECT_FALSE(d.hasText("PLAY"));
  s.tap(s.find<oPlayChamp>()->x, 640);
  s.step();
  EXPECT_EQ(s.w().screenName(), "rEnterName");
  EXPECT_EQ(s.g().energy, 100);
  EXPECT_EQ(s.g().skipName, 0);
  EXPECT_EQ(stored(s, "save.ini", "Name", "skip"), 0);
}

TEST(PlayPanel, APaidPlayIsSpentUntilTheScreenIsEnteredAgain) {
  Scenario s;
  s.boot();
  s.g().name = "ASHA------12345678";
  s.g().timeUpdated = true;
  s.enter("rChampsRoom");
  s.tap(s.find<oPlayChamp>()->x, 640);
  s.step(10);
  // A second charge would leave 60, and a second draw of players would make the list longer than
  // three.
  s.tap(s.find<oPlayChamp>()->x, 640);  // while the icons still fly
  s.step(60);
  EXPECT_EQ(s.g().energy, 80);
  EXPECT_EQ(s.g().otherPlaying.size(), 3u);
  EXPECT_EQ(s.count<oLetsPlay>(), 1);
}

TEST(PlayPanel, ThePromptBlinksEvery30Frames) {
  Scenario s;
  s.boot();
  s.enter("rChampsRoom");
  auto colour = [&] { return shown(s.drawn(), "Enter Display Name")->color; };
  Color first = colour();
  s.step(29);
  Color second = colour();
  EXPECT_NE(first, second);
  // Comparing with the first colour shows that the prompt swaps between two colours and does not
  // move on to a third.
  s.step(29);
  EXPECT_EQ(colour(), first);
}

TEST(PlayPanel, ClockTexts) {
  // The time left fits 23 - hour, 59 - minute and 60 - second: 09:07:03 gives 14:52:57. On a full
  // minute the seconds therefore read 60, so 23:59:00 leaves 00:00:60 and not 00:01:00.
  struct Case {
    DateTime t;
    const char *date, *time, *left;
  } cases[] = {
      {at(2027, 3, 5, 9, 7, 3), "05:03:2027", "09:07:03", "14:52:57"},
      {at(2027, 12, 31, 23, 59, 0), "31:12:2027", "23:59:00", "00:00:60"},
      {at(2027, 6, 1, 12, 0, 0), "01:06:2027", "12:00:00", "11:59:60"},
      {at(2027, 6, 1, 23, 59, 59), "01:06:2027", "23:59:59", "00:00:01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(champs_date_text(c.t), c.date);
    EXPECT_EQ(champs_time_text(c.t), c.time);
    EXPECT_EQ(today_left_text(c.t), c.left);
  }
}

TEST(PlayPanel, TitleBoardPerScreen) {
  struct Case {
    const char* screen;
    const char* title;
    // The champs screen shows the date here, the today screen the time left until midnight.
    const char* clock;
  } cases[] = {{"rChampsRoom", "Be A World Champ", "05:03:2027"},
               {"rTodayRoom", "Be Today's Champ", "14:52:57"}};
  for (const Case& c : cases) {
    Scenario s;
    s.clock.set(at(2027, 3, 5, 9, 7, 3));
    s.boot();
    s.enter(c.screen);
    RecordingCanvas& d = s.drawn();
    EXPECT_TRUE(d.hasText(c.title));
    EXPECT_TRUE(d.hasText(c.clock));
    EXPECT_EQ(d.hasText("Time is running out"), std::string(c.screen) == "rTodayRoom");
  }
}

TEST(PlayPanel, RowFacesAreNumberedInCreationOrderAndDrawnInsideTheBand) {
  Scenario s;
  s.boot();
  s.enter("rChampsRoom");
  // One entry per row, in the order the rows are created. The text "40.7" must come out as frame
  // 40, its fraction cut off.
  s.g().hiPhoto = {"12", "40.7", "3"};
  auto* a = s.w().create<oCharacterChamps>(100, 200);
  auto* b = s.w().create<oCharacterChamps>(100, 300);
  auto* c = s.w().create<oCharacterChamps>(100, 700);  // below the band
  EXPECT_EQ(a->num, 1);
  EXPECT_EQ(b->num, 2);
  EXPECT_EQ(c->num, 3);
  RecordingCanvas& d = s.drawn();
  SpriteId faces = s.sprites.find("sUniqFaces");
  std::vector<int> frames;
  // Only face sprites at the rows' own x are gathered. The third row at height 700 has face 3,
  // which must be missing from the result.
  for (auto& it : d.items)
    if (it.op == RecordingCanvas::Op::Sprite && it.sprite == faces && it.x == 100)
      frames.push_back(it.frame);
  EXPECT_EQ(frames, (std::vector<int>{12, 40}));
}
