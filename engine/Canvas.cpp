/*
 * Builds the round shapes out of triangles and hands them to fillTriangles, so a backend has no
 * curves to draw itself. The current alpha is multiplied into the vertex colours here, before that
 * call. Text is cut into lines here too.
 */
#include "engine/Canvas.h"

#include <algorithm>
#include <cmath>

namespace tz {

// Starts with one empty line, so the result is never empty: "" gives one line and "a##b" gives
// "a", "" and "b".
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == '#' || c == '\n')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

void Canvas::fillCircle(double x, double y, double r, int segments) {
  std::vector<Vertex> v;
  Color c = color_;
  // The clamp keeps the product within a byte; alpha 0.5 on an opaque colour gives 127.
  c.a = uint8_t(std::clamp(alpha_, 0.0, 1.0) * c.a);
  for (int i = 0; i < segments; ++i) {
    double a0 = 2 * M_PI * i / segments, a1 = 2 * M_PI * (i + 1) / segments;
    v.push_back({float(x), float(y), c});
    v.push_back({float(x + r * std::cos(a0)), float(y + r * std::sin(a0)), c});
    v.push_back({float(x + r * std::cos(a1)), float(y + r * std::sin(a1)), c});
  }
  fillTriangles(v);
}

void Canvas::ring(double x, double y, double r, double thick, int segments) {
  std::vector<Vertex> v;
  Color c = color_;
  c.a = uint8_t(std::clamp(alpha_, 0.0, 1.0) * c.a);
  // A thickness of r or more brings the inner radius to 0, which fills the whole disc.
  double ri = std::max(0.0, r - thick);
  for (int i = 0; i < segments; ++i) {
    double a0 = 2 * M_PI * i / segments, a1 = 2 * M_PI * (i + 1) / segments;
    Vertex o0{float(x + r * std::cos(a0)), float(y + r * std::sin(a0)), c};
    Vertex o1{float(x + r * std::cos(a1)), float(y + r * std::sin(a1)), c};
    Vertex i0{float(x + ri * std::cos(a0)), float(y + ri * std::sin(a0)), c};
    Vertex i1{float(x + ri * std::cos(a1)), float(y + ri * std::sin(a1)), c};
    v.insert(v.end(), {o0, o1, i0, i0, o1, i1});
  }
  fillTriangles(v);
}

void Canvas::fillRoundRect(double x1, double y1, double x2, double y2, double r) {
  // Two corners must fit along each side: a 100 by 20 box asked for radius 30 gets 10. A box
  // without area ends up in the plain rectangle below.
  r = std::min({r, (x2 - x1) / 2, (y2 - y1) / 2});
  if (r <= 0.5) {
    fillRect(x1, y1, x2, y2);
    return;
  }
  Color c = color_;
  c.a = uint8_t(std::clamp(alpha_, 0.0, 1.0) * c.a);
  // A convex outline fanned from the centre.
  std::vector<std::pair<double, double>> pts;
  const int seg = 8;
  // Corner centres in the order the angle sweeps, with y pointing down: bottom right, bottom left,
  // top left, top right.
  const double cx[4] = {x2 - r, x1 + r, x1 + r, x2 - r}, cy[4] = {y2 - r, y2 - r, y1 + r, y1 + r};
  for (int q = 0; q < 4; ++q)
    for (int i = 0; i <= seg; ++i) {
      double a = M_PI / 2 * q + M_PI / 2 * i / seg;
      pts.push_back({cx[q] + r * std::cos(a), cy[q] + r * std::sin(a)});
    }
  std::vector<Vertex> v;
  float mx = float((x1 + x2) / 2), my = float((y1 + y2) / 2);
  for (size_t i = 0; i < pts.size(); ++i) {
    auto& a = pts[i];
    // The last point joins the first, closing the outline.
    auto& b = pts[(i + 1) % pts.size()];
    v.push_back({mx, my, c});
    v.push_back({float(a.first), float(a.second), c});
    v.push_back({float(b.first), float(b.second), c});
  }
  fillTriangles(v);
}

}  // namespace tz
