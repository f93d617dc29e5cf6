/*
 * Keeps a list of short-lived effects that add fills, step ages and draw paints. Each look is
 * worked out from age over life and the random numbers stored at creation, so drawing changes no
 * effect. A draw call paints only the effects whose behind flag matches, so showing them all takes
 * one call for each value.
 */
#include "engine/Effects.h"

#include <algorithm>
#include <cmath>

#include "engine/Services.h"

namespace tz {

static double scaleOf(EffectSize s) {
  switch (s) {
    case EffectSize::Small:
      return 0.5;
    case EffectSize::Medium:
      return 1.0;
    case EffectSize::Large:
      return 2.0;
  }
  return 1;
}

void EffectLayer::add(EffectKind k, double x, double y, EffectSize s, Color c, bool behind,
                      Random& cosmetic) {
  Effect e{k, s, c, x, y, behind, 0, 30, {}};
  e.life = k == EffectKind::Ring    ? 24
           : k == EffectKind::Spark ? 30
           : k == EffectKind::Flare ? 26
                                    : 40;
  // Only sparks and stars have particles. Each stores two numbers, an angle and then a distance
  // factor, and draw reads them back in that order.
  int n = k == EffectKind::Spark ? 12 : k == EffectKind::Star ? 5 : 0;
  for (int i = 0; i < n; ++i) {
    e.seeds.push_back(cosmetic.real(2 * M_PI));
    e.seeds.push_back(0.5 + cosmetic.real(1.0));
  }
  list_.push_back(std::move(e));
}

// Ages first and then removes, so what stays has age below life: a ring is gone on its 24th step
// and its progress never reaches 1.
void EffectLayer::step() {
  if (list_.empty()) return;
  for (auto& e : list_) ++e.age;
  list_.erase(
      std::remove_if(list_.begin(), list_.end(), [](const Effect& e) { return e.age >= e.life; }),
      list_.end());
}

static void star(Canvas& c, double x, double y, double r, double rot) {
  std::vector<Vertex> v;
  Color col = c.color();
  col.a = uint8_t(std::clamp(c.alpha(), 0.0, 1.0) * 255);
  for (int i = 0; i < 10; ++i) {
    double a0 = rot + M_PI * i / 5, a1 = rot + M_PI * (i + 1) / 5;
    // Even corners lie on the full radius and odd ones at 0.4 of it, which makes five points.
    double r0 = i % 2 ? r * 0.4 : r, r1 = i % 2 ? r : r * 0.4;
    v.push_back({float(x), float(y), col});
    v.push_back({float(x + r0 * std::cos(a0)), float(y + r0 * std::sin(a0)), col});
    v.push_back({float(x + r1 * std::cos(a1)), float(y + r1 * std::sin(a1)), col});
  }
  c.fillTriangles(v);
}

void EffectLayer::draw(Canvas& c, bool behind) const {
  // Canvas state persists between calls, so the caller's alpha and colour are put back at the end.
  double saveA = c.alpha();
  Color saveC = c.color();
  for (const auto& e : list_) {
    if (e.behind != behind) continue;
    double t = double(e.age) / e.life, k = scaleOf(e.size);
    c.setColor(e.color);
    switch (e.kind) {
      case EffectKind::Ring:
        c.setAlpha(1 - t);
        // A medium ring halfway through its life has radius 45 and thickness 3.
        c.ring(e.x, e.y, (10 + 70 * t) * k, 4 * k * (1 - t) + 1);
        break;
      case EffectKind::Flare:
        c.setAlpha(0.35 * (1 - t));
        c.fillCircle(e.x, e.y, (18 + 30 * t) * k);
        c.setAlpha(0.8 * (1 - t));
        c.fillCircle(e.x, e.y, (6 + 8 * t) * k);
        break;
      case EffectKind::Spark:
        c.setAlpha(1 - t);
        for (size_t i = 0; i + 1 < e.seeds.size(); i += 2) {
          double d = (6 + 60 * t * e.seeds[i + 1]) * k;
          double px = e.x + d * std::cos(e.seeds[i]), py = e.y + d * std::sin(e.seeds[i]);
          c.fillCircle(px, py, 2.2 * k * (1 - t) + 0.5, 8);
        }
        break;
      case EffectKind::Star:
        // Fades late: halfway through, a star still has alpha 0.75 where a spark has 0.5.
        c.setAlpha(1 - t * t);
        for (size_t i = 0; i + 1 < e.seeds.size(); i += 2) {
          double d = 40 * t * e.seeds[i + 1] * k;
          star(c, e.x + d * std::cos(e.seeds[i]), e.y + d * std::sin(e.seeds[i]), (10 - 6 * t) * k,
               e.seeds[i] + t * 3);
        }
        break;
    }
  }
  c.setAlpha(saveA);
  c.setColor(saveC);
}

}  // namespace tz
