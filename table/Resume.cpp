/*
 * Shows a board over the Welcome screen for a deal that did not end, and passes the answer to the
 * DealKeeper. The board sets pause1 and makes both buttons; its removal undoes both and then runs
 * goOn. A successful resume returns without touching the board, while the other outcomes end by
 * removing it.
 */
#include "table/Resume.h"

#include "shell/Draw.h"
#include "shell/GameState.h"
#include "table/DealKeeper.h"

namespace tz {

void oResumeDeal::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  sprite = w.sprites().find("sBoard");
  depth = -1000000;
  y = g.yy;
  g.pause1 = true;
  // A smaller depth is drawn further in front, so the buttons stand one step before the board.
  w.create<oButton_NewDeal>(x - 200, y + 150)->depth = depth - 1;
  w.create<oButton_Resume>(x + 200, y + 150)->depth = depth - 1;
}

void oResumeDeal::onStep() {
  y = gs(world()).yy;
}

void oResumeDeal::onRemove() {
  gs(world()).pause1 = false;
  for (oButton_Resume* b : world().all<oButton_Resume>()) b->remove();
  for (oButton_NewDeal* b : world().all<oButton_NewDeal>()) b->remove();
  // Called last, so goOn starts with pause1 already cleared. An empty std::function would throw
  // when called, hence the test.
  if (goOn) goOn();
}

void oResumeDeal::onDraw(Canvas& c) {
  draw_veil(c, world());
  drawSelf(c);
  DRAW_30(c);
  draw_text_outline(c, x, y - 175, "Your last deal", col::orange, col::black, 1);
  draw_text_outline(c, x, y - 125, "did not end", col::orange, col::black, 1);
  DRAW_20(c);
  if (const DealKeeper* keeper = world().lent<DealKeeper>()) {
    const DealKeeper::Kept& k = keeper->offered();
    std::string against = "against " + k.n2 + ", " + k.n3 + " and " + k.n4;
    if (k.daySeed != 0) against = "Deal of the Day " + k.dayDate + ", " + against;
    draw_text_outline(c, x, y - 60, against, col::yellow, col::black, 1);
  }
  draw_text_outline(c, x, y - 5, "Resume it where it stopped,", col::white, col::black, 1);
  draw_text_outline(c, x, y + 30, "or leave it as it stands", col::white, col::black, 1);
  draw_text_outline(c, x, y + 65, "and deal a new one from the menu.", col::white, col::black, 1);
}

void oButton_Resume::onCreate() {
  Button::onCreate();
  txt = "Resume";
  labelPreset = 30;
  respectPause = false;  // the board itself holds the pause
}

void oButton_Resume::onClick() {
  World& w = world();
  DealKeeper* keeper = w.lent<DealKeeper>();
  // A file damaged since the board opened is not played: the Welcome screen goes on.
  if (keeper && keeper->resume(w)) return;
  if (oResumeDeal* board = w.find<oResumeDeal>()) board->remove();
}

void oButton_NewDeal::onCreate() {
  Button::onCreate();
  txt = "New deal";
  labelPreset = 30;
  tint = Color::hex(0x808080);
  respectPause = false;
}

void oButton_NewDeal::onClick() {
  World& w = world();
  // The deal is dropped before the board goes, because removing the board leads to goOn, which
  // must not find it still kept.
  if (DealKeeper* keeper = w.lent<DealKeeper>()) keeper->discard();
  if (oResumeDeal* board = w.find<oResumeDeal>()) board->remove();
}

}  // namespace tz
