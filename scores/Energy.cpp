#include "scores/Energy.h"

#include <algorithm>
#include <cmath>

#include "engine/World.h"
#include "shell/AdsLayer.h"
#include "shell/Boot.h"
#include "shell/Draw.h"
#include "shell/GameState.h"
#include "shell/Menu.h"
#include "shell/Sound.h"

namespace tz {

namespace {

void write_energy(World& w) {
  GameState& g = gs(w);
  IniStore& ini = *w.services().ini;
  ini.open("save.ini");
  ini.writeReal("Energy", "MyEnergy", g.energy);
  ini.writeReal("Energy", "MaxEnergy", g.energyMax);
  ini.close();
}

double run_second(World& w) {
  return std::round(double(w.clock().runTimeMs()) / 1000);
}

void write_my_sec(World& w) {
  IniStore& ini = *w.services().ini;
  ini.open("MyTime.ini");
  ini.writeReal("Time", "mySec", gs(w).mySavedSec);
  ini.close();
}

// The run-time side of the refill: the whole minutes since the last point become points, and
// the second they were counted to is stored for the next catch-up. True when points came.
bool grant_run_minutes(World& w, double interval) {
  GameState& g = gs(w);
  double now = run_second(w);
  // A stamp from an earlier run that the boot did not reset: count from now.
  if (g.mySavedSec > now) g.mySavedSec = now;
  if (g.energy >= 100) {
    g.mySavedSec = now;
    return false;
  }
  g.dt = g.mySavedSec + interval - now;
  if (now - g.mySavedSec < interval) return false;
  double n = std::floor((now - g.mySavedSec) / interval);
  g.energy += n;
  g.mySavedSec = now;
  IniStore& ini = *w.services().ini;
  ini.open("MyTime.ini");
  ini.writeReal("Time", "mySec", g.mySavedSec);
  ini.writeReal("Energy", "E", n);
  ini.close();
  return true;
}

const std::string& reward_unit(GameState& g) {
  return g.REWARD_ID.empty() ? g.settings.rewardId : g.REWARD_ID;
}

}  // namespace

bool pay_for_deal(World& w) {
  GameState& g = gs(w);
  if (g.energy < g.energyrequired) return false;
  // At full energy the minute was only kept in memory: it starts now, and the stamp moves here,
  // so that a catch-up never counts the time spent at full energy.
  if (g.energy >= 100) g.mySavedSec = run_second(w);
  g.energy -= g.energyrequired;
  IniStore& ini = *w.services().ini;
  ini.open("save.ini");
  ini.writeReal("Energy", "MyEnergy", g.energy);
  ini.close();
  write_my_sec(w);
  stamp_time(w);
  return true;
}

void show_reward_board(World& w) {
  auto* b = w.find<oBoard_Reward>();
  if (!b) b = w.create<oBoard_Reward>(w.screen().width / 2, 0);
  b->y = w.screen().height / 2;
  b->setTimer(0, -1);  // a close in progress must not drop the pause under the shown board
  gs(w).pause1 = true;
}

void store_energy_soon(World& w) {
  if (auto* t = w.find<oTimeCont>())
    t->setTimer(0, 1);
  else {
    GameState& g = gs(w);
    if (g.energy > 100) g.energy = 100;
    write_energy(w);
  }
}

void settle_energy_at_exit(World& w) {
  // On the boot screen the stored energy may not be read yet: nothing of it is written then.
  if (w.screenName() != "boot") {
    GameState& g = gs(w);
    if (grant_run_minutes(w, 60) || g.energy > 100) {
      if (g.energy > 100) g.energy = 100;
      write_energy(w);
    }
  }
  stamp_time(w);
}

// --- refill ---

void oTimeCont::copyClock() {
  DateTime now = world().clock().nowUtc();
  myYear = now.year;
  myMonth = now.month;
  myDay = now.day;
  myHour = now.hour;
  myMin = now.minute;
  mySec = now.second;
}

void oTimeCont::onCreate() {
  GameState& g = gs(world());
  copyClock();
  currentSec = run_second(world());
  if (!g.timeUpdated) catchUp();
  if (g.energy > 100) g.energy = 100;
  setTimer(0, 5);
}

void oTimeCont::catchUp() {
  GameState& g = gs(world());
  g.timeUpdated = true;
  DateTime now = world().clock().nowUtc();
  IniStore& ini = *world().services().ini;
  ini.open("MyTime.ini");
  g.mySavedSec = ini.readReal("Time", "mySec", 0);
  double year = ini.readReal("Time", "year", now.year);
  double month = ini.readReal("Time", "month", now.month);
  myDay = ini.readReal("Time", "day", now.day);
  myHour = ini.readReal("Time", "hour", now.hour);
  myMin = ini.readReal("Time", "min", now.minute);
  mySec = ini.readReal("Time", "sec", now.second);
  ini.close();
  myYear = now.year;
  myMonth = now.month;
  if (g.energy < 100) {
    // The wall clock counts from the stamp to now; the run time went on meanwhile, so the
    // run-time refill starts that much later and no minute is counted twice.
    DateTime stamped{int(year), int(month), int(myDay), int(myHour), int(myMin), int(mySec)};
    double away = double(std::max<int64_t>(0, world().clock().unixNow() - unix_from_utc(stamped)));
    double run = run_second(world());
    g.mySavedSec = std::min(std::min(g.mySavedSec, run) + away, run);
    // The whole date, not just the day of the month: a month away is a day away too.
    if (myDay != now.day || month != now.month || year != now.year) {
      g.energy = 100;
    } else if (myHour < now.hour) {
      g.energy += 60 * (now.hour - myHour);
      myHour = now.hour;
      myMin = now.minute;
      mySec = now.second;
    } else if (myMin < now.minute) {
      g.energy += now.minute - myMin;
      myMin = now.minute;
      mySec = now.second;
    }
  }
}

void oTimeCont::onStep() {
  World& w = world();
  GameState& g = gs(w);
  // The view entity usually takes the background notice and clears timeUpdated; either way
  // the catch-up follows.
  bool notice = w.services().system && w.services().system->takeBackgroundNotice();
  if (notice) stamp_time(w);
  if ((notice || !g.timeUpdated) && timerLeft(1) < 0) {
    g.timeUpdated = false;
    setTimer(1, 1);
  }
  currentSec = run_second(w);
  if (grant_run_minutes(w, time_int)) setTimer(0, 5);
  if (g.timeUpdated) copyClock();
  if (g.dt > 60) g.dt = 60;
}

void oTimeCont::store() {
  GameState& g = gs(world());
  if (g.energy > 100) g.energy = 100;
  write_energy(world());
  IniStore& ini = *world().services().ini;
  ini.open("MyTime.ini");
  ini.writeReal("Time", "mySec", g.mySavedSec);
  ini.writeReal("Time", "year", myYear);
  ini.writeReal("Time", "month", myMonth);
  ini.writeReal("Time", "day", myDay);
  ini.writeReal("Time", "hour", myHour);
  ini.writeReal("Time", "min", myMin);
  ini.writeReal("Time", "sec", mySec);
  ini.close();
}

void oTimeCont::onTimer(int n) {
  if (n == 0) {
    store();
  } else if (n == 1) {
    catchUp();
    if (gs(world()).energy > 100) gs(world()).energy = 100;
    setTimer(0, 5);
  }
}

// --- bar ---

void oEnergyBar::onCreate() {
  GameState& g = gs(world());
  depth = -100000;
  sprite = world().sprites().find("sEnergyBar");
  x = world().screen().width / 2 + 250;
  y = 66;
  auto* p = world().create<oEnergyPlus>(x + 175, y);
  p->depth = depth - 1;
  plus = p->id();
  world().create<oTimeCont>(x, y);
  world().create<Ads_Reward>(x, y);
  energyDraw = g.energy;
}

void oEnergyBar::onStep() {
  GameState& g = gs(world());
  energyDraw += (g.energy - energyDraw) * 0.1;
  y = g.yy - 350;
  if (auto* p = world().byId(plus)) p->y = y;
}

void oEnergyBar::onDraw(Canvas& c) {
  GameState& g = gs(world());
  const SpriteInfo* si = world().sprites().info(sprite);
  if (!si) return;
  double fill = energyDraw >= 100 ? 820 : std::max(0.0, 8.2 * energyDraw);
  c.drawSprite(sprite, 0, x - 660, y - 25, 820.0 / si->w, 50.0 / si->h);
  c.drawSprite(sprite, 1, x - 660, y - 25, fill / si->w, 50.0 / si->h);
  DRAW_15(c);
  c.setHAlign(HAlign::Right);
  draw_text_outline(c, x + 140, y,
                    fmt_number(std::round(energyDraw)) + "/" + fmt_number(g.energyMax), col::yellow,
                    col::black, 1);
  c.drawSprite(world().sprites().find("sEnergyIcon"), 0, x - 675, y);
}

void oEnergyBar::flyIcon() {
  world().create<oEnergySign>(x, y);
}

void oEnergyBar::onKeyPress(int k) {
  if (k != key::Up) return;
  GameState& g = gs(world());
  if (g.energy < 100) g.energy += 50;
  store_energy_soon(world());
}

void oEnergyPlus::onCreate() {
  spriteName = "sEnergyPlus";
  Button::onCreate();
  frame = 2;
  const ScreenDef& s = world().screen();
  board = world().create<oBoard_Reward>(s.width / 2, s.height / 2)->id();
}

void oEnergyPlus::onClick() {
  GameState& g = gs(world());
  g.pause1 = true;
  if (auto* b = world().byId(board)) {
    b->y = g.yy;
    b->setTimer(0, -1);
  }
}

void oEnergyPlus::onDraw(Canvas& c) {
  double s = press ? 0.92 : 1;
  c.drawSprite(sprite, 2, x, y, s, s);
}

// --- reward board ---

void oBoard_Reward::onCreate() {
  depth = -100002;
  sprite = world().sprites().find("sBoard");
  const SpriteInfo* si = world().sprites().info(sprite);
  parkedY = si ? -si->h / 2.0 : -320;
  y = parkedY;
  auto* wbtn = world().create<oYes_Rewad>(x + 215, y + 40);
  wbtn->depth = depth - 1;
  wbtn->xscale = wbtn->yscale = 0.75;
  watch = wbtn->id();
  auto* cbtn = world().create<o_exitReward>(x, y);
  cbtn->depth = depth - 1;
  close = cbtn->id();
  gs(world()).pause1 = false;
}

void oBoard_Reward::onStep() {
  if (auto* wbtn = world().byId(watch)) {
    // A smaller button a little further in: at full size it hung over the strip's end.
    wbtn->x = x + 215;
    wbtn->y = gs(world()).energy < 100 ? y + 40 : -200;
  }
  if (auto* cbtn = world().byId(close)) {
    cbtn->x = x;
    cbtn->y = y + 180;
  }
}

void oBoard_Reward::onTimer(int) {
  gs(world()).pause1 = false;
}

void oBoard_Reward::onDraw(Canvas& c) {
  if (y <= 0) return;
  GameState& g = gs(world());
  draw_veil(c, world());
  drawSelf(c);
  DRAW_40(c);
  draw_text_outline(c, x, y - 170,
                    g.energy >= 20 ? std::string("Need More Energy?")
                                   : "You Need " + fmt_number(g.energyrequired) + " Energy!",
                    col::orange, col::black, 1);
  // The strip is shaded down so the white offer reads on it.
  SpriteId strip = world().sprites().find("s240x100");
  const Color shade = Color::hex(0x8A6CC0);
  c.drawSpritePart(strip, 0, 0, 0, 50, 100, x - 300, y - 10, 1, 1, shade);
  c.drawSpritePart(strip, 0, 50, 0, 100, 100, x - 250, y - 10, 5, 1, shade);
  c.drawSpritePart(strip, 0, 190, 0, 50, 100, x + 250, y - 10, 1, 1, shade);
  if (g.energy < 100) {
    DRAW_26(c);
    draw_text_outline(c, x, y + 20, "Watch a video", col::white, col::black, 1);
    draw_text_outline(c, x, y + 60, "Get +25 Energy!", col::white, col::black, 1);
    DRAW_40(c);
    draw_text_outline(c, x - 230, y + 40, "+25", col::white, col::black, 1);
    c.setFont(fonts::Arial26);
    // The icon sits in the gap the spaces leave after "+1", whatever the font's widths.
    double gap = c.textWidth("    Free in "), after = c.textWidth("Free in ");
    // Small enough to leave a space on either side in the gap.
    c.drawSprite(world().sprites().find("sEnergyIcon"), 0, x + 160 - (gap + after) / 2, y - 55, 0.5,
                 0.5);
    c.setColor(Color::hex(0xFFF0BE));
    c.setHAlign(HAlign::Right);
    c.drawText(x + 160, y - 55, "You will get +1    Free in ");
    c.setHAlign(HAlign::Left);
    c.drawText(x + 160, y - 55, fmt_number(std::min(g.dt, 60.0)) + " sec");
  } else {
    DRAW_26(c);
    draw_text_outline(c, x, y + 40, "You have Full Energy.", col::white, col::black, 1);
  }
}

void oYes_Rewad::onCreate() {
  Button::onCreate();
  respectPause = false;  // it lives on a board that holds pause1
  press = 0;
  txt = "Wait";
  setTimer(1, 5);
}

void oYes_Rewad::onClick() {
  if (Ads* a = chosen_ads(world())) a->rewardShow();
  setTimer(1, 5);
}

void oYes_Rewad::onTimer(int) {
  GameState& g = gs(world());
  for (auto* b : world().all<oBoard_Reward>())
    if (b->watch == id()) b->park();
  g.pause1 = false;
  Ads* a = chosen_ads(world());
  if (a && !a->rewardLoaded()) a->rewardLoad(reward_unit(g));
}

void oYes_Rewad::onDraw(Canvas& c) {
  Ads* a = chosen_ads(world());
  txt = a && a->rewardLoaded() ? "Watch" : "Wait";
  if (sprite >= 0) c.drawSprite(sprite, press ? 1 : 0, x, y, xscale, yscale);
  DRAW_20(c);
  draw_text_outline(c, x - 4, y, txt, col::white, col::black, 1);
}

void o_exitReward::onCreate() {
  spriteName = "sClose";
  Button::onCreate();
  respectPause = false;
}

void o_exitReward::onClick() {
  for (auto* b : world().all<oBoard_Reward>())
    if (b->close == id()) {
      b->y = -500;
      b->setTimer(0, 5);
    }
}

void Ads_Reward::onAd(const AdEvent& e) {
  if (e.type == "reward") setTimer(0, gs(world()).adsPrimary ? 15 : 1);
}

void Ads_Reward::onTimer(int) {
  play_sound(world(), Sound::Bonus);
  gs(world()).energy += 25;
  store_energy_soon(world());
}

void oLoad_Reward::onTimer(int) {
  Ads* a = chosen_ads(world());
  if (a && !a->rewardLoaded()) a->rewardLoad(reward_unit(gs(world())));
}

// --- flying icons ---

void oEnergySign::onCreate() {
  depth = -1000;
  sprite = world().sprites().find("sEnergyIcon");
  if (auto* bar = world().find<oEnergyBar>()) {
    x = bar->x - 660 + 8.2 * bar->energyDraw;
    y = bar->y;
  }
  DrawX = tx = x;
  DrawY = ty = y;
  setTimer(0, 1);
}

void oEnergySign::onTimer(int) {
  const std::string& s = world().screenName();
  if (s == "menu") {
    if (auto* b = world().find<oButton_play>()) {
      tx = b->x - 150;
      ty = b->y;
    }
  } else if (aimed) {
    tx = aimX;
    ty = aimY;
  }
  hasTarget = true;
}

void oEnergySign::onStep() {
  if (!hasTarget) return;
  DrawX += (tx - DrawX) / 5;
  DrawY += (ty - DrawY) / 5;
}

void oEnergySign::onDraw(Canvas& c) {
  c.drawSprite(sprite, 0, DrawX, DrawY);
}

}  // namespace tz
