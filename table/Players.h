#pragma once
#include <string>

#include "engine/Entity.h"
#include "shell/Faces.h"

namespace tz {

struct GameState;
class controller;

// Seat s is drawn at place ((s - your_number) mod 4) + 1; the local player is always at place 1.
int place_of_seat(int seat, int your_number);
int seat_at_place(int place, int your_number);
// Seat 1's name plate: the display name, or "YOU" without one.
std::string seat1_label(const GameState& g);

// Places, plates and names of the four seats; the plate of the seat whose turn it is is lit.
class oDrawPlayers : public Entity {
 public:
  TZ_ENTITY(oDrawPlayers)
  void onCreate() override;
  void onStep() override;
  void onDraw(Canvas& c) override;
  double px[5] = {}, py[5] = {};  // home places 1..4, for the view they were worked out for
  double sx[5] = {}, sy[5] = {};  // where seats 1..4 are drawn now
  EntityId face[5] = {};          // the faces of seats 1..4

  double viewL = 0, viewR = 0, viewT = 0, viewB = 0;
  bool large_ = false;  // the fan the places were worked out for

 private:
  void homes();
  void follow();
  // The faces and the table, looked up again only when an entity was made or removed.
  Entity* faces_[5] = {};
  EntityId facesFor_[5] = {};
  const controller* table_ = nullptr;
  uint64_t census_ = ~uint64_t(0);
  void lookUp();
  // What the faces were last set from and to: while it all holds, a step has nothing to do.
  struct Shown {
    bool valid = false;
    double local = 0;
    double x[5] = {}, y[5] = {}, alpha[5] = {};
  } shown_;
  bool asLeft() const;
};

// The faces of seats 2 to 4, by name or by the seat's default.
class oCharacterChosen2 : public SeatFace {
 public:
  TZ_ENTITY(oCharacterChosen2)
  oCharacterChosen2() : SeatFace(2) {}
};
class oCharacterChosen3 : public SeatFace {
 public:
  TZ_ENTITY(oCharacterChosen3)
  oCharacterChosen3() : SeatFace(3) {}
};
class oCharacterChosen4 : public SeatFace {
 public:
  TZ_ENTITY(oCharacterChosen4)
  oCharacterChosen4() : SeatFace(4) {}
};

// A ring circling a place for ever; shown while the seat drawn there has the turn. It stays at
// its home (its x and y) and is drawn where its lap has brought it.
class oTurnRing : public Entity {
 public:
  TZ_ENTITY(oTurnRing)
  void onCreate() override;
  void onDraw(Canvas& c) override;
  int num = 0;

 private:
  uint64_t born_ = 0;  // the live frame it was made in
};

// Whose turn it is; timer 0 refreshes the text.
class oTurnbox : public Entity {
 public:
  TZ_ENTITY(oTurnbox)
  void onCreate() override;
  void onTimer(int n) override;
  bool timerWakesWhatItTouches() const override { return true; }
  void onDraw(Canvas& c) override;
  std::string name;
};

}  // namespace tz
