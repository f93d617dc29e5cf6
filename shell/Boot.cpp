/*
 * Carries the game from its stored files to the welcome screen, then keeps the view fitted to the
 * window. start_game runs as a chain of timers in which each step fills part of GameState and arms
 * the next, so the order of the steps is the order of initialisation. Reset_View works out the
 * visible rectangle and copies it into GameState, where other code can read it. The date helpers
 * turn UTC dates into stamps and text for the daily logic, and oFPS draws the frame figures.
 */
#include "shell/Boot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "shell/GameState.h"
#include "shell/Options.h"
#include "shell/Persist.h"
#include "shell/Sound.h"

namespace tz {

// 7 March 2024 gives 20240307. Stamps sort by date, but their difference is not a number of days.
double day_stamp(const DateTime& d) {
  return 10000.0 * d.year + 100.0 * d.month + d.day;
}

std::string day_string(const DateTime& d) {
  return std::to_string(d.day) + std::to_string(d.month) + std::to_string(d.year);
}

// Both stamps become day numbers before they are compared, so month and year ends come out right:
// 20240229 and 20240301 differ by 72 as stamps but by one day here.
bool is_day_before(double earlier, double later) {
  auto days = [](double stamp) -> int64_t {
    // Written as a negated range so that NaN fails it too. The bounds also keep the cast below in
    // range and the year within four digits.
    if (!(stamp >= 10101 && stamp < 1e8)) return INT64_MIN;  // no stamp, or not a date
    auto n = int64_t(stamp);
    // 20240229 splits into 2024, 2 and 29. Both dates are taken at the same hour, so only the
    // calendar day counts.
    DateTime d{int(n / 10000), int(n / 100 % 100), int(n % 100), 12, 0, 0};
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return INT64_MIN;
    return unix_from_utc(d) / 86400;
  };
  int64_t a = days(earlier), b = days(later);
  // The INT64_MIN checks come first: they make a missing date answer false and keep the
  // subtraction from overflowing.
  return a != INT64_MIN && b != INT64_MIN && b - a == 1;
}

void stamp_time(World& w) {
  DateTime now = w.clock().nowUtc();
  IniStore& ini = *w.services().ini;
  ini.open("MyTime.ini");
  ini.writeReal("Time", "year", now.year);
  ini.writeReal("Time", "month", now.month);
  ini.writeReal("Time", "day", now.day);
  ini.writeReal("Time", "hour", now.hour);
  ini.writeReal("Time", "min", now.minute);
  ini.writeReal("Time", "sec", now.second);
  ini.close();
}

// These values must stand before the timers run: step 0 sizes the room arrays from lim and uses it
// as the default for prevRank.
void start_game::onCreate() {
  GameState& g = gs(world());
  g.energyrequired = 20;
  g.yy = world().screen().height / 2;
  g.xx = world().screen().width / 2;
  g.lim = 200;
  g.BASEURL = g.settings.baseUrl;
  g.salt = g.settings.salt;
  g.adsPrimary = true;
  g.multiplayer_mod = false;
  g.yesterdayChamp = g.yesterdayChampPhoto = g.yesterdayChampScore = "";
  g.data_loaded_Champs = g.data_loaded_today = false;
  setTimer(0, 1);
}

// Steps 0 to 4 each come one frame after the one before and step 5 waits five more, which makes
// ten frames. A new step has to arm its successor, or the boot stops there.
void start_game::onTimer(int n) {
  GameState& g = gs(world());
  IniStore& ini = *world().services().ini;
  switch (n) {
    case 0: {
      g.MyMap = "";
      g.your_number = 1;
      g.turn = 0;
      g.pcard = -1;
      g.map = std::string(52, '0');
      g.roomname = g.p1name = g.p2name = "";
      g.p1timer = g.p2timer = 0;
      g.hiRoomName = g.hiP1name = g.hiP2name = "";
      g.hiRoomTurn = 1;
      g.lobbySearch = g.hiSearch = "";
      // A room answer is read for rows 0 to lim.
      size_t lim = size_t(g.lim) + 1;
      // With lim at 200 each array gets 201 entries, so index 200 is still valid.
      g.hiRoomNames.assign(lim, "");
      g.hiP1Name.assign(lim, "");
      g.hiP2Name.assign(lim, "");
      g.hiMap.assign(lim, "");
      g.hiP1Timer.assign(lim, 0);
      g.hiP2Timer.assign(lim, 0);
      g.hiTurn.assign(lim, 0);

      ini.open("records.ini");
      g.gamesplayed = read_count(ini, "Records", "gplayed", 0);
      g.gotaway = read_count(ini, "Records", "gotaway", 0);
      g.becametamzel = read_count(ini, "Records", "tamziself", 0);
      g.tholagivenTotal = read_count(ini, "Records", "tholagiven", 0);
      g.tholatakenTotal = read_count(ini, "Records", "tholataken", 0);
      g.score = read_count(ini, "Records", "scores", 0);
      g.todayScore = read_count(ini, "Records", "todayScore", 0);
      g.rateCount = read_count(ini, "Records", "rateCount", 0);
      g.now_pressed = read_count(ini, "Records", "nowPressed", 0);
      g.prevRank = read_count(ini, "Records", "prevrank", g.lim);
      // The raised scores are written back at once, so another start reads 5 rather than 0 and
      // gives no second bonus.
      if (g.todayScore == 0) {
        // The welcome bonus of a new player or a new day.
        g.todayScore = 5;
        g.score += 5;
        ini.writeReal("Records", "todayScore", g.todayScore);
        ini.writeReal("Records", "scores", g.score);
      }
      ini.close();

      ini.open("MyTime.ini");
      g.mydayString = ini.readString("MyTime", "DayString", "0");
      // With nothing stored the stamp is 0, which is_day_before() treats as no date.
      double stamp = 0;
      parse_number(ini.readString("MyUTCTime", "Utime", "0"), stamp);
      g.pre_utime = stamp;
      ini.close();
      load_table_options(world());
      DateTime now = world().clock().nowUtc();
      g.current_dayString = day_string(now);
      g.utime = day_stamp(now);
      setTimer(1, 1);
      break;
    }
    case 1:
      g.F_Names.clear();
      g.F_Scores.clear();
      g.F_Photos.clear();
      g.ScoreSort.clear();
      g.DispChar.clear();
      g.otherPlaying.clear();
      setTimer(2, 1);
      break;
    case 2:
      g.searchName = "";
      g.maxLim = 0;
      g.thisDealScore = g.thisDealTholaGiven = g.thisDealTholaTaken = 0;
      g.GotAwayScore = g.TholaBonus = 0;
      g.tamzel = "";
      g.myRank = g.myTodayRank = -1;
      g.p2 = g.p3 = g.p4 = 0;
      g.score_base = 100;
      g.pause1 = false;
      g.goback = 0;
      g.myPhoto2 = g.myPhoto3 = g.myPhoto4 = -1;
      setTimer(3, 1);
      break;
    case 3:
      g.timeUpdated = false;
      g.mySavedSec = 0;
      ini.open("MyTime.ini");
      // Step 0 has already read the previous DayString into mydayString, so overwriting the file
      // here does not lose the earlier day for this run.
      ini.writeString("MyTime", "DayString", g.current_dayString);
      // The run time goes on over a developer restart: the refill counts from here.
      ini.writeReal("Time", "mySec",
                    std::max(1.0, std::round(double(world().clock().runTimeMs()) / 1000)));
      ini.close();
      setTimer(4, 1);
      break;
    case 4: {
      ini.open("save.ini");
      g.photo_clicked = ini.readReal("Photo", "click", 0);
      g.skipName = ini.readReal("Skip", "Skip", 1);
      // The random number is only a default and is not saved here, so until a photo is stored each
      // start may show another one.
      g.myPhoto = ini.readReal("Photo", "Photo", world().random().real(100));
      g.name = ini.readString("Name", "Name", "");
      g.pin = ini.readString("Name", "Pin", "");
      g.myName = ini.readString("Name", "MyName", "");
      g.energy = read_count(ini, "Energy", "MyEnergy", 100);
      g.energyMax = read_count(ini, "Energy", "MaxEnergy", 100);
      // A stored 120 with a maximum of 100 becomes 100, in memory only; the file is not rewritten
      // here.
      g.energy = std::min(g.energy, g.energyMax);
      ini.close();
      ini.open("Friends.ini");
      for (int k = 0; k < 6; ++k) {
        // Builds the keys F00 to F05, one for each friend slot.
        char key[4] = {'F', '0', char('0' + k), 0};
        g.friend_[size_t(k)] = ini.readString("Friends", key, "");
      }
      ini.close();
      g.totalFriends = 0;
      g.friendAdded.fill(false);
      std::vector<std::string> names = {"POPY", "BABBU", "BALLU", "SANTA", "BANTA",
                                        "TEJA", "KARMA", "BHOLA", "BIKAR"};
      world().random().reseed();
      // Taking the first three of a shuffled list gives the opponents three different names, which
      // separate draws would not ensure.
      world().random().shuffle(names);
      g.n2 = names[0];
      g.n3 = names[1];
      g.n4 = names[2];
      setTimer(5, 5);
      break;
    }
    case 5:
      world().gotoScreen("rPhotoMenu");
      break;
  }
}

void start_game::onKeyPress(int k) {
  // Space hurries the last wait.
  if (k == key::Space && timerLeft(5) > 0) setTimer(5, 1);
}

// The shorter side of the display gets a fixed size and the other follows the aspect. 1920x1080
// gives a view of 1479x832, 1080x1920 one of 1024x1820, and a square display takes the second
// branch. The view is centred on the screen, except that a wide one keeps the y passed in.
View fit_view(double displayW, double displayH, double screenW, double screenH,
              double screenViewY) {
  View v;
  double aspect = displayW / displayH;
  if (aspect > 1) {
    v.h = 832;
    v.w = std::floor(832 * aspect);
    v.x = (screenW - v.w) / 2;
    v.y = screenViewY;
  } else {
    v.w = 1024;
    v.h = std::floor(1024 / aspect);
    v.x = screenW / 2 - 512;
    v.y = (screenH - v.h) / 2;
  }
  return v;
}

// Has to follow every change of the view, as the copies in GameState do not update themselves.
// view_ratio is view units per display pixel: 832 over 1080 is about 0.77.
static void publish(World& w) {
  GameState& g = gs(w);
  g.view_x = w.view.x;
  g.view_y = w.view.y;
  g.view_w = w.view.w;
  g.view_h = w.view.h;
  g.top = g.view_y;
  g.left = g.view_x;
  g.right = g.view_x + g.view_w;
  g.bottom = g.view_y + g.view_h;
  g.view_ratio = g.view_h / w.displayH;
}

void Reset_View::onCreate() {
  // Leaving a screen removes its boards without their handlers, so a board that was open
  // must not leave the new screen frozen.
  gs(world()).pause1 = false;
  gs(world()).pause = false;
  const ScreenDef& s = world().screen();
  world().view = fit_view(world().displayW, world().displayH, s.width, s.height, 0);
  publish(world());
}

void Reset_View::onStep() {
  World& w = world();
  // A resized window refits the view at once.
  const ScreenDef& s = w.screen();
  Fit& f = fit_;
  // The stored sizes start at -1, so the first step works out a fit.
  if (!same_bits(f.displayW, w.displayW) || !same_bits(f.displayH, w.displayH) ||
      !same_bits(f.screenW, s.width) || !same_bits(f.screenH, s.height) ||
      !same_bits(f.viewY, w.view.y))
    f = {w.displayW, w.displayH, s.width,
         s.height,   w.view.y,   fit_view(w.displayW, w.displayH, s.width, s.height, w.view.y)};
  const View& v = f.view;
  // y is not compared: for a wide display it is the view's own y handed back, so a view moved
  // vertically stays where it is.
  if (v.w != w.view.w || v.h != w.view.h || v.x != w.view.x) {
    w.view = v;
    publish(w);
  }
  // The system service may be absent, hence the null check before asking it.
  if (w.services().system && w.services().system->takeBackgroundNotice()) {
    stamp_time(w);
    gs(w).timeUpdated = false;
  }
}

void Reset_View::onDraw(Canvas&) {
  // Refreshed at each draw because onStep() publishes only when the view changes. Going from
  // 1920x1080 to 960x540 keeps the view at 1479x832 yet doubles the ratio.
  gs(world()).view_ratio = gs(world()).view_h / world().displayH;
}

void oFPS::onCreate() {
  depth = -2000000;
}

void oFPS::onDraw(Canvas& c) {
  World& w = world();
  if (!gs(w).showFps) return;
  char ms[32];
  std::snprintf(ms, sizeof ms, "%.1f ms a frame", w.measuredFrameMs);
  c.setFont(fonts::Hack15);
  c.setHAlign(HAlign::Left);
  c.setVAlign(VAlign::Top);
  c.setColor(col::yellow);
  c.drawText(50, 20, fmt_number(std::round(w.measuredFps)) + " fps");
  c.drawText(50, 40, ms);
}

void oFPS::onKeyPress(int k) {
  // The flag is kept in GameState, not in this entity, so the choice outlasts the oFPS of one
  // screen.
  if (k == key::F1) gs(world()).showFps = !gs(world()).showFps;
  sound_key(world(), k);
}

}  // namespace tz
