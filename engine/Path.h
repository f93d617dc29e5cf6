#pragma once
#include <cmath>
#include <vector>

namespace tz {

struct Path {
  struct Pt {
    double x, y;
  };
  std::vector<Pt> pts;
  bool closed = false;

  double length() const {
    double L = 0;
    size_t n = pts.size();
    for (size_t i = 1; i < n + (closed ? 1 : 0); ++i)
      L += std::hypot(pts[i % n].x - pts[i - 1].x, pts[i % n].y - pts[i - 1].y);
    return L;
  }
  // The point at distance d along the path (clamped to its ends).
  Pt at(double d) const {
    if (pts.empty()) return {0, 0};
    size_t n = pts.size();
    for (size_t i = 1; i < n + (closed ? 1 : 0); ++i) {
      const Pt& a = pts[i - 1];
      const Pt& b = pts[i % n];
      double s = std::hypot(b.x - a.x, b.y - a.y);
      if (d <= s && s > 0) return {a.x + (b.x - a.x) * d / s, a.y + (b.y - a.y) * d / s};
      d -= s;
    }
    return closed ? pts.front() : pts.back();
  }
};

enum class PathEnd { Stop, Restart, Continue, Reverse };

}  // namespace tz
