#pragma once
#include <vector>

#include "engine/World.h"
#include "shell/GameState.h"

namespace tz {

class controller;

// The seat markers pile_01 .. pile_04: seat N is in play while its marker exists. pile_05 marks
// the waste pile while it holds cards.
class SeatMarker : public Entity {
 public:
  explicit SeatMarker(int seat, controller* table = nullptr) : seat(seat), table_(table) {}
  const char* typeName() const override;
  void onCreate() override;
  // A seat leaving the deal takes its hand with it.
  void onRemove() override;
  void onDraw(Canvas&) override {}
  const int seat;

 private:
  controller* table_;
};

inline constexpr int kWaste = 5;

// Whether seat n (1..4) is in play, or for n = 5 whether the waste marker exists.
bool seat_in_play(World& w, int n);
// The same for several seats in one frame, looking the table up once.
class SeatsInPlay {
 public:
  explicit SeatsInPlay(World& w);
  SeatsInPlay(World& w, const controller* table) : w_(w), table_(table) {}
  bool operator()(int n) const;

 private:
  World& w_;
  const controller* table_;
};
// The Take and Skip strips' place: under the right seat's name, inside the view however narrow.
void place_under_right_seat(Entity& e);
void remove_marker(World& w, int n);

// The first seat in play after s in the order of play; s itself when it is alone.
int next_active_seat(World& w, int s);

std::vector<EntityId>& hand_of(GameState& g, int seat);  // pile1 .. pile4
double& value_field(GameState& g, int seat);             // p1 .. p4
EntityId& played_at(GameState& g, int place);            // obj_1 .. obj_4

}  // namespace tz
