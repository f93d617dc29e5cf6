/*
 * Tracks how far down each stretch of a page's width is filled and puts every new box at the
 * highest spot that takes it. add() tries find() on the pages in order, and place() then lowers
 * the edge under the box; a new page starts from fresh(). The runs stay sorted by x and cover the
 * full width without gaps, which find() relies on.
 */
#include "platform/sdl/Atlas.h"

#include <algorithm>

namespace tz {

AtlasPacker::AtlasPacker(int pageW, int pageH, int reserveW, int reserveH)
    : w_(pageW), h_(pageH), rw_(reserveW), rh_(reserveH) {}

AtlasPacker::Skyline AtlasPacker::fresh() const {
  if (rw_ > 0 && rh_ > 0 && rw_ < w_) return {{0, rw_, rh_}, {rw_, w_ - rw_, 0}};
  return {{0, w_, 0}};
}

bool AtlasPacker::find(const Skyline& s, int w, int h, int& bx, int& by) const {
  bool found = false;
  for (size_t i = 0; i < s.size(); ++i) {
    int x = s[i].x;
    if (x + w > w_) break;
    int y = 0;
    // The box must clear the deepest run it spans: over runs at 10 and 30 it starts at 30.
    for (size_t j = i; j < s.size() && s[j].x < x + w; ++j) y = std::max(y, s[j].y);
    if (y + h > h_ || (found && y >= by)) continue;
    found = true;
    bx = x;
    by = y;
  }
  return found;
}

void AtlasPacker::place(Skyline& s, int x, int y, int w, int h) {
  Skyline out;
  for (const Run& r : s) {
    int end = r.x + r.w;
    if (end <= x || r.x >= x + w) {
      out.push_back(r);
      continue;
    }
    if (r.x < x) out.push_back({r.x, x - r.x, r.y});
    if (end > x + w) out.push_back({x + w, end - x - w, r.y});
  }
  out.push_back({x, w, y + h});
  std::sort(out.begin(), out.end(), [](const Run& a, const Run& b) { return a.x < b.x; });
  s.clear();
  for (const Run& r : out) {
    if (!s.empty() && s.back().y == r.y)
      s.back().w += r.w;
    else
      s.push_back(r);
  }
}

bool AtlasPacker::add(int w, int h, AtlasPlace& at) {
  if (w <= 0 || h <= 0 || w > w_ || h > h_) return false;
  int x = 0, y = 0;
  for (size_t p = 0; p < pages_.size(); ++p)
    if (find(pages_[p], w, h, x, y)) {
      place(pages_[p], x, y, w, h);
      at = {int(p), x, y};
      return true;
    }
  Skyline s = fresh();
  // The page is stored only after the box fits beside the reserved corner, so a failure leaves no
  // empty page.
  if (!find(s, w, h, x, y)) return false;
  place(s, x, y, w, h);
  pages_.push_back(std::move(s));
  at = {int(pages_.size()) - 1, x, y};
  return true;
}

}  // namespace tz
