/*
 * Ties seat numbers to their markers, hands and values, and answers who is in play. A SeatMarker
 * enters itself in the controller when created; its removal empties the seat's hand and lowers
 * max_turns, so remove_marker takes a seat out of the deal. Questions about play go to the
 * controller, or to a search of the markers when there is none.
 */
#include "table/Seats.h"

#include <algorithm>

#include "shell/GameState.h"
#include "table/controller.h"

namespace tz {

const char* SeatMarker::typeName() const {
  static const char* names[] = {"pile_00", "pile_01", "pile_02", "pile_03", "pile_04", "pile_05"};
  return seat >= 1 && seat <= 5 ? names[seat] : names[0];
}

void SeatMarker::onCreate() {
  if (!table_) table_ = world().find<controller>();
  if (table_) table_->markers_[size_t(seat)] = this;
}

void SeatMarker::onRemove() {
  // The slot is cleared only while it still points here, so a newer marker for the same seat keeps
  // its entry.
  if (table_ && table_->markers_[size_t(seat)] == this) table_->markers_[size_t(seat)] = nullptr;
  // The waste has no hand: hand_of(g, 5) would fall to its default and empty seat 4's.
  if (seat == kWaste) return;
  GameState& g = gs(world());
  hand_of(g, seat).clear();
  g.max_turns -= 1;
}

bool seat_in_play(World& w, int n) {
  // The table keeps its seats' markers: the faces and plates ask every frame.
  if (controller* table = w.find<controller>()) return table->inPlay(n);
  for (SeatMarker* m : w.all<SeatMarker>())
    if (m->seat == n) return true;
  return false;
}

SeatsInPlay::SeatsInPlay(World& w) : w_(w), table_(w.find<controller>()) {}

bool SeatsInPlay::operator()(int n) const {
  return table_ ? table_->inPlay(n) : seat_in_play(w_, n);
}

void remove_marker(World& w, int n) {
  for (SeatMarker* m : w.all<SeatMarker>())
    if (m->seat == n) m->remove();
}

// From seat 3 the order is 4, 1, 2.
int next_active_seat(World& w, int s) {
  // Two tries, then the last seat of the three whether or not it is in play.
  int a = s % 4 + 1, b = a % 4 + 1, c = b % 4 + 1;
  controller* table = w.find<controller>();
  auto in = [&](int n) { return table ? table->inPlay(n) : seat_in_play(w, n); };
  if (in(a)) return a;
  if (in(b)) return b;
  return c;
}

std::vector<EntityId>& hand_of(GameState& g, int seat) {
  switch (seat) {
    case 1:
      return g.pile1;
    case 2:
      return g.pile2;
    case 3:
      return g.pile3;
    default:
      return g.pile4;
  }
}

double& value_field(GameState& g, int seat) {
  switch (seat) {
    case 1:
      return g.p1;
    case 2:
      return g.p2;
    case 3:
      return g.p3;
    default:
      return g.p4;
  }
}

EntityId& played_at(GameState& g, int place) {
  switch (place) {
    case 1:
      return g.obj_1;
    case 2:
      return g.obj_2;
    case 3:
      return g.obj_3;
    default:
      return g.obj_4;
  }
}

void place_under_right_seat(Entity& e) {
  // The 1210 holds until the view's right edge is below 1285; at 1200 x becomes 1125.
  e.x = std::min(1210.0, gs(e.world()).right - 75);
  e.y = 345;
}

}  // namespace tz
