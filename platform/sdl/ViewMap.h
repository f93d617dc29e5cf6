#pragma once
#include "engine/World.h"

namespace tz {

// Screen units to pixels of some surface (the window, or a sprite frame being painted).
struct ViewMap {
  double vx = 0, vy = 0;  // the unit at the surface's top-left corner
  double sx = 1, sy = 1;  // pixels per unit

  // The whole view stretched over a surface of w x h pixels.
  static ViewMap fit(const View& v, double w, double h) {
    ViewMap m;
    m.vx = v.x;
    m.vy = v.y;
    m.sx = v.w > 0 ? w / v.w : 1;
    m.sy = v.h > 0 ? h / v.h : 1;
    return m;
  }
  // Units are pixels times k from the corner; sprite frames are painted this way.
  static ViewMap scaled(double k) {
    ViewMap m;
    m.sx = m.sy = k;
    return m;
  }
  double px(double x) const { return (x - vx) * sx; }
  double py(double y) const { return (y - vy) * sy; }
  double ux(double px) const { return px / sx + vx; }
  double uy(double py) const { return py / sy + vy; }
};

}  // namespace tz
