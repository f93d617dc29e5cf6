/*
 * Declares a canvas that stores flat records in place of pixels. The overrides append to a public
 * list, which tests read directly or through the text lookups; the current colour, font and
 * alignment come from the base class and are copied into each record.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/Canvas.h"

namespace tz {

// Keeps a list of what was drawn, so tests can assert what a person would see.
class RecordingCanvas : public Canvas {
 public:
  enum class Op { Text, Sprite, SpritePart, Rect, RectOutline, Triangles, Line, BeginFrame, EndFrame };
  // One record type serves all operations; fields an operation does not use keep the defaults
  // below.
  struct Item {
    // Has no default, so base() sets it before anything else.
    Op op;
    // x2 and y2 are set only for rectangles and lines, as the second corner or end point.
    double x = 0, y = 0, x2 = 0, y2 = 0;
    std::string text;
    Color color;
    double alpha = 1;
    Font font;
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Top;
    SpriteId sprite = -1;
    int frame = 0;
    double xscale = 1, yscale = 1, angle = 0;
    // w doubles as the vertex count of a Triangles item.
    double left = 0, top = 0, w = 0, h = 0;  // part drawing
    double sep = -1, wrap = -1;
  };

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
  void beginFrame(SpriteId s, int frame) override;
  void endFrame() override;

  // Growing this vector may move the items, so pointers from texts() and findText() last only
  // until the next recorded call.
  std::vector<Item> items;
  // Drops the records but leaves the current colour, font and alignment in force.
  void clear() { items.clear(); }
  // Texts drawn (after "#" became line breaks they are kept whole, as given).
  std::vector<const Item*> texts() const;
  const Item* findText(const std::string& text) const;
  bool hasText(const std::string& text) const { return findText(text) != nullptr; }

 private:
  Item base(Op op) const;
};

}  // namespace tz
