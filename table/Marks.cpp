/*
 * Draws the felt and the short-lived marks over it. Some marks own helpers: othola makes a star
 * effect and yourturn a ring, and each clears its helpers away when it is removed. The others run
 * by timer or by step.
 */
#include "table/Marks.h"

#include "engine/World.h"
#include "shell/Decor.h"
#include "shell/Draw.h"
#include "shell/GameState.h"
#include "table/Take.h"

namespace tz {

void oTable::onCreate() {
  sprite = world().sprites().find("sFelt");
  depth = 1e9;
}

void oTable::onDraw(Canvas& c) {
  const View& v = world().view;
  const SpriteInfo* si = world().sprites().info(sprite);
  if (!si) return;
  // Stretched to fill the view whatever its size: a view twice the sprite's width gives a scale of
  // 2.
  c.drawSprite(sprite, 0, v.x, v.y, v.w / si->w, v.h / si->h);
  // Effects meant behind the entities would vanish under the felt; they belong on it.
  world().effects().draw(c, true);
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

void yourturn::onCreate() {
  World& w = world();
  gs(w).move = 0;
  w.create<o_Ring>(w.screen().width / 2, w.screen().height)->depth = -99999;
}

// Take offers go too, so none outlasts the turn it belongs to.
void yourturn::onRemove() {
  for (o_Ring* r : world().all<o_Ring>()) r->remove();
  for (o_Take* t : world().all<o_Take>()) t->remove();
}

void o_Ring::onCreate() {
  // The first pulse comes at once; each pulse then sets the timer for the next, 50 frames on.
  onTimer(0);
}

void o_Ring::onTimer(int) {
  world().effect(EffectKind::Ring, x, y, EffectSize::Large, col::white, true);
  setTimer(0, 50);
}

void oPulling::onCreate() {
  GameState& g = gs(world());
  x = g.left + 50;
  y = g.top + 20;
  depth = -1000000;
}

void oPulling::onStep() {
  x += 2;
  // With the view still, it goes from left + 50 to left + 102 and is removed on its 26th step.
  if (x > gs(world()).left + 100) remove();
}

void oPulling::onDraw(Canvas& c) {
  c.setAlpha(0.9);
  c.setColor(col::cyan);
  for (int k = 0; k < 3; ++k) c.fillCircle(x + k * 14, y, 4);
  c.setAlpha(1);
}

}  // namespace tz
