#pragma once
#include <string>
#include <vector>

#include "shell/Button.h"
#include "shell/Faces.h"
#include "table/Card.h"

namespace tz {

// The seat the left (seat 2, else 3) or the right (seat 4, else 3) choice takes from.
int take_target(World& w, bool right);

// The offer to take a neighbour's hand while the local player is about to lead; any tap ends it.
class o_Take : public Entity {
 public:
  TZ_ENTITY(o_Take)
  void onCreate() override;
  void onStep() override;
  void onPress() override;
  void onLeave() override;
  void onRelease() override;
  void onGlobalRelease() override;
  void onDraw(Canvas& c) override;
  // Opens the take dialog and ends the offer, as a tap on it does.
  void open();
  int press = 0;
};

// The take dialog: whose hand, left or right.
class o_takeCards : public Entity {
 public:
  TZ_ENTITY(o_takeCards)
  explicit o_takeCards(int pickAfter = 1) : pickAfter(pickAfter) {}
  void onCreate() override;
  void onRemove() override;
  void onDraw(Canvas& c) override;
  // Set once a choice is released: the transfer runs to its end.
  bool taking = false;
  // The card input it gives back on closing: what it was when the dialog opened, or open once
  // the local player's turn has begun meanwhile.
  int pickAfter;
};

// A choice of the dialog. Timer 1 moves one card a frame, timer 2 closes the seat.
class TakeChoice : public Entity {
 public:
  explicit TakeChoice(bool right) : right(right) {}
  void onCreate() override;
  void onPress() override;
  void onLeave() override;
  void onRelease() override;
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;
  const bool right;
  int target = 0;
  std::string txt;
  int press = 0;

 private:
  void finish();
  std::vector<CardId> taken_;  // in the order they came over
};

class o_Yes : public TakeChoice {
 public:
  TZ_ENTITY(o_Yes)
  o_Yes() : TakeChoice(false) {}
};
class o_Yes2 : public TakeChoice {
 public:
  TZ_ENTITY(o_Yes2)
  o_Yes2() : TakeChoice(true) {}
};

// The faces on the choices.
class oCharacterTake2 : public SeatFace {
 public:
  TZ_ENTITY(oCharacterTake2)
  oCharacterTake2() : SeatFace(2) {}
};
class oCharacterTake3 : public SeatFace {
 public:
  TZ_ENTITY(oCharacterTake3)
  oCharacterTake3() : SeatFace(3) {}
};
class oCharacterTake4 : public SeatFace {
 public:
  TZ_ENTITY(oCharacterTake4)
  oCharacterTake4() : SeatFace(4) {}
};

// The small close cross in a dialog's corner.
void close_cross(Button& b);

// Closes the take dialog without a take.
class o_exitTake : public Button {
 public:
  TZ_ENTITY(o_exitTake)
  void onCreate() override;
  void onClick() override;
};

}  // namespace tz
