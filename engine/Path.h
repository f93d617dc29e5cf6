#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

namespace tz {

struct Path {
  struct Pt {
    double x, y;
  };
  Path() = default;
  Path(std::vector<Pt> points, bool isClosed) : pts(std::move(points)), closed(isClosed) {}

  std::vector<Pt> pts;
  bool closed = false;

  double length() const {
    prepare();
    return cum_.empty() ? 0 : cum_.back();
  }
  // The point at distance d along the path (clamped to its ends).
  Pt at(double d) const {
    size_t seg = 0;
    return at(d, seg);
  }
  // The same, starting the search from the segment of the last answer (kept in seg): an entity
  // on a path asks for one point after another.
  Pt at(double d, size_t& seg) const {
    if (pts.empty()) return {0, 0};
    prepare();
    size_t n = pts.size();
    if (cum_.size() < 2 || d <= 0) return pts.front();
    if (d >= cum_.back()) return closed ? pts.front() : pts.back();
    // cum_[i] is the distance to point i (point n is the first again on a closed path); i is
    // the first point further than d.
    size_t i = seg;
    if (!(i >= 1 && i < cum_.size() && cum_[i - 1] <= d && d < cum_[i])) {
      ++i;
      if (!(i >= 1 && i < cum_.size() && cum_[i - 1] <= d && d < cum_[i]))
        i = size_t(std::upper_bound(cum_.begin(), cum_.end(), d) - cum_.begin());
    }
    seg = i;
    // i runs from 1 to n, so only the closing point wraps (no division: this runs every frame).
    const Pt& a = pts[i - 1];
    const Pt& b = pts[i == n ? 0 : i];
    double s = cum_[i] - cum_[i - 1];
    double t = s > 0 ? (d - cum_[i - 1]) / s : 0;
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }

 private:
  // Distances along the path, worked out once: entities on paths ask every frame.
  void prepare() const {
    size_t want = pts.empty() ? 0 : pts.size() + (closed ? 1 : 0);
    if (cum_.size() == want && cachedFirst_ == (pts.empty() ? nullptr : pts.data())) return;
    cum_.assign(want, 0);
    for (size_t i = 1; i < want; ++i) {
      const Pt& a = pts[i - 1];
      const Pt& b = pts[i % pts.size()];
      cum_[i] = cum_[i - 1] + std::hypot(b.x - a.x, b.y - a.y);
    }
    cachedFirst_ = pts.empty() ? nullptr : pts.data();
  }
  mutable std::vector<double> cum_;
  mutable const Pt* cachedFirst_ = nullptr;
};

enum class PathEnd { Stop, Restart, Continue, Reverse };

}  // namespace tz
