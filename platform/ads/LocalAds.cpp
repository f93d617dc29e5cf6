/*
 * Plays the part of an ad network with content it draws itself, timed by the clock it is given. A
 * load call only stamps the time, and the ad counts as loaded once loadMs has passed; a show call
 * spends that load and opens the overlay, of which there is one at a time. update() and close()
 * queue events in pending_, and poll() hands them to the caller. draw() stores the display size
 * that handlePointer() and closeRect() work with, so clicks are judged by the frame last drawn.
 */
#include "platform/ads/LocalAds.h"

#include <algorithm>
#include <cmath>

namespace tz {

namespace {
constexpr Color kInk = Color::hex(0x101820), kGold = Color::hex(0xFFD34D),
                kTeal = Color::hex(0x1E6F6A), kPale = Color::hex(0xE8F4F2);
}

void LocalAds::bannerShow(const std::string&) {
  banner_ = true;
}
void LocalAds::bannerRemove() {
  banner_ = false;
}
double LocalAds::bannerHeight() const {
  return banner_ ? opt_.bannerPx : 0;
}

void LocalAds::interstitialLoad(const std::string&) {
  // Asking again while a load is under way or waiting keeps the first stamp, so repeated calls do
  // not put off the moment it is ready.
  if (interAsked_ < 0) interAsked_ = now();
}
bool LocalAds::interstitialLoaded() const {
  return ready(interAsked_);
}

void LocalAds::interstitialShow() {
  if (overlay_ != Overlay::None || !interstitialLoaded()) return;
  // The load is spent, so another ad needs a new interstitialLoad(); clearing the flag lets that
  // load announce itself in turn.
  interAsked_ = -1;
  interAnnounced_ = false;
  overlay_ = Overlay::Interstitial;
  openedAt_ = now();
}

void LocalAds::rewardLoad(const std::string&) {
  if (rewardAsked_ < 0) rewardAsked_ = now();
}
bool LocalAds::rewardLoaded() const {
  return ready(rewardAsked_);
}

void LocalAds::rewardShow() {
  // Nothing to show: nothing happens and nothing is reported.
  if (overlay_ != Overlay::None || !rewardLoaded()) return;
  rewardAsked_ = -1;
  rewardAnnounced_ = false;
  overlay_ = Overlay::Reward;
  openedAt_ = now();
  rewardEnded_ = false;
}

void LocalAds::update() {
  // The flag keeps this to one event per load, though update() runs from draw(), poll() and reward
  // clicks.
  if (!interAnnounced_ && interstitialLoaded()) {
    interAnnounced_ = true;
    pending_.push_back({"interstitial_loaded", 0});
  }
  if (!rewardAnnounced_ && rewardLoaded()) {
    rewardAnnounced_ = true;
    pending_.push_back({"reward_loaded", 0});
  }
  if (overlay_ == Overlay::Reward && !rewardEnded_ && now() - openedAt_ >= opt_.rewardMs) {
    // Watched to the end: the only way the reward is raised.
    rewardEnded_ = true;
    pending_.push_back({"reward", 0});
  }
}

void LocalAds::poll(std::vector<AdEvent>& out) {
  // Brings in whatever came due since the last frame, so events do not wait for the next draw().
  update();
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

int LocalAds::rewardSecondsLeft() const {
  if (overlay_ != Overlay::Reward || rewardEnded_) return 0;
  int64_t left = opt_.rewardMs - (now() - openedAt_);
  // Rounds up: with 5000 ms left it gives 5, with 1 ms left still 1, and 0 only when the time is
  // over.
  return left <= 0 ? 0 : int((left + 999) / 1000);
}

void LocalAds::close() {
  overlay_ = Overlay::None;
  pending_.push_back({"closed", 0});
}

// A square set 16 pixels in from the top-right corner, its side 6% of the display height but at
// least 36. At 1366 x 832 the side is 49.92, so it covers x 1300.08 to 1350 and y 16 to 65.92.
LocalAds::Rect LocalAds::closeRect() const {
  double s = std::max(36.0, dh_ * 0.06);
  return {dw_ - s - 16, 16, dw_ - 16, 16 + s};
}

bool LocalAds::handlePointer(double x, double y) {
  if (overlay_ == Overlay::Interstitial) {
    // A click during the lock, or beside the button, closes nothing but is still taken, so it does
    // not fall through to the game.
    if (now() - openedAt_ >= opt_.interstitialLockMs && closeRect().contains(x, y)) close();
    return true;
  }
  if (overlay_ == Overlay::Reward) {
    update();  // a video that just ended pays before the close
    if (closeRect().contains(x, y)) close();
    return true;
  }
  return banner_ && y >= dh_ - opt_.bannerPx;
}

void LocalAds::draw(Canvas& c, double W, double H) {
  dw_ = W;
  dh_ = H;
  update();
  // The canvas is shared with the game, so the settings changed below are kept here and put back
  // at the end.
  Color keepC = c.color();
  double keepA = c.alpha();
  Font keepF = c.font();
  HAlign keepH = c.halign();
  VAlign keepV = c.valign();
  c.setHAlign(HAlign::Center);
  c.setVAlign(VAlign::Middle);

  if (banner_) {
    double top = H - opt_.bannerPx;
    c.setAlpha(1);
    c.setColor(kTeal);
    c.fillRect(0, top, W, H);
    c.setColor(kGold);
    c.fillRect(0, top, W, top + 3);
    c.setFont(opt_.bannerPx >= 50 ? fonts::Arial24 : fonts::Arial15);
    c.setColor(kPale);
    c.drawText(W / 2, top + opt_.bannerPx / 2, "Get away first - never be the TAMZEL!");
    c.setFont(fonts::Arial15);
    c.setColor(kGold);
    c.setHAlign(HAlign::Right);
    c.drawText(W - 12, top + opt_.bannerPx / 2, "AD");
    c.setHAlign(HAlign::Center);
  }

  if (overlay_ != Overlay::None) {
    double t = double(now() - openedAt_) / 1000;
    c.setAlpha(0.92);
    c.setColor(kInk);
    c.fillRect(0, 0, W, H);
    c.setAlpha(1);
    double cw = std::min(W * 0.8, 760.0), ch = std::min(H * 0.6, 440.0);
    double x1 = W / 2 - cw / 2, y1 = H / 2 - ch / 2;
    c.setColor(kGold);
    c.fillRoundRect(x1 - 3, y1 - 3, x1 + cw + 3, y1 + ch + 3, 27);
    c.setColor(kTeal);
    c.fillRoundRect(x1, y1, x1 + cw, y1 + ch, 24);
    // A few turning cards stand in for the video.
    for (int k = 0; k < 5; ++k) {
      // 1.2566 is a fifth of a full turn in radians, which spaces the five cards evenly; t adds
      // 1.6 radians a second.
      double a = t * 1.6 + k * 1.2566;
      double px = W / 2 + std::cos(a) * cw * 0.3, py = y1 + ch * 0.42 + std::sin(a) * ch * 0.12;
      c.setColor(k % 2 ? kPale : kGold);
      c.fillRoundRect(px - 22, py - 30, px + 22, py + 30, 6);
    }
    c.setFont(fonts::cooper40);
    c.setColor(kGold);
    c.drawText(W / 2, y1 + 50, "TAMZEL");
    c.setFont(fonts::Arial24);
    c.setColor(kPale);
    if (overlay_ == Overlay::Interstitial) {
      c.drawText(W / 2, y1 + ch - 60, "Thanks for playing!#A new deal is waiting.", 32);
    } else if (!rewardEnded_) {
      // t is in seconds: at t = 2 with rewardMs 5000 the bar is 0.4 full. The clamp keeps it
      // inside its track.
      double frac = std::clamp(t * 1000 / double(opt_.rewardMs), 0.0, 1.0);
      c.drawText(W / 2, y1 + ch - 80, "Reward in " + std::to_string(rewardSecondsLeft()));
      c.setColor(kInk);
      c.fillRect(x1 + 40, y1 + ch - 40, x1 + cw - 40, y1 + ch - 28);
      c.setColor(kGold);
      c.fillRect(x1 + 40, y1 + ch - 40, x1 + 40 + (cw - 80) * frac, y1 + ch - 28);
    } else {
      c.drawText(W / 2, y1 + ch - 70, "Reward earned!#Close to go back.", 32);
    }
    // Mirrors the test in handlePointer(), so the button appears when clicks on it begin to count;
    // a reward video can be left at once.
    bool closable = overlay_ == Overlay::Reward || t * 1000 >= double(opt_.interstitialLockMs);
    if (closable) {
      Rect r = closeRect();
      c.setColor(kPale);
      c.fillCircle((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2, (r.x2 - r.x1) / 2);
      c.setColor(kInk);
      double m = (r.x2 - r.x1) * 0.3;
      c.line(r.x1 + m, r.y1 + m, r.x2 - m, r.y2 - m, 3);
      c.line(r.x2 - m, r.y1 + m, r.x1 + m, r.y2 - m, 3);
      if (overlay_ == Overlay::Reward && !rewardEnded_) {
        c.setFont(fonts::Arial15);
        c.setColor(kPale);
        c.setHAlign(HAlign::Right);
        c.drawText(r.x1 - 10, (r.y1 + r.y2) / 2, "Skip (no reward)");
      }
    }
  }
  c.setColor(keepC);
  c.setAlpha(keepA);
  c.setFont(keepF);
  c.setHAlign(keepH);
  c.setVAlign(keepV);
}

}  // namespace tz
