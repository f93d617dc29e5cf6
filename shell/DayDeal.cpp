#include "shell/DayDeal.h"

#include <cstdio>

#include "shell/Draw.h"
#include "shell/GameState.h"
#include "shell/Menu.h"

namespace tz {

std::string day_deal_date(const DateTime& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

uint64_t day_deal_seed(const std::string& date) {
  // FNV-1a: the same on every machine and every build.
  uint64_t h = 14695981039346656037ull;
  for (unsigned char ch : "tamzel-day-" + date) h = (h ^ ch) * 1099511628211ull;
  return h ? h : 1;
}

std::string DayDealDay::outcome() const {
  if (result == "YOU#are#TAMZEL") return "You were TAMZEL";
  if (!result.empty()) return "You got away";
  return "Given up";
}

DayDealDay read_day_deal(IniStore& ini, const std::string& date) {
  DayDealDay d;
  ini.open(kDayDealFile);
  d.opened = ini.readReal(date, "Opened", 0) == 1;
  d.result = ini.readString(date, "Result", "");
  ini.close();
  return d;
}

void oButton_DayDeal::onCreate() {
  Button::onCreate();
  txt = "Deal of the Day";
  labelPreset = 18;
  xscale = 0.95;
  yscale = 0.8;
  readToday();
}

void oButton_DayDeal::readToday() {
  World& w = world();
  date_ = day_deal_date(w.clock().nowUtc());
  today_ = read_day_deal(*w.services().ini, date_);
  // Dimmed once played: it no longer opens a deal today.
  tint = today_.played() ? Color::hex(0x909090) : col::white;
}

void oButton_DayDeal::onStep() {
  // Midnight UTC may pass on the menu: the new day's deal is open again.
  if (day_deal_date(world().clock().nowUtc()) != date_) readToday();
}

void oButton_DayDeal::onClick() {
  World& w = world();
  GameState& g = gs(w);
  oButton_play* play = w.find<oButton_play>();
  if (!play || !play->can_press) return;
  readToday();
  if (today_.played()) {
    w.showMessage(kDayDealPlayed);
    return;
  }
  g.dayDealDate = date_;
  g.dayDealSeed = day_deal_seed(g.dayDealDate);
  // The energy, the opponents and the table are Play's; the seed is the only difference.
  play->press = 1;
  play->onRelease();
  if (play->can_press) {
    g.dayDealSeed = 0;  // not paid for: no deal was opened
    return;
  }
  // Paid for: this is the day's go, whether it is played out or not.
  IniStore& ini = *w.services().ini;
  ini.open(kDayDealFile);
  ini.writeReal(date_, "Opened", 1);
  ini.close();
  readToday();
}

void oButton_DayDeal::onDraw(Canvas& c) {
  Button::onDraw(c);
  if (!today_.played()) return;
  DRAW_18(c);
  draw_text_outline(c, x, y + 40, "Played today:", col::white, col::black, 1);
  draw_text_outline(c, x, y + 62, today_.outcome(), col::yellow, col::black, 1);
}

bool draw_day_deal_heading(Canvas& c, World& w, double x, double y) {
  const GameState& g = gs(w);
  if (g.dayDealSeed == 0) return false;
  DRAW_30(c);
  draw_text_outline(c, x, y, "Deal of the Day", col::yellow, col::black, 1);
  DRAW_18(c);
  draw_text_outline(c, x, y + 38, g.dayDealDate + ": the same cards for every player, once a day",
                    col::white, col::black, 1);
  return true;
}

void oDayDealResult::onDraw(Canvas& c) {
  const GameState& g = gs(world());
  if (g.dayDealSeed == 0) return;
  DRAW_24Hack(c);
  draw_text_outline(c, x, y, "Deal of the Day " + g.dayDealDate, col::yellow, col::black, 1.5);
  DRAW_20Hack(c);
  draw_text_outline(c, x, y + 34, "seed " + std::to_string(g.dayDealSeed), col::white, col::black,
                    1.5);
}

}  // namespace tz
