#pragma once
#include <vector>

namespace tz {

struct AtlasPlace {
  int page = -1;
  int x = 0, y = 0;
};

// Places boxes one at a time on pages of one fixed size, each box as low and then as far left
// as it fits on the first page with room (a skyline per page), opening a page when none has.
// The top-left reserveW x reserveH of every page is kept free.
class AtlasPacker {
 public:
  AtlasPacker(int pageW, int pageH, int reserveW = 0, int reserveH = 0);
  // False when the box cannot fit on an empty page.
  bool add(int w, int h, AtlasPlace& at);
  int pages() const { return int(pages_.size()); }
  int pageW() const { return w_; }
  int pageH() const { return h_; }

 private:
  struct Run {
    int x, w, y;  // the top edge of what is placed, from x for w pixels
  };
  using Skyline = std::vector<Run>;
  bool find(const Skyline& s, int w, int h, int& x, int& y) const;
  static void place(Skyline& s, int x, int y, int w, int h);
  Skyline fresh() const;

  int w_, h_, rw_, rh_;
  std::vector<Skyline> pages_;
};

}  // namespace tz
