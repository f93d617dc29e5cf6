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

void oButton_DayDeal::onCreate() {
  Button::onCreate();
  txt = "Deal of the Day";
  labelPreset = 18;
  xscale = 0.95;
  yscale = 0.8;
}

void oButton_DayDeal::onClick() {
  World& w = world();
  GameState& g = gs(w);
  oButton_play* play = w.find<oButton_play>();
  if (!play || !play->can_press) return;
  g.dayDealDate = day_deal_date(w.clock().nowUtc());
  g.dayDealSeed = day_deal_seed(g.dayDealDate);
  // The energy, the opponents and the table are Play's; the seed is the only difference.
  play->press = 1;
  play->onRelease();
  if (play->can_press) g.dayDealSeed = 0;  // not paid for: no deal was opened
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
