/*
 * Plays the game in whole scenarios, with a clock the test sets and ini files it fills, to check
 * how energy is spent, regained and kept. A deal costs 20, a minute gives one point, a rewarded
 * video gives 25 and the total ends at 100. The tests boot a scenario, enter a screen, step frames
 * and compare the energy in memory, often with the value in save.ini too. State that a start has
 * to read goes into the files and the clock before boot, while globals are overwritten after it.
 * The later tests mix paying, minimising, restarting and closing to show that no minute is counted
 * twice or lost.
 */
#include <gtest/gtest.h>

#include <functional>

#include "online/Champs.h"
#include "scores/DealScore.h"
#include "scores/Energy.h"
#include "shell/Menu.h"
#include "tests/support/Game.h"

using namespace tz;
using namespace tz::test;

namespace {

// Taps PLAY on the screen it stands on: the menu's button or the panel of the other screens.
void tap_play(Scenario& s) {
  if (auto* b = s.find<oButton_play>()) {
    s.tap(b->x, b->y);
  } else {
    s.step(12);  // the deal score is counted before PLAY takes a tap
    // The height 640 lies within the panel's band of 590 to 690, so the tap counts on the score
    // screens as well.
    s.tap(s.find<oPlayChamp>()->x, 640);
  }
}

}  // namespace

TEST(Energy, PayingForADealOrOpeningTheRewardBoard) {
  // The price is met at exactly 20, which leaves 0. With 19 nothing is taken, and the reward board
  // comes up instead of the deal.
  struct Case {
    const char* screen;
    double energy;
    bool deal;
    double after;
  } cases[] = {
      {"menu", 19, false, 19},
      {"menu", 20, true, 0},
      {"rThisDealScores", 19, false, 19},
      {"rThisDealScores", 20, true, 0},
      {"rChampsRoom", 20, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " " + std::to_string(int(c.energy)));
    Scenario s;
    s.boot();
    // Planted after boot and before the screen is entered, so the screen starts from this balance
    // and not from the one the start gave.
    s.g().energy = c.energy;
    s.g().name = "ASHA------12345678";
    s.enter(c.screen);
    s.step(10);
    tap_play(s);
    s.step(60);
    EXPECT_EQ(s.g().energy, c.after);
    EXPECT_EQ(stored(s, "save.ini", "Energy", "MyEnergy"), c.after);
    auto* board = s.find<oBoard_Reward>();
    ASSERT_NE(board, nullptr);
    if (c.deal) {
      EXPECT_EQ(s.count<oEnergySign>(), 20);
      EXPECT_EQ(s.count<oLetsPlay>(), 1);
      // A negative height means the board is parked above the screen. When it is shown it rests at
      // 416.
      EXPECT_LT(board->y, 0);
      std::vector<std::string> three = {s.g().n2, s.g().n3, s.g().n4};
      EXPECT_EQ(s.g().otherPlaying, three);
    } else {
      EXPECT_EQ(s.count<oEnergySign>(), 0);
      EXPECT_EQ(board->y, 416);
      EXPECT_TRUE(s.g().pause1);
      EXPECT_TRUE(s.drawn().hasText("You Need 20 Energy!"));
    }
  }
}

TEST(Energy, MinutesOfRunTimeBecomePointsAndTheStoreCapsThem) {
  Scenario s;
  s.boot();
  s.g().energy = 99;
  s.g().timeUpdated = true;  // caught up already
  s.g().mySavedSec = 0;
  // 150000 ms are 150 seconds, so two whole minutes count and 99 becomes 101. The saved second
  // moves to 150 and not to 120, which is why the odd 30 seconds cannot add to a later minute.
  s.clock.runMs = 150000;
  s.enter("menu");
  s.step();
  EXPECT_EQ(s.g().energy, 101);
  EXPECT_EQ(s.g().mySavedSec, 150);  // the 30 seconds into the third minute are gone
  EXPECT_EQ(stored(s, "MyTime.ini", "Time", "mySec"), 150);
  // The cap is not applied when the points are added. It comes with the store a few frames later,
  // which brings 101 down to 100 in memory and in the file alike.
  s.step(5);
  EXPECT_EQ(s.g().energy, 100);
  EXPECT_EQ(stored(s, "save.ini", "Energy", "MyEnergy"), 100);
}

TEST(Energy, FullEnergyStartsTheMinuteAfreshWhenADealIsPaid) {
  Scenario s;
  s.boot();
  s.g().timeUpdated = true;
  s.enter("menu");
  // These minutes pass at the cap and must earn nothing. If they were kept as credit, the 80 left
  // after paying would jump straight back up.
  s.clock.advance(600);  // ten minutes at 100
  s.step();
  tap_play(s);
  ASSERT_EQ(s.g().energy, 80);
  s.clock.advance(59);
  s.step();
  EXPECT_EQ(s.g().energy, 80);
  // With 59 of the 60 seconds gone since paying, 60 - 59 = 1 is left, and the next second brings
  // the point.
  EXPECT_EQ(s.g().dt, 1);
  s.clock.advance(1);
  s.step();
  EXPECT_EQ(s.g().energy, 81);
}

TEST(Energy, CatchUpAfterTheGameWasClosed) {
  // Hours and minutes are weighed apart. From 10:50 to 11:05 the hour has changed by one, so 60
  // points are added and 10 becomes 70, though only 15 minutes went by. Within one hour the
  // minutes are subtracted, 50 - 5 = 45, giving 55. Another day or month fills the energy to 100,
  // and 20 seconds within the same minute add nothing.
  struct Case {
    DateTime closed, opened;
    double energy, expect;
  } cases[] = {
      {at(2027, 3, 9, 10, 50, 0), at(2027, 3, 9, 11, 5, 0), 10, 70},  // a whole hour counts 60
      {at(2027, 3, 9, 10, 5, 0), at(2027, 3, 9, 10, 50, 0), 10, 55},
      {at(2027, 3, 14, 23, 0, 0), at(2027, 3, 15, 1, 0, 0), 10, 100},
      {at(2027, 2, 15, 9, 0, 0), at(2027, 3, 15, 9, 0, 0), 10, 100},  // same day, a month on
      {at(2027, 3, 9, 10, 5, 0), at(2027, 3, 9, 16, 0, 0), 30, 100},  // capped at once
      {at(2027, 3, 9, 10, 5, 30), at(2027, 3, 9, 10, 5, 50), 40, 40},
  };
  for (const Case& c : cases) {
    Scenario s;
    s.clock.set(c.opened);
    s.ini.files["save.ini"]["Energy"]["MyEnergy"] = fmt_number(c.energy);
    auto& t = s.ini.files["MyTime.ini"]["Time"];
    t["year"] = fmt_number(c.closed.year);
    t["month"] = fmt_number(c.closed.month);
    t["day"] = fmt_number(c.closed.day);
    t["hour"] = fmt_number(c.closed.hour);
    t["min"] = fmt_number(c.closed.minute);
    t["sec"] = fmt_number(c.closed.second);
    s.boot();
    s.enter("menu");
    SCOPED_TRACE(c.expect);
    EXPECT_TRUE(s.g().timeUpdated);
    EXPECT_EQ(s.g().energy, c.expect);
    // The catch-up is already in memory on entry, while the file is looked at only after these
    // frames. The stamp must then hold the opening hour, or the next start would count the same
    // gap again.
    s.step(6);
    EXPECT_EQ(stored(s, "save.ini", "Energy", "MyEnergy"), c.expect);
    EXPECT_EQ(stored(s, "MyTime.ini", "Time", "hour"), c.opened.hour);
  }
}

TEST(Energy, OnlyTheFirstRefillAfterAStartCatchesUp) {
  Scenario s;
  s.clock.set(at(2027, 3, 9, 12, 0, 0));
  s.ini.files["save.ini"]["Energy"]["MyEnergy"] = "10";
  // The stamp has no year, month or second, yet it still counts as the same day: one hour gives 10
  // + 60 = 70 and not a full 100.
  s.ini.files["MyTime.ini"]["Time"] = {{"day", "9"}, {"hour", "11"}, {"min", "0"}};
  s.boot();
  s.enter("menu");
  EXPECT_EQ(s.g().energy, 70);
  s.step(6);
  // A second screen that refills must not add the hour again, which would take 70 to the cap of
  // 100.
  s.enter("rChampsRoom");
  s.step(6);
  EXPECT_EQ(s.g().energy, 70);
}

TEST(Energy, TheVideosRewardIsGrantedOnlyOnItsEventAndCapped) {
  // 90 + 25 would be 115 and is held at 100, while 50 + 25 = 75 fits. A video left early gives
  // nothing.
  struct Case {
    double energy;
    bool watchedToTheEnd;
    double expect;
  } cases[] = {{90, true, 100}, {50, true, 75}, {50, false, 50}};
  for (const Case& c : cases) {
    Scenario s;
    s.boot();
    s.g().energy = c.energy;
    s.g().timeUpdated = true;
    s.enter("menu");
    s.step(10);
    auto* plus = s.find<oEnergyPlus>();
    s.tap(plus->x, plus->y);
    auto* watch = s.find<oYes_Rewad>();
    ASSERT_GT(watch->y, 0);
    s.tap(watch->x, watch->y);
    EXPECT_EQ(s.ads.rewardShown, 1);
    s.step(20);
    EXPECT_EQ(s.g().energy, c.energy);  // asking to watch grants nothing
    EXPECT_FALSE(s.g().pause1);         // the board went away 5 frames after the ask
    // The grant hangs on this queued event alone, which the frames stepped next pick up.
    if (c.watchedToTheEnd) s.ads.queued.push_back({"reward", 0});
    s.step(20);
    EXPECT_EQ(s.g().energy, c.expect);
    EXPECT_EQ(stored(s, "save.ini", "Energy", "MyEnergy"), c.expect);
  }
}

TEST(Energy, RewardBoardTextsFollowTheEnergy) {
  struct Case {
    // Below the price of 20 the title says what is needed, and above it the title only asks. At
    // 100 there is nothing to offer, so the button for watching must be off the screen too.
    double energy;
    const char* title;
    bool offer;
  } cases[] = {{10, "You Need 20 Energy!", true},
               {60, "Need More Energy?", true},
               {100, "Need More Energy?", false}};
  for (const Case& c : cases) {
    Scenario s;
    s.boot();
    s.g().timeUpdated = true;
    s.g().energy = c.energy;
    s.enter("menu");
    s.step(10);
    show_reward_board(s.w());
    s.step();
    RecordingCanvas& d = s.drawn();
    EXPECT_TRUE(d.hasText(c.title));
    EXPECT_EQ(d.hasText("Get +25 Energy!"), c.offer);
    EXPECT_EQ(d.hasText("You have Full Energy."), !c.offer);
    EXPECT_EQ(s.find<oYes_Rewad>()->y > 0, c.offer);
    // The close cross puts it away and lets the menu work again.
    auto* x = s.find<o_exitReward>();
    s.tap(x->x, x->y);
    s.step(6);
    EXPECT_LT(s.find<oBoard_Reward>()->y, 0);
    EXPECT_FALSE(s.g().pause1);
  }
}

// ---- each minute counted once: paying, minimising, the developer restart, closing ----

namespace {

void stamp(Scenario& s, const DateTime& d) {
  auto& t = s.ini.files["MyTime.ini"]["Time"];
  t["year"] = fmt_number(d.year);
  t["month"] = fmt_number(d.month);
  t["day"] = fmt_number(d.day);
  t["hour"] = fmt_number(d.hour);
  t["min"] = fmt_number(d.minute);
  t["sec"] = fmt_number(d.second);
}

// Started at 10:00 with `energy` stored, the last stamp at 10:00, standing on the menu.
void on_the_menu_at_ten(Scenario& s, double energy) {
  // The clock and the stamp agree, so the catch-up at the start adds nothing and the test begins
  // with exactly `energy`.
  s.clock.set(at(2027, 3, 9, 10, 0, 0));
  s.ini.files["save.ini"]["Energy"]["MyEnergy"] = fmt_number(energy);
  stamp(s, at(2027, 3, 9, 10, 0, 0));
  s.boot();
  s.enter("menu");
  s.step(10);
}

// Passes `secs` of wall and run time a second a frame, as a running game lives it.
void live(Scenario& s, int secs) {
  // Small steps matter here: each minute ends in a frame of its own, as in play, where one big
  // jump would hand over all the minutes together.
  for (int i = 0; i < secs; ++i) {
    s.clock.advance(1);
    s.step();
  }
}

// The window goes to the background and comes back `secs` later; the game runs meanwhile.
void minimise(Scenario& s, int secs) {
  s.system.background = true;
  s.step();
  live(s, secs);
}

}  // namespace

TEST(Energy, MinutesAreCountedOnceWhateverHappensBetween) {
  struct Case {
    const char* what;
    double energy;                      // stored at the start, at 10:00
    std::function<void(Scenario&)> go;  // from the menu, 10:00
    double expect;
  } cases[] = {
      {"40 minutes at 100, pay, minimise", 100,
       [](Scenario& s) {
         // 2400 seconds at the cap earn nothing and paying leaves 80. Coming back from the
         // background must not count those 40 minutes from the old stamp.
         live(s, 2400);
         tap_play(s);
         s.step(2);
         minimise(s, 5);
       },
       80},
      {"pay, minimise for 20 minutes at the table, back to the menu", 60,
       [](Scenario& s) {
         // 60 - 20 = 40, and the 20 minutes at the table bring it back to 60.
         tap_play(s);
         s.enter("room0");
         minimise(s, 1200);
         s.enter("menu");
         s.step(10);
       },
       60},
      {"at 50, minimise for 20 minutes at the table, back to the menu", 50,
       [](Scenario& s) {
         s.enter("room0");
         minimise(s, 1200);
         s.enter("menu");
         s.step(10);
       },
       70},
      {"at 50, 10 minutes on the menu, 20 at the table with a minimise, back", 50,
       [](Scenario& s) {
         // 600 seconds on the menu give 10 points and the 300 + 900 at the table give 20, so 50
         // ends at 80.
         live(s, 600);
         s.enter("room0");
         live(s, 300);
         minimise(s, 900);
         s.enter("menu");
         s.step(10);
       },
       80},
      {"at 50, minimise on the menu for 20 minutes", 50, [](Scenario& s) { minimise(s, 1205); },
       70},
      {"10 to 39 in 29 minutes on the menu, the developer restart on the table", 10,
       [](Scenario& s) {
         // 1740 seconds are 29 points, so 10 becomes 39. Were the restart to count from the stamp
         // of 10:00 again, the same 29 would be added twice.
         live(s, 1740);
         s.enter("room0");
         s.step();
         s.key(key::Space);
         s.step(12);
         s.enter("menu");
         s.step(10);
       },
       39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s;
    on_the_menu_at_ten(s, c.energy);
    c.go(s);
    s.step(10);
    EXPECT_EQ(s.g().energy, c.expect);
  }
}

// The stamp at paying and the one at closing are what the next start counts from; the minutes
// run at the table before closing are not lost.
TEST(Energy, AStartCountsFromTheLastMomentTheGameRan) {
  struct Case {
    const char* what;
    std::function<void(Scenario&)> go;  // from the menu at 10:00, energy 100; closes after
    DateTime opened;
    double expect;
  } cases[] = {
      {"pay at 10:40, close, open at 10:41",
       [](Scenario& s) {
         // Paying at 10:40 leaves 80 and the one minute until 10:41 makes 81. Counting from the
         // 10:00 stamp would fill it to 100 instead.
         live(s, 2400);
         tap_play(s);
       },
       at(2027, 3, 9, 10, 41, 0), 81},
      {"pay at 10:00, 10 minutes at the table, close, open at 10:11",
       [](Scenario& s) {
         // 100 - 20 = 80, then 10 points for the table and one for the minute while closed make
         // 91.
         tap_play(s);
         s.enter("room0");
         live(s, 600);
       },
       at(2027, 3, 9, 10, 11, 0), 91},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s;
    on_the_menu_at_ten(s, 100);
    c.go(s);
    s.step(2);
    // Stands in for closing the game and has to run before the files are handed on, since the next
    // start knows only what they hold.
    settle_energy_at_exit(s.w());

    Scenario next;
    // Only the files pass to the new scenario, so nothing left in the first one's memory can help
    // the result.
    next.ini.files = s.ini.files;
    next.clock.set(c.opened);
    next.boot();
    next.enter("menu");
    next.step(10);
    EXPECT_EQ(next.g().energy, c.expect);
  }
}
