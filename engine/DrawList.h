#pragma once
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Sprites.h"

namespace tz {

// A frame's drawing written down, call by call with the state each call used: played back onto
// the real canvas, compared with the frame before, and where the two differ told in boxes, so an
// unchanged frame is not drawn again and a changed one only where it changed.
class DrawList : public Canvas {
 public:
  struct Box {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // x1 > x2: nothing
    bool meets(const Box& o) const { return x1 < o.x2 && o.x1 < x2 && y1 < o.y2 && o.y1 < y2; }
  };

  explicit DrawList(const Sprites& sprites) : sprites_(&sprites) {}
  // Texts are measured here (the real canvas, with the fonts and scale they are drawn at).
  void setMeasure(Canvas* c) { measure_ = c; }
  void clear();
  // Starts from the colour, alpha, font and alignment another canvas was left with, as one
  // canvas drawn frame after frame would.
  void keepStateOf(const Canvas& o) {
    color_ = o.color(), alpha_ = o.alpha(), font_ = o.font();
    halign_ = o.halign(), valign_ = o.valign();
  }
  bool empty() const { return calls_.empty(); }
  size_t size() const { return calls_.size(); }

  // Every call again onto c, in order; with `area` only those whose box meets it.
  void replay(Canvas& c, const Box* area = nullptr) const;
  // The same calls with the same state: the same picture.
  bool sameAs(const DrawList& o) const;
  // Where the picture may differ from `before`'s: the boxes, old and new, of the calls that
  // are not the same. Lists of one length are compared call for call; otherwise everything
  // between the common start and the common end counts.
  std::vector<Box> changedSince(const DrawList& before) const;
  // Grows each area until it holds whole every call it meets that is drawn stretched (at
  // `scale` pixels a unit each way; 0 when the two differ): SDL's software renderer samples
  // such a copy from where a clip cuts it, which does not give the pixels of the uncut copy.
  void holdScaledWhole(std::vector<Box>& areas, double scale) const;

  void drawText(double x, double y, const std::string& text, double sep, double wrap) override;
  void drawTextTransformed(double x, double y, const std::string& text, double xs, double ys,
                           double angle) override;
  double textWidth(const std::string& text) override;
  double textHeight(const std::string& text) override;
  void drawSprite(SpriteId s, int frame, double x, double y, double xs, double ys, double angle,
                  Color tint, double alpha) override;
  void drawSpritePart(SpriteId s, int frame, double left, double top, double w, double h, double x,
                      double y, double xs, double ys, Color tint, double alpha) override;
  void fillRect(double x1, double y1, double x2, double y2) override;
  void outlineRect(double x1, double y1, double x2, double y2, double thick) override;
  void fillTriangles(const std::vector<Vertex>& v) override;
  void line(double x1, double y1, double x2, double y2, double thick) override;
  // Art is painted by the backend itself, never into a frame's list: such a call makes the
  // frame differ everywhere.
  void beginFrame(SpriteId s, int frame) override;
  void endFrame() override;

 private:
  enum class Op { Text, TextTransformed, Sprite, SpritePart, Rect, Outline, Triangles, Line, Art };
  struct Call {
    Op op;
    double n[12] = {};  // the call's numbers, in the order it takes them
    int sprite = -1, frame = 0;
    Color color, tint;
    double alpha = 1, tintAlpha = 1;
    Font font;
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Top;
    std::string text;
    std::vector<Vertex> vertices;
    Box box;  // what it may cover, in screen units
    bool operator==(const Call& o) const;
  };
  Call& add(Op op);
  Box textBox(const Call& c);
  Box spriteBox(const Call& c) const;

  const Sprites* sprites_;
  Canvas* measure_ = nullptr;
  std::vector<Call> calls_;
};

}  // namespace tz
