/*
 * Draws the scenery of the screens and runs their decorative effects. The still pieces find a
 * sprite by name on create and are placed by the view, the screen or the shared board point. The
 * effects run on timer 0, which each tick sets again after emitting sparks or flares, until the
 * sparks' bursts run out. The logo, once armed by taps, turns releases into changes of the shared
 * GameState and asks the screen's counters to store them.
 */
#include "shell/Decor.h"

#include "engine/Path.h"
#include "engine/World.h"
#include "shell/Counters.h"
#include "shell/Draw.h"
#include "shell/GameState.h"

namespace tz {

namespace {

// A loop around the start point; laps join up, so "continue" circles in place.
Path make_loop(double r, int n) {
  // Point 0 is (0, 0) and the centre lies r below it. With r 140 and n 24, point 6 is (140, 140)
  // and point 12 is (0, 280); point n repeats the first and closes the lap.
  Path p;
  for (int i = 0; i <= n; ++i) {
    double a = 2 * M_PI * i / n;
    p.pts.push_back({r * std::sin(a), -r * std::cos(a) + r});
  }
  return p;
}

const Path& flare_path() {
  static const Path p = make_loop(140, 24);
  return p;
}

// A five-pointed star traced point to point.
const Path& star_path() {
  static const Path p = [] {
    Path s;
    for (int i = 0; i <= 5; ++i) {
      // Steps of two fifths of a turn visit the corners as 0, 2, 4, 1, 3, 0, which crosses the
      // lines and closes the star.
      double a = 2 * M_PI * ((i * 2) % 5) / 5;
      s.pts.push_back({40 * std::sin(a), -40 * std::cos(a) + 40});
    }
    return s;
  }();
  return p;
}

constexpr Color kFlareGold = Color::hex(0xFFE280);

}  // namespace

void oBackground::onCreate() {
  back_ = world().sprites().find("sMenuBack");
  depth = 1000000;
}

void oBackground::onDraw(Canvas& c) {
  const SpriteInfo* si = world().sprites().info(back_);
  if (!si) return;
  const View& v = world().view;
  c.drawSprite(back_, 0, v.x, v.y, v.w / si->w, v.h / si->h);
}

void backicon::onCreate() {
  sprite = world().sprites().find("sBackIcon");
  depth = 900000;
}

void backicon::onDraw(Canvas& c) {
  const ScreenDef& s = world().screen();
  c.drawSprite(sprite, 0, s.width / 2, s.height / 2, 2.5, 2.5, 0, col::white, 0.1);
}

void oDraw_Back01::onCreate() {
  sprite = world().sprites().find("sBack01");
  depth = 800000;
}

void oDraw_Back01::onDraw(Canvas& c) {
  const ScreenDef& s = world().screen();
  // The two 50-unit caps come on top of this width: with view_w 1024 the middle is 854 and the
  // whole panel 954.
  draw_sprite_3partH(c, world().sprites(), sprite, 0, s.width / 2, s.height / 2,
                     gs(world()).view_w - 170);
}

void oGoldFrame::onCreate() {
  sprite = world().sprites().find("sGoldFrame");
  // Over the board point, which follows the shared centre.
  GameState& g = gs(world());
  x = g.xx;
  y = g.yy - 200;
}

void oSparklesCont::onCreate() {
  depth = -9999999;
  setTimer(0, 1);
}

void oSparklesCont::onTimer(int) {
  const View& v = world().view;
  for (int i = 0; i < 19; ++i) {
    auto* s = world().create<oSpark>(v.x + world().cosmetic().real(v.w), v.y - 50);
    s->depth = -9999999;
  }
  // Counted after the burst, so the eleventh removes the entity instead of setting the timer: 209
  // sparks in all.
  if (++bursts < 11)
    setTimer(0, 30);
  else
    remove();
}

void oSpark::onCreate() {
  Random& r = world().cosmetic();
  sprite = world().sprites().find("sSpark");
  frame = r.below(7);
  setGravity(0.05 + r.real(0.1), 270);
  spin = (2 + r.below(3)) * (r.below(2) ? 1 : -1);
}

void oSpark::onStep() {
  angle += spin;
  const View& v = world().view;
  // Sparks start 50 above the view and fall, so only the bottom edge is tested.
  if (y > v.y + v.h + 24) remove();
}

void oEff_02::onCreate() {
  const View& v = world().view;
  Random& r = world().cosmetic();
  world().effect(EffectKind::Spark, v.x + r.real(v.w), r.real(768), EffectSize::Medium, col::white,
                 false);
  world().effect(EffectKind::Flare, x, y, EffectSize::Small, kFlareGold, false);
  startPath(&flare_path(), 15, PathEnd::Continue, false);
  setTimer(0, 2);
}

void oEff_02::onTimer(int) {
  static const Color colours[5] = {Color::hex(0xFF0000), Color::hex(0xFF80C0), Color::hex(0xFFFF00),
                                   Color::hex(0x80FFFF), Color::hex(0x80FF00)};
  // Steps 0 to 4 each flare in their own colour and step 5 is a gap, so a round lasts 12 frames
  // and throws one extra spark, at step 0.
  int k = stepNo % 6;
  if (k < 5) {
    world().effect(EffectKind::Flare, x, y, EffectSize::Medium, colours[k], false);
    if (k == 0) {
      const View& v = world().view;
      Random& r = world().cosmetic();
      world().effect(EffectKind::Spark, v.x + r.real(v.w), v.y + r.real(v.h), EffectSize::Medium,
                     col::white, false);
    }
  }
  ++stepNo;
  setTimer(0, 2);
}

void oEff_star::onCreate() {
  world().effect(EffectKind::Flare, x, y, EffectSize::Small, kFlareGold, true);
  startPath(&star_path(), 10, PathEnd::Continue, false);
  setTimer(0, 3);
}

void oEff_star::onTimer(int) {
  static const Color colours[4] = {Color::hex(0x80FF00), Color::hex(0xFF80C0), Color::hex(0xFFFF00),
                                   Color::hex(0x80FFFF)};
  world().effect(EffectKind::Flare, x, y, EffectSize::Small, colours[stepNo % 4], true);
  ++stepNo;
  setTimer(0, 3);
}

void logo::onCreate() {
  sprite = world().sprites().find("sLogo");
}

void logo::onRelease() {
  if (devMode) return;
  // With logoTaps 5, five taps are counted and the sixth arms. justArmed_ then makes
  // onGlobalRelease skip one release, so the arming tap itself changes nothing.
  if (taps < gs(world()).settings.logoTaps) {
    ++taps;
  } else {
    devMode = true;
    justArmed_ = true;
  }
}

void logo::onGlobalRelease() {
  if (justArmed_) {
    justArmed_ = false;
    return;
  }
  World& w = world();
  if (!devMode || w.screenName() != "rThisDealScores") return;
  GameState& g = gs(w);
  double mx = w.mouseX(), my = w.mouseY(), half = w.screen().height / 2;
  // Left of the logo changes energy, the right half of the screen the scores; the upper half adds
  // 20, the lower takes 20. Energy 90 becomes 110 here, and capping is left to storeSoon.
  if (mx < x - 100) {
    if (my < half && g.energy < 100) g.energy += 20;
    if (my > half && g.energy > 0) g.energy -= 20;
    if (EnergyCounter* energy = energy_counter(w)) energy->storeSoon();
  } else if (mx > w.screen().width / 2) {
    if (my < half) {
      g.score += 20;
      g.todayScore += 20;
    } else if (my > half) {
      if (g.score > 0) g.score -= 20;
      if (g.todayScore > 0) g.todayScore -= 20;
    }
    if (auto* d = w.find<DealScoreKeeper>()) d->storeAgain();
  }
}

}  // namespace tz
