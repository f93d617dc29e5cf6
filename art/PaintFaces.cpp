/*
 * Paints round portraits in a 100 by 100 space. look turns the face number into a Look, a plain
 * record of colours and part choices, and face hands that record to one painter per feature. The
 * painters share the head's centre and radii, so moving or resizing the head carries the features
 * with it. They run from back to front and several rely on covering what came before, so their
 * order in face matters.
 */
#include <cmath>

#include "art/PaintKit.h"
#include "art/Painters.h"

// The face set: every face is a combination of parts picked from its number. The background
// colour (12) and the head style (9) together are different for each of the 108 numbers; the
// rest (skin, hair colour, eyes, mouth, beard, glasses, shirt) vary on top of that.
namespace tz::art {

namespace {

// look repeats the length of each colour table as a plain number, so a table that grows or shrinks
// needs its number changed there too.
const Color kBack[12] = {
    Color::hex(0x2EC4B6), Color::hex(0xFF6B6B), Color::hex(0x9B8CFF), Color::hex(0xF6C445),
    Color::hex(0x4EA8DE), Color::hex(0x7BD389), Color::hex(0xF28AB2), Color::hex(0xFF9F43),
    Color::hex(0x5F6CAF), Color::hex(0xB5E655), Color::hex(0xFFB38A), Color::hex(0x48D1E0)};
const Color kSkin[6] = {Color::hex(0xFFE0C8), Color::hex(0xF3C597), Color::hex(0xDDA36E),
                        Color::hex(0xBD7F50), Color::hex(0x8E5730), Color::hex(0x5E3A22)};
const Color kHair[8] = {Color::hex(0x1E1A18), Color::hex(0x4A2C17), Color::hex(0x7B4A23),
                        Color::hex(0xE1B04E), Color::hex(0xB5471B), Color::hex(0xA7A7A7),
                        Color::hex(0x2C2C54), Color::hex(0xD2691E)};
const Color kShirt[8] = {Color::hex(0xE63946), Color::hex(0x1D3557), Color::hex(0x2A9D8F),
                         Color::hex(0xF4A261), Color::hex(0x6A4C93), Color::hex(0x264653),
                         Color::hex(0xF1FAEE), Color::hex(0x8AB17D)};
const Color kTurban[6] = {Color::hex(0xFF9933), Color::hex(0x1F3A93), Color::hex(0x8B1E3F),
                          Color::hex(0xF5F5F0), Color::hex(0xE0457B), Color::hex(0x2E8B57)};
const Color kIris[4] = {Color::hex(0x5B3A1E), Color::hex(0x2F6DB5), Color::hex(0x3C8D4A),
                        Color::hex(0x333333)};

// The order decides which face number gets which head, so a new style in the middle would change
// existing faces. kHeads is the count and must stay last.
enum Head { Bald, Short, Spiky, Long, Afro, Quiff, Bun, Turban, Cap, kHeads };

// The int fields select a drawing variant; for beard and glasses 0 means none. The hat colour is
// used only by Turban and Cap.
struct Look {
  Color back, skin, hair, shirt, hat, iris;
  int head, eyes, brows, mouth, beard, glasses;
  bool blush;
};

// Takes everything from n, with no stored or random state. n must not be negative, since its
// remainder indexes the tables directly.
Look look(int n) {
  // Each trait passes its own salt, so traits vary separately although they share one n. Changing
  // a salt or a range gives existing faces a different look.
  auto pick = [n](uint32_t salt, int m) { return int(hash(uint32_t(n) * 2654435761u + salt) % uint32_t(m)); };
  Look l;
  l.back = kBack[n % 12];
  // The head changes once per 12 numbers while the background changes with each one. Face 30 gets
  // background 30 % 12 = 6 and head 30 / 12 = 2, Spiky; face 108 returns to the pair of face 0.
  l.head = (n / 12) % kHeads;
  // The n / 12 term shifts the skin from one head style to the next. Without it a background would
  // always come with the same skin: faces 0 and 12 would both get 0, but with it they get 0 and 1.
  l.skin = kSkin[(n * 5 + n / 12) % 6];
  l.hair = kHair[pick(1, 8)];
  l.shirt = kShirt[pick(2, 8)];
  l.hat = l.head == Turban ? kTurban[pick(3, 6)] : kShirt[(pick(3, 8) + 3) % 8];
  l.iris = kIris[pick(4, 4)];
  l.eyes = pick(5, 4);
  l.brows = pick(6, 3);
  l.mouth = pick(7, 5);
  int b = pick(8, 10);  // most faces are clean-shaven
  // Rolls 0 to 5 give no beard, 6 and 7 give styles 1 and 2, and both 8 and 9 end at style 3
  // through the cap.
  l.beard = b < 6 ? 0 : b - 5 > 3 ? 3 : b - 5;
  int g = pick(9, 10);
  // Rolls 0 to 6 give no glasses; 7, 8 and 9 give styles 1, 2 and 3.
  l.glasses = g < 7 ? 0 : g - 6;
  l.blush = pick(10, 3) == 0;
  return l;
}

// The head is an ellipse spanning x 29 to 71 and y 26 to 74.
constexpr double kCx = 50, kHeadY = 50, kRx = 21, kRy = 24;

// Used both as the backdrop and as the clip for the shoulders, so the two edges agree.
std::vector<Pt> disc() { return ellipse_pts(50, 50, 47, 47, 64); }

// The top of the head, from ear to ear: drawn over the head it reads as hair.
std::vector<Pt> hair_cap(double lift, double fringe, double wave) {
  // lift raises the top of the hair, fringe raises its lower edge and so bares more forehead, and
  // wave ripples that edge.
  std::vector<Pt> p;
  const int n = 28;
  for (int i = 0; i <= n; ++i) {
    // Angles from pi to two pi have a negative sine, and y grows downwards, so this half runs from
    // the left ear over the top to the right ear.
    double a = M_PI + M_PI * i / n;
    p.push_back({kCx + (kRx + 2.5) * std::cos(a), kHeadY - 4 + (kRy + lift) * std::sin(a)});
  }
  // The fringe edge, right ear back to the left.
  for (int i = 0; i <= 12; ++i) {
    double t = double(i) / 12;
    // The fringe starts where the arc ended and runs back, which closes the outline. With fringe 9
    // it starts at y 37 on the right, and the t * t * 5 term brings it down to 42 on the left.
    double x = kCx + kRx + 2.5 - t * (2 * kRx + 5);
    // Longer over one brow, as if parted.
    double y = kHeadY - 4 - fringe + std::sin(t * M_PI) * -2 + wave * std::sin(t * M_PI * 5) + t * t * 5;
    p.push_back({x, y});
  }
  return p;
}

void hair_back(Canvas& c, const Look& l) {
  // Only Long, Afro and Bun have hair behind the head. It is painted before the ears and head,
  // which then cover its middle.
  if (l.head == Long) {
    round_rect(c, kCx - kRx - 5, kHeadY - 18, kCx + kRx + 5, kHeadY + 30, 12, shade(l.hair, 0.85));
  }
  if (l.head == Afro) {
    Color h = l.hair;
    for (int i = 0; i < 11; ++i) {
      // Eleven puffs run from just below the left side, over the top, to just below the right; the
      // ellipse after them fills the space between.
      double a = M_PI * 0.85 + M_PI * 1.3 * i / 10;
      circle(c, kCx + 26 * std::cos(a), kHeadY - 6 + 24 * std::sin(a), 10.5, h, 20);
    }
    ellipse(c, kCx, kHeadY - 10, 27, 22, h, 32);
  }
  // The bun reaches down to y 29 and the head starts at 26, so the head hides the join.
  if (l.head == Bun) circle(c, kCx, kHeadY - kRy - 6, 9, l.hair, 24);
}

// Runs after the other features, so hair and hats lie over the forehead and whatever reaches up
// into it.
void hair_front(Canvas& c, const Look& l) {
  Color h = l.hair;
  switch (l.head) {
    case Bald:
      // A bald head keeps a patch of hair at each side and gets a pale shine on top.
      ellipse(c, kCx - kRx + 1, kHeadY - 6, 4, 8, h, 16);
      ellipse(c, kCx + kRx - 1, kHeadY - 6, 4, 8, h, 16);
      ellipse(c, kCx - 7, kHeadY - 17, 6, 3, alpha(col::white, 0.35), 16);
      break;
    case Short:
      fan(c, hair_cap(2, 9, 0.8), h);
      break;
    case Spiky:
      fan(c, hair_cap(1, 10, 0), h);
      for (int i = 0; i < 7; ++i) {
        // Seven spikes fan out across the top. Each is a triangle with its base 5 units to either
        // side of the spoke and its tip further out along it; the cap drawn first hides the bases.
        double a = M_PI * 1.1 + M_PI * 0.8 * i / 6;
        double bx = kCx + 17 * std::cos(a), by = kHeadY - 8 + 20 * std::sin(a);
        double tx = kCx + 30 * std::cos(a), ty = kHeadY - 10 + 32 * std::sin(a);
        poly(c, {{bx - 5 * std::sin(a), by + 5 * std::cos(a)}, {tx, ty}, {bx + 5 * std::sin(a), by - 5 * std::cos(a)}}, h);
      }
      break;
    case Long:
      fan(c, hair_cap(3, 12, 0), h);
      ellipse(c, kCx - kRx, kHeadY + 4, 4.5, 14, h, 16);
      ellipse(c, kCx + kRx, kHeadY + 4, 4.5, 14, h, 16);
      break;
    case Afro:
      fan(c, hair_cap(4, 13, 1.2), h);
      break;
    case Quiff:
      fan(c, hair_cap(2, 10, 0), h);
      fan(c, transform(ellipse_pts(0, 0, 15, 7, 24), Xf{kCx - 4, kHeadY - kRy - 1, 1, 12}), h);
      ellipse(c, kCx - 8, kHeadY - kRy - 2, 6, 2, alpha(col::white, 0.25), 12);
      break;
    case Bun:
      fan(c, hair_cap(1, 8, 0), h);
      break;
    case Turban: {
      Color t = l.hat;
      ellipse(c, kCx, kHeadY - 16, kRx + 6, 17, shade(t, 0.8), 36);
      // Folds crossing the front.
      for (int i = 0; i < 3; ++i)
        arc(c, kCx, kHeadY - 2 - i * 6, kRx + 4 - i * 2, 14 - i, 200, 340, 2.4, shade(t, 1.15), 16);
      fan_vgrad(c, {{kCx - 6, kHeadY - 30}, {kCx + 6, kHeadY - 30}, {kCx + 2, kHeadY - 12}, {kCx - 2, kHeadY - 12}},
                kHeadY - 30, kHeadY - 12, shade(t, 1.2), shade(t, 0.7));
      circle(c, kCx, kHeadY - 14, 2.6, Color::hex(0xF7D154), 12);
      break;
    }
    case Cap: {
      fan(c, hair_cap(1, 7, 0), h);
      Color t = l.hat;
      std::vector<Pt> dome;
      for (int i = 0; i <= 24; ++i) {
        double a = M_PI + M_PI * i / 24;
        dome.push_back({kCx + (kRx + 3) * std::cos(a), kHeadY - 9 + (kRy - 2) * std::sin(a)});
      }
      fan_vgrad(c, dome, kHeadY - 33, kHeadY - 9, shade(t, 1.2), shade(t, 0.85));
      // The peak is centred 12 units left of the head and reaches from x 18 to 58, so the cap
      // points to one side.
      ellipse(c, kCx - 12, kHeadY - 9, 20, 4.5, shade(t, 0.7), 24);
      // The button sits at y 19, exactly the top of the dome: 50 - 9 - 22.
      circle(c, kCx, kHeadY - 31, 2.2, shade(t, 0.6), 10);
      break;
    }
    default:
      break;
  }
}

void eyes(Canvas& c, const Look& l) {
  const double ey = kHeadY + 1;
  const Color dark = Color::hex(0x2A1A14);
  // Dark eyes vanish on the darkest skins; those faces get eyes with whites.
  double lum = 0.3 * l.skin.r + 0.59 * l.skin.g + 0.11 * l.skin.b;
  // Styles 0 and 2 are drawn mainly in the dark colour, so they give way to style 1; style 3
  // already has whites. With channels from 0 to 255, the two darkest skins come to about 99 and
  // 66, under the limit, and the next to about 140.
  int style = lum < 110 && (l.eyes == 0 || l.eyes == 2) ? 1 : l.eyes;
  // s is -1 for the eye on the left and 1 for the one on the right; offsets multiplied by it are
  // mirrored.
  for (int s = -1; s <= 1; s += 2) {
    double ex = kCx + s * 8.5;
    switch (style) {
      case 0:
        ellipse(c, ex, ey, 2.6, 3.4, dark, 16);
        circle(c, ex + 0.8, ey - 1.2, 0.9, col::white, 8);
        break;
      case 1:
        ellipse(c, ex, ey, 5, 5.5, col::white, 20);
        // The iris and pupil sit slightly outwards from the centre of each eye.
        circle(c, ex + s * 0.6, ey + 0.5, 3, l.iris, 16);
        circle(c, ex + s * 0.6, ey + 0.5, 1.5, dark, 12);
        circle(c, ex + s * 0.6 + 1, ey - 0.7, 0.8, col::white, 8);
        break;
      case 2:
        arc(c, ex, ey + 1.5, 3.6, 3.2, 190, 350, 1.8, dark, 10);
        break;
      default:
        ellipse(c, ex, ey + 0.5, 4.4, 3.6, col::white, 16);
        circle(c, ex, ey + 1, 2.3, l.iris, 12);
        // Heavy lids for a sleepy, sly look.
        fan(c, {{ex - 5, ey - 0.3}, {ex - 4.5, ey - 4}, {ex + 4.5, ey - 4}, {ex + 5, ey - 0.3}}, l.skin);
        thick_line(c, ex - 4.8, ey - 0.2, ex + 4.8, ey - 0.2, 1.2, dark);
        break;
    }
    double by = ey - 7.5;
    Color bc = shade(l.hair, l.head == Bald ? 0.9 : 0.8);
    if (l.brows == 0) thick_line(c, ex - 4, by + 0.5, ex + 4, by - 0.5, 1.8, bc);
    // The sign of s flips the slope, so on both sides the end nearer the nose is 2.4 units higher
    // than the outer one.
    if (l.brows == 1) thick_line(c, ex - 4.5, by + s * -1.2, ex + 4.5, by + s * 1.2, 2.6, bc);
    if (l.brows == 2) arc(c, ex, by + 3, 4.5, 3, 200, 340, 2, bc, 8);
  }
}

void mouth(Canvas& c, const Look& l) {
  const double my = kHeadY + 13;
  const Color lip = Color::hex(0x7A2630);
  switch (l.mouth) {
    case 0:
      arc(c, kCx, my - 4, 7, 5, 25, 155, 2, lip, 14);
      break;
    case 1: {
      // The two corners come first and the loop skips them, running from i = 1 to 11 along the
      // lower curve from right to left, so no point is doubled.
      std::vector<Pt> p{{kCx - 8, my - 1}, {kCx + 8, my - 1}};
      for (int i = 1; i < 12; ++i) {
        double a = M_PI * i / 12;
        p.push_back({kCx + 8 * std::cos(a), my - 1 + 7 * std::sin(a)});
      }
      fan(c, p, Color::hex(0x5A1420));
      ellipse(c, kCx, my + 3.5, 4, 2, Color::hex(0xE86A7A), 12);
      // The teeth go on after the tongue and the dark opening, since they overlap the top of the
      // mouth.
      rect(c, kCx - 6, my - 1, kCx + 6, my + 1, col::white);
      break;
    }
    case 2:
      thick_line(c, kCx - 5, my, kCx + 5, my, 2, lip);
      break;
    case 3:
      ellipse(c, kCx, my + 1, 3, 3.6, Color::hex(0x5A1420), 14);
      break;
    default:
      round_rect(c, kCx - 8, my - 2.5, kCx + 8, my + 3.5, 3, lip);
      round_rect(c, kCx - 7, my - 1.5, kCx + 7, my + 2.5, 2, col::white);
      thick_line(c, kCx - 7, my + 0.5, kCx + 7, my + 0.5, 0.6, alpha(col::black, 0.3));
      break;
  }
}

void beard(Canvas& c, const Look& l) {
  Color h = l.hair;
  const double my = kHeadY + 13;
  if (l.beard == 1) {
    // The two halves of the moustache are tilted by opposite angles so that they mirror each
    // other.
    fan(c, transform(ellipse_pts(0, 0, 5.5, 2.2, 14), Xf{kCx - 4.5, my - 4, 1, 12}), h);
    fan(c, transform(ellipse_pts(0, 0, 5.5, 2.2, 14), Xf{kCx + 4.5, my - 4, 1, -12}), h);
  } else if (l.beard == 2) {
    // A full beard covers the lower face from ear to ear and hangs to y 79, five units below the
    // chin; the skin is then painted back over the cheeks and mouth.
    std::vector<Pt> p{{kCx + kRx + 1, kHeadY - 2}};
    for (int i = 0; i <= 20; ++i) {
      double a = M_PI * (0.05 + 0.9 * i / 20);
      p.push_back({kCx + (kRx + 1.5) * std::cos(a), kHeadY + 2 + (kRy + 3) * std::sin(a)});
    }
    p.push_back({kCx - kRx - 1, kHeadY - 2});
    poly(c, p, shade(h, 0.95));
    // Cheeks and lips stay bare.
    fan_radial(c, ellipse_pts(kCx, kHeadY + 1, 16, 9.5, 28), {kCx - 4, kHeadY - 2}, shade(l.skin, 1.04),
               shade(l.skin, 0.95));
    ellipse(c, kCx, my + 0.5, 8, 4, shade(l.skin, 0.95), 18);
    fan(c, transform(ellipse_pts(0, 0, 6, 2.4, 14), Xf{kCx - 4.5, my - 4, 1, 10}), h);
    fan(c, transform(ellipse_pts(0, 0, 6, 2.4, 14), Xf{kCx + 4.5, my - 4, 1, -10}), h);
  } else if (l.beard == 3) {
    // A small tuft from just below the mouth at y 68 to y 78, a little past the chin.
    fan(c, {{kCx - 5, my + 5}, {kCx + 5, my + 5}, {kCx + 3, kHeadY + kRy + 1}, {kCx, kHeadY + kRy + 4},
            {kCx - 3, kHeadY + kRy + 1}}, h);
  }
}

void glasses(Canvas& c, const Look& l) {
  const double ey = kHeadY + 1;
  const Color frame = Color::hex(0x1C1C1C);
  if (l.glasses == 1) {
    // The lenses are centred on the same 8.5 offset as the eyes, so both must move together.
    ring(c, kCx - 8.5, ey, 6.8, 1.6, frame, 24);
    ring(c, kCx + 8.5, ey, 6.8, 1.6, frame, 24);
    thick_line(c, kCx - 2, ey - 1, kCx + 2, ey - 1, 1.4, frame);
  } else if (l.glasses == 2) {
    stroke(c, round_rect_pts(kCx - 15, ey - 5, kCx - 2.5, ey + 5, 2, 3), 1.6, frame, true);
    stroke(c, round_rect_pts(kCx + 2.5, ey - 5, kCx + 15, ey + 5, 2, 3), 1.6, frame, true);
    thick_line(c, kCx - 2.5, ey - 1, kCx + 2.5, ey - 1, 1.4, frame);
  } else if (l.glasses == 3) {
    // These lenses are filled, so they hide the eyes painted earlier; the two light strokes are
    // reflections.
    round_vgrad(c, kCx - 16, ey - 5, kCx - 2, ey + 5, 4, Color::hex(0x3A3A48), Color::hex(0x101018));
    round_vgrad(c, kCx + 2, ey - 5, kCx + 16, ey + 5, 4, Color::hex(0x3A3A48), Color::hex(0x101018));
    thick_line(c, kCx - 2.5, ey - 2, kCx + 2.5, ey - 2, 1.6, frame);
    thick_line(c, kCx - 13, ey - 2, kCx - 9, ey - 3.5, 1.2, alpha(col::white, 0.5));
    thick_line(c, kCx + 5, ey - 2, kCx + 9, ey - 3.5, 1.2, alpha(col::white, 0.5));
  }
}

}  // namespace

void face(Canvas& c, const SpriteInfo&, int n) {
  Look l = look(n);
  // Backdrop: a disc lit from the top left.
  fan_radial(c, disc(), {40, 36}, shade(l.back, 1.35), shade(l.back, 0.78));
  // Shoulders, cut by the disc.
  auto bust = clip_convex(ellipse_pts(kCx, 104, 37, 28, 40), disc());
  fan_vgrad(c, bust, 76, 100, shade(l.shirt, 1.1), shade(l.shirt, 0.75));
  // The neck goes over the shirt but under the head, which hides its upper end; the triangle below
  // it forms an open collar.
  rect(c, kCx - 7, kHeadY + 14, kCx + 7, kHeadY + 30, shade(l.skin, 0.85));
  fan(c, {{kCx - 8, 78}, {kCx + 8, 78}, {kCx, 86}}, shade(l.skin, 0.85));
  hair_back(c, l);
  // Ears, then the head.
  circle(c, kCx - kRx, kHeadY + 2, 4.5, shade(l.skin, 0.9), 16);
  circle(c, kCx + kRx, kHeadY + 2, 4.5, shade(l.skin, 0.9), 16);
  fan_radial(c, ellipse_pts(kCx, kHeadY, kRx, kRy, 40), {kCx - 5, kHeadY - 8}, shade(l.skin, 1.08),
             shade(l.skin, 0.9));
  if (l.blush) {
    circle(c, kCx - 12, kHeadY + 9, 4, alpha(Color::hex(0xFF6F7D), 0.35), 14);
    circle(c, kCx + 12, kHeadY + 9, 4, alpha(Color::hex(0xFF6F7D), 0.35), 14);
  }
  // The beard must precede the eyes, nose and mouth: the bare skin of the full beard spans y 41.5
  // to 60.5 and would paint over eyes at y 51.
  beard(c, l);
  eyes(c, l);
  ellipse(c, kCx, kHeadY + 7, 2.6, 2, shade(l.skin, 0.72), 12);
  mouth(c, l);
  glasses(c, l);
  hair_front(c, l);
  // The rims come last so that they lie over the edge of the disc and of the clipped shoulders.
  ring(c, 50, 50, 48, 2.5, alpha(col::white, 0.9), 64);
  ring(c, 50, 50, 49.5, 1.2, alpha(col::black, 0.35), 64);
}

}  // namespace tz::art
