#pragma once
// The states a player can see: every screen of the map, and the boards opened over them. The
// layout test walks them and tamzel-screens takes their pictures.
#include <functional>
#include <string>
#include <vector>

#include "online/Version.h"
#include "profile/EnterName.h"
#include "scores/Energy.h"
#include "scores/Stats.h"
#include "shell/DayDeal.h"
#include "shell/Decor.h"
#include "shell/Rating.h"
#include "table/EndOfDeal.h"
#include "table/Take.h"
#include "table/controller.h"
#include "tests/support/Scenario.h"

namespace tz::test {

struct WalkState {
  std::string name;
  std::string screen;
  int frames = 120;                     // stepped after entering (and after `then`)
  std::function<void(Scenario&)> then;  // opens a board or sets the state
};

// The statistics of a player of a few months, with a month of daily scores up to `today`.
inline PlayStats sample_stats(const DateTime& today) {
  PlayStats p;
  p.since = "2026-10-20";
  p.played = 148, p.away = 97, p.tamzel = 51, p.place = {38, 33, 26};
  p.streak = 4, p.bestStreak = 11, p.bestScore = 340;
  p.tholaGiven = 203, p.tholaTaken = 176;
  p.takes = 9, p.takesAway = 6, p.takesTamzel = 3;
  p.day = {21, 13, 8, 320, "2026-12-31", 1, 2};
  const int64_t last = day_number(today);
  for (int64_t d = last - kChartDays + 1; d <= last; ++d)
    if (d % 4 != 1) set_day_score(p, utc_from_unix(d * 86400), double(45 + (d * 37) % 400));
  return p;
}

// Every screen after the boot, as the screens registered say, then the boards.
inline std::vector<WalkState> walk_states(World& w) {
  std::vector<WalkState> out;
  for (int i = 1; i < w.screenCount(); ++i)
    out.push_back({w.screenAt(i).name, w.screenAt(i).name, 120, {}});
  // The name prompt under the PLAY panel blinks every 30 frames: its other colour.
  out.push_back({"rThisDealScores-blink", "rThisDealScores", 150, {}});
  out.push_back({"room0-deal", "room0", 900, {}});
  out.push_back({"room0-large", "room0", 900, [](Scenario& s) {
                   s.g().options.largeCards = true;
                   if (auto* t = s.find<controller>()) t->requestLayout();
                 }});
  out.push_back({"room0-take", "room0", 240, [](Scenario& s) { s.w().create<o_takeCards>(0, 0); }});
  out.push_back({"room0-quit", "room0", 240,
                 [](Scenario& s) { open_quit_question(s.w(), "Do you want to#Go Back?"); }});
  out.push_back({"rPhotoMenu-rate", "rPhotoMenu", 60,
                 [](Scenario& s) { s.w().create<oRateUs>(s.w().screen().width / 2, s.g().yy); }});
  out.push_back({"room0-offer", "room0", 240, [](Scenario& s) {
                   s.g().max_turns = 4;
                   s.w().create<o_Take>(0, 0);
                 }});
  out.push_back({"room0-skip", "room0", 240, [](Scenario& s) { s.w().create<oSkip>(0, 0); }});
  out.push_back({"room0-options", "room0", 240, [](Scenario& s) {
                   s.g().options = {true, true, true, Speed::Normal};
                   if (auto* t = s.find<controller>()) {
                     t->keyPickAt(5);
                     t->requestLayout();
                   }
                 }});
  out.push_back({"rEnterName-skip", "rEnterName", 60, [](Scenario& s) {
                   if (auto* b = s.find<oSkipName>()) b->onClick();
                 }});
  out.push_back({"rPhotoMenu-update", "rPhotoMenu", 60, [](Scenario& s) {
                   World& w = s.w();
                   for (auto* b : w.all<oButton_Continue>()) b->remove();
                   w.create<oUpdateBoard>(0, 0);
                   w.create<oButton_Update>(board_x(w) + 200, board_y(w) + 160);
                   w.create<oButton_UpdateLater>(board_x(w) - 200, board_y(w) + 160);
                 }});
  out.push_back({"rResult-away", "rResult", 120, [](Scenario& s) {
                   s.g().tamzel = "BABBU#is#TAMZEL";
                   s.g().awayOrder = {"POPY", "YOU", "BALLU"};
                   s.g().thisDealTholaGiven = 3;
                   s.g().thisDealTholaTaken = 1;
                   s.w().create<oSparklesCont>(0, 0);
                 }});
  out.push_back({"rResult-day", "rResult", 120, [](Scenario& s) {
                   s.g().tamzel = "POPY#is#TAMZEL";
                   s.g().dayDealDate = "2027-03-14";
                   s.g().dayDealSeed = 12345678901234567890ull;
                 }});
  out.push_back({"rStatsRoom-played", "rStatsRoom", 60, [](Scenario& s) {
                   s.ini.open(kStatsFile);
                   write_stats(s.ini, sample_stats(s.w().clock().nowUtc()));
                   s.ini.close();
                   s.enter("rStatsRoom");
                 }});
  out.push_back({"menu-quit", "menu", 60, [](Scenario& s) {
                   s.step(10);
                   s.keyUp(key::Back);
                 }});
  out.push_back({"menu-day-played", "menu", 60, [](Scenario& s) {
                   const std::string today = day_deal_date(s.clock.nowUtc());
                   s.ini.files[kDayDealFile][today]["Result"] = "POPY#is#TAMZEL";
                   s.ini.files[kDayDealFile][today]["Opened"] = "1";
                   s.enter("menu");
                 }});
  out.push_back({"menu-energy", "menu", 60, [](Scenario& s) {
                   s.g().energy = 50;
                   s.step(10);  // the Watch button parks the board once, 5 frames after it came
                   if (auto* plus = s.find<oEnergyPlus>()) plus->onClick();
                 }});
  return out;
}

// Boots a game on a display of w x h pixels and brings it into the state.
inline void reach(Scenario& s, const WalkState& st, double w, double h) {
  s.w().displayW = w;
  s.w().displayH = h;
  s.boot();
  s.g().tamzel = "YOU#are#TAMZEL";
  s.enter(st.screen);
  s.step(2);
  if (st.then) st.then(s);
  s.step(st.frames);
}

}  // namespace tz::test
