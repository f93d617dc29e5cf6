/*
 * Paints the backgrounds, panels, buttons and badges of the interface with the PaintKit shapes.
 * ui_painter maps a sprite name to a painter, which gets the canvas, the sprite's size and a frame
 * number and draws the picture from back to front. The frame picks a state such as pressed, lit or
 * a row's rank. Painters share only the constant colours and small helpers such as board_panel and
 * arrow_shape, and scattered details come from hash01, so repainting a frame makes the same calls.
 * felt and menu_back paint full backgrounds and stand outside the name table.
 */
#include <cmath>
#include <map>

#include "art/PaintKit.h"
#include "art/Painters.h"

namespace tz::art {

namespace {

// The shared gold: light for upper edges, deep for lower edges and rims, the middle tone for
// faces.
const Color kGold = Color::hex(0xF2C14E), kGoldDeep = Color::hex(0x9C6B12),
            kGoldLight = Color::hex(0xFFF0B3);
const Color kInk = Color::hex(0x1B1530);

// Returns a double, so the halves and fractions taken in the painters do not round down.
double W(const SpriteInfo& s) {
  return s.w;
}
double H(const SpriteInfo& s) {
  return s.h;
}

// Tiny specks of light and shadow: the nap of cloth, the grain of paper.
void specks(Canvas& c, double w, double h, int n, double a, uint32_t seed) {
  std::vector<Vertex> v;
  v.reserve(size_t(n) * 6);
  for (int i = 0; i < n; ++i) {
    // Each speck uses three neighbouring hash inputs, so stepping by 3 keeps specks from sharing
    // values. The same seed gives the same grain.
    double x = hash01(seed + uint32_t(i) * 3) * w, y = hash01(seed + uint32_t(i) * 3 + 1) * h;
    double r = hash01(seed + uint32_t(i) * 3 + 2);
    // r does three jobs: it picks dark or light, sets the strength and, above 0.8, doubles the
    // size. With a = 0.06 the alpha runs from 0.024 to 0.084.
    Color col = alpha(r < 0.5 ? col::black : col::white, a * (0.4 + r));
    double s = 1 + (r > 0.8);
    Vertex p{float(x), float(y), col}, q{float(x + s), float(y), col},
        u{float(x + s), float(y + s), col}, z{float(x), float(y + s), col};
    v.insert(v.end(), {p, q, u, p, u, z});
  }
  // All specks go out in one call; felt alone has 16000 of them, two triangles each.
  c.fillTriangles(v);
}

// Fills the whole box, so the caller must paint its own face over the middle. The second layer is
// inset by 0.3 of t with its radius reduced alike; t = 14 leaves a bright edge 4.2 wide.
void gold_frame(Canvas& c, double x1, double y1, double x2, double y2, double r, double t) {
  round_vgrad(c, x1, y1, x2, y2, r, kGoldLight, kGoldDeep);
  round_vgrad(c, x1 + t * 0.3, y1 + t * 0.3, x2 - t * 0.3, y2 - t * 0.3, r - t * 0.3, kGold,
              shade(kGoldDeep, 1.1));
}

void board_panel(Canvas& c, double x1, double y1, double x2, double y2, double r, Color top,
                 Color bot) {
  // The shadow reaches 2 past x2 and 4 past y2, so callers must leave that much of the sprite free
  // on the right and below.
  round_rect(c, x1 + 4, y1 + 8, x2 + 2, y2 + 4, r, alpha(col::black, 0.45));
  gold_frame(c, x1, y1, x2, y2, r, 14);
  // Covers the gold except for a border 12 wide.
  round_vgrad(c, x1 + 12, y1 + 12, x2 - 12, y2 - 12, r - 10, top, bot);
  // A hairline 6 inside the face. It is translucent, so stroke leaves out the round joins.
  stroke(c, round_rect_pts(x1 + 18, y1 + 18, x2 - 18, y2 - 18, r - 14, 6), 1.5,
         alpha(kGoldLight, 0.45), true);
  // A soft light across the top.
  round_vgrad(c, x1 + 14, y1 + 14, x2 - 14, y1 + (y2 - y1) * 0.35, r - 12, alpha(col::white, 0.14),
              alpha(col::white, 0));
}

void stud(Canvas& c, double x, double y, double r) {
  circle(c, x, y + 1, r, alpha(col::black, 0.4), 20);
  // The hub lies up and to the left of the middle, so the stud looks lit from there.
  fan_radial(c, ellipse_pts(x, y, r, r, 20), {x - r * 0.3, y - r * 0.3}, kGoldLight, kGoldDeep);
}

void p_button_big(Canvas& c, const SpriteInfo& s, int f) {
  // Face and shadow are both H - 8 high, so this radius is exactly half and the ends become full
  // half circles.
  glossy(c, 2, 2, W(s) - 2, H(s) - 2, (H(s) - 8) / 2, Color::hex(0xA8500E), f == 1);
}
void p_button(Canvas& c, const SpriteInfo& s, int f) {
  glossy(c, 2, 2, W(s) - 2, H(s) - 2, 22, Color::hex(0x17603E), f == 1);
}

void p_close(Canvas& c, const SpriteInfo& s, int f) {
  double cx = W(s) / 2, cy = H(s) / 2, r = W(s) / 2 - 4;
  glossy_disc(c, cx, cy, r, Color::hex(0xD7263D), f == 1);
  // The cross follows the disc, which glossy_disc places 2 above the centre or 2 below when
  // pressed.
  double d = r * 0.42, y = cy + (f == 1 ? 2 : -2);
  thick_line(c, cx - d, y - d, cx + d, y + d, r * 0.3, col::white);
  thick_line(c, cx - d, y + d, cx + d, y - d, r * 0.3, col::white);
  circle(c, cx, y, r * 0.15, col::white, 12);
}

// Points right, seven corners from the tail's top round to its bottom. The corners where shaft
// meets head are hollow, so it has to be filled with poly.
std::vector<Pt> arrow_shape(double cx, double cy, double r) {
  return {{cx - r * 0.55, cy - r * 0.2},  {cx + r * 0.05, cy - r * 0.2},
          {cx + r * 0.05, cy - r * 0.52}, {cx + r * 0.62, cy},
          {cx + r * 0.05, cy + r * 0.52}, {cx + r * 0.05, cy + r * 0.2},
          {cx - r * 0.55, cy + r * 0.2}};
}

void p_arrow(Canvas& c, const SpriteInfo& s, int f) {
  double cx = W(s) / 2, cy = H(s) / 2, r = W(s) / 2 - 5;
  glossy_disc(c, cx, cy, r, Color::hex(0x3FA34D), f == 1);
  double y = cy + (f == 1 ? 2 : -2);
  // The shadow is the same arrow moved by (1, 2) and must be drawn before the white one.
  poly(c, arrow_shape(cx + 1, y + 2, r), alpha(col::black, 0.3));
  poly(c, arrow_shape(cx, y, r), col::white);
}

void p_back_btn(Canvas& c, const SpriteInfo& s, int f) {
  double cx = W(s) / 2, cy = H(s) / 2, r = W(s) / 2 - 5;
  glossy_disc(c, cx, cy, r, Color::hex(0x5B5FC7), f == 1);
  double y = cy + (f == 1 ? 2 : -2);
  // The arrow is built round the origin because Xf turns about it; built at (cx, y) it would swing
  // away from the disc. The half turn makes it point left.
  auto p = transform(arrow_shape(0, 0, r), Xf{cx, y, 1, 180});
  // The offset is in the Xf's centre, after the turn, so this shadow still falls down and right
  // like the one in p_arrow.
  poly(c, transform(arrow_shape(0, 0, r), Xf{cx + 1, y + 2, 1, 180}), alpha(col::black, 0.3));
  poly(c, p, col::white);
}

void p_key(Canvas& c, const SpriteInfo& s, int f) {
  bool down = f == 1;
  double w = W(s), h = H(s), off = down ? 3 : 0;
  // The shadow stays in place while the two key layers drop by 3, which leaves 1 of it below the
  // pressed key.
  round_rect(c, 3, 6, w - 3, h - 2, 10, alpha(col::black, 0.4));
  // Dark keys: the letters on them are white.
  round_vgrad(c, 3, 3 + off, w - 3, h - 6 + off, 10, Color::hex(0x7A82A0), Color::hex(0x2A2F44));
  // The top face stops 6 above the lower edge of the key's body but only 2 below its upper edge,
  // so the body shows as a thick front lip.
  round_vgrad(c, 7, 5 + off, w - 7, h - 12 + off, 8,
              down ? Color::hex(0x262B40) : Color::hex(0x3C4462),
              down ? Color::hex(0x1A1E30) : Color::hex(0x262B40));
}

void p_board(Canvas& c, const SpriteInfo& s, int) {
  double w = W(s), h = H(s);
  // The margins of 8 and 10 leave room for the shadow that board_panel lets out on the right and
  // below.
  board_panel(c, 6, 6, w - 8, h - 10, 40, Color::hex(0x271C5A), Color::hex(0x140E36));
  // The studs sit 24 inside each frame edge: 6 + 24 = 30 on the left, w - 8 - 24 = w - 32 on the
  // right, h - 10 - 24 = h - 34 below.
  for (double x : {30.0, w - 32})
    for (double y : {30.0, h - 34}) stud(c, x, y, 7);
}

// Three-slice panels: the middle columns must be the same all the way across.
void p_slice_light(Canvas& c, const SpriteInfo& s, int) {
  // Curves end within 3 + r, at most 47, of either side, and the columns between depend on height
  // alone. Details added there would be smeared when the middle is stretched. The cap by height
  // keeps low panels rounded.
  double w = W(s), h = H(s), r = std::min(44.0, h / 2 - 4);
  round_rect(c, 3, 7, w - 3, h - 1, r, alpha(col::black, 0.35));
  round_vgrad(c, 2, 2, w - 2, h - 5, r, kGoldLight, kGoldDeep);
  round_vgrad(c, 7, 7, w - 7, h - 10, r - 5, Color::hex(0xFFF8E6), Color::hex(0xF0D9A4));
  // The shine starts 20 in and has radius 14, so its own curves end at 34, still inside the end
  // slices.
  round_vgrad(c, 20, 9, w - 20, 9 + (h - 20) * 0.45, 14, alpha(col::white, 0.5),
              alpha(col::white, 0));
}
void p_slice_dark(Canvas& c, const SpriteInfo& s, int) {
  // The same rule as for the light panel, with the curves ending within 43 of the sides.
  double w = W(s), h = H(s), r = std::min(40.0, h / 2 - 3);
  round_rect(c, 3, 6, w - 3, h - 1, r, alpha(col::black, 0.35));
  round_vgrad(c, 2, 2, w - 2, h - 4, r, Color::hex(0x8FA8FF), Color::hex(0x2B3A8C));
  round_vgrad(c, 5, 5, w - 5, h - 7, r - 3, Color::hex(0x141A46), Color::hex(0x0A0E2A));
  round_vgrad(c, 18, 7, w - 18, 7 + (h - 14) * 0.45, 12, alpha(col::white, 0.18),
              alpha(col::white, 0));
}
void p_back01(Canvas& c, const SpriteInfo& s, int) {
  double w = W(s), h = H(s);
  round_rect(c, 4, 8, w - 2, h - 1, 40, alpha(col::black, 0.4));
  round_vgrad(c, 2, 2, w - 4, h - 6, 40, kGoldLight, kGoldDeep);
  // At 0.96 alpha a trace of the gold underneath tints the face, so the gold layer has to come
  // first.
  round_vgrad(c, 9, 9, w - 11, h - 13, 34, alpha(Color::hex(0x2C1F62), 0.96),
              alpha(Color::hex(0x160F38), 0.96));
  // The shine ends at a fixed height of 200 instead of a share of h, so it looks alike on panels
  // of different heights.
  round_vgrad(c, 14, 14, w - 16, 200, 30, alpha(col::white, 0.12), alpha(col::white, 0));
}

void p_plate(Canvas& c, const SpriteInfo& s, int f) {
  // The radii here are plain units rather than shares of the sprite: the lit halo reaches 75 from
  // the centre and so needs a sprite of 150.
  double cx = W(s) / 2, cy = H(s) / 2;
  if (f == 1) {
    glow(c, cx, cy, 75, alpha(Color::hex(0xFFD54A), 0.95), 64);
    glow(c, cx, cy, 66, alpha(Color::hex(0xFFF6C0), 0.7), 64);
  } else {
    glow(c, cx, cy, 72, alpha(col::black, 0.55), 64);
  }
  Color rimTop = f ? Color::hex(0xFFF3B0) : Color::hex(0x9AA3B8);
  Color rimBot = f ? Color::hex(0xC27C0E) : Color::hex(0x3A4056);
  fan_vgrad(c, ellipse_pts(cx, cy, 60, 60, 64), cy - 60, cy + 60, rimTop, rimBot);
  // Dark above and light below, the reverse of the rim, which makes the inner ring look sunk into
  // it.
  fan_vgrad(c, ellipse_pts(cx, cy, 54, 54, 64), cy - 54, cy + 54,
            f ? Color::hex(0x8A4B00) : Color::hex(0x1C2030),
            f ? Color::hex(0xF2B33D) : Color::hex(0x50587A));
  circle(c, cx, cy, 51, f ? Color::hex(0x3D2A10) : Color::hex(0x141826), 64);
  for (int i = 0; i < 12; ++i) {
    // Twelve beads 30 degrees apart at radius 57, the middle of the rim between 54 and 60.
    Pt p = Xf{cx, cy, 1, i * 30.0}({57, 0});
    circle(c, p.x, p.y, 1.6, f ? col::white : alpha(col::white, 0.45), 10);
  }
}

void p_name(Canvas& c, const SpriteInfo& s, int f) {
  double w = W(s), h = H(s);
  // Half the height as radius gives round ends. The face is inset by 2 with its radius cut by 2,
  // leaving an even rim; it is gold for the lit frame and pale blue otherwise.
  round_rect(c, 1, 1, w - 1, h - 1, h / 2 - 1, f ? kGoldDeep : alpha(Color::hex(0x8090C0), 0.9));
  round_vgrad(c, 3, 3, w - 3, h - 3, h / 2 - 3,
              f ? Color::hex(0xFFD35C) : alpha(Color::hex(0x1E2448), 0.88),
              f ? Color::hex(0xC78512) : alpha(Color::hex(0x0C0F22), 0.88));
  round_vgrad(c, 8, 4, w - 8, h / 2, h / 4, alpha(col::white, 0.22), alpha(col::white, 0));
}

void p_ring(Canvas& c, const SpriteInfo& s, int) {
  double cx = W(s) / 2, cy = H(s) / 2, r = W(s) / 2;
  glow(c, cx, cy, r, alpha(Color::hex(0xFFB000), 0.6), 40);
  ring(c, cx, cy, r * 0.72, r * 0.2, Color::hex(0xFFA000), 40);
  // The outer band covers 0.52 to 0.72 of r and this one 0.58 to 0.66, so both run along 0.62 and
  // the pale core stays centred in the orange.
  ring(c, cx, cy, r * 0.66, r * 0.08, Color::hex(0xFFF2A0), 40);
  // A bright head in the direction of travel.
  glow(c, cx + r * 0.6, cy, r * 0.42, col::white, 24);
}

void p_star(Canvas& c, const SpriteInfo& s, int) {
  double cx = W(s) / 2, cy = H(s) / 2 + 3, r = W(s) / 2;
  glow(c, cx, cy, r, alpha(Color::hex(0xFFE066), 0.7), 48);
  for (int i = 0; i < 10; ++i) {
    // Ten rays 36 degrees apart. The offset of 18 sends every second one out through a star point
    // and the others through the notches.
    Xf xf{cx, cy, 1, i * 36.0 + 18};
    poly(c, {xf({r * 0.2, -2}), xf({r * 0.98, 0}), xf({r * 0.2, 2})}, alpha(col::white, 0.35));
  }
  auto outer = star_pts(cx, cy, r * 0.82, r * 0.36, 5, 0);
  fan(c, star_pts(cx + 2, cy + 4, r * 0.82, r * 0.36, 5, 0), alpha(col::black, 0.35));
  fan(c, outer, Color::hex(0x8A4B00));
  // The face is smaller than the brown star below it, whose edge remains as an outline. Its hub is
  // moved up and left for the light.
  fan_radial(c, star_pts(cx, cy, r * 0.74, r * 0.31, 5, 0), {cx - 6, cy - 8}, Color::hex(0xFFF7C2),
             Color::hex(0xF0A81E));
  // Bevel: each point lit on one side.
  auto in = star_pts(cx, cy, r * 0.74, r * 0.31, 5, 0);
  // Even indices are outer points, so each triangle joins the centre, a point and the next notch
  // clockwise. That brightens one half of each arm and leaves the other as it is.
  for (size_t i = 0; i < in.size(); i += 2)
    fan(c, {{cx, cy}, in[i], in[(i + 1) % in.size()]}, alpha(col::white, 0.22));
}

void p_wrong(Canvas& c, const SpriteInfo& s, int) {
  double w = W(s), h = H(s), d = w * 0.32, cx = w / 2, cy = h / 2;
  // Shadow, white edge, red cross. Each pass finishes both bars before the next begins; otherwise
  // the white of the second bar would cut through the red of the first.
  for (int pass = 0; pass < 3; ++pass) {
    // For a sprite 100 wide the white bar is 24 thick and the red 15, so 4.5 of white shows on
    // each side.
    double t = pass == 0 ? w * 0.26 : pass == 1 ? w * 0.24 : w * 0.15;
    Color col = pass == 0 ? alpha(col::black, 0.4) : pass == 1 ? col::white : Color::hex(0xE3161F);
    double o = pass == 0 ? 3 : 0;
    // k flips the height, giving one diagonal and then the other.
    for (int k = -1; k <= 1; k += 2) {
      thick_line(c, cx - d + o, cy - d * k + o, cx + d + o, cy + d * k + o, t, col);
      // Discs of half the bar's thickness round the ends that thick_line leaves square. They reach
      // 0.45 of w from the middle for the white pass, just inside the sprite.
      for (double e : {-1.0, 1.0}) circle(c, cx + e * d + o, cy + e * d * k + o, t / 2, col, 20);
    }
  }
  thick_line(c, cx - d * 0.8, cy - d * 0.8 - 2, cx - d * 0.2, cy - d * 0.2 - 2, w * 0.04,
             alpha(col::white, 0.5));
}

void p_turnbox(Canvas& c, const SpriteInfo& s, int) {
  double w = W(s), h = H(s);
  round_rect(c, 3, 6, w - 3, h - 1, h / 2 - 3, alpha(col::black, 0.4));
  // The box is h - 6 high, so h / 2 - 3 is exactly half and the ends are round; the inner box, 12
  // less than h, follows with h / 2 - 6.
  round_vgrad(c, 2, 2, w - 2, h - 4, h / 2 - 3, kGoldLight, kGoldDeep);
  round_vgrad(c, 5, 5, w - 5, h - 7, h / 2 - 6, Color::hex(0x2A2356), Color::hex(0x100B26));
  round_vgrad(c, 12, 7, w - 12, h / 2, h / 4, alpha(col::white, 0.16), alpha(col::white, 0));
  for (double x : {18.0, w - 18}) suit_shape(c, Spades, x, h / 2 - 2, 14, alpha(kGold, 0.8));
}

void mini_card(Canvas& c, double x, double y, double ang, int suit) {
  Xf xf{x, y, 1, ang};
  // The card is built round the origin and turned there. Its shadow's offset goes into the centre
  // instead, so shadows of tilted cards all fall the same way.
  fan(c, transform(round_rect_pts(-13, -18, 13, 18, 3, 3), Xf{x + 1, y + 2, 1, ang}),
      alpha(col::black, 0.3));
  fan(c, transform(round_rect_pts(-13, -18, 13, 18, 3, 3), xf), Color::hex(0x6D6D70));
  // One unit smaller on each side, leaving the grey as a thin edge that keeps overlapping white
  // cards apart.
  fan(c, transform(round_rect_pts(-12, -17, 12, 17, 2.5, 3), xf), col::white);
  Pt p = xf({0, 0});
  // The suit gets the card's angle too, so it leans with the card.
  suit_shape(c, suit, p.x, p.y, 15, suit_red(suit) ? Color::hex(0xC8102E) : kInk, ang);
}

void p_take(Canvas& c, const SpriteInfo& s, int f) {
  double cx = W(s) / 2, cy = H(s) / 2, r = W(s) / 2 - 6;
  glossy_disc(c, cx, cy, r, Color::hex(0x1E88C8), f == 1);
  // One unit higher than the face centre in both states, so the cards move with the disc when it
  // is pressed.
  double y = cy + (f == 1 ? 1 : -3);
  // Left, middle, right, each card over the one before. The outer two lean outwards by 18 degrees
  // and sit 4 lower, like a held hand.
  mini_card(c, cx - 16, y + 4, 18, Hearts);
  mini_card(c, cx, y, 0, Spades);
  mini_card(c, cx + 16, y + 4, -18, Diamonds);
  // The arrow of a hand taken in.
  arc(c, cx, y + 8, r * 0.62, r * 0.5, 20, 160, 5, col::white, 16);
  // The arc ends at 160 degrees, which is this point: the cosine of 160 is minus that of 20 and
  // the sines are equal. Radii and angle must change together with the arc or the head comes
  // loose.
  Pt tip{cx - r * 0.62 * std::cos(20 * M_PI / 180), y + 8 + r * 0.5 * std::sin(20 * M_PI / 180)};
  poly(c, {{tip.x - 9, tip.y - 2}, {tip.x + 5, tip.y - 6}, {tip.x - 1, tip.y + 9}}, col::white);
}

void p_energy_bar(Canvas& c, const SpriteInfo& s, int f) {
  double w = W(s), h = H(s);
  // Drawn stretched eight times wide, so corners stay small and the art runs by height only.
  if (f == 0) {
    // Frame 0 is the empty trough: a light rim, a dark hollow and a shadow under its upper edge.
    // Any other frame is the green filling.
    round_vgrad(c, 0, 0, w, h, 6, Color::hex(0x6E5AA8), Color::hex(0x2C1F5A));
    round_vgrad(c, 2, 3, w - 2, h - 3, 5, Color::hex(0x0D0820), Color::hex(0x2A1F4E));
    vgrad(c, 2, 3, w - 2, 12, alpha(col::black, 0.5), alpha(col::black, 0));
  } else {
    // Inset by 4 above and below, one more than the trough's hollow, so a dark line stays visible
    // round the filling.
    round_vgrad(c, 1, 4, w - 1, h - 4, 5, Color::hex(0x4E9A1E), Color::hex(0x1A5A0A));
    vgrad(c, 3, 7, w - 3, 7 + (h - 14) * 0.4, alpha(col::white, 0.3), alpha(col::white, 0.04));
    vgrad(c, 1, h - 12, w - 1, h - 4, alpha(col::black, 0), alpha(col::black, 0.25));
  }
}

std::vector<Pt> bolt(double x, double y, double k) {
  // Corners in a 48 by 48 box; taking off 24 centres them on (x, y) before scaling. With k = 0.5
  // the corner (25, 2) lands at (x + 0.5, y - 11).
  const Pt p[] = {{25, 2}, {38, 2}, {29, 18}, {40, 18}, {14, 46}, {20, 27}, {9, 27}};
  std::vector<Pt> v;
  for (auto& q : p) v.push_back({x + (q.x - 24) * k, y + (q.y - 24) * k});
  return v;
}

void p_energy_icon(Canvas& c, const SpriteInfo& s, int) {
  double cx = W(s) / 2, cy = H(s) / 2, k = W(s) / 48.0;
  glow(c, cx, cy, W(s) / 2, alpha(Color::hex(0xFFE14A), 0.55), 32);
  poly(c, bolt(cx + 1.5, cy + 2, k * 0.95), alpha(col::black, 0.35));
  // Drawn before the yellow fill, which covers the inner half of the line and leaves 1.6 * k
  // showing as the outline.
  stroke(c, bolt(cx, cy, k * 0.92), 3.2 * k, Color::hex(0x9A4A00), true);
  poly(c, bolt(cx, cy, k * 0.92), Color::hex(0xFFD21F));
  poly(c, bolt(cx - 1.5 * k, cy - 2 * k, k * 0.55), Color::hex(0xFFF6B0));
}

void p_energy_plus(Canvas& c, const SpriteInfo& s, int f) {
  double cx = W(s) / 2, cy = H(s) / 2, r = W(s) / 2 - 4;
  if (f == 2) glow(c, cx, cy, W(s) / 2, alpha(Color::hex(0xB6FF5A), 0.8), 40);
  // Frame 2 is the highlighted state: the disc shrinks by 2 to give the halo more room. The plus
  // keeps the size taken from r.
  glossy_disc(c, cx, cy, f == 2 ? r - 2 : r, Color::hex(0x43B02A), f == 1);
  double y = cy + (f == 1 ? 2 : -2), a = r * 0.5, t = r * 0.26;
  rect(c, cx - a, y - t / 2, cx + a, y + t / 2, col::white);
  rect(c, cx - t / 2, y - a, cx + t / 2, y + a, col::white);
}

void laurel(Canvas& c, double cx, double cy, double r, Color leaf) {
  for (int side = -1; side <= 1; side += 2)
    for (int i = 0; i < 7; ++i) {
      // 90 is straight down here. The sides run from 125 to 227 and from 55 to -47 degrees, seven
      // leaves each, leaving the wreath open at the bottom and the top.
      double a = (90 + side * (35 + i * 17)) * M_PI / 180;
      double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
      // a grows clockwise but Xf turns the other way, hence the minus. The 60 degrees of lean
      // change sign with the side, so the two halves mirror each other.
      double ang = -(a * 180 / M_PI) + (side < 0 ? -60 : 60) + 90;
      fan(c, transform(ellipse_pts(0, 0, 9, 4, 14), Xf{x, y, 1, ang}), leaf);
    }
}

void p_gold_frame(Canvas& c, const SpriteInfo& s, int) {
  double cx = W(s) / 2, cy = H(s) / 2, r = W(s) / 2 - 3;
  ring(c, cx, cy + 2, r, 18, alpha(col::black, 0.4), 64);
  // The deep gold is 18 wide and the gold above it 14, starting 2 further in, so a dark line of 2
  // remains on both edges. The middle is left unpainted.
  ring(c, cx, cy, r, 18, kGoldDeep, 64);
  ring(c, cx, cy, r - 2, 14, kGold, 64);
  ring(c, cx, cy, r - 4, 5, kGoldLight, 64);
  for (int i = 0; i < 24; ++i) {
    // The beads run along r - 9, the centre of the 18-wide band, in alternating light and deep
    // gold.
    Pt p = Xf{cx, cy, 1, i * 15.0}({r - 9, 0});
    circle(c, p.x, p.y, 2.2, i % 2 ? kGoldLight : kGoldDeep, 10);
  }
}

void p_gold_champ(Canvas& c, const SpriteInfo& s, int f) {
  // The medal sits 14 below the middle to make room for the ribbons.
  double cx = W(s) / 2, cy = H(s) / 2 + 14, r = 70;
  if (f == 1) glow(c, cx, cy, 108, alpha(Color::hex(0xFFE27A), 0.9), 64);
  // Ribbons behind the medal.
  poly(c, {{cx - 44, 4}, {cx - 14, 4}, {cx + 6, cy - 40}, {cx - 24, cy - 40}},
       Color::hex(0xC62839));
  poly(c, {{cx + 14, 4}, {cx + 44, 4}, {cx + 24, cy - 40}, {cx - 6, cy - 40}},
       Color::hex(0x1F4E9C));
  laurel(c, cx, cy, r + 10, Color::hex(0x3E8E41));
  circle(c, cx + 2, cy + 4, r, alpha(col::black, 0.35), 64);
  fan_vgrad(c, ellipse_pts(cx, cy, r, r, 64), cy - r, cy + r, kGoldLight, kGoldDeep);
  // The rim goes from light to deep and this face from deep to light, so the face looks pressed
  // in.
  fan_vgrad(c, ellipse_pts(cx, cy, r - 8, r - 8, 64), cy - r, cy + r, shade(kGoldDeep, 1.1), kGold);
  fan_radial(c, star_pts(cx, cy, r * 0.6, r * 0.26, 5, 0), {cx - 5, cy - 8}, Color::hex(0xFFF7C2),
             Color::hex(0xE0961A));
  ellipse(c, cx - 22, cy - 34, 18, 8, alpha(col::white, 0.3), 24);
}

void p_champs_frame(Canvas& c, const SpriteInfo& s, int) {
  // A gold frame round the list's window; the middle stays clear, the rows show through it.
  double w = W(s), h = H(s), cx = w / 2;
  stroke(c, round_rect_pts(7, 17, w - 1, h - 1, 24, 8), 12, alpha(col::black, 0.4), true);
  // Three lines of falling width, 14, 8 and 2, build a rounded moulding: dark edges, a gold body
  // and a thin light line shifted 2 up and left.
  stroke(c, round_rect_pts(5, 13, w - 5, h - 5, 24, 8), 14, kGoldDeep, true);
  stroke(c, round_rect_pts(5, 13, w - 5, h - 5, 24, 8), 8, kGold, true);
  stroke(c, round_rect_pts(3, 11, w - 7, h - 7, 24, 8), 2, alpha(kGoldLight, 0.9), true);
  // A small crest on the top edge.
  fan_vgrad(c, round_rect_pts(cx - 90, 0, cx + 90, 26, 12), 0, 26, kGoldLight, kGoldDeep);
  round_vgrad(c, cx - 84, 4, cx + 84, 22, 9, Color::hex(0x6E2A8C), Color::hex(0x3A1050));
  // The suits sit at 13, the middle of the crest's height of 26 and also the line the frame's top
  // edge runs along.
  for (double x : {cx - 60, cx, cx + 60}) suit_shape(c, Spades, x, 13, 12, kGold);
  for (double x : {12.0, w - 12})
    for (double y : {20.0, h - 12}) stud(c, x, y, 7);
}

void p_tab(Canvas& c, const SpriteInfo& s, int f) {
  // A tab standing out left of the list; frame 0 the open list, 1 the others.
  double w = W(s), h = H(s);
  Color top = f == 0 ? Color::hex(0x7A3DB0) : Color::hex(0x3A2C5A);
  Color bot = f == 0 ? Color::hex(0x3A1060) : Color::hex(0x1E1634);
  round_rect(c, 3, 5, w, h - 1, 14, alpha(col::black, 0.4));
  // Rim and face both reach w, so the rim shows left, above and below but not along the right
  // edge, where the tab meets the list.
  round_rect(c, 1, 1, w, h - 4, 14, f == 0 ? kGold : Color::hex(0x8A7A50));
  round_vgrad(c, 4, 4, w, h - 7, 11, top, bot);
  round_vgrad(c, 7, 6, w * 0.45, h - 10, 8, alpha(col::white, 0.18), alpha(col::white, 0.02));
}

void p_row(Canvas& c, const SpriteInfo& s, int f) {
  // 0 a plain row, 1..3 gold, silver and bronze for the top three, 4 the player's own row.
  const Color top[5] = {Color::hex(0x2D3A7A), Color::hex(0xE0A82E), Color::hex(0x9AA3B5),
                        Color::hex(0xB8692E), Color::hex(0x2E8B57)};
  const Color bot[5] = {Color::hex(0x141B45), Color::hex(0x7A5206), Color::hex(0x4A5262),
                        Color::hex(0x5E2E0C), Color::hex(0x155C33)};
  double w = W(s), h = H(s);
  // Both colour tables hold five entries; clamping keeps any frame number inside them, so 7 paints
  // the player's own row.
  int i = std::clamp(f, 0, 4);
  round_rect(c, 2, 5, w - 2, h - 1, 16, alpha(col::black, 0.35));
  // The rim is the row's own top colour moved 30% towards white, so a new rank needs only its two
  // table entries.
  round_rect(c, 1, 1, w - 1, h - 4, 16, alpha(shade(top[i], 1.3), 0.95));
  round_vgrad(c, 3, 3, w - 3, h - 6, 14, alpha(top[i], 0.95), alpha(bot[i], 0.95));
  round_vgrad(c, 8, 5, w - 8, h * 0.45, 10, alpha(col::white, 0.22), alpha(col::white, 0.02));
}

void p_friend(Canvas& c, const SpriteInfo& s, int) {
  double w = W(s), h = H(s);
  round_rect(c, 1, 2, w - 1, h, h / 2 - 1, alpha(col::black, 0.35));
  round_vgrad(c, 1, 1, w - 1, h - 2, h / 2 - 1, Color::hex(0xB6F37A), Color::hex(0x2F8F1E));
  round_vgrad(c, 3, 3, w - 3, h - 4, h / 2 - 3, Color::hex(0x7FD64A), Color::hex(0x2A7A18));
  // The word is part of the picture, at a fixed size of 15, so the sprite has to be wide enough
  // for it.
  text_outlined(c, w / 2, h / 2 - 1, "FRIEND", Font{Family::Arial, 15}, col::white,
                Color::hex(0x1D4D10), 1);
}

void p_spark(Canvas& c, const SpriteInfo& s, int f) {
  double cx = W(s) / 2, cy = H(s) / 2;
  // Grows to full size at frame 3, then fades and shrinks.
  const double size[7] = {0.3, 0.55, 0.85, 1.0, 0.85, 0.6, 0.35};
  const double a[7] = {0.7, 0.9, 1, 1, 0.85, 0.6, 0.35};
  // The two tables are read side by side and must keep the same length; frames outside 0 to 6 take
  // the nearest end.
  int i = std::clamp(f, 0, 6);
  // For a sprite 64 wide, frame 0 has radius 9.6 and frame 3 the full 32.
  double r = W(s) / 2 * size[i];
  glow(c, cx, cy, r, alpha(Color::hex(0xFFF2A8), a[i] * 0.8), 20);
  // The four-pointed star turns 8 degrees more on each frame, 24 by frame 3, so the spark twists
  // as it grows.
  fan(c, star_pts(cx, cy, r, r * 0.22, 4, f * 8.0), alpha(col::white, a[i]));
}

void p_logo(Canvas& c, const SpriteInfo& s, int) {
  double w = W(s), h = H(s), cx = w / 2, cy = h / 2 + 4;
  Font f{Family::Cooper, 70};
  // A heart on the left and a spade on the right, both with their tops leaning in towards the
  // word. The sign of side gives the tilt.
  for (int side = -1; side <= 1; side += 2) {
    double x = side < 0 ? 30 : w - 30;
    suit_shape(c, side < 0 ? Hearts : Spades, x + 2, cy + 3, 40, alpha(col::black, 0.4), side * 14);
    suit_shape(c, side < 0 ? Hearts : Spades, x, cy, 40, Color::hex(0x3A1C00), side * 14);
    // Size 33 over a dark shape of 40 leaves a dark outline of 3.5 above and below.
    suit_shape(c, side < 0 ? Hearts : Spades, x, cy, 33,
               side < 0 ? Color::hex(0xE0283C) : Color::hex(0xF4F4F8), side * 14);
  }
  text(c, cx + 4, cy + 6, "TAMZEL", f, alpha(col::black, 0.5));
  text_outlined(c, cx, cy, "TAMZEL", f, Color::hex(0x5A2E00), Color::hex(0x3A1C00), 4);
  // A pale copy 2 higher, then the gold one in place: only the upper edges of the pale letters
  // stay visible, as a highlight. The order matters here.
  text(c, cx, cy - 2, "TAMZEL", f, Color::hex(0xFFF2B0));
  text(c, cx, cy, "TAMZEL", f, Color::hex(0xF7B52C));
  // An inner radius a quarter of the outer one makes a thin four-pointed glint.
  fan(c, star_pts(w - 84, 34, 10, 2.5, 4, 0), col::white);
  fan(c, star_pts(88, h - 34, 7, 2, 4, 0), alpha(col::white, 0.8));
}

void p_back_icon(Canvas& c, const SpriteInfo& s, int) {
  double cx = W(s) / 2, cy = H(s) / 2, r = W(s) / 2 - 4;
  ring(c, cx, cy, r, 6, col::white, 64);
  ring(c, cx, cy, r - 12, 2, col::white, 64);
  // Directions for top, right, bottom and left, paired by index with the suits below.
  const Pt at[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  const int suit[4] = {Spades, Hearts, Clubs, Diamonds};
  for (int i = 0; i < 4; ++i)
    suit_shape(c, suit[i], cx + at[i].x * r * 0.45, cy + at[i].y * r * 0.45, r * 0.42, col::white);
}

void p_rate(Canvas& c, const SpriteInfo& s, int f) {
  double cx = W(s) / 2, cy = H(s) / 2 + 2, r = W(s) / 2 - 2;
  if (f == 1) glow(c, cx, cy, r + 2, alpha(Color::hex(0xFFE066), 0.7), 32);
  fan(c, star_pts(cx, cy, r, r * 0.45, 5, 0), f ? Color::hex(0x9A5A00) : Color::hex(0x3A3F55));
  // A smaller star over the dark one, leaving an outline. The hub sits up and left so that the
  // light matches the other stars.
  fan_radial(c, star_pts(cx, cy, r - 4, r * 0.45 - 2, 5, 0), {cx - 3, cy - 5},
             f ? Color::hex(0xFFF4B8) : Color::hex(0x9AA0B5),
             f ? Color::hex(0xF5A623) : Color::hex(0x5A6078));
}

// Sprites without art of their own still look like part of the game: a framed board, lit on
// odd frames.
void p_panel_default(Canvas& c, const SpriteInfo& s, int f) {
  double w = W(s), h = H(s), r = std::min({36.0, w / 4, h / 4});
  // Small sprites skip the board, whose borders need room. At 40 wide the board would run from 2
  // to 34: its face would be only 8 across, and its inner line would go from 20 back to 16.
  if (std::min(w, h) < 60) {
    round_vgrad(c, 1, 1, w - 1, h - 1, r, f % 2 ? kGoldLight : Color::hex(0x6A78D0),
                f % 2 ? kGoldDeep : Color::hex(0x1E2660));
    return;
  }
  board_panel(c, 2, 2, w - 6, h - 6, r, f % 2 ? Color::hex(0x5A4AA8) : Color::hex(0x3A2C7A),
              Color::hex(0x1A1240));
}

}  // namespace

void felt(Canvas& c, const SpriteInfo& s, int) {
  double w = W(s), h = H(s);
  const Color mid = Color::hex(0x2F9157), edge = Color::hex(0x0A3A1E);
  mesh(c, 0, 0, w, h, 48, 30, [&](double u, double v) {
    double dx = (u - 0.5) * 2, dy = (v - 0.52) * 2;
    // Distance from a point slightly below the middle, stretched a little by the weights. The
    // upper corners come to about 1.45, the far end of the smoothstep, so they just reach the full
    // edge colour.
    double d = std::sqrt(dx * dx * 0.9 + dy * dy * 1.1);
    return mix(mid, edge, smoothstep(0.15, 1.45, d));
  });
  specks(c, w, h, 16000, 0.06, 17);
  // The playing circle in the middle, where the tricks gather.
  double cx = w / 2, cy = h / 2;
  ring(c, cx, cy, 232, 3, alpha(Color::hex(0xCFF5D8), 0.13), 120);
  ring(c, cx, cy, 220, 1.2, alpha(Color::hex(0xCFF5D8), 0.09), 120);
  glow(c, cx, cy, 300, alpha(Color::hex(0x59C47E), 0.22), 96);
  const int suit[4] = {Spades, Hearts, Clubs, Diamonds};
  for (int i = 0; i < 4; ++i) {
    // Radius 226 lies midway between the two rings, at 45 degrees and each quarter turn from
    // there.
    Pt p = Xf{cx, cy, 1, 45.0 + i * 90}({226, 0});
    // Turning by the position's angle less 90 points the top of each suit away from the centre.
    suit_shape(c, suit[i], p.x, p.y, 22, alpha(Color::hex(0xCFF5D8), 0.16), 45.0 + i * 90 - 90);
  }
  // A darker lip along the edges, like the rail of a card table.
  vgrad(c, 0, 0, w, 26, alpha(col::black, 0.35), alpha(col::black, 0));
  vgrad(c, 0, h - 26, w, h, alpha(col::black, 0), alpha(col::black, 0.4));
}

void menu_back(Canvas& c, const SpriteInfo& s, int) {
  // The light centres on 0.38 of the height; the mesh below uses the same share, so a change here
  // must be made there too.
  double w = W(s), h = H(s), cx = w / 2, cy = h * 0.38;
  const Color inner = Color::hex(0x382474), outer = Color::hex(0x0E0828);
  mesh(c, 0, 0, w, h, 48, 30, [&](double u, double v) {
    double dx = (u - 0.5) * 1.8, dy = (v - 0.38) * 2;
    return mix(inner, outer, smoothstep(0.0, 1.5, std::sqrt(dx * dx + dy * dy)));
  });
  // Sun rays turning out from behind the logo.
  std::vector<Vertex> rays;
  // Every second one of 32 sectors is drawn, giving 16 rays with gaps as wide as themselves.
  for (int i = 0; i < 32; i += 2) {
    // Turned a little so no ray edge runs level across the screen.
    double a0 = 2 * M_PI * (i + 0.3) / 32, a1 = 2 * M_PI * (i + 1.3) / 32, R = 1400;
    // Both colours are white, so a ray loses strength towards its far end without changing hue.
    Color in = alpha(col::white, 0.07), out = alpha(col::white, 0);
    rays.push_back({float(cx), float(cy), in});
    rays.push_back({float(cx + R * std::cos(a0)), float(cy + R * std::sin(a0)), out});
    rays.push_back({float(cx + R * std::cos(a1)), float(cy + R * std::sin(a1)), out});
  }
  c.fillTriangles(rays);
  // Soft lights and a scatter of suits.
  for (int i = 0; i < 26; ++i) {
    // Each property reads its own stretch of hash inputs. They are 30 apart at the closest, so
    // with more than 30 lights some would take their radius from a number that also sets another's
    // strength.
    double x = hash01(900 + i) * w, y = hash01(950 + i) * h, r = 30 + hash01(990 + i) * 90;
    Color tint = i % 3 == 0   ? Color::hex(0xFFC46B)
                 : i % 3 == 1 ? Color::hex(0xFF7AC6)
                              : Color::hex(0x7AD7FF);
    glow(c, x, y, r, alpha(tint, 0.12 + hash01(1020 + i) * 0.1), 40);
  }
  for (int i = 0; i < 46; ++i) {
    double x = hash01(100 + i) * w, y = hash01(200 + i) * h;
    double size = 26 + hash01(300 + i) * 70, ang = hash01(400 + i) * 360 - 180;
    // The remainder is 0 to 3, so adding 1 gives the values of the Suit enum.
    int suit = int(hash(500 + uint32_t(i)) % 4) + 1;
    Color col = suit_red(suit) ? Color::hex(0xFF5E7A) : col::white;
    // Alpha between 0.05 and 0.12 keeps the suits a faint pattern behind the menu.
    suit_shape(c, suit, x, y, size, alpha(col, 0.05 + hash01(600 + i) * 0.07), ang);
  }
  specks(c, w, h, 8000, 0.05, 77);
  // Darkens the lowest 28% towards the background's own outer colour, covering the lights and
  // suits there, so it has to come after them.
  vgrad(c, 0, h * 0.72, w, h, alpha(outer, 0), alpha(outer, 0.75));
}

Painter ui_painter(const std::string& name) {
  // Built on the first call and kept unchanged. Names are matched exactly, capitals included, and
  // two names may share a painter, as sBack01 and sDealPanel do.
  static const std::map<std::string, Painter> table = {
      {"sbutton500", p_button_big},
      {"sButton", p_button},
      {"sClose", p_close},
      {"sArrow", p_arrow},
      {"sKey", p_key},
      {"sBoard", p_board},
      {"s240x100", p_slice_light},
      {"sPanel", p_slice_dark},
      {"sBack01", p_back01},
      {"sDealPanel", p_back01},
      {"sPlate", p_plate},
      {"spName", p_name},
      {"sRing", p_ring},
      {"sStar", p_star},
      {"sWrong", p_wrong},
      {"sTurnbox", p_turnbox},
      {"sTake", p_take},
      {"sEnergyBar", p_energy_bar},
      {"sEnergyIcon", p_energy_icon},
      {"sEnergyPlus", p_energy_plus},
      {"sGoldFrame", p_gold_frame},
      {"sGoldChamp", p_gold_champ},
      {"sChamps_Frame2", p_champs_frame},
      {"sRow", p_row},
      {"sFRIEND", p_friend},
      {"sSpark", p_spark},
      {"sLogo", p_logo},
      {"sBackIcon", p_back_icon},
      {"sBackBtn", p_back_btn},
      {"sRate", p_rate},
      {"sTab", p_tab},
  };
  auto it = table.find(name);
  // An unknown name is not an error: it gets the default panel, so the caller always has something
  // to call.
  return it == table.end() ? p_panel_default : it->second;
}

}  // namespace tz::art
