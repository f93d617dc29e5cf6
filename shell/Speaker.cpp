/*
 * Draws the menu's speaker icon and steps the sound on each release. The icon keeps no state of
 * its own: it asks the Audio on every draw, so a change made by key or on the settings screen
 * shows here too.
 */
#include "shell/Speaker.h"

#include <cmath>

#include "engine/Audio.h"
#include "engine/World.h"
#include "shell/Sound.h"

namespace tz {

namespace {
constexpr double kRadius = 30;
}

void draw_round_plate(Canvas& c, double x, double y, double r) {
  c.setAlpha(0.85);
  c.setColor(Color::hex(0x1B1442));
  c.fillCircle(x, y, r, 40);
  // Full opacity returns before the rim, so only the plate lets the background through.
  c.setAlpha(1);
  c.setColor(Color::hex(0xF2C14E));
  c.ring(x, y, r, 2.5, 40);
}

void oSpeaker::onCreate() {
  spriteName = "";
  maskW = maskH = 2 * kRadius;
  depth = -100;
}

void oSpeaker::onClick() {
  step_volume(world());
}

void oSpeaker::onDraw(Canvas& c) {
  const Audio* a = world().lent<Audio>();
  // A missing Audio counts as silent, and the silent branch returns early, so the volume below is
  // read only when there is one.
  const bool silent = !a || a->muted();
  const double s = press ? 0.94 : 1;
  draw_round_plate(c, x, y, kRadius * s);
  // The speaker: a box and its cone.
  c.setColor(col::white);
  c.fillRect(x - 15 * s, y - 6 * s, x - 7 * s, y + 6 * s);
  c.fillTriangles({{float(x - 9 * s), float(y - 6 * s), col::white},
                   {float(x + 2 * s), float(y - 15 * s), col::white},
                   {float(x + 2 * s), float(y + 15 * s), col::white},
                   {float(x - 9 * s), float(y - 6 * s), col::white},
                   {float(x + 2 * s), float(y + 15 * s), col::white},
                   {float(x - 9 * s), float(y + 6 * s), col::white}});
  if (silent) {
    c.setColor(Color::hex(0xFF6B6B));
    c.line(x + 7 * s, y - 8 * s, x + 19 * s, y + 8 * s, 3);
    c.line(x + 7 * s, y + 8 * s, x + 19 * s, y - 8 * s, 3);
    return;
  }
  // Three waves loud, two medium, one quiet.
  const int waves = 3 - volume_step(a->volume());
  for (int k = 0; k < waves; ++k) {
    double r = (8 + 6 * k) * s;
    for (int i = -3; i < 3; ++i) {
      double t0 = i * 0.28, t1 = (i + 1) * 0.28;
      c.line(x + 4 * s + r * std::cos(t0), y + r * std::sin(t0), x + 4 * s + r * std::cos(t1),
             y + r * std::sin(t1), 2.5);
    }
  }
}

}  // namespace tz
