#pragma once
#include <string>

#include "engine/Entity.h"

namespace tz {

// The felt under the cards.
class oTable : public Entity {
 public:
  TZ_ENTITY(oTable)
  void onCreate() override;
  void onDraw(Canvas& c) override;
};

// The star of a thola, for the rest of its round.
class othola : public Entity {
 public:
  TZ_ENTITY(othola)
  void onCreate() override;
  void onRemove() override;
};

// A card that may not be played: a mark at the pointer for 50 frames.
class oWrong : public Entity {
 public:
  TZ_ENTITY(oWrong)
  void onCreate() override;
  void onTimer(int n) override;
};

// The local player's turn: a ring pulsing at the bottom of the table while it lasts.
class yourturn : public Entity {
 public:
  TZ_ENTITY(yourturn)
  void onCreate() override;
  void onRemove() override;
  void onDraw(Canvas&) override {}
};

class o_Ring : public Entity {
 public:
  TZ_ENTITY(o_Ring)
  void onCreate() override;
  void onTimer(int n) override;
  bool timerWakesWhatItTouches() const override { return true; }
  void onDraw(Canvas&) override {}
};

// A shared table being pulled from the score service: a short slide at the top left.
class oPulling : public Entity {
 public:
  TZ_ENTITY(oPulling)
  void onCreate() override;
  void onStep() override;
  void onDraw(Canvas& c) override;
};

}  // namespace tz
