#pragma once
#include "engine/Entity.h"
#include "shell/Counters.h"

namespace tz {

// The point the online boards are drawn from; it follows the shared centre yy.
class oBoardScore : public Entity {
 public:
  TZ_ENTITY(oBoardScore)
  void onCreate() override;
  void onStep() override;
  void onEndStep() override;
  // Above 0: the board column keeps this far from the view's right edge, moving left of its
  // place when the view is narrower.
  double clearOfRight = 0;

 private:
  void follow();
};

// Told once the deal's score is stored; an entity of the online folder on the deal-score screen
// answers for it and sends the new total to the score service.
class DealScoreSender {
 public:
  virtual ~DealScoreSender() = default;
  virtual void dealStored() = 0;
};

// The score of the deal just played: computed 5 frames after it is created (step A), awarded
// and stored 5 frames later (step B), then shown with counters that run up to the values.
class oThisDeal : public Entity, public DealScoreKeeper {
 public:
  TZ_ENTITY(oThisDeal)
  void storeAgain() override { setTimer(1, 1); }
  void onCreate() override;
  void onTimer(int n) override;
  void onStep() override;
  void onDraw(Canvas& c) override;
  void onKeyRelease(int k) override;
  // Leaving in the first frames (back, a restart) still counts and stores the deal.
  void onScreenEnd() override;
  void stepA();
  void stepB();

  double energyBonus = 0;
  double drawScore = 0, drawTodayScore = 0, drawThisDealScore = 0, drawEnergyBonus = 0;
  bool counted = false;  // step A has run once
  bool stored = false;   // step B has run once
};

}  // namespace tz
