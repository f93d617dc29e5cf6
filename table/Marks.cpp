#include "table/Marks.h"

#include <algorithm>

#include "engine/World.h"
#include "profile/Profile.h"
#include "shell/Decor.h"
#include "shell/Draw.h"
#include "shell/GameState.h"
#include "shell/Menu.h"

namespace tz {

void oTable::onCreate() {
  sprite = world().sprites().find("sFelt");
  depth = 1e9;
}

void oTable::onDraw(Canvas& c) {
  const View& v = world().view;
  const SpriteInfo* si = world().sprites().info(sprite);
  if (!si) return;
  c.drawSprite(sprite, 0, v.x, v.y, v.w / si->w, v.h / si->h);
}

void oDrawPlayers::onCreate() {
  GameState& g = gs(world());
  const double W = world().screen().width;
  depth = -1000000;
  sprite = world().sprites().find("sPlate");
  px[1] = std::min(g.right - 75, W / 2 + 530), py[1] = g.bottom - 90;
  px[2] = std::max(g.left + 75, W / 2 - 530), py[2] = g.bottom - 250;
  px[3] = W / 2 - 200, py[3] = g.top + 65;
  px[4] = std::min(g.right - 75, W / 2 + 530), py[4] = g.top + 220;
}

void oDrawPlayers::onDraw(Canvas& c) {
  GameState& g = gs(world());
  int local = int(g.your_number);
  if (local < 1 || local > 4) local = 1;
  std::string me = g.skipName ? "" : display_name(g.name);
  if (me.empty()) me = "YOU";
  const std::string* names[5] = {nullptr, &me, &g.n2, &g.n3, &g.n4};
  for (int seat = 1; seat <= 4; ++seat) {
    int place = ((seat - local) % 4 + 4) % 4 + 1;
    c.drawSprite(sprite, g.turnPlayer == seat ? 1 : 0, px[place], py[place], xscale, yscale, 0,
                 col::white, 0.9);
  }
  for (int seat = 1; seat <= 4; ++seat) {
    int place = ((seat - local) % 4 + 4) % 4 + 1;
    DRAW_18(c);
    draw_text_outline(c, px[place], py[place] + 75, *names[seat], col::cyan, col::black, 0.5);
  }
}

void oTurnbox::onCreate() {
  sprite = world().sprites().find("sTurnbox");
  depth = -1000;
  name = "";
  gs(world()).turnPlayer = 0;
}

void oTurnbox::onTimer(int n) {
  if (n != 0) return;
  GameState& g = gs(world());
  switch (int(g.turnPlayer)) {
    case 1:
      name = "Your Turn";
      break;
    case 2:
      name = g.n2;
      break;
    case 3:
      name = g.n3;
      break;
    case 4:
      name = g.n4;
      break;
    default:
      break;
  }
}

void oTurnbox::onDraw(Canvas& c) {
  drawSelf(c);
  DRAW_24Hack(c);
  draw_text_outline(c, x, y, name, col::white, col::black, 1);
}

void othola::onCreate() {
  const ScreenDef& s = world().screen();
  sprite = world().sprites().find("sStar");
  depth = -2000;
  world().create<oEff_star>(s.width / 2 - 5, s.height / 2 - 55);
  x = s.width / 2;
  y = s.height / 2;
}

void othola::onRemove() {
  for (oEff_star* e : world().all<oEff_star>()) e->remove();
}

void oWrong::onCreate() {
  sprite = world().sprites().find("sWrong");
  depth = -100000;
  setTimer(0, 50);
}

void oWrong::onTimer(int n) {
  if (n == 0) remove();
}

void oTamzelResult::onCreate() {
  GameState& g = gs(world());
  IniStore& ini = *world().services().ini;
  ini.open("records.ini");
  ini.writeReal("Records", "gplayed", g.gamesplayed);
  ini.writeReal("Records", "gotaway", g.gotaway);
  ini.writeReal("Records", "tamziself", g.becametamzel);
  ini.writeReal("Records", "tholagiven", g.tholagivenTotal);
  ini.writeReal("Records", "tholataken", g.tholatakenTotal);
  ini.writeReal("Records", "scores", g.score);
  ini.close();
  setTimer(0, 45);
}

void oTamzelResult::onTimer(int n) {
  if (n == 0) world().create<oContinue>(world().screen().width / 2, 576);
}

void oTamzelResult::onDraw(Canvas& c) {
  const ScreenDef& s = world().screen();
  c.setFont(fonts::cooper40);
  c.setHAlign(HAlign::Center);
  c.setVAlign(VAlign::Middle);
  draw_text_outline(c, s.width / 2, s.height / 2 - 70, gs(world()).tamzel, col::yellow, col::black,
                    1);
}

}  // namespace tz
