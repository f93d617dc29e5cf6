/*
 * Records drawing calls as Items appended to one list in call order, so a test can read back what
 * was drawn. Items start in base() with the current colour, alpha, font and alignment, and the
 * calling method then fills in its own arguments. Measuring text adds no item and estimates from
 * line lengths and font size. The lookups scan the finished list from the front.
 */
#include "engine/RecordingCanvas.h"

namespace tz {

// Copies the drawing state by value, so a later change of colour or font leaves items already
// recorded as they were.
RecordingCanvas::Item RecordingCanvas::base(Op op) const {
  Item it;
  it.op = op;
  it.color = color_;
  it.alpha = alpha_;
  it.font = font_;
  it.halign = halign_;
  it.valign = valign_;
  return it;
}

void RecordingCanvas::drawText(double x, double y, const std::string& text, double sep,
                               double wrap) {
  Item it = base(Op::Text);
  it.x = x;
  it.y = y;
  it.text = text;
  it.sep = sep;
  it.wrap = wrap;
  items.push_back(std::move(it));
}

void RecordingCanvas::drawTextTransformed(double x, double y, const std::string& text, double xs,
                                          double ys, double angle) {
  // sep and wrap keep their default of -1, since this call takes neither.
  Item it = base(Op::Text);
  it.x = x;
  it.y = y;
  it.text = text;
  it.xscale = xs;
  it.yscale = ys;
  it.angle = angle;
  items.push_back(std::move(it));
}

// A fixed-pitch estimate is enough for layout decisions in tests.
double RecordingCanvas::textWidth(const std::string& text) {
  // Lengths count bytes, not glyphs. A longest line of 10 bytes at font size 20 gives 10 * 20 *
  // 0.6 = 120.
  size_t longest = 0;
  for (auto& l : split_lines(text)) longest = std::max(longest, l.size());
  return double(longest) * font_.size * 0.6;
}
double RecordingCanvas::textHeight(const std::string& text) {
  return double(split_lines(text).size()) * font_.size * 1.2;
}

void RecordingCanvas::drawSprite(SpriteId s, int frame, double x, double y, double xs, double ys,
                                 double angle, Color tint, double alpha) {
  Item it = base(Op::Sprite);
  it.sprite = s;
  it.frame = frame;
  it.x = x;
  it.y = y;
  it.xscale = xs;
  it.yscale = ys;
  it.angle = angle;
  // The tint and alpha passed in replace the current ones that base() stored.
  it.color = tint;
  it.alpha = alpha;
  items.push_back(std::move(it));
}

void RecordingCanvas::drawSpritePart(SpriteId s, int frame, double left, double top, double w,
                                     double h, double x, double y, double xs, double ys,
                                     Color tint, double alpha) {
  Item it = base(Op::SpritePart);
  it.sprite = s;
  it.frame = frame;
  it.left = left;
  it.top = top;
  it.w = w;
  it.h = h;
  it.x = x;
  it.y = y;
  it.xscale = xs;
  it.yscale = ys;
  it.color = tint;
  it.alpha = alpha;
  items.push_back(std::move(it));
}

void RecordingCanvas::fillRect(double x1, double y1, double x2, double y2) {
  Item it = base(Op::Rect);
  it.x = x1;
  it.y = y1;
  it.x2 = x2;
  it.y2 = y2;
  items.push_back(std::move(it));
}

// The thickness is dropped, so a test cannot read it from the item.
void RecordingCanvas::outlineRect(double x1, double y1, double x2, double y2, double) {
  Item it = base(Op::RectOutline);
  it.x = x1;
  it.y = y1;
  it.x2 = x2;
  it.y2 = y2;
  items.push_back(std::move(it));
}

void RecordingCanvas::fillTriangles(const std::vector<Vertex>& v) {
  Item it = base(Op::Triangles);
  // Only the first vertex is kept, as a sample of position and colour. An empty list leaves the
  // position at 0, 0 and the current colour.
  if (!v.empty()) {
    it.x = v[0].x;
    it.y = v[0].y;
    it.color = v[0].c;
  }
  // For triangles w holds the number of vertices, not a width.
  it.w = double(v.size());
  items.push_back(std::move(it));
}

void RecordingCanvas::line(double x1, double y1, double x2, double y2, double) {
  Item it = base(Op::Line);
  it.x = x1;
  it.y = y1;
  it.x2 = x2;
  it.y2 = y2;
  items.push_back(std::move(it));
}

void RecordingCanvas::beginFrame(SpriteId s, int frame) {
  Item it = base(Op::BeginFrame);
  it.sprite = s;
  it.frame = frame;
  items.push_back(std::move(it));
}
void RecordingCanvas::endFrame() { items.push_back(base(Op::EndFrame)); }

// The pointers refer into items, so another recorded call or clear() can leave them dangling.
std::vector<const RecordingCanvas::Item*> RecordingCanvas::texts() const {
  std::vector<const Item*> out;
  for (auto& i : items)
    if (i.op == Op::Text) out.push_back(&i);
  return out;
}

// Matches the whole text exactly and returns the earliest such item, or null when there is none.
const RecordingCanvas::Item* RecordingCanvas::findText(const std::string& text) const {
  for (auto& i : items)
    if (i.op == Op::Text && i.text == text) return &i;
  return nullptr;
}

}  // namespace tz
