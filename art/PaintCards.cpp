/*
 * Draws the playing cards and suit icons from vector shapes, in card coordinates 0 to 100 across
 * and 0 to 140 down. Both face painters go through paint_face, which turns the image number into a
 * rank and suit, lays down the blank card and its corners, then adds an ace, pips or a court
 * figure. Later shapes cover earlier ones, so the order of the calls is part of the picture. The
 * two decks differ only in the flag that ink reads when it chooses the suit colour.
 */
#include <cmath>

#include "art/PaintKit.h"
#include "art/Painters.h"

namespace tz::art {

namespace {

const Color kRed = Color::hex(0xC8102E), kBlack = Color::hex(0x1A1A24);
const Color kGold = Color::hex(0xE2B33C), kGoldDark = Color::hex(0x8A6414);

const Color kBlue = Color::hex(0x1F4FBF), kGreen = Color::hex(0x167A3A);

// The four-colour deck tells every suit apart at a glance.
Color ink(int suit, bool four = false) {
  // The four-colour flag changes just these two suits; the other two fall through to the usual red
  // and black.
  if (four && suit == Diamonds) return kBlue;
  if (four && suit == Clubs) return kGreen;
  return suit_red(suit) ? kRed : kBlack;
}

// Pip centres of the number cards: column (-1 left, 0 middle, 1 right) and height 0..1.
struct Pip {
  int col;
  double row;
};
// Indexed by rank, so slots 0 and 1 stay empty: the ace is drawn by paint_face without this table.
const std::vector<Pip> kPips[11] = {
    {},
    {},
    {{0, 0}, {0, 1}},
    {{0, 0}, {0, 0.5}, {0, 1}},
    {{-1, 0}, {1, 0}, {-1, 1}, {1, 1}},
    {{-1, 0}, {1, 0}, {0, 0.5}, {-1, 1}, {1, 1}},
    {{-1, 0}, {1, 0}, {-1, 0.5}, {1, 0.5}, {-1, 1}, {1, 1}},
    {{-1, 0}, {1, 0}, {0, 0.25}, {-1, 0.5}, {1, 0.5}, {-1, 1}, {1, 1}},
    {{-1, 0}, {1, 0}, {0, 0.25}, {-1, 0.5}, {1, 0.5}, {0, 0.75}, {-1, 1}, {1, 1}},
    {{-1, 0},
     {1, 0},
     {-1, 1 / 3.0},
     {1, 1 / 3.0},
     {0, 0.5},
     {-1, 2 / 3.0},
     {1, 2 / 3.0},
     {-1, 1},
     {1, 1}},
    {{-1, 0},
     {1, 0},
     {0, 1 / 6.0},
     {-1, 1 / 3.0},
     {1, 1 / 3.0},
     {-1, 2 / 3.0},
     {1, 2 / 3.0},
     {0, 5 / 6.0},
     {-1, 1},
     {1, 1}},
};

// Slot 0 is a filler so that ranks 1 to 13 index the table directly.
const char* kRank[14] = {"", "A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};

void blank(Canvas& c) {
  // The grey shape is one unit larger on each side than the paper drawn over it, which leaves a
  // thin outline.
  round_rect(c, 0, 0, 100, 140, 9, Color::hex(0x7A7A80));
  round_vgrad(c, 1, 1, 99, 139, 8, Color::hex(0xFFFFFF), Color::hex(0xF2EEE4));
}

void corners(Canvas& c, int rank, int suit, bool four) {
  Color k = ink(suit, four);
  // The 10 has two characters, so it gets a smaller font and sits one unit further right to stay
  // clear of the card's edge.
  Font f{Family::Cooper, rank == 10 ? 19 : 22};
  c.setFont(f);
  c.setColor(k);
  c.setAlpha(1);
  c.setHAlign(HAlign::Center);
  c.setVAlign(VAlign::Top);
  double x = rank == 10 ? 13 : 12;
  c.drawText(x, 3, kRank[rank]);
  suit_shape(c, suit, 12, 36, 13, k);
  // The far corner reads the right way up when the card is turned round.
  c.drawTextTransformed(100 - x, 137, kRank[rank], 1, 1, 180);
  // Mirrors the near corner through the card's centre: (12, 36) becomes (100 - 12, 140 - 36) =
  // (88, 104), turned by 180 degrees.
  suit_shape(c, suit, 88, 104, 13, k, 180);
}

// Builds a zigzag outline from tips at full height and valleys at 45% of it. With w 26 and 5
// points around x 50, the tips fall at 37, 43.5, 50, 56.5 and 63. It needs at least 2 points,
// because the spacing divides by points - 1.
void crown(Canvas& c, double cx, double base, double w, double h, int points, Color fill) {
  std::vector<Pt> p{{cx - w / 2, base}};
  for (int i = 0; i < points; ++i) {
    double x0 = cx - w / 2 + w * i / (points - 1);
    p.push_back({x0, base - h});
    if (i + 1 < points) p.push_back({x0 + w / (points - 1) / 2, base - h * 0.45});
  }
  p.push_back({cx + w / 2, base});
  poly(c, p, kGoldDark);
  std::vector<Pt> q;
  // The fill is the same outline shrunk to 86% about the centre and raised a little, so the dark
  // shape beneath shows as an edge.
  for (auto& pt : p) q.push_back({cx + (pt.x - cx) * 0.86, base - 1.2 - (base - pt.y) * 0.86});
  poly(c, q, fill);
  rect(c, cx - w / 2, base - 1, cx + w / 2, base + 3, kGoldDark);
  for (int i = 0; i < points; ++i) {
    double x0 = cx - w / 2 + w * i / (points - 1);
    circle(c, x0, base - h, 2.2, Color::hex(0xFFF3B0), 12);
  }
  circle(c, cx, base - h * 0.3, 2, kRed, 12);
}

// Expects rank 11, 12 or 13; the final else branches take whatever is neither king nor queen as
// the jack.
void court(Canvas& c, int rank, int suit, bool four) {
  Color k = ink(suit, four);
  bool red = suit_red(suit);
  Color panelTop = red ? Color::hex(0xFCE9DC) : Color::hex(0xE4EBF7);
  Color panelBot = red ? Color::hex(0xF3C9B0) : Color::hex(0xB9C8E6);
  const double l = 24, r = 76, t = 15, b = 125;
  round_rect(c, l, t, r, b, 5, kGoldDark);
  round_vgrad(c, l + 1.5, t + 1.5, r - 1.5, b - 1.5, 4, panelTop, panelBot);
  // A fine diagonal weave behind the figure.
  for (int i = -8; i < 10; ++i) {
    // The weave runs at 45 degrees and is clipped by hand. For i = -8, x is -38.5, so the start
    // moves to the left edge at 25.5 and down by the same 64 units, to y 80.5.
    double x = l + 1.5 + i * 8;
    Pt a{std::max(l + 1.5, x), t + 1.5 + std::max(0.0, l + 1.5 - x)};
    double ex = x + (b - t - 3);
    Pt e{std::min(r - 1.5, ex), b - 1.5 - std::max(0.0, ex - (r - 1.5))};
    // Lines that would start beyond the right edge come out with their ends reversed and are
    // dropped; from i = 7 on, x is already past 74.5.
    if (a.x < e.x) thick_line(c, a.x, a.y, e.x, e.y, 0.6, alpha(k, 0.12));
  }
  // Gold rule inside the frame.
  stroke(c, round_rect_pts(l + 3.5, t + 3.5, r - 3.5, b - 3.5, 3, 4), 1.2, kGold, true);
  // A figure, not a letter in a hat: the king bearded and crowned with a sword, the queen
  // with long hair, a tiara and a flower, the jack young in a feathered cap with a halberd,
  // each robed in a colour of his own so the three differ at a glance.
  const Color skin = Color::hex(0xF2C9A0), skinDark = Color::hex(0xB07A52);
  const Color robe = rank == 13   ? Color::hex(0xB3203A)
                     : rank == 12 ? Color::hex(0x2B4FA8)
                                  : Color::hex(0x2E8B57);
  const Color steel = Color::hex(0xC9CED8), wood = Color::hex(0x7A4A22);
  // Must come before the robe and head, which cover its middle and leave hair showing at the
  // sides.
  if (rank == 12) ellipse(c, 50, 76, 15.5, 19, Color::hex(0xB5802A), 32);  // hair behind
  // Shoulders and robe, with a trim down the front.
  poly(c, {{27, 123.5}, {29, 100}, {40, 89}, {60, 89}, {71, 100}, {73, 123.5}}, shade(robe, 0.6));
  poly(c, {{29, 123.5}, {31, 101}, {41, 91}, {59, 91}, {69, 101}, {71, 123.5}}, robe);
  // The king's trim is white so that the black spots drawn on it stand out.
  rect(c, 47.5, 91, 52.5, 123.5, rank == 13 ? col::white : kGold);
  if (rank == 13)
    for (double y = 96; y < 122; y += 7) circle(c, 50, y, 1.1, kBlack, 8);
  rect(c, 46, 80, 54, 91, skinDark);
  circle(c, 50, 70, rank == 12 ? 10 : 11, skin, 28);
  circle(c, 46, 69, 1.3, kBlack, 10);
  circle(c, 54, 69, 1.3, kBlack, 10);
  if (rank == 13) {
    // Beard and moustache, then the tall crown and the sword.
    poly(c, {{39, 71}, {61, 71}, {58, 86}, {50, 92}, {42, 86}}, Color::hex(0x6B4A30));
    ellipse(c, 50, 74.5, 6, 1.6, Color::hex(0x4A301C), 16);
    // The crown's base at y 60 overlaps the head, whose top is at 59, so no gap shows between
    // them.
    crown(c, 50, 60, 26, 13, 5, kGold);
    thick_line(c, 69, 38, 69, 112, 2.4, steel);
    thick_line(c, 64, 96, 74, 96, 2.2, kGold);
    circle(c, 69, 116, 2.4, kGold, 12);
  } else if (rank == 12) {
    thick_line(c, 46.5, 76, 53.5, 76, 1.1, Color::hex(0xC0392B));
    crown(c, 50, 60, 18, 8, 3, kGold);
    for (int i = 0; i < 7; ++i)
      circle(c, 42 + i * 16.0 / 6, 93 + std::sin(M_PI * i / 6) * 3, 1.2, Color::hex(0xFFF3B0), 8);
    // A flower held up on the left.
    thick_line(c, 34, 104, 34, 120, 1.2, Color::hex(0x2E7D32));
    for (int i = 0; i < 5; ++i) {
      double a = 2 * M_PI * i / 5;
      circle(c, 34 + 3.2 * std::cos(a), 101 + 3.2 * std::sin(a), 2.4, Color::hex(0xF06292), 10);
    }
    circle(c, 34, 101, 1.8, Color::hex(0xFFD54A), 10);
  } else {
    thick_line(c, 46.5, 76, 53.5, 76, 1.1, Color::hex(0x8A3A2A));
    // The feathered cap.
    fan(c, transform(ellipse_pts(0, 0, 13, 6, 24), Xf{50, 60, 1, 0}), shade(robe, 0.7));
    rect(c, 37, 59, 63, 62, kGold);
    fan(c, transform(ellipse_pts(0, 0, 10, 2.4, 20), Xf{61, 50, 1, -50}), Color::hex(0xFFF3B0));
    thick_line(c, 57, 58, 65, 42, 0.8, kGoldDark);
    // The halberd on the left.
    thick_line(c, 32, 34, 32, 120, 2, wood);
    poly(c, {{32, 36}, {40, 40}, {40, 48}, {32, 50}}, steel);
    poly(c, {{32, 28}, {34, 36}, {30, 36}}, steel);
  }
  text_outlined(c, 50, 30, kRank[rank], Font{Family::Cooper, 14}, k, col::white, 0.8);
  // The suit mark sits on the left for king and queen, but on the right for the jack, whose
  // halberd blade fills the left side at that height.
  suit_shape(c, suit, rank == 11 ? 67 : 33, 27, 10, k);
}

}  // namespace

namespace {
void paint_face(Canvas& c, int img, bool four) {
  // Images run through 13 ranks per suit: 0 is rank 1 of suit 1, and 51 gives 51 % 13 + 1 = 13 and
  // 51 / 13 + 1 = 4.
  int rank = img % 13 + 1, suit = img / 13 + 1;
  blank(c);
  corners(c, rank, suit, four);
  Color k = ink(suit, four);
  if (rank == 1) {
    if (suit == Spades) {
      // The ace that opens every deal gets a little ceremony.
      ring(c, 50, 70, 30, 1.5, alpha(kGold, 0.9), 48);
      ring(c, 50, 70, 26, 0.8, alpha(kGold, 0.7), 48);
      suit_shape(c, suit, 50, 70, 50, k);
      // A faint white copy over the large spade, which reads as a sheen.
      suit_shape(c, suit, 50, 67, 18, alpha(col::white, 0.18));
    } else {
      suit_shape(c, suit, 50, 70, 42, k);
    }
  } else if (rank <= 10) {
    // The 9 and 10 hold the most pips, so theirs are drawn smaller to keep them apart.
    double size = rank >= 9 ? 16 : 18;
    for (auto& p : kPips[rank]) {
      // Columns land at x 33, 50 and 67, and rows between y 25 and 115; the 7's extra pip at row
      // 0.25 is at y 47.5.
      double x = 50 + p.col * 17, y = 25 + p.row * 90;
      // Pips below the middle are turned upside down; the test is strict, so those exactly on the
      // middle row stay upright.
      suit_shape(c, suit, x, y, size, k, p.row > 0.5 ? 180 : 0);
    }
  } else {
    court(c, rank, suit, four);
  }
}
}  // namespace

void card_face(Canvas& c, const SpriteInfo&, int img) {
  paint_face(c, img, false);
}

void card_face4(Canvas& c, const SpriteInfo&, int img) {
  paint_face(c, img, true);
}

void card_back(Canvas& c, const SpriteInfo&, int) {
  blank(c);
  const Color deep = Color::hex(0x7A0F22), rich = Color::hex(0xB3203A);
  round_vgrad(c, 6, 6, 94, 134, 6, rich, deep);
  // Diamond lattice, clipped to the panel by hand.
  auto clipLine = [&](double x0, double y0, double dx, double dy) {
    // t0 and t1 hold the part of the line still inside the panel, and each axis narrows it. From
    // (0, 0) along (1, 1.6), x allows 9 to 91 and y allows 5.625 to 81.875, so the stroke runs
    // from t = 9 to 81.875.
    double t0 = -1e9, t1 = 1e9;
    auto lim = [&](double p, double d, double lo, double hi) {
      if (d == 0) return;
      double a = (lo - p) / d, b = (hi - p) / d;
      // A negative direction meets the high bound first, so the two limits are put back in order.
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
    };
    lim(x0, dx, 9, 91);
    lim(y0, dy, 9, 131);
    // An empty range means the line misses the panel, so the loop below can start well outside it
    // on both sides.
    if (t0 < t1)
      thick_line(c, x0 + dx * t0, y0 + dy * t0, x0 + dx * t1, y0 + dy * t1, 1.1,
                 alpha(Color::hex(0xF4C9A0), 0.35));
  };
  for (int i = -16; i <= 24; ++i) {
    clipLine(i * 10.0, 0, 1, 1.6);
    clipLine(i * 10.0, 0, -1, 1.6);
  }
  stroke(c, round_rect_pts(9, 9, 91, 131, 4, 4), 1.5, kGold, true);
  stroke(c, round_rect_pts(12, 12, 88, 128, 3, 4), 0.8, alpha(kGold, 0.7), true);
  glow(c, 50, 70, 34, alpha(Color::hex(0xFFD27A), 0.35));
  circle(c, 50, 70, 22, kGoldDark, 48);
  circle(c, 50, 70, 20.5, kGold, 48);
  fan_vgrad(c, ellipse_pts(50, 70, 17.5, 17.5, 48), 52, 88, Color::hex(0x9E1830),
            Color::hex(0x5A0816));
  suit_shape(c, Spades, 50, 70, 22, kGold);
  for (int i = 0; i < 4; ++i) {
    // Four small diamonds on the diagonals, 28 units from the centre and so outside the
    // medallion's radius of 22, each turned to match its angle.
    double a = i * 90 + 45;
    Xf xf{50, 70, 1, a};
    Pt p = xf({28, 0});
    suit_shape(c, Diamonds, p.x, p.y, 8, kGold, a - 90);
  }
}

void suit_icon(Canvas& c, const SpriteInfo& s, int frame) {
  // Frames past the fourth repeat the four suits.
  int suit = frame % 4 + 1;
  double cx = s.w / 2.0, cy = s.h / 2.0, size = std::min(s.w, s.h) * 0.86;
  // Three layers: an offset shadow, a white suit at full size, then the coloured one at 82%, so
  // white remains as a border.
  suit_shape(c, suit, cx + 1, cy + 1.5, size, alpha(col::black, 0.35));
  suit_shape(c, suit, cx, cy, size, col::white);
  suit_shape(c, suit, cx, cy, size * 0.82, ink(suit));
}

}  // namespace tz::art
