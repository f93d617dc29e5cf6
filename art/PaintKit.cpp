/*
 * Turns outlines, gradients, strokes and text into calls on a Canvas. Point builders such as
 * ellipse_pts and star_pts return open outlines, transform places them through an Xf, and the fan
 * functions, poly and arc cut them into coloured triangles for fillTriangles. Larger pieces
 * (suits, glossy buttons) stack these fills, so call order is paint order: shadow first, shine
 * last. The shapes keep no state between calls except the heart outline, which is built once.
 * Coordinates have y growing downwards, which decides the sign of angles and windings throughout.
 */
#include "art/PaintKit.h"

#include <algorithm>
#include <cmath>

namespace tz::art {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Rounds to the nearest integer before clamping, so colour arithmetic may overshoot: 254.6 becomes
// 255 and -3 becomes 0 instead of wrapping round.
uint8_t u8(double v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); }
Vertex vx(Pt p, Color c) { return {float(p.x), float(p.y), c}; }
// The mean of the corner points, not the centre of area, so closely spaced points pull it towards
// them. It divides by the count, so the list must not be empty; fan and fan_vgrad turn away short
// lists first.
Pt centroid(const std::vector<Pt>& p) {
  Pt m{0, 0};
  for (auto& q : p) {
    m.x += q.x;
    m.y += q.y;
  }
  m.x /= double(p.size());
  m.y /= double(p.size());
  return m;
}
// Twice the signed area of triangle o, a, b. With y down it is positive when the turn is clockwise
// on screen and zero when the three points lie on a line; poly and clip_convex rest on that sign.
double cross(Pt o, Pt a, Pt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
}  // namespace

// Clamping t lets a gradient stop short of the shape it colours: points beyond either end simply
// keep the end colour.
Color mix(Color a, Color b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {u8(a.r + (b.r - a.r) * t), u8(a.g + (b.g - a.g) * t), u8(a.b + (b.b - a.b) * t),
          u8(a.a + (b.a - a.a) * t)};
}
// Multiplies instead of replacing, so fades compose: 255 at 0.5 gives 128, and 0.5 again gives 64.
// The colour channels stay as they are even at zero alpha, which lets gradients fade out without
// drifting towards black.
Color alpha(Color c, double a) {
  c.a = u8(c.a * std::clamp(a, 0.0, 1.0));
  return c;
}
// Two ranges joined at k = 1. Below it the channels scale towards black; above it they move the
// fraction k - 1 of the way to white, so 100 at k = 1.5 becomes 178, and from k = 2 on the result
// is white. Alpha is kept.
Color shade(Color c, double k) {
  if (k <= 1) return {u8(c.r * k), u8(c.g * k), u8(c.b * k), c.a};
  double t = std::min(1.0, k - 1);
  return {u8(c.r + (255 - c.r) * t), u8(c.g + (255 - c.g) * t), u8(c.b + (255 - c.b) * t), c.a};
}
// Eases from 0 to 1 with no slope at either end: a quarter of the way gives about 0.16, halfway
// gives 0.5. The edges must differ, since their distance is the divisor.
double smoothstep(double e0, double e1, double x) {
  double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Both the xor-shifts and the odd multiplications can be undone modulo 2^32, so different inputs
// never collide, and 0 stays 0. Changing a constant moves all the art that is placed by it.
uint32_t hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}
// Takes the low 24 bits over 2^24, so the result can be 0 but never reaches 1; scaled by a width
// it stays inside that width.
double hash01(uint32_t x) { return (hash(x) & 0xFFFFFF) / double(0x1000000); }

// The point is turned and scaled about the origin and only then moved, so shapes should be built
// around (0, 0). The angle is negated because y points down: with a = 90, the point (1, 0) lands
// at (x, y - s), straight above the centre.
Pt Xf::operator()(Pt p) const {
  double r = -a * kPi / 180, cs = std::cos(r), sn = std::sin(r);
  return {x + s * (p.x * cs - p.y * sn), y + s * (p.x * sn + p.y * cs)};
}

// Starts at the right and runs clockwise on screen. The first point is not repeated at the end;
// users close the outline by wrapping the index.
std::vector<Pt> ellipse_pts(double cx, double cy, double rx, double ry, int seg) {
  std::vector<Pt> p;
  for (int i = 0; i < seg; ++i) {
    double a = 2 * kPi * i / seg;
    p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return p;
}

std::vector<Pt> round_rect_pts(double x1, double y1, double x2, double y2, double r, int seg) {
  // Limits the radius to half the shorter side and to no less than zero, so callers may subtract a
  // rim width freely. A box 100 by 20 asked for radius 22 gets 10 and becomes a pill.
  r = std::max(0.0, std::min({r, (x2 - x1) / 2, (y2 - y1) / 2}));
  std::vector<Pt> p;
  // Corner centres in the order the angle sweeps with y down: bottom right, bottom left, top left,
  // top right. Quarter q must match its centre or the outline crosses itself.
  const double cx[4] = {x2 - r, x1 + r, x1 + r, x2 - r}, cy[4] = {y2 - r, y2 - r, y1 + r, y1 + r};
  for (int q = 0; q < 4; ++q)
    for (int i = 0; i <= seg; ++i) {
      // Both ends of a quarter are emitted, giving 4 * (seg + 1) points, 36 by default; the
      // straight sides are the gaps between one quarter's last point and the next one's first.
      double a = kPi / 2 * q + kPi / 2 * i / seg;
      p.push_back({cx[q] + r * std::cos(a), cy[q] + r * std::sin(a)});
    }
  return p;
}

// Outer points sit at even indices and inner ones at odd, an order that p_star's bevel relies on.
// The -90 puts the first point at the top. A positive rotDeg turns clockwise on screen, the
// opposite of Xf.
std::vector<Pt> star_pts(double cx, double cy, double ro, double ri, int n, double rotDeg) {
  std::vector<Pt> p;
  for (int i = 0; i < 2 * n; ++i) {
    double a = (rotDeg - 90) * kPi / 180 + kPi * i / n;
    double r = i % 2 ? ri : ro;
    p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return p;
}

std::vector<Pt> transform(const std::vector<Pt>& p, const Xf& xf) {
  std::vector<Pt> out;
  out.reserve(p.size());
  for (auto& q : p) out.push_back(xf(q));
  return out;
}

// One triangle per edge, from the centroid to that edge, with the modulo closing the outline. If
// the centroid cannot see an edge, its triangle spills outside the shape; such outlines belong in
// poly.
void fan(Canvas& c, const std::vector<Pt>& p, Color col) {
  if (p.size() < 3) return;
  Pt m = centroid(p);
  std::vector<Vertex> v;
  v.reserve(p.size() * 3);
  for (size_t i = 0; i < p.size(); ++i) {
    v.push_back(vx(m, col));
    v.push_back(vx(p[i], col));
    v.push_back(vx(p[(i + 1) % p.size()], col));
  }
  c.fillTriangles(v);
}

void fan_vgrad(Canvas& c, const std::vector<Pt>& p, double y0, double y1, Color top, Color bot) {
  if (p.size() < 3) return;
  Pt m = centroid(p);
  // Colour depends on height alone and is worked out per corner, the hub included. With y0 = 0 and
  // y1 = 100, a hub at 50 gets an even mix. y0 and y1 may differ from the shape's own extent, but
  // not be equal.
  auto at = [&](Pt q) { return vx(q, mix(top, bot, (q.y - y0) / (y1 - y0))); };
  std::vector<Vertex> v;
  for (size_t i = 0; i < p.size(); ++i) {
    v.push_back(at(m));
    v.push_back(at(p[i]));
    v.push_back(at(p[(i + 1) % p.size()]));
  }
  c.fillTriangles(v);
}

// The hub is the caller's point rather than the centroid, so moving it up and left puts the bright
// spot there. It still has to see the whole outline.
void fan_radial(Canvas& c, const std::vector<Pt>& p, Pt centre, Color inner, Color outer) {
  std::vector<Vertex> v;
  for (size_t i = 0; i < p.size(); ++i) {
    v.push_back(vx(centre, inner));
    v.push_back(vx(p[i], outer));
    v.push_back(vx(p[(i + 1) % p.size()], outer));
  }
  c.fillTriangles(v);
}

void poly(Canvas& c, const std::vector<Pt>& pts, Color col) {
  std::vector<Pt> p = pts;
  if (p.size() < 3) return;
  double area = 0;
  for (size_t i = 0; i < p.size(); ++i) area += cross({0, 0}, p[i], p[(i + 1) % p.size()]);
  // The corner tests below expect positive winding, so a list running the other way is reversed in
  // the local copy and callers may use either direction.
  if (area < 0) std::reverse(p.begin(), p.end());
  std::vector<Vertex> v;
  std::vector<size_t> idx(p.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  size_t guard = 0;
  // Each round cuts one corner (an ear) until a triangle is left, so n points give n - 2
  // triangles: the seven-point arrow makes four ears and a last triangle.
  while (idx.size() > 3 && guard++ < 10000) {
    bool cut = false;
    for (size_t i = 0; i < idx.size(); ++i) {
      Pt a = p[idx[(i + idx.size() - 1) % idx.size()]], b = p[idx[i]], d = p[idx[(i + 1) % idx.size()]];
      // A negative turn is a hollow corner and zero a straight one; neither can be cut off.
      if (cross(a, b, d) <= 0) continue;
      bool inside = false;
      for (size_t j : idx) {
        Pt q = p[j];
        // Compares coordinates, not indices, so a second point lying exactly on one of the ear's
        // corners does not block the ear.
        if ((q.x == a.x && q.y == a.y) || (q.x == b.x && q.y == b.y) || (q.x == d.x && q.y == d.y))
          continue;
        // The edges count as inside, so an ear that another corner merely touches is passed over
        // for now.
        if (cross(a, b, q) >= 0 && cross(b, d, q) >= 0 && cross(d, a, q) >= 0) {
          inside = true;
          break;
        }
      }
      if (inside) continue;
      v.push_back(vx(a, col));
      v.push_back(vx(b, col));
      v.push_back(vx(d, col));
      // Removing b makes a and d neighbours, which can turn them into ears themselves. The
      // positions have shifted, so the search starts again from the front.
      idx.erase(idx.begin() + long(i));
      cut = true;
      break;
    }
    // With no ear to be found another round would change nothing; the ears cut so far are still
    // drawn.
    if (!cut) break;
  }
  if (idx.size() == 3) {
    v.push_back(vx(p[idx[0]], col));
    v.push_back(vx(p[idx[1]], col));
    v.push_back(vx(p[idx[2]], col));
  }
  c.fillTriangles(v);
}

void rect(Canvas& c, double x1, double y1, double x2, double y2, Color col) {
  vgrad(c, x1, y1, x2, y2, col, col);
}

void vgrad(Canvas& c, double x1, double y1, double x2, double y2, Color top, Color bot) {
  // Corners run clockwise from the top left. The two ends of each horizontal edge share a colour,
  // so the diagonal between the two triangles does not show.
  Vertex a{float(x1), float(y1), top}, b{float(x2), float(y1), top}, d{float(x2), float(y2), bot},
      e{float(x1), float(y2), bot};
  c.fillTriangles({a, b, d, a, d, e});
}

void round_rect(Canvas& c, double x1, double y1, double x2, double y2, double r, Color col) {
  fan(c, round_rect_pts(x1, y1, x2, y2, r), col);
}

void round_vgrad(Canvas& c, double x1, double y1, double x2, double y2, double r, Color top,
                 Color bot) {
  // Split in bands so the gradient stays exact along the curved corners.
  fan_vgrad(c, round_rect_pts(x1, y1, x2, y2, r), y1, y2, top, bot);
}

void ellipse(Canvas& c, double cx, double cy, double rx, double ry, Color col, int seg) {
  fan(c, ellipse_pts(cx, cy, rx, ry, seg), col);
}
void circle(Canvas& c, double cx, double cy, double r, Color col, int seg) {
  ellipse(c, cx, cy, r, r, col, seg);
}

void glow(Canvas& c, double cx, double cy, double r, Color col, int seg) {
  // Two rings of falloff look rounder than one linear fan.
  auto mid = ellipse_pts(cx, cy, r * 0.45, r * 0.45, seg), out = ellipse_pts(cx, cy, r, r, seg);
  // The middle ring at 0.45 of the radius has 55% of the colour's alpha and the rim none. Each
  // segment takes three triangles, one in the core and two in the outer band.
  Color cm = alpha(col, 0.55), co = alpha(col, 0);
  std::vector<Vertex> v;
  for (size_t i = 0; i < mid.size(); ++i) {
    size_t j = (i + 1) % mid.size();
    v.insert(v.end(), {vx({cx, cy}, col), vx(mid[i], cm), vx(mid[j], cm)});
    v.insert(v.end(), {vx(mid[i], cm), vx(out[i], co), vx(out[j], co)});
    v.insert(v.end(), {vx(mid[i], cm), vx(out[j], co), vx(mid[j], cm)});
  }
  c.fillTriangles(v);
}

// r is the outer edge, so the centre line moves in by half the thickness: r = 100 with thick = 20
// covers 80 to 100.
void ring(Canvas& c, double cx, double cy, double r, double thick, Color col, int seg) {
  arc(c, cx, cy, r - thick / 2, r - thick / 2, 0, 360, thick, col, seg);
}

// Angles are in degrees and grow clockwise on screen, so 20 to 160 is a curve along the bottom.
// Half the thickness is added to both radii, so on an ellipse the band is full width at the axes
// and slightly thinner between them.
void arc(Canvas& c, double cx, double cy, double rx, double ry, double a0, double a1,
         double thick, Color col, int seg) {
  std::vector<Vertex> v;
  double h = thick / 2;
  for (int i = 0; i < seg; ++i) {
    double t0 = (a0 + (a1 - a0) * i / seg) * kPi / 180, t1 = (a0 + (a1 - a0) * (i + 1) / seg) * kPi / 180;
    Pt o0{cx + (rx + h) * std::cos(t0), cy + (ry + h) * std::sin(t0)};
    Pt o1{cx + (rx + h) * std::cos(t1), cy + (ry + h) * std::sin(t1)};
    Pt i0{cx + (rx - h) * std::cos(t0), cy + (ry - h) * std::sin(t0)};
    Pt i1{cx + (rx - h) * std::cos(t1), cy + (ry - h) * std::sin(t1)};
    v.insert(v.end(), {vx(o0, col), vx(o1, col), vx(i0, col), vx(i0, col), vx(o1, col), vx(i1, col)});
  }
  c.fillTriangles(v);
}

void thick_line(Canvas& c, double x1, double y1, double x2, double y2, double thick, Color col) {
  double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
  // A line without length has no direction to build the normal from, and dividing by len would
  // spoil the coordinates, so nothing is drawn.
  if (len <= 0) return;
  // The normal scaled to half the thickness: a level line of thickness 4 gets (0, 2) and covers 2
  // on either side. The ends are cut square at the end points.
  double nx = -dy / len * thick / 2, ny = dx / len * thick / 2;
  Pt a{x1 + nx, y1 + ny}, b{x2 + nx, y2 + ny}, d{x2 - nx, y2 - ny}, e{x1 - nx, y1 - ny};
  c.fillTriangles({vx(a, col), vx(b, col), vx(d, col), vx(a, col), vx(d, col), vx(e, col)});
}

// A closed line has one more segment, from the last point back to the first. For opaque colours
// the discs also round the two ends of an open line.
void stroke(Canvas& c, const std::vector<Pt>& p, double thick, Color col, bool closed) {
  size_t n = p.size();
  if (n < 2) return;
  size_t segs = closed ? n : n - 1;
  for (size_t i = 0; i < segs; ++i)
    thick_line(c, p[i].x, p[i].y, p[(i + 1) % n].x, p[(i + 1) % n].y, thick, col);
  if (col.a == 255)  // joins would double a translucent colour
    for (auto& q : p) circle(c, q.x, q.y, thick / 2, col, 12);
}

void mesh(Canvas& c, double x1, double y1, double x2, double y2, int nx, int ny,
          const std::function<Color(double, double)>& f) {
  // f is called once per grid corner and the result shared by the quads around it: 48 by 30 cells
  // need 1519 calls, not 8640. nx and ny must be at least 1, as both are divisors.
  std::vector<Color> col(size_t((nx + 1) * (ny + 1)));
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) col[size_t(j * (nx + 1) + i)] = f(double(i) / nx, double(j) / ny);
  std::vector<Vertex> v;
  v.reserve(size_t(nx * ny * 6));
  auto at = [&](int i, int j) {
    return Vertex{float(x1 + (x2 - x1) * i / nx), float(y1 + (y2 - y1) * j / ny),
                  col[size_t(j * (nx + 1) + i)]};
  };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      v.insert(v.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
  c.fillTriangles(v);
}

std::vector<Pt> clip_convex(const std::vector<Pt>& subject, const std::vector<Pt>& clip) {
  double area = 0;
  for (size_t i = 0; i < clip.size(); ++i) area += cross({0, 0}, clip[i], clip[(i + 1) % clip.size()]);
  // Lets the clip outline run either way round: the sign turns its inner side positive in the test
  // below.
  double sgn = area >= 0 ? 1 : -1;
  std::vector<Pt> out = subject;
  // Cuts the outline by one clip edge at a time, each pass working on what the last one left, and
  // stops once nothing remains.
  for (size_t i = 0; i < clip.size() && !out.empty(); ++i) {
    Pt a = clip[i], b = clip[(i + 1) % clip.size()];
    auto in = [&](Pt q) { return sgn * cross(a, b, q) >= 0; };
    auto meet = [&](Pt p, Pt q) {
      double d1 = cross(a, b, p), d2 = cross(a, b, q);
      // Called only when p and q lie on different sides, so d1 - d2 cannot be zero. Distances 3
      // and -1 give t = 0.75, three quarters of the way to q.
      double t = d1 / (d1 - d2);
      return Pt{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
    };
    std::vector<Pt> in_pts = std::move(out);
    // A moved-from vector has unspecified contents, so it is emptied before points are added.
    out.clear();
    for (size_t j = 0; j < in_pts.size(); ++j) {
      Pt p = in_pts[j], q = in_pts[(j + 1) % in_pts.size()];
      bool pi = in(p), qi = in(q);
      // The kept point goes in before the crossing on the edge that leaves it, which keeps the new
      // outline in order.
      if (pi) out.push_back(p);
      if (pi != qi) out.push_back(meet(p, q));
    }
  }
  return out;
}

// Sets the whole text state each time, so nothing left by an earlier text carries over.
void text(Canvas& c, double x, double y, const std::string& s, Font f, Color col, HAlign h,
          VAlign v) {
  c.setFont(f);
  c.setHAlign(h);
  c.setVAlign(v);
  c.setColor(col);
  c.setAlpha(1);
  c.drawText(x, y, s);
}

void text_outlined(Canvas& c, double x, double y, const std::string& s, Font f, Color col,
                   Color outline, double w, HAlign h, VAlign v) {
  // Eight copies, 45 degrees apart, go down first and the real text last, or the outline would
  // cover the letters.
  for (int i = 0; i < 8; ++i) {
    double a = kPi / 4 * i;
    text(c, x + w * std::cos(a), y + w * std::sin(a), s, f, outline, h, v);
  }
  text(c, x, y, s, f, col, h, v);
}

bool suit_red(int suit) { return suit == Hearts || suit == Diamonds; }

namespace {
// Unit shapes, about one unit high, centred on the origin, y down.
const std::vector<Pt>& heart_unit() {
  // Sampled on first use and then shared, so callers get a reference and must copy to change it.
  static const std::vector<Pt> p = [] {
    std::vector<Pt> v;
    for (int i = 0; i < 72; ++i) {
      double t = 2 * kPi * i / 72;
      double x = 16 * std::pow(std::sin(t), 3);
      // The minus turns the curve upright for y down. At t = pi the tip has y = 17, scaled to
      // 0.48; the notch at t = 0 has -5, scaled to about -0.25.
      double y = -(13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t));
      v.push_back({x / 31.0, (y - 2.6) / 30.0});
    }
    return v;
  }();
  return p;
}
}  // namespace

void suit_shape(Canvas& c, int suit, double cx, double cy, double size, Color col, double ang) {
  Xf xf{cx, cy, size, ang};
  switch (suit) {
    case Hearts:
      fan(c, transform(heart_unit(), xf), col);
      break;
    case Diamonds: {
      std::vector<Pt> p;
      const Pt k[4] = {{0, -0.5}, {0.37, 0}, {0, 0.5}, {-0.37, 0}};
      for (int s = 0; s < 4; ++s)
        for (int i = 0; i < 8; ++i) {
          double t = i / 8.0;
          Pt a = k[s], b = k[(s + 1) % 4];
          // The pull towards the centre is zero at the corners and greatest, 0.045, halfway along
          // a side, so the four tips keep their places.
          double bow = 0.045 * std::sin(kPi * t);  // sides curve in a little
          Pt m{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
          double len = std::hypot(m.x, m.y);
          if (len > 0) m = {m.x - m.x / len * bow, m.y - m.y / len * bow};
          p.push_back(m);
        }
      fan(c, transform(p, xf), col);
      break;
    }
    case Spades: {
      std::vector<Pt> h;
      // A heart turned upside down, flattened and raised: its tip at 0.48 goes to about -0.48,
      // leaving room below for the stem.
      for (auto& q : heart_unit()) h.push_back({q.x * 0.98, -q.y * 0.8 - 0.1});
      fan(c, transform(h, xf), col);
      poly(c, transform({{0, 0.05}, {0.2, 0.5}, {0.0, 0.44}, {-0.2, 0.5}}, xf), col);
      break;
    }
    case Clubs: {
      const double r = 0.215;
      const Pt lobes[3] = {{0, -0.25}, {-0.245, 0.07}, {0.245, 0.07}};
      for (auto& l : lobes) fan(c, transform(ellipse_pts(l.x, l.y, r, r, 28), xf), col);
      // The lower lobes are 0.49 apart with radius 0.215, which leaves a gap of 0.06; this piece
      // fills it.
      fan(c, transform({{0, -0.2}, {0.2, 0.08}, {0, 0.2}, {-0.2, 0.08}}, xf), col);
      poly(c, transform({{0, 0.0}, {0.17, 0.5}, {0.0, 0.45}, {-0.17, 0.5}}, xf), col);
      break;
    }
    default:
      break;
  }
}

void glossy(Canvas& c, double x1, double y1, double x2, double y2, double r, Color base,
            bool pressed) {
  Color b = pressed ? shade(base, 0.8) : base;
  // Unpressed the face floats 4 above its shadow; pressed it sinks 3 onto it.
  round_rect(c, x1 + 1, y1 + 4, x2 - 1, y2, r, alpha(col::black, pressed ? 0.25 : 0.4));
  // The face is 4 shorter than the box, so its lower edge is at y2 - 4, or y2 - 1 when pressed.
  // The layers below use t and u and so move together.
  double t = y1 + (pressed ? 3 : 0), u = y2 - 4 + (pressed ? 3 : 0);
  round_vgrad(c, x1, t, x2, u, r, shade(b, 0.5), shade(b, 0.3));
  // The body sits 3 inside the dark rim with its radius cut by the same 3, so the corners stay
  // concentric.
  round_vgrad(c, x1 + 3, t + 3, x2 - 3, u - 3, r - 3, shade(b, 1.3), shade(b, 0.78));
  double hh = (u - t) * 0.45;
  round_vgrad(c, x1 + 8, t + 5, x2 - 8, t + 5 + hh, std::max(2.0, r - 7),
              alpha(col::white, pressed ? 0.22 : 0.5), alpha(col::white, 0.04));
}

void glossy_disc(Canvas& c, double cx, double cy, double r, Color base, bool pressed) {
  Color b = pressed ? shade(base, 0.78) : base;
  double off = pressed ? 2 : 0;
  if (!pressed) circle(c, cx, cy + 3, r, alpha(col::black, 0.35), 48);
  // Moves the face to 2 above the given centre, or 2 below when pressed. The shadow is drawn
  // before this and stays put. Callers that put a symbol on the disc repeat the same shift.
  cy += off - (pressed ? 0 : 2);
  circle(c, cx, cy, r, shade(b, 0.4), 48);
  fan_vgrad(c, ellipse_pts(cx, cy, r - 3, r - 3, 48), cy - r, cy + r, shade(b, 1.3), shade(b, 0.75));
  // The shine reaches a little below the centre while its gradient ends there; mix holds the faint
  // end colour for the rest.
  fan_vgrad(c, ellipse_pts(cx, cy - r * 0.38, r * 0.72, r * 0.5, 40), cy - r, cy, 
            alpha(col::white, pressed ? 0.3 : 0.55), alpha(col::white, 0.04));
}

}  // namespace tz::art
