#include "table/Players.h"

#include <algorithm>
#include <cmath>

#include "art/Art.h"
#include "engine/World.h"
#include "profile/Photo.h"
#include "profile/Profile.h"
#include "shell/Draw.h"
#include "shell/GameState.h"
#include "table/Seats.h"
#include "table/controller.h"

namespace tz {

namespace {
constexpr double kPlayersDepth = -1000000;
constexpr double kOutAlpha = 0.4;

// A lap round the plate, one place a frame, starting at the ring's home 60 left of and 60 above
// the plate's centre: where it is from its home and which way it heads, worked out once. A whole
// number of frames to the lap, so every ring goes round the same way for ever.
constexpr int kLapFrames = 266;
struct Lap {
  double dx[kLapFrames], dy[kLapFrames], angle[kLapFrames];
};
const Lap& ring_lap() {
  static const Lap lap = [] {
    Lap l{};
    const double r = std::hypot(60.0, 60.0), deg = M_PI / 180.0;
    for (int k = 0; k < kLapFrames; ++k) {
      const double a = 225.0 + 360.0 * k / kLapFrames;
      l.dx[k] = 60 + r * std::cos(a * deg);
      l.dy[k] = 60 + r * std::sin(a * deg);
      // Heading along the chord from the frame before, as the ring is seen to move.
      const double mid = a - 180.0 / kLapFrames;
      l.angle[k] = std::remainder(-mid - 90.0, 360.0);
    }
    return l;
  }();
  return lap;
}
// The seat where face s sits: the player's own picture at his seat; at a shared deal the seat he
// took from the host gives its face to the host's.
int face_seat(int s, int local) {
  const int mine = local >= 1 && local <= 4 ? local : 1;
  return s == 1 ? mine : s == mine ? 1 : s;
}
}  // namespace

int place_of_seat(int seat, int your_number) {
  return ((seat - your_number) % 4 + 4) % 4 + 1;
}

int seat_at_place(int place, int your_number) {
  return (place - 1 + your_number - 1) % 4 + 1;
}

std::string seat1_label(const GameState& g) {
  std::string me = g.skipName ? "" : display_name(g.name);
  return me.empty() ? "YOU" : me;
}

// The right end of the widest fan, where the outer card's corner reaches, normal and large.
constexpr double kFanRight = kTableW / 2 + 476, kLargeFanRight = kTableW / 2 + 550;
// How much higher the side plates stand beside the large fan, whose outer corners reach higher.
constexpr double kLargeFanPlateLift = 70;
// In a narrow view the player's plate stands above the fan's right end, higher than seat 2's:
// the ring circling it would cross the corner of a raised outer card.
constexpr double kNarrowPlateY = 280, kLargeNarrowPlateLift = 40;

void oDrawPlayers::homes() {
  World& w = world();
  GameState& g = gs(w);
  const double W = w.screen().width;
  viewL = g.left, viewR = g.right, viewT = g.top, viewB = g.bottom;
  large_ = g.options.largeCards;
  shown_.valid = false;
  const double fanRight = large_ ? kLargeFanRight : kFanRight;
  const double sideY = g.bottom - 250 - (large_ ? kLargeFanPlateLift : 0);
  px[1] = std::min(g.right - 75, W / 2 + 530), py[1] = g.bottom - 90;
  // The plate must not lie on the fan's last card: in a wide view it moves right of it, in a
  // narrow one up.
  if (px[1] - 75 < fanRight) {
    if (g.right - 75 - 75 >= fanRight)
      px[1] = fanRight + 75;
    else
      px[1] = g.right - 75, py[1] = g.bottom - kNarrowPlateY - (large_ ? kLargeNarrowPlateLift : 0);
  }
  px[2] = std::max(g.left + 75, W / 2 - 530), py[2] = sideY;
  px[3] = W / 2 - 200, py[3] = g.top + 65;
  px[4] = std::min(g.right - 75, W / 2 + 530), py[4] = g.top + 220;
  // The rings keep to the places: a resized window makes them anew round the new ones.
  for (auto* r : w.all<oTurnRing>()) r->remove();
  for (int place = 1; place <= 4; ++place)
    w.create<oTurnRing>(px[place] - 60, py[place] - 60)->depth = depth + 1;
}

void oDrawPlayers::onCreate() {
  World& w = world();
  depth = kPlayersDepth;
  sprite = w.sprites().find("sPlate");
  homes();
  for (int s = 1; s <= 4; ++s) sx[s] = px[s], sy[s] = py[s];

  Entity* faces[5] = {
      nullptr, w.create<oCharacterChosen>(px[1], py[1]), w.create<oCharacterChosen2>(px[2], py[2]),
      w.create<oCharacterChosen3>(px[3], py[3]), w.create<oCharacterChosen4>(px[4], py[4])};
  for (int s = 1; s <= 4; ++s) {
    faces[s]->depth = depth - 1;
    face[s] = faces[s]->id();
  }
  follow();
}

void oDrawPlayers::lookUp() {
  World& w = world();
  bool same = census_ == w.census();
  for (int s = 0; s < 5; ++s) same &= face[s] == facesFor_[s];
  if (same) return;
  census_ = w.census();
  std::copy(face, face + 5, facesFor_);
  for (int s = 1; s <= 4; ++s) faces_[s] = w.byId(face[s]);
  table_ = w.find<controller>();
}

void oDrawPlayers::follow() {
  lookUp();
  int local = int(gs(world()).your_number);
  if (local >= 1 && local <= 4)
    for (int s = 1; s <= 4; ++s) {
      int place = place_of_seat(s, local);
      sx[s] = px[place], sy[s] = py[place];
    }
  for (int s = 1; s <= 4; ++s) {
    const int at = face_seat(s, local);
    if (Entity* f = faces_[s]) f->x = sx[at], f->y = sy[at];
  }
}

bool oDrawPlayers::asLeft() const {
  const GameState& g = gs(world());
  // The faces, the table and its seats' markers are all entities: while none is made or
  // removed, the census they were looked up at stays.
  if (!shown_.valid || census_ != world().census() || !same_bits(shown_.local, g.your_number))
    return false;
  for (int s = 1; s <= 4; ++s)
    if (const Entity* f = faces_[s])
      if (!same_bits(f->x, shown_.x[s]) || !same_bits(f->y, shown_.y[s]) ||
          !same_bits(f->alpha, shown_.alpha[s]))
        return false;
  return true;
}

// A shared deal may tell the seat late, so the places follow it every frame.
void oDrawPlayers::onStep() {
  GameState& g = gs(world());
  if (g.left != viewL || g.right != viewR || g.top != viewT || g.bottom != viewB ||
      g.options.largeCards != large_)
    homes();
  // Most frames nothing it follows changed, and the faces are where it left them.
  if (asLeft()) return;
  follow();  // looks the faces and the table up
  // A seat that got away fades, face and all.
  const SeatsInPlay in(world(), table_);
  for (int s = 1; s <= 4; ++s)
    if (Entity* f = faces_[s]) f->alpha = in(face_seat(s, int(g.your_number))) ? 1 : kOutAlpha;
  // Only a table tells which seats are in play; without one, follow every frame.
  shown_.valid = table_ != nullptr;
  shown_.local = g.your_number;
  for (int s = 1; s <= 4; ++s)
    if (const Entity* f = faces_[s])
      shown_.x[s] = f->x, shown_.y[s] = f->y, shown_.alpha[s] = f->alpha;
}

void oDrawPlayers::onDraw(Canvas& c) {
  GameState& g = gs(world());
  // The local player's own name at his seat; a shared deal shows the others' names at theirs.
  const std::string me = seat1_label(g);
  const int local = int(g.your_number);
  const std::string* names[5];
  for (int s = 1; s <= 4; ++s)
    names[s] = s == local || (s == 1 && local < 1) ? &me : &player_name(g, s);
  World& w = world();
  const SeatsInPlay in(w);
  for (int s = 1; s <= 4; ++s)
    c.drawSprite(sprite, g.turnPlayer == s ? 1 : 0, sx[s], sy[s], xscale, yscale, 0, col::white,
                 in(s) ? 0.9 : kOutAlpha);
  // The names sit on dark plates, in front of the turn rings that circle the seats.
  SpriteId plate = w.sprites().find("spName");
  DRAW_18(c);
  for (int s = 1; s <= 4; ++s) {
    double tw = c.textWidth(*names[s]) + 24;
    draw_sprite_stretched(c, w.sprites(), plate, 0, sx[s] - tw / 2, sy[s] + 75 - 14, tw, 28);
    draw_text_outline(c, sx[s], sy[s] + 75, *names[s], col::cyan, col::black, 0.5);
  }
  // A seat that got away says so across its plate.
  DRAW_20(c);
  for (int s = 1; s <= 4; ++s)
    if (!in(s)) draw_text_outline(c, sx[s], sy[s], "OUT", col::white, col::black, 2);
}

void oTurnRing::onCreate() {
  num = world().count<oTurnRing>();
  sprite = world().sprites().find("sRing");
  world().effect(EffectKind::Flare, x, y, EffectSize::Small, Color{255, 226, 128}, true);
  born_ = world().liveFrames();
}

void oTurnRing::onDraw(Canvas& c) {
  // The ring keeps its place; it lights for whoever sits there, so a shared deal marks the
  // right player too.
  GameState& g = gs(world());
  int local = int(g.your_number);
  if (local < 1 || local > 4) local = 1;
  if (g.turnPlayer < 1 || seat_at_place(num, local) != int(g.turnPlayer)) return;
  // Where it is on its lap follows from the frames played since it was made.
  const Lap& l = ring_lap();
  const size_t k = size_t((world().liveFrames() - born_) % kLapFrames);
  c.drawSprite(sprite, int(frame), x + l.dx[k], y + l.dy[k], xscale, yscale, l.angle[k], tint,
               alpha);
}

void oTurnbox::onCreate() {
  // Above the fan's right half, right of the cards in play: in the middle it lay over the
  // corners of the raised cards, and of every middle card of the large fan.
  x = world().screen().width / 2 + 267;
  y = 470;
  xscale = 0.8;
  sprite = world().sprites().find("sTurnbox");
  depth = -1000;
  name = "";
  gs(world()).turnPlayer = 0;
}

void oTurnbox::onTimer(int n) {
  if (n != 0) return;
  GameState& g = gs(world());
  const int s = int(g.turnPlayer);
  const int local = g.your_number >= 1 ? int(g.your_number) : 1;
  if (s == local)
    name = "Your Turn";
  else if (s >= 1 && s <= 4)
    name = player_name(g, s);
  else
    name = "";
}

void oTurnbox::onDraw(Canvas& c) {
  drawSelf(c);
  DRAW_24Hack(c);
  draw_text_outline(c, x, y, name, col::white, col::black, 1);
}

}  // namespace tz
