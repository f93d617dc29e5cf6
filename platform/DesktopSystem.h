#pragma once
#include <chrono>
#include <functional>

#include "engine/Services.h"

namespace tz {

class RealClock : public Clock {
 public:
  RealClock();
  int64_t unixNow() const override;
  int64_t runTimeMs() const override;

 private:
  std::chrono::steady_clock::time_point start_;
};

// The desktop's view of the device: system "other", network from the interfaces, URLs opened
// in the browser without a shell.
class DesktopSystem : public System {
 public:
  // loopbackCounts: the score service runs on this machine, so loopback is a network.
  explicit DesktopSystem(bool loopbackCounts) : loopbackCounts_(loopbackCounts) {}
  std::string deviceSystem() const override { return "other"; }
  bool networkPresent() const override;
  bool openUrl(const std::string& url) override;
  bool takeBackgroundNotice() override { return background_ ? background_() : false; }
  void setBackgroundSource(std::function<bool()> f) { background_ = std::move(f); }
  bool forceOffline = false;

 private:
  bool loopbackCounts_;
  std::function<bool()> background_;
};

}  // namespace tz
