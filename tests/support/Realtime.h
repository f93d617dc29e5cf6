#pragma once
// Games against a real service step at the game's own rate of wall time, so the service and the
// links see requests as a device sends them.
#include <chrono>
#include <functional>
#include <thread>

namespace tz::test {

// Calls `frame` 60 times a second of wall time until `done`; false after `limitSeconds`.
template <class Done>
bool run_realtime(const std::function<void()>& frame, Done done, double limitSeconds) {
  using Wall = std::chrono::steady_clock;
  const auto tick = std::chrono::microseconds(16667);
  auto next = Wall::now();
  const auto give_up = next + std::chrono::milliseconds(int(limitSeconds * 1000));
  while (!done()) {
    if (Wall::now() > give_up) return false;
    frame();
    next += tick;
    std::this_thread::sleep_until(next);
  }
  return true;
}

}  // namespace tz::test
