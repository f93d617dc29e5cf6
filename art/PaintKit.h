#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Sprites.h"

// Shapes the art is built from. Everything goes through Canvas, so the same code paints into
// SDL textures and into the recording canvas of tests.
namespace tz {
// Paints one frame of one registered sprite into the canvas, between the caller's beginFrame
// and endFrame: backends that paint frames when first drawn call this.
void paint_frame(const Sprites& s, Canvas& c, SpriteId id, int frame);
}  // namespace tz

namespace tz::art {

struct Pt {
  double x, y;
};

Color mix(Color a, Color b, double t);
Color alpha(Color c, double a);      // a in 0..1, times the colour's own alpha
Color shade(Color c, double k);      // k < 1 darker, k > 1 towards white
double smoothstep(double e0, double e1, double x);

// Deterministic noise for placing specks and picking face parts.
uint32_t hash(uint32_t x);
double hash01(uint32_t x);

// Rotation (degrees, counter-clockwise on screen) and scale about a centre.
struct Xf {
  double x = 0, y = 0, s = 1, a = 0;
  Pt operator()(Pt p) const;
};

std::vector<Pt> ellipse_pts(double cx, double cy, double rx, double ry, int seg = 40);
std::vector<Pt> round_rect_pts(double x1, double y1, double x2, double y2, double r, int seg = 8);
std::vector<Pt> star_pts(double cx, double cy, double ro, double ri, int n, double rotDeg);
std::vector<Pt> transform(const std::vector<Pt>& p, const Xf& xf);

// Fills a polygon seen whole from its centroid (convex shapes, stars, hearts).
void fan(Canvas& c, const std::vector<Pt>& p, Color col);
// The same, coloured by height: top colour at y0, bottom colour at y1.
void fan_vgrad(Canvas& c, const std::vector<Pt>& p, double y0, double y1, Color top, Color bot);
// The same, coloured from the centre outwards.
void fan_radial(Canvas& c, const std::vector<Pt>& p, Pt centre, Color inner, Color outer);
// Any simple polygon (ear clipping), for shapes such as arrows and bolts.
void poly(Canvas& c, const std::vector<Pt>& p, Color col);

void rect(Canvas& c, double x1, double y1, double x2, double y2, Color col);
void vgrad(Canvas& c, double x1, double y1, double x2, double y2, Color top, Color bot);
void round_rect(Canvas& c, double x1, double y1, double x2, double y2, double r, Color col);
void round_vgrad(Canvas& c, double x1, double y1, double x2, double y2, double r, Color top,
                 Color bot);
void ellipse(Canvas& c, double cx, double cy, double rx, double ry, Color col, int seg = 40);
void circle(Canvas& c, double cx, double cy, double r, Color col, int seg = 40);
// A soft spot: full colour in the middle fading to nothing at r.
void glow(Canvas& c, double cx, double cy, double r, Color col, int seg = 48);
void ring(Canvas& c, double cx, double cy, double r, double thick, Color col, int seg = 48);
void arc(Canvas& c, double cx, double cy, double rx, double ry, double a0, double a1, double thick,
         Color col, int seg = 24);
// A polyline with round joins.
void stroke(Canvas& c, const std::vector<Pt>& p, double thick, Color col, bool closed);
void thick_line(Canvas& c, double x1, double y1, double x2, double y2, double thick, Color col);
// A grid of quads whose corners are coloured by f(u, v), u and v in 0..1.
void mesh(Canvas& c, double x1, double y1, double x2, double y2, int nx, int ny,
          const std::function<Color(double, double)>& f);
// The convex intersection of two convex polygons, for a bust cut by a round frame.
std::vector<Pt> clip_convex(const std::vector<Pt>& subject, const std::vector<Pt>& clip);

void text(Canvas& c, double x, double y, const std::string& s, Font f, Color col,
          HAlign h = HAlign::Center, VAlign v = VAlign::Middle);
// Text ringed by copies in the outline colour at radius w.
void text_outlined(Canvas& c, double x, double y, const std::string& s, Font f, Color col,
                   Color outline, double w, HAlign h = HAlign::Center, VAlign v = VAlign::Middle);

// The four suits as shapes, 1 hearts, 2 clubs, 3 diamonds, 4 spades; size is the height.
enum Suit { Hearts = 1, Clubs = 2, Diamonds = 3, Spades = 4 };
bool suit_red(int suit);
void suit_shape(Canvas& c, int suit, double cx, double cy, double size, Color col,
                double angleDeg = 0);

// A glossy rounded button face: rim, body, shine, and a drop shadow unless pressed.
void glossy(Canvas& c, double x1, double y1, double x2, double y2, double r, Color base,
            bool pressed);
void glossy_disc(Canvas& c, double cx, double cy, double r, Color base, bool pressed);

}  // namespace tz::art
