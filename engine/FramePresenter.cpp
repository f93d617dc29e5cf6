#include "engine/FramePresenter.h"

namespace tz {

FramePresenter::FramePresenter(FrameSink& sink, const Sprites& sprites)
    : sink_(sink),
      world_{DrawList(sprites), DrawList(sprites)},
      overlay_{DrawList(sprites), DrawList(sprites)} {}

void FramePresenter::setVisible(bool visible) {
  if (visible && !visible_) whole_ = true;
  visible_ = visible;
}

Canvas* FramePresenter::begin() {
  began_ = visible_;
  if (!began_) return nullptr;
  int next = 1 - cur_;
  for (DrawList* l : {&world_[next], &overlay_[next]}) {
    l->clear();
    l->keepStateOf(l == &world_[next] ? world_[cur_] : overlay_[cur_]);
  }
  world_[next].setMeasure(&sink_.measure(FrameSink::Layer::World));
  return &world_[next];
}

Canvas& FramePresenter::overlay() {
  DrawList& o = overlay_[1 - cur_];
  o.setMeasure(&sink_.measure(FrameSink::Layer::Overlay));
  return o;
}

bool FramePresenter::end() {
  if (!began_) return false;
  began_ = false;
  const DrawList &w = world_[1 - cur_], &o = overlay_[1 - cur_];
  const DrawList &shownW = world_[cur_], &shownO = overlay_[cur_];
  // The new lists become the picture to compare with, shown or not: when not, they are the
  // same picture as the one on screen.
  cur_ = 1 - cur_;
  std::vector<DrawList::Box> areas;
  if (!whole_) {
    if (!o.sameAs(shownO)) {
      // The overlay is drawn in pixels, and rarely changes: the frame is drawn whole.
    } else if (w.sameAs(shownW) || (areas = w.changedSince(shownW)).empty()) {
      return false;
    }
  }
  sink_.present(w, o, areas);
  whole_ = false;
  ++presented_;
  return true;
}

}  // namespace tz
