#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Services.h"

namespace tz {

// A stand-in advertising provider that shows its own content: a banner strip at the bottom of
// the display, an interstitial overlay and a rewarded video overlay with a countdown. It keeps
// time by the clock's run time, so a fake clock drives it in tests.
//
// The main loop calls draw() after the game has drawn, with the canvas mapping one unit to one
// display pixel, and offers every pointer release to handlePointer() first.
class LocalAds : public Ads {
 public:
  struct Options {
    double bannerPx = 60;               // banner height in display pixels
    int64_t loadMs = 800;               // a load is ready this long after it was asked for
    int64_t rewardMs = 5000;            // length of the rewarded video
    int64_t interstitialLockMs = 1500;  // the interstitial can be closed after this
  };
  explicit LocalAds(const Clock& clock) : LocalAds(clock, Options{}) {}
  LocalAds(const Clock& clock, Options o) : clock_(clock), opt_(o) {}

  void bannerShow(const std::string& unit) override;
  void bannerRemove() override;
  double bannerHeight() const override;
  void interstitialLoad(const std::string& unit) override;
  bool interstitialLoaded() const override;
  void interstitialShow() override;
  void rewardLoad(const std::string& unit) override;
  bool rewardLoaded() const override;
  void rewardShow() override;
  void poll(std::vector<AdEvent>& out) override;

  // Draws the banner and any open overlay, in display pixels.
  void draw(Canvas& c, double displayW, double displayH);
  // A pointer release at display pixel (x, y); true when the ads took it (an open overlay
  // takes every click; the banner takes clicks on itself).
  bool handlePointer(double x, double y);
  // While true the game should get no pointer input.
  bool overlayOpen() const { return overlay_ != Overlay::None; }

  // Seconds of the rewarded video still to run (0 when none runs or it has ended).
  int rewardSecondsLeft() const;

 private:
  enum class Overlay { None, Interstitial, Reward };
  struct Rect {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool contains(double x, double y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
  };
  int64_t now() const { return clock_.runTimeMs(); }
  bool ready(int64_t askedAt) const { return askedAt >= 0 && now() - askedAt >= opt_.loadMs; }
  void update();
  void close();
  Rect closeRect() const;

  const Clock& clock_;
  Options opt_;
  bool banner_ = false;
  int64_t interAsked_ = -1, rewardAsked_ = -1;
  bool interAnnounced_ = false, rewardAnnounced_ = false;
  Overlay overlay_ = Overlay::None;
  int64_t openedAt_ = 0;
  bool rewardEnded_ = false;
  std::vector<AdEvent> pending_;
  double dw_ = 1366, dh_ = 832;  // the display as last drawn
};

}  // namespace tz
