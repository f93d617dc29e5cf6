#pragma once
#include <deque>

namespace tz {

// The real frame rate and frame time over the last second, from the times frames were shown.
// Times come from the caller (milliseconds of a steady clock), so the meter itself reads none.
class FrameMeter {
 public:
  // A frame was shown at `atMs`; making it (the game's steps and the drawing) took `workMs`.
  void shown(double atMs, double workMs);
  // Frames a second; 0 until two frames were shown.
  double fps() const;
  // Mean milliseconds of work a frame; 0 before the first.
  double frameMs() const;

 private:
  struct Shown {
    double at, work;
  };
  std::deque<Shown> recent_;  // the last second's frames, oldest first
  double workSum_ = 0;
};

}  // namespace tz
