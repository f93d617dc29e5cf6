#pragma once
#include <cstdint>
#include <string>

#include "engine/Entity.h"

namespace tz {

class controller;

// The 52 card types, in the fixed deck order: index (suit - 1) * 13 + rank - 1.
enum CardId : uint8_t {
  card_01a,
  card_02a,
  card_03a,
  card_04a,
  card_05a,
  card_06a,
  card_07a,
  card_08a,
  card_09a,
  card_10a,
  card_11a,
  card_12a,
  card_13a,
  card_01b,
  card_02b,
  card_03b,
  card_04b,
  card_05b,
  card_06b,
  card_07b,
  card_08b,
  card_09b,
  card_10b,
  card_11b,
  card_12b,
  card_13b,
  card_01c,
  card_02c,
  card_03c,
  card_04c,
  card_05c,
  card_06c,
  card_07c,
  card_08c,
  card_09c,
  card_10c,
  card_11c,
  card_12c,
  card_13c,
  card_01d,
  card_02d,
  card_03d,
  card_04d,
  card_05d,
  card_06d,
  card_07d,
  card_08d,
  card_09d,
  card_10d,
  card_11d,
  card_12d,
  card_13d,
};
inline constexpr int kCards = 52;
// The fan stands this much higher than on a phone, where its lower edge may run off the screen:
// in a window the lowest corner of its outer cards stays inside the view.
inline constexpr double kFanLift = 64;
// How much larger the player's fan is drawn with the large-card option.
inline constexpr double kLargeCard = 1.15;
inline constexpr double kLargeFanLift = 50;

const char* card_name(CardId c);  // "card_01a" .. "card_13d"
inline int card_suit(CardId c) {
  return int(c) / 13 + 1;
}
inline int card_img(CardId c) {
  return int(c);
}
// 2..14, the ace counting 14.
inline int keemat_of_img(int img) {
  int k = 1 + img % 13;
  return k == 1 ? 14 : k;
}
// Card order: suit 1 before suit 4, and within a suit 2 up to the ace.
inline int card_order(CardId c) {
  return (card_suit(c) - 1) * 13 + keemat_of_img(card_img(c)) - 2;
}

// One card of the deck. Its motion state (dead): 0 at rest in a hand, 1 flying to the middle,
// 2 lying in the middle, 3 at the waste pile or leaving it (khich 1).
class Card : public Entity {
 public:
  Card(controller* owner, CardId card, int pos);
  const char* typeName() const override { return card_name(card); }
  void onCreate() override;
  void onStep() override;
  void onWake() override;
  // Its timers lay it out or drop its choice: itself only.
  bool timerWakesWhatItTouches() const override { return true; }
  // What its step reads besides its own fields, its table watches (controller::onStep), and
  // whoever writes its fields wakes it first.
  bool keepsToItself() const override { return true; }
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;
  void onHold() override;
  void onLeave() override;
  void onRelease() override;
  bool acceptsPress() const override;

  // Puts it at its place in its hand (timer 0 does this).
  void layOut();
  int order() const { return card_order(card); }

  // Where it is drawn: the place it eases after. A card at rest sleeps and works out the easing
  // it slept through when it wakes or is asked.
  double drawX() {
    settle();
    return drawX_.at;
  }
  double drawY() {
    settle();
    return drawY_.at;
  }
  void setDrawn(double dx, double dy) {
    wake();
    drawX_.put(dx);
    drawY_.put(dy);
  }

  // One coordinate of the drawn place: a tenth of the way to its target a frame, worked out from
  // the frames since the target was set, so any number of frames costs the same.
  struct Ease {
    double at = 0;
    void toward(double to, uint64_t frames = 1);
    void hold() { on_ = false; }
    void put(double v) {
      at = v;
      on_ = false;
    }

   private:
    double from_ = 0, to_ = 0;
    uint64_t n_ = 0;
    bool on_ = false;
  };

  // The fields every step reads come first, on the card's own first cache lines.
  // suit, img and keemat follow from the card and are set once, at its creation.
  const CardId card;
  int suit = 1, img = 0, keemat = 0, pos = 0, p = 0;
  int dead = 0, khich = 0, picked = 0, selected = 0;
  int prev_p = 0, current_p = 0;
  double xx = 0, yy = 0;
  double fanAngle = 90;  // its own direction on the fan at the last layout

 private:
  controller* owner_;

 public:
  double card_ang = 90, ang_diff = 3.1;

 private:
  Ease drawX_, drawY_;
  // What a step may change besides the easing: a step that leaves it as it was is at rest.
  struct Rest {
    double v[17];
    bool operator==(const Rest& o) const;
  };
  Rest rest() const;
  void settle();
  // One step of a flight; true once it got there.
  bool flyTo(double tx, double ty);
  // The cosine and sine of fanAngle, worked out again only when it changed.
  void fanTrig();
  double fanY() const;
  double fanTrigAngle_ = 0, fanCos_ = 0, fanSin_ = 0;
  bool fanTrigKnown_ = false;
  SpriteId back_ = -1, faces4_ = -1;
};

}  // namespace tz
