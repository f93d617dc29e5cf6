/*
 * Records a frame's drawing calls as data, to be played back or compared with another frame's.
 * Each drawing method goes through add, which copies the state that call uses, then stores its
 * numbers in n and works out a box around what it may paint. replay reads n by the same positions,
 * so a change to one side must be made to the other. changedSince turns differing calls into
 * areas, holdScaledWhole can widen them, and replay skips calls whose box misses the area it is
 * given. Boxes must therefore err on the large side, or stale pixels would stay.
 */
#include "engine/DrawList.h"

#include <algorithm>
#include <cmath>

namespace tz {

namespace {

// Every box is grown by this much: edges drawn with filtering and rounding reach a little past
// their exact outline.
constexpr double kPad = 2;
constexpr DrawList::Box kEverywhere{-1e9, -1e9, 1e9, 1e9};

// Orders the corners before padding, so reversed rectangles and mirrored scales still give a
// proper box: x from 10 to 4 with pad 2 becomes 2 to 12.
DrawList::Box around(double x1, double y1, double x2, double y2, double pad) {
  return {std::min(x1, x2) - pad, std::min(y1, y2) - pad, std::max(x1, x2) + pad,
          std::max(y1, y2) + pad};
}

}  // namespace

// Numbers are compared exactly, so the smallest move counts as a change. The box takes no part:
// calls with equal fields are the same however they were measured.
bool DrawList::Call::operator==(const Call& o) const {
  return op == o.op && std::equal(std::begin(n), std::end(n), std::begin(o.n)) &&
         sprite == o.sprite && frame == o.frame && color == o.color && tint == o.tint &&
         alpha == o.alpha && tintAlpha == o.tintAlpha && font == o.font && halign == o.halign &&
         valign == o.valign && text == o.text &&
         std::equal(vertices.begin(), vertices.end(), o.vertices.begin(), o.vertices.end(),
                    [](const Vertex& a, const Vertex& b) {
                      return a.x == b.x && a.y == b.y && a.c == b.c;
                    });
}

// The current colour, alpha, font and alignment survive; only the recorded calls go.
void DrawList::clear() {
  calls_.clear();
}

// The reference holds only until the next add, which may move the calls in memory, so each caller
// finishes filling its call first.
DrawList::Call& DrawList::add(Op op) {
  Call& c = calls_.emplace_back();
  c.op = op;
  // Only the state a call draws with is kept, so a frame that leaves the canvas another
  // colour does not make the next one look changed.
  bool text = op == Op::Text || op == Op::TextTransformed;
  bool shape = op == Op::Rect || op == Op::Outline || op == Op::Triangles || op == Op::Line;
  if (text || shape) {
    c.color = color_;
    c.alpha = alpha_;
  }
  if (text) {
    c.font = font_;
    c.halign = halign_;
    c.valign = valign_;
  }
  return c;
}

double DrawList::textWidth(const std::string& text) {
  // The measuring canvas has a font of its own, so this list's font is set on it before each
  // measurement.
  if (measure_) {
    measure_->setFont(font_);
    return measure_->textWidth(text);
  }
  // Without a measuring canvas the width is estimated from the longest line: 4 characters at size
  // 10 give 24.
  size_t longest = 0;
  for (auto& l : split_lines(text)) longest = std::max(longest, l.size());
  return double(longest) * font_.size * 0.6;
}

double DrawList::textHeight(const std::string& text) {
  if (measure_) {
    measure_->setFont(font_);
    return measure_->textHeight(text);
  }
  return double(split_lines(text).size()) * font_.size * 1.2;
}

// Generous: wrapped lines may each take the wrap width, a line may be as tall as the font's
// size, and glyphs lean past their advance.
DrawList::Box DrawList::textBox(const Call& c) {
  // textWidth and textHeight read font_, so the call's font stands in for it while they run.
  Font keep = font_;
  font_ = c.font;
  double w = textWidth(c.text), line = std::max(textHeight("Ag"), c.font.size * 1.5);
  font_ = keep;
  bool transformed = c.op == Op::TextTransformed;
  // In a transformed text n[2] and n[3] hold scales, not separation and wrap, so -1 switches both
  // off here.
  double sep = transformed ? -1 : c.n[2], wrap = transformed ? -1 : c.n[3];
  double lines = double(split_lines(c.text).size());
  if (wrap > 0) {
    // A width of 250 wrapped at 100 adds 3 lines to those already in the text.
    lines += std::ceil(w / wrap);
    w = std::max(w, wrap);
  }
  // The extra line is spare height. A separation smaller than the measured line cannot shrink the
  // box.
  double h = lines * std::max(line, sep) + line;
  double pad = c.font.size * 0.5 + kPad;
  double left = c.halign == HAlign::Left ? 0 : c.halign == HAlign::Center ? -w / 2 : -w;
  double top = c.valign == VAlign::Top ? 0 : c.valign == VAlign::Middle ? -h / 2 : -h;
  double x = c.n[0], y = c.n[1];
  if (!transformed) return around(x + left, y + top, x + left + w, y + top + h, pad);
  double xs = std::abs(c.n[2]), ys = std::abs(c.n[3]);
  double r = std::max(std::hypot(left, top), std::hypot(left + w, top + h)) * std::max(xs, ys);
  // No corner lies farther from the anchor than the whole diagonal, whatever the alignment or
  // angle: 30 by 40 at scale 2 reaches 100.
  r = std::max(r, std::hypot(w, h) * std::max(xs, ys));
  return around(x - r, y - r, x + r, y + r, pad * std::max(xs, ys));
}

DrawList::Box DrawList::spriteBox(const Call& c) const {
  const SpriteInfo* s = sprites_->info(c.sprite);
  // An unknown sprite gets an inverted box, which changedSince leaves out of its areas.
  if (!s) return {1, 1, 0, 0};
  double x = c.n[0], y = c.n[1], xs = c.n[2], ys = c.n[3], angle = c.n[4];
  // Edges are measured from the origin: a 32 wide sprite with its origin at 8 and scale 2 spans
  // -16 to 48.
  double l = -s->xorig * xs, t = -s->yorig * ys, r = (s->w - s->xorig) * xs,
         b = (s->h - s->yorig) * ys;
  if (angle == 0) return around(x + l, y + t, x + r, y + b, kPad);
  // The distance to the farthest corner gives a square that holds the sprite at any angle.
  double d = std::max({std::hypot(l, t), std::hypot(r, t), std::hypot(l, b), std::hypot(r, b)});
  return around(x - d, y - d, x + d, y + d, kPad);
}

void DrawList::drawText(double x, double y, const std::string& text, double sep, double wrap) {
  Call& c = add(Op::Text);
  c.n[0] = x, c.n[1] = y, c.n[2] = sep, c.n[3] = wrap;
  c.text = text;
  // The box comes last because textBox reads the numbers, text, font and alignment already stored
  // in the call.
  c.box = textBox(c);
}

void DrawList::drawTextTransformed(double x, double y, const std::string& text, double xs,
                                   double ys, double angle) {
  Call& c = add(Op::TextTransformed);
  c.n[0] = x, c.n[1] = y, c.n[2] = xs, c.n[3] = ys, c.n[4] = angle;
  c.text = text;
  c.box = textBox(c);
}

void DrawList::drawSprite(SpriteId s, int frame, double x, double y, double xs, double ys,
                          double angle, Color tint, double alpha) {
  Call& c = add(Op::Sprite);
  c.sprite = s, c.frame = frame;
  c.n[0] = x, c.n[1] = y, c.n[2] = xs, c.n[3] = ys, c.n[4] = angle;
  c.tint = tint, c.tintAlpha = alpha;
  c.box = spriteBox(c);
}

void DrawList::drawSpritePart(SpriteId s, int frame, double left, double top, double w, double h,
                              double x, double y, double xs, double ys, Color tint, double alpha) {
  Call& c = add(Op::SpritePart);
  c.sprite = s, c.frame = frame;
  c.n[0] = left, c.n[1] = top, c.n[2] = w, c.n[3] = h;
  c.n[4] = x, c.n[5] = y, c.n[6] = xs, c.n[7] = ys;
  c.tint = tint, c.tintAlpha = alpha;
  // A part is placed by its corner, with no origin: 16 wide at scale -2 from x 100 covers 68 to
  // 100 before padding.
  c.box = around(x, y, x + w * xs, y + h * ys, kPad);
}

void DrawList::fillRect(double x1, double y1, double x2, double y2) {
  Call& c = add(Op::Rect);
  c.n[0] = x1, c.n[1] = y1, c.n[2] = x2, c.n[3] = y2;
  c.box = around(x1, y1, x2, y2, kPad);
}

void DrawList::outlineRect(double x1, double y1, double x2, double y2, double thick) {
  Call& c = add(Op::Outline);
  c.n[0] = x1, c.n[1] = y1, c.n[2] = x2, c.n[3] = y2, c.n[4] = thick;
  // The full thickness is allowed on both sides of each edge, so thickness 4 pads by 6.
  c.box = around(x1, y1, x2, y2, std::abs(thick) + kPad);
}

void DrawList::fillTriangles(const std::vector<Vertex>& v) {
  Call& c = add(Op::Triangles);
  c.vertices = v;
  if (v.empty()) {
    c.box = {1, 1, 0, 0};
    return;
  }
  // Starts from the first point, since a box started at zero would always stretch to the screen's
  // origin.
  c.box = {v[0].x, v[0].y, v[0].x, v[0].y};
  for (const Vertex& p : v)
    c.box = {std::min(c.box.x1, double(p.x)), std::min(c.box.y1, double(p.y)),
             std::max(c.box.x2, double(p.x)), std::max(c.box.y2, double(p.y))};
  c.box = around(c.box.x1, c.box.y1, c.box.x2, c.box.y2, kPad);
}

void DrawList::line(double x1, double y1, double x2, double y2, double thick) {
  Call& c = add(Op::Line);
  c.n[0] = x1, c.n[1] = y1, c.n[2] = x2, c.n[3] = y2, c.n[4] = thick;
  // Padding also gives a level or upright line some area; changedSince would drop a flat box.
  c.box = around(x1, y1, x2, y2, std::abs(thick) + kPad);
}

void DrawList::beginFrame(SpriteId s, int frame) {
  Call& c = add(Op::Art);
  c.sprite = s, c.frame = frame;
  c.box = kEverywhere;
}

void DrawList::endFrame() {
  // The sprite stays -1, which is how replay tells this call from beginFrame.
  add(Op::Art).box = kEverywhere;
}

void DrawList::replay(Canvas& to, const Box* area) const {
  for (const Call& c : calls_) {
    // A call that meets the area is replayed whole, not cut to it.
    if (area && !c.box.meets(*area)) continue;
    // State is set for every call, so skipping earlier ones cannot alter how this one is drawn.
    to.setColor(c.color);
    to.setAlpha(c.alpha);
    to.setFont(c.font);
    to.setHAlign(c.halign);
    to.setVAlign(c.valign);
    const double* n = c.n;
    switch (c.op) {
      case Op::Text:
        to.drawText(n[0], n[1], c.text, n[2], n[3]);
        break;
      case Op::TextTransformed:
        to.drawTextTransformed(n[0], n[1], c.text, n[2], n[3], n[4]);
        break;
      case Op::Sprite:
        to.drawSprite(c.sprite, c.frame, n[0], n[1], n[2], n[3], n[4], c.tint, c.tintAlpha);
        break;
      case Op::SpritePart:
        to.drawSpritePart(c.sprite, c.frame, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], c.tint,
                          c.tintAlpha);
        break;
      case Op::Rect:
        to.fillRect(n[0], n[1], n[2], n[3]);
        break;
      case Op::Outline:
        to.outlineRect(n[0], n[1], n[2], n[3], n[4]);
        break;
      case Op::Triangles:
        to.fillTriangles(c.vertices);
        break;
      case Op::Line:
        to.line(n[0], n[1], n[2], n[3], n[4]);
        break;
      case Op::Art:
        if (c.sprite >= 0)
          to.beginFrame(c.sprite, c.frame);
        else
          to.endFrame();
        break;
    }
  }
}

bool DrawList::sameAs(const DrawList& o) const {
  return calls_ == o.calls_;
}

std::vector<DrawList::Box> DrawList::changedSince(const DrawList& before) const {
  std::vector<Box> out;
  auto note = [&](const Call& c) {
    if (c.box.x1 < c.box.x2 && c.box.y1 < c.box.y2) out.push_back(c.box);
  };
  const std::vector<Call>&a = before.calls_, &b = calls_;
  if (a.size() == b.size()) {
    // Both boxes are noted: a sprite that moved must be erased where it was and drawn where it is.
    for (size_t i = 0; i < a.size(); ++i)
      if (!(a[i] == b[i])) note(a[i]), note(b[i]);
    return out;
  }
  // With A B C D before and A B X C D now, start and end are both 2 and only X is noted. Bounding
  // end by what start left over keeps repeated calls from being counted in both runs.
  size_t start = 0, end = 0, shorter = std::min(a.size(), b.size());
  while (start < shorter && a[start] == b[start]) ++start;
  while (end < shorter - start && a[a.size() - 1 - end] == b[b.size() - 1 - end]) ++end;
  for (size_t i = start; i < a.size() - end; ++i) note(a[i]);
  for (size_t i = start; i < b.size() - end; ++i) note(b[i]);
  return out;
}

void DrawList::holdScaledWhole(std::vector<Box>& areas, double scale) const {
  std::vector<const Box*> cut;
  for (const Call& c : calls_) {
    // Turned or mirrored copies are made whole first and then copied pixel for pixel, so a
    // clip cuts them cleanly; plain stretched ones are resampled from the clip's edge.
    auto stretched = [&](double xs, double ys) {
      // Tests the size in pixels: a scale of 0.5 at 2 pixels a unit is 1 to 1 and needs no care.
      // With scale 0 every positive scale counts as stretched.
      return xs > 0 && ys > 0 && (xs * scale != 1 || ys * scale != 1);
    };
    bool scaled = c.op == Op::TextTransformed ||
                  (c.op == Op::Sprite && c.n[4] == 0 && stretched(c.n[2], c.n[3])) ||
                  (c.op == Op::SpritePart && stretched(c.n[6], c.n[7])) ||
                  (c.op == Op::Text && scale == 0);
    if (scaled) cut.push_back(&c.box);
  }
  // Growing can bring an area up to boxes it missed before, so passes repeat until one changes
  // nothing. An area 0 to 10 takes in a box 8 to 20, then reaches one at 18 to 30. It ends because
  // each growth swallows another box whole.
  for (Box& a : areas)
    for (bool grew = true; grew;) {
      grew = false;
      for (const Box* b : cut)
        if (b->meets(a) && (b->x1 < a.x1 || b->y1 < a.y1 || b->x2 > a.x2 || b->y2 > a.y2)) {
          a = {std::min(a.x1, b->x1), std::min(a.y1, b->y1), std::max(a.x2, b->x2),
               std::max(a.y2, b->y2)};
          grew = true;
        }
    }
}

}  // namespace tz
