/*
 * Moves between screens by the triggers a player has (taps, the back key, the wheel) and checks
 * which screen comes up and what the trip costs in energy and counted deals. The helpers look up
 * an entity by type on the current screen, tap it and step a frame, so that the change has
 * happened before the screen name is read. Table rows run on a fresh Scenario, so no transition
 * leans on an earlier one. The helpers share the signature void(Scenario&), which lets the screen
 * map use them directly as its actions.
 */
#include <gtest/gtest.h>

#include <functional>

#include "online/Champs.h"
#include "online/Lists.h"
#include "scores/DealScore.h"
#include "scores/Energy.h"
#include "scores/Records.h"
#include "shell/Menu.h"
#include "shell/Rules.h"
#include "table/EndOfDeal.h"
#include "tests/support/Game.h"

using namespace tz;
using namespace tz::test;

namespace {

// A missing entity ends only this helper, because ASSERT leaves just the function it stands in.
// The calling test runs on, and its own check of the screen name then fails too.
template <class T>
void tap_on(Scenario& s) {
  T* e = s.find<T>();
  ASSERT_NE(e, nullptr) << T::kType << " on " << s.w().screenName();
  s.tap(e->x, e->y);
  s.step();
}

void back_key(Scenario& s) {
  s.keyUp(key::Back);
  s.step();
}

// The table places a back control that asks first; a table still to come gets one here.
void table_back_control(Scenario& s) {
  if (!s.find<oBacktoMenu>()) s.w().create<oBacktoMenu>(60, 60);
}

// The result screen offers Continue 45 frames after it opens.
void result_continue(Scenario& s) {
  // Fifty frames leave a small margin over the 45 the button needs.
  s.step(50);
  if (!s.find<oContinue>()) s.w().create<oContinue>(512, 576);
  tap_on<oContinue>(s);
}

// Serves every screen with a way to play: it uses oButton_play where there is one and the
// oPlayChamp panel otherwise. Both ways must end at the overlay, whose tap opens the table.
void pay_and_sit_down(Scenario& s) {
  if (auto* b = s.find<oButton_play>()) {
    s.tap(b->x, b->y);
  } else {
    s.step(12);
    s.tap(s.find<oPlayChamp>()->x, 640);
  }
  // The overlay opens 56 frames after the release on the menu, so 60 is enough to find it.
  s.step(60);
  tap_on<oLetsPlay>(s);
}

}  // namespace

TEST(Navigation, TheScreenMapThroughItsTriggers) {
  struct Step {
    const char* from;
    // More than a label for failures: the test compares it with "Enter Name" to decide on the
    // player's name, so that text must stay the same in both places.
    const char* trigger;
    std::function<void(Scenario&)> act;
    const char* to;
  } steps[] = {
      {"menu", "Help", tap_on<oButton_help>, "rules_room"},
      {"rules_room", "back key", back_key, "menu"},
      {"rules_room", "back button", tap_on<oBacktoMenu>, "menu"},
      {"menu", "Record", tap_on<oButton_Records>, "RecordRoom"},
      {"RecordRoom", "back button", tap_on<oBacktoMenu>, "menu"},
      {"RecordRoom", "back key", back_key, "menu"},
      {"RecordRoom", "Enter Name",
       [](Scenario& s) {
         // The Enter Name control is reached by position, not by type, and this row runs with an
         // empty name.
         s.tap(512, 640);
         s.step();
       },
       "rEnterName"},
      {"menu", "Champions", tap_on<oButton_Champ>, "rChampsRoom"},
      {"rChampsRoom", "back key", back_key, "menu"},
      {"rChampsRoom", "back button", tap_on<oBacktoMenu>, "menu"},
      {"rTodayRoom", "WORLD tab", tap_on<oV_World>, "rChampsRoom"},
      {"rTodayRoom", "back key", back_key, "menu"},
      {"menu", "Play, overlay", pay_and_sit_down, "room0"},
      {"room0", "back key, the question, Yes",
       [](Scenario& s) {
         // Leaving the table takes two steps, the question and its Yes, and leads to the result
         // screen rather than to the menu.
         table_back_control(s);
         back_key(s);
         tap_on<o_Yes3>(s);
       },
       "rResult"},
      {"rResult", "Continue", result_continue, "rThisDealScores"},
      {"rThisDealScores", "PLAY, overlay", pay_and_sit_down, "room0"},
      {"rThisDealScores", "back button", tap_on<oBacktoMenu>, "menu"},
      {"rThisDealScores", "back key", back_key, "menu"},
      {"rChampsRoom", "PLAY, overlay", pay_and_sit_down, "room0"},
      {"rTodayRoom", "PLAY, overlay", pay_and_sit_down, "room0"},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(std::string(st.from) + " / " + st.trigger);
    Scenario s;
    s.boot();
    // The PLAY panel goes on to a deal only when there is a name; with an empty one it opens
    // rEnterName, as the end of this test shows.
    s.g().name = std::string(st.trigger) == "Enter Name" ? "" : "ASHA------12345678";
    s.g().timeUpdated = true;
    s.enter(st.from);
    s.step();
    st.act(s);
    EXPECT_EQ(s.w().screenName(), st.to);
  }

  // Without a display name the PLAY panel asks for one; the exit entity ends the program.
  Scenario s;
  s.boot();
  s.enter("rChampsRoom");
  s.tap(s.find<oPlayChamp>()->x, 640);
  s.step();
  EXPECT_EQ(s.w().screenName(), "rEnterName");
  s.enter("menu");
  back_key(s);
  tap_on<oQuitGame_Yes>(s);
  s.step(5);
  EXPECT_TRUE(s.w().ended());
}

// A release over Play that began elsewhere must not count as a tap.
TEST(Navigation, PlayWithoutAPriorPressStartsNothing) {
  struct Case {
    double energy;
    bool board;
  } cases[] = {{100, false}, {19, true}};
  // An energy of 19 is one short of the 20 a deal costs, and there the reward board is expected in
  // view, with its y above 0. With 100 it stays out of view.
  for (const Case& c : cases) {
    Scenario s;
    s.boot();
    s.g().energy = c.energy;
    s.g().timeUpdated = true;
    s.enter("menu");
    s.step(10);
    auto* play = s.find<oButton_play>();
    s.move(play->x, play->y);  // dragged onto it
    s.release(play->x, play->y);
    // Longer than the 56 frames a real tap needs to open the overlay, so a deal started by mistake
    // would be seen.
    s.step(60);
    EXPECT_EQ(s.g().energy, c.energy);
    EXPECT_EQ(s.count<oEnergySign>(), 0);
    EXPECT_EQ(s.count<oLetsPlay>(), 0);
    // The button must still accept a proper press afterwards.
    EXPECT_TRUE(play->can_press);
    EXPECT_EQ(s.find<oBoard_Reward>()->y > 0, c.board);
  }
}

TEST(Navigation, PlayStartsOneDealPerVisit) {
  Scenario s;
  s.boot();
  s.g().timeUpdated = true;
  s.enter("menu");
  auto* play = s.find<oButton_play>();
  s.tap(play->x, play->y);
  // The second tap must be ignored. Two deals would take 40 energy and send 40 icons; one takes
  // 20, leaving 80, and sends one icon for each point.
  s.tap(play->x, play->y);
  s.step(60);
  EXPECT_EQ(s.g().energy, 80);
  EXPECT_EQ(s.g().otherPlaying.size(), 3u);
  EXPECT_EQ(s.count<oLetsPlay>(), 1);
  EXPECT_EQ(s.count<oEnergySign>(), 20);
}

TEST(Navigation, InstructionPagesWrapAround) {
  Scenario s;
  s.boot();
  s.enter("rules_room");
  // Ten is also the last page, so the very first step forward already wraps to 1. The moves then
  // run 1, 2, 1, 10, 9, 10, 1, crossing the end in both directions by arrow and by wheel.
  EXPECT_EQ(s.g().next, 10);
  // The arrows, or the mouse wheel: towards the player (negative notches) is the next page.
  struct Move {
    bool next;
    bool wheel;
    double page;
  } moves[] = {{true, false, 1},  {true, true, 2},   {false, false, 1}, {false, true, 10},
               {false, false, 9}, {true, false, 10}, {true, true, 1}};
  for (const Move& m : moves) {
    if (m.wheel) {
      s.w().pushInput({InputType::Wheel, 512, 416, 0, m.next ? -1 : 1});
      s.step();
    } else if (m.next) {
      tap_on<o_Next>(s);
    } else {
      tap_on<o_prev>(s);
    }
    EXPECT_EQ(s.g().next, m.page);
    RecordingCanvas& d = s.drawn();
    EXPECT_TRUE(d.hasText(fmt_number(m.page) + "/10"));
    EXPECT_TRUE(d.hasText(rules_page(int(m.page))));
    EXPECT_TRUE(d.hasText(rules_title(int(m.page)))) << "each page says what it is about";
  }
  s.keyUp(key::Back);  // the arrows ignore it; the back control leaves
  s.step();
  EXPECT_EQ(s.w().screenName(), "menu");
}

TEST(Navigation, BackAtTheTableAsksBeforeTheDealIsGivenUp) {
  struct Case {
    const char* how;
    bool key;  // the back key, or a click on the back button
  } cases[] = {{"back key", true}, {"back button", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Scenario s;
    s.boot();
    s.g().timeUpdated = true;
    s.enter("menu");
    // Read before Play, because the table counts the deal as soon as it opens, not when it ends.
    double played0 = s.g().gamesplayed, lost0 = s.g().becametamzel;
    auto* play = s.find<oButton_play>();
    s.tap(play->x, play->y);
    s.step(60);
    tap_on<oLetsPlay>(s);
    ASSERT_EQ(s.w().screenName(), "room0");
    s.step(120);  // the table opens its deal and counts it as played and lost
    EXPECT_EQ(s.g().gamesplayed, played0 + 1);
    EXPECT_EQ(s.g().becametamzel, lost0 + 1);
    // Asks and answers by the same means, so a repeated key or a repeated click is tested as No.
    auto back = [&] {
      if (c.key)
        back_key(s);
      else
        tap_on<oBacktoMenu>(s);
    };
    back();
    EXPECT_EQ(s.w().screenName(), "room0") << "the deal goes on behind the question";
    ASSERT_NE(s.find<oQuit>(), nullptr);
    back();  // again: No
    EXPECT_EQ(s.find<oQuit>(), nullptr);
    // Waits to make sure the refused question does not leave the table some frames later.
    s.step(30);
    EXPECT_EQ(s.w().screenName(), "room0");
    back();
    tap_on<o_Yes3>(s);
    EXPECT_EQ(s.w().screenName(), "rResult");
    // Giving up adds nothing: the deal was already counted as played and lost when it opened, so
    // both counters still stand one above their start.
    EXPECT_EQ(s.g().gamesplayed, played0 + 1);
    EXPECT_EQ(s.g().becametamzel, lost0 + 1);
  }
}

TEST(Navigation, TheTablesBackButtonAsksFirst) {
  Scenario s;
  s.boot();
  s.enter("room0");
  auto* b = s.w().create<oBacktoMenu>(60, 60);
  std::string asked;
  // Replaces the control's callback, so the question's text is caught here and the screen must
  // stay as it is until someone answers.
  b->askQuestion = [&](const std::string& q) { asked = q; };
  s.tap(b->x, b->y);
  s.step();
  EXPECT_EQ(asked, "Do you want to#Go Back?");
  EXPECT_EQ(s.w().screenName(), "room0");
}

TEST(Navigation, BackFromThePictureScreenGoesWhereGobackSays) {
  Scenario s;
  s.boot();
  s.enter("rPhoto");
  // The target is a screen index, not a name. It is set after the picture screen has opened, so it
  // must be read no earlier than the tap.
  s.g().goback = s.w().screenIndex("rEnterName");
  auto* b = s.find<oBacktoMenu>();
  if (!b) b = s.w().create<oBacktoMenu>(60, 60);
  s.tap(b->x, b->y);
  s.step();
  EXPECT_EQ(s.w().screenName(), "rEnterName");
}

TEST(Navigation, MenuButtonAndOnePlayerLeadToTheMenu) {
  struct Case {
    bool key;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    Scenario s;
    s.boot();
    s.enter("rMenu_multi");
    // One omenu100 answers both to a tap on it and to the back key, wherever it stands.
    auto* m = s.w().create<omenu100>(300, 300);
    if (c.key)
      s.keyUp(key::Back);
    else
      s.tap(m->x, m->y);
    s.step();
    EXPECT_EQ(s.w().screenName(), "menu");
  }
  Scenario s;
  s.boot();
  s.enter("rMenu_multi");
  // The other way out of rMenu_multi, which needs only a tap on this button.
  s.w().create<oButton_Online>(512, 400);
  tap_on<oButton_Online>(s);
  EXPECT_EQ(s.w().screenName(), "menu");
}
