/*
 * Shows the lifetime records on a board and can zero them. The counts travel through GameState:
 * read_records copies the stored values there when the board is created, and drawing takes them
 * from there. Releasing R zeroes the file and then reloads it, so file and memory agree again. A
 * release over the name area opens the name screen as long as no name is set.
 */
#include "scores/Records.h"

#include "engine/World.h"
#include "scores/Stats.h"
#include "shell/Draw.h"
#include "shell/GameState.h"
#include "shell/Persist.h"

namespace tz {

namespace {

// Overwrites the counts in GameState, so a change not yet written to records.ini is lost here.
void read_records(World& w) {
  GameState& g = gs(w);
  IniStore& ini = *w.services().ini;
  ini.open("records.ini");
  g.gamesplayed = read_count(ini, "Records", "gplayed", 0);
  g.gotaway = read_count(ini, "Records", "gotaway", 0);
  g.becametamzel = read_count(ini, "Records", "tamziself", 0);
  g.tholagiven = read_count(ini, "Records", "tholagiven", 0);
  g.tholataken = read_count(ini, "Records", "tholataken", 0);
  g.score = read_count(ini, "Records", "scores", 0);
  ini.close();
}

}  // namespace

void records_reset(World& w) {
  GameState& g = gs(w);
  IniStore& ini = *w.services().ini;
  ini.open("records.ini");
  for (const char* k : {"gplayed", "gotaway", "tamziself", "tholagiven", "tholataken", "scores",
                        "todayScore", "rateCount", "nowPressed"})
    ini.writeReal("Records", k, 0);
  // Unlike the counts above, prevrank goes back to g.lim, not to zero.
  ini.writeReal("Records", "prevrank", g.lim);
  ini.close();
  // records.ini is closed before this call because stats_reset opens its own file through the same
  // store.
  stats_reset(w);
  read_records(w);
  ini.open("records.ini");
  // read_records does not load todayScore, so it is fetched separately.
  g.todayScore = read_count(ini, "Records", "todayScore", 0);
  ini.close();
  if (g.name.empty()) {
    g.skipName = 0;
    ini.open("save.ini");
    ini.writeReal("Name", "skip", 0);
    ini.close();
  }
}

void oFinalScoreBoard::onCreate() {
  sprite = world().sprites().find("s240x100");
  read_records(world());
}

void oFinalScoreBoard::onDraw(Canvas& c) {
  GameState& g = gs(world());
  double cx = world().screen().width / 2;
  draw_sprite_3partH(c, world().sprites(), sprite, 0, cx, 640, 370);
  DRAW_40(c);
  draw_text_outline(c, cx, 200, "Your Record", col::yellow, col::black, 1);

  c.setFont(fonts::Arial24);
  c.setHAlign(HAlign::Center);
  c.setVAlign(VAlign::Middle);
  const Color red = Color::hex(0xC80000);
  draw_text_outline(c, cx, 620, "Name - " + (g.name.empty() ? std::string("Enter Name") : g.myName),
                    red, col::white, 1);
  if (!g.name.empty()) draw_text_outline(c, cx, 660, "Pin - " + g.pin, red, col::white, 1);

  const struct {
    const char* label;
    double value;
  } rows[] = {{"Games Played", g.gamesplayed},   {"Got Away", g.gotaway},
              {"Tamzel", g.becametamzel},        {"Tholas Given", g.tholagiven},
              {"Tholas Received", g.tholataken}, {"Total Score", g.score}};
  // Six rows 50 apart run from 300 to 550, clear of the name line at 620.
  double ry = 300;
  for (auto& r : rows) {
    DRAW_30(c);
    c.setHAlign(HAlign::Right);
    draw_text_outline(c, cx, ry, r.label, col::white, col::black, 1);
    c.setHAlign(HAlign::Left);
    draw_text_outline(c, cx + 50, ry, r.value, col::cyan, col::black, 1);
    ry += 50;
  }
}

void oFinalScoreBoard::onGlobalRelease() {
  GameState& g = gs(world());
  // The edges do not count: with xx 640 and yy 400 the box is x 390 to 890, y 574 to 674.
  double mx = world().mouseX(), my = world().mouseY();
  if (g.name.empty() && mx > g.xx - 250 && mx < g.xx + 250 && my > g.yy + 174 && my < g.yy + 274)
    world().gotoScreen("rEnterName");
}

void oFinalScoreBoard::onKeyRelease(int k) {
  if (k == 'R') records_reset(world());
}

}  // namespace tz
