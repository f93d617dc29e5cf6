#include "scores/DealScore.h"

#include <algorithm>
#include <cmath>

#include "engine/World.h"
#include "scores/Stats.h"
#include "shell/Boot.h"
#include "shell/Draw.h"
#include "shell/GameState.h"
#include "shell/Persist.h"
#include "shell/Sound.h"

namespace tz {

void oBoardScore::onCreate() {
  GameState& g = gs(world());
  double H = world().screen().height;
  double dy = H - y - 320;
  if (g.banner_h2 <= dy) g.yy = H / 2;
}

void oBoardScore::follow() {
  const GameState& g = gs(world());
  y = g.yy;
  if (clearOfRight > 0) x = std::min(xstart, g.right - clearOfRight);
}

void oBoardScore::onStep() {
  follow();
}
void oBoardScore::onEndStep() {
  follow();
}

void oThisDeal::onCreate() {
  GameState& g = gs(world());
  // A panel the height of the board's inside: the tall one ran under the banner.
  sprite = world().sprites().find("sDealPanel");
  depth = 100000;
  energyBonus = 0;
  world().random().reseed();
  DateTime now = world().clock().nowUtc();
  g.current_dayString = day_string(now);
  g.utime = day_stamp(now);
  setTimer(0, 5);
}

void oThisDeal::onTimer(int n) {
  if (n == 0) stepA();
  if (n == 1) stepB();
}

void oThisDeal::onScreenEnd() {
  if (stored) return;
  if (!counted) stepA();
  stepB();
}

void oThisDeal::stepA() {
  counted = true;
  GameState& g = gs(world());
  IniStore& ini = *world().services().ini;
  if (g.pre_utime != g.utime) {
    // Days may have passed with the game open: yesterday is only the day just before.
    g.yesterdayScore = is_day_before(g.pre_utime, g.utime) ? g.todayScore : 0;
    g.pre_utime = g.utime;
    g.todayScore = 0;
    ini.open("records.ini");
    ini.writeReal("Records", "todayScore", g.todayScore);
    ini.writeReal("Records", "yesterdayScore", g.yesterdayScore);
    ini.close();
  }
  g.mydayString = g.current_dayString;
  ini.open("MyTime.ini");
  ini.writeString("MyTime", "DayString", g.current_dayString);
  ini.writeString("MyUTCTime", "Utime", exact_number(g.utime));
  ini.close();

  g.GotAwayScore = g.tamzel == "YOU#are#TAMZEL" ? 0 : g.score_base * double(g.otherPlaying.size());
  g.TholaBonus = 5 * g.thisDealTholaGiven;
  g.tholagivenTotal += g.thisDealTholaGiven;
  g.tholatakenTotal += g.thisDealTholaTaken;
  g.thisDealScore = g.GotAwayScore + g.TholaBonus;
  g.score += g.thisDealScore;
  g.todayScore += g.thisDealScore;
  setTimer(1, 5);
}

void oThisDeal::stepB() {
  GameState& g = gs(world());
  if (g.thisDealScore >= 100) energyBonus = 5;
  if (energyBonus > 0) play_sound(world(), Sound::Bonus);
  g.energy += energyBonus;
  if (g.energy > 100) g.energy = 100;
  IniStore& ini = *world().services().ini;
  ini.open("save.ini");
  ini.writeReal("Energy", "MyEnergy", g.energy);
  ini.writeReal("Energy", "MaxEnergy", g.energyMax);
  ini.close();
  ini.open("records.ini");
  write_play_records(ini, g);
  ini.writeReal("Records", "todayScore", g.todayScore);
  ini.writeReal("Records", "yesterdayScore", g.yesterdayScore);
  ini.close();
  // Before this deal's counts are cleared; a store again only moves the day's score.
  stats_deal_stored(world(), !stored);
  g.otherPlaying.clear();
  g.thisDealTholaGiven = 0;
  // Counted into the total once: a deal started from this screen must not count it again.
  g.thisDealTholaTaken = 0;
  stored = true;
  if (auto* sender = world().find<DealScoreSender>()) sender->dealStored();
}

void oThisDeal::onStep() {
  GameState& g = gs(world());
  drawScore += (g.score - drawScore) * 0.1;
  drawTodayScore += (g.todayScore - drawTodayScore) * 0.1;
  drawThisDealScore += (g.thisDealScore - drawThisDealScore) * 0.1;
  drawEnergyBonus += (energyBonus - drawEnergyBonus) * 0.1;
}

void oThisDeal::onDraw(Canvas& c) {
  GameState& g = gs(world());
  double bx = g.xx, by = g.yy;
  if (auto* b = world().find<oBoardScore>()) {
    bx = b->x;
    by = b->y;
  }
  double x = bx, y = by + 40;
  // The panel stands on the board's centre, so it ends inside the board with the PLAY panel.
  draw_sprite_3partH(c, world().sprites(), sprite, 0, x, by, 360);
  DRAW_40(c);
  draw_text_outline(c, x, y - 300, "Your Scores", col::orange, col::black, 1);

  bool yesterday = g.data_loaded_yesterdayScore && g.yesterdayScore > 0;
  DRAW_24Hack(c);
  c.setHAlign(HAlign::Left);
  draw_text_outline(c, x - 200, y - 240, "Total Score ", col::white, col::black, 1);
  if (yesterday) draw_text_outline(c, x - 200, y - 200, "Yesterday ", col::white, col::black, 1);
  draw_text_outline(c, x - 200, y - 160, "Today ", col::white, col::black, 1);
  c.setHAlign(HAlign::Right);
  draw_text_outline(c, x + 200, y - 240, std::round(drawScore), col::cyan, col::black, 1);
  if (yesterday)
    draw_text_outline(c, x + 200, y - 200, std::round(g.yesterdayScore), col::cyan, col::black, 1);
  draw_text_outline(c, x + 200, y - 160, std::round(drawTodayScore), col::cyan, col::black, 1);

  // This deal's lines stand in a box of their own: its Total Score is the deal's, not the
  // lifetime one above.
  c.setColor(col::black);
  c.setAlpha(0.35);
  c.fillRoundRect(x - 215, y - 120, x + 215, y + 95, 16);
  c.setAlpha(1);
  DRAW_22(c);
  c.setFont(fonts::cooper24);
  draw_text_outline(c, x, y - 90, "This Deal Score", Color::hex(0x64FF64), col::black, 1);

  DRAW_20Hack(c);
  c.setFont(fonts::Hack22);
  c.setHAlign(HAlign::Left);
  const Color pale = Color::hex(0xC8FFC8);
  // The leading spaces lined the colons up in a monospaced face; the text face is not, so
  // each line starts where its colon falls on one column.
  auto line = [&](double ly, const std::string& label, double value, Color col) {
    std::string text = label + fmt_number(value);
    double lead = c.textWidth(label.substr(0, label.find(':')));
    draw_text_outline(c, x + 40 - lead, ly, text, col, col::black, 1);
  };
  line(y - 30, "   Total Score : ", std::round(drawThisDealScore), pale);
  line(y, "Got Away Score : ", g.GotAwayScore, pale);
  line(y + 30, "   Thola Bonus : ", g.TholaBonus, pale);
  line(y + 70, "  Energy Bonus : ", std::round(drawEnergyBonus), col::green);
}

void oThisDeal::onKeyRelease(int k) {
  GameState& g = gs(world());
  if (k == key::Up) {
    g.score += 20;
    g.thisDealScore += 20;
    g.todayScore += 20;
    setTimer(1, 5);
  } else if (k == key::Down) {
    for (double* v : {&g.score, &g.thisDealScore, &g.todayScore})
      if (*v > 0) *v = std::max(0.0, *v - 10);
    setTimer(1, 5);
  } else if (k == 'T') {
    g.tholagivenTotal += 1;
    setTimer(1, 1);
  }
}

}  // namespace tz
