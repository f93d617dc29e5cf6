/*
 * Chooses and draws the opponents' faces. A seat's field in GameState holds a face number, -1 or
 * the empty text; resolve_seat_face replaces the last two and writes the result back into the
 * field. SeatFace repeats this when the field changes, and draw_face turns the number into a
 * frame.
 */
#include "shell/Faces.h"

#include <cmath>

#include "shell/GameState.h"

namespace tz {

double computer_face(const std::string& name) {
  static const struct {
    const char* name;
    double face;
  } table[] = {{"POPY", 50}, {"BABBU", 30}, {"BALLU", 17},  {"SANTA", 31}, {"BANTA", 40},
               {"TEJA", 46}, {"KARMA", 91}, {"BHOLA", 100}, {"BIKAR", 102}};
  for (auto& t : table)
    if (name == t.name) return t.face;
  return -1;
}

double seat_default_face(int seat) {
  switch (seat) {
    case 2:
      return 92;
    case 3:
      return 68;
    case 4:
      return 107;
  }
  return -1;
}

double resolve_seat_face(Value& field, const std::string& name, int seat) {
  // -1 with the name TEJA becomes 46; an unknown name writes -1 again, which the callers here
  // replace with the seat's default without storing it.
  if (field.isNumber() && field.num() == -1)
    field = computer_face(name);
  else if (field.isText() && field.str().empty())
    field = seat_default_face(seat);
  return std::floor(field.num());
}

Value& seat_face_field(GameState& g, int seat) {
  return seat == 2 ? g.myPhoto2 : seat == 3 ? g.myPhoto3 : g.myPhoto4;
}

const std::string& seat_name(const GameState& g, int seat) {
  return seat == 2 ? g.n2 : seat == 3 ? g.n3 : g.n4;
}

void draw_face(Canvas& c, World& w, double face, double x, double y, double scale, double alpha) {
  SpriteId s = w.sprites().find("sUniqFaces");
  const SpriteInfo* si = w.sprites().info(s);
  // The form !(face >= 0) turns NaN away along with the negatives, which face >= 0 alone tells
  // apart from real numbers.
  if (!si || si->frames < 1 || !(face >= 0) || !std::isfinite(face)) return;
  int n = si->frames;
  // Round the set in floating point: a stored number may be far beyond an int.
  int f = int(std::fmod(std::floor(face), double(n)));
  c.drawSprite(s, f, x, y, scale, scale, 0, col::white, alpha);
}

double shown_seat_face(const GameState& g, int seat) {
  // A copy, so that resolving writes here and not into the shared field.
  Value field = seat == 2 ? g.myPhoto2 : seat == 3 ? g.myPhoto3 : g.myPhoto4;
  double f = resolve_seat_face(field, seat_name(g, seat), seat);
  return f < 0 ? seat_default_face(seat) : f;
}

void SeatFace::onCreate() {
  sprite = world().sprites().find("sUniqFaces");
  onStep();
}

void SeatFace::onStep() {
  // Most frames the field is what it was.
  if (face >= 0 && seat_face_field(gs(world()), seat) == shownFrom_) return;
  settle();
}

void SeatFace::settle() {
  GameState& g = gs(world());
  Value& field = seat_face_field(g, seat);
  face = resolve_seat_face(field, seat_name(g, seat), seat);
  if (face < 0) face = seat_default_face(seat);
  // Taken after resolving, which may rewrite the field; a copy from before would differ on the
  // next step and settle again.
  shownFrom_ = field;
}

void SeatFace::onDraw(Canvas& c) {
  draw_face(c, world(), face, x, y, xscale, alpha);
}

}  // namespace tz
