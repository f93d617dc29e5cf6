#pragma once
#include <cstdint>
#include <vector>

#include "engine/DrawList.h"

namespace tz {

// Where written-down frames are drawn: the window, or a fake in tests.
class FrameSink {
 public:
  enum class Layer { World, Overlay };  // the game in screen units; the ads above it in pixels
  virtual ~FrameSink() = default;
  // Where a layer's texts are measured while its calls are written down.
  virtual Canvas& measure(Layer layer) = 0;
  // Draws both layers and presents them: whole when `areas` is empty, otherwise only inside
  // those boxes of screen units, the rest kept from the frame presented before.
  virtual void present(const DrawList& world, const DrawList& overlay,
                       const std::vector<DrawList::Box>& areas) = 0;
};

// Decides what of each step's frame reaches the screen: nothing when it is the picture already
// shown, the parts that changed when a little changed, and nothing at all while nobody can see
// the window. The steps themselves always run; this is only about drawing.
class FramePresenter {
 public:
  FramePresenter(FrameSink& sink, const Sprites& sprites);
  // Hidden or minimised: nothing is drawn. Back in view, the first frame is drawn whole.
  void setVisible(bool visible);
  bool visible() const { return visible_; }
  // The picture on screen is gone or stale (exposed, resized): the next frame is drawn whole.
  void invalidate() { whole_ = true; }
  // Where this step's frame is written: null while the window cannot be seen.
  Canvas* begin();
  // Where the overlay above it is written (after begin returned a canvas).
  Canvas& overlay();
  // Presents the step's frame when it differs from the one on screen; true when it did.
  bool end();
  uint64_t presented() const { return presented_; }

 private:
  FrameSink& sink_;
  DrawList world_[2], overlay_[2];
  int cur_ = 0;
  bool began_ = false, visible_ = true, whole_ = true;
  uint64_t presented_ = 0;
};

}  // namespace tz
