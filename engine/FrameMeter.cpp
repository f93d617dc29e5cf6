#include "engine/FrameMeter.h"

namespace tz {

namespace {
constexpr double kWindowMs = 1000;
}

void FrameMeter::shown(double atMs, double workMs) {
  recent_.push_back({atMs, workMs});
  workSum_ += workMs;
  // Keep one frame older than the window, so the rate spans a whole second.
  while (recent_.size() > 2 && atMs - recent_[1].at >= kWindowMs) {
    workSum_ -= recent_.front().work;
    recent_.pop_front();
  }
}

double FrameMeter::fps() const {
  if (recent_.size() < 2) return 0;
  double span = recent_.back().at - recent_.front().at;
  return span > 0 ? double(recent_.size() - 1) * 1000 / span : 0;
}

double FrameMeter::frameMs() const {
  return recent_.empty() ? 0 : workSum_ / double(recent_.size());
}

}  // namespace tz
