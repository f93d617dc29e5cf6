#pragma once
#include <string>

#include "engine/Entity.h"
#include "engine/Value.h"

namespace tz {

struct GameState;

// The face of a computer player's name, or -1 for any other name.
double computer_face(const std::string& name);
// The face a seat (2 to 4) shows when its face field is the empty text.
double seat_default_face(int seat);

// Settles a seat's face field the way the table does: -1 takes the face of the seat's name,
// the empty text takes the seat's default; anything else stays. Returns the field's number
// (-1 when the name is not a computer player's).
double resolve_seat_face(Value& field, const std::string& name, int seat);

// The face a table shows at seat 2, 3 or 4, its field left as it is.
double shown_seat_face(const GameState& g, int seat);

// The face field and name of seat 2, 3 or 4.
Value& seat_face_field(GameState& g, int seat);
const std::string& seat_name(const GameState& g, int seat);

// A face drawn from the face set by its whole part, counted round the set.
void draw_face(Canvas& c, World& w, double face, double x, double y, double scale = 1,
               double alpha = 1);

// One opponent's face (seats 2 to 4): settles the seat's face field on create and draws it.
// A name outside the table keeps -1 in the field and shows the seat's default face.
class SeatFace : public Entity {
 public:
  TZ_ENTITY(SeatFace)
  explicit SeatFace(int seat) : seat(seat) {}
  void onCreate() override;
  // The field may change under it (a shared table's faces arrive with the room).
  void onStep() override;
  void onDraw(Canvas& c) override;
  int seat;
  double face = -1;

 private:
  Value shownFrom_;
  [[gnu::noinline]] void settle();
};

}  // namespace tz
