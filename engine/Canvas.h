#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tz {

struct Color {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  static constexpr Color hex(uint32_t rgb, uint8_t a = 255) {
    return Color{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), a};
  }
  uint32_t rgb() const { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b; }
  bool operator==(const Color&) const = default;
};

namespace col {
inline constexpr Color white = Color::hex(0xFFFFFF), black = Color::hex(0x000000),
                       yellow = Color::hex(0xFFFF00), orange = Color::hex(0xFFA040),
                       cyan = Color::hex(0x00FFFF), green = Color::hex(0x00FF00),
                       red = Color::hex(0xFF0000), silver = Color::hex(0xC0C0C0),
                       grey = Color::hex(0x808080), navy = Color::hex(0x000080);
}

enum class Family { Hack, Cooper, Arial };
struct Font {
  Family family = Family::Arial;
  int size = 20;
  bool operator==(const Font&) const = default;
};
// The game's named fonts.
namespace fonts {
inline constexpr Font Hack15{Family::Hack, 15}, Hack18{Family::Hack, 18}, Hack20{Family::Hack, 20},
    Hack22{Family::Hack, 22}, Hack24{Family::Hack, 24}, Hack26{Family::Hack, 26},
    Hack30{Family::Hack, 30}, cooper3{Family::Cooper, 3}, cooper20{Family::Cooper, 20},
    cooper22{Family::Cooper, 22}, cooper24{Family::Cooper, 24}, cooper26{Family::Cooper, 26},
    cooper30{Family::Cooper, 30}, cooper40{Family::Cooper, 40}, Arial15{Family::Arial, 15},
    Arial24{Family::Arial, 24}, Arial26{Family::Arial, 26};
}

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

using SpriteId = int;

struct Vertex {
  float x, y;
  Color c;
};

// The one drawing interface of the game. Coordinates are screen units; the backend maps the
// current view onto the display. State (colour, alpha, font, alignment) persists between calls.
class Canvas {
 public:
  virtual ~Canvas() = default;

  void setColor(Color c) { color_ = c; }
  Color color() const { return color_; }
  void setAlpha(double a) { alpha_ = a; }
  double alpha() const { return alpha_; }
  void setFont(Font f) { font_ = f; }
  Font font() const { return font_; }
  void setHAlign(HAlign h) { halign_ = h; }
  void setVAlign(VAlign v) { valign_ = v; }
  HAlign halign() const { return halign_; }
  VAlign valign() const { return valign_; }

  // "#" breaks lines; sep < 0 uses the font's line height; wrap < 0 never wraps.
  virtual void drawText(double x, double y, const std::string& text, double sep = -1,
                        double wrap = -1) = 0;
  virtual void drawTextTransformed(double x, double y, const std::string& text, double xscale,
                                   double yscale, double angle) = 0;
  virtual double textWidth(const std::string& text) = 0;
  virtual double textHeight(const std::string& text) = 0;

  virtual void drawSprite(SpriteId s, int frame, double x, double y, double xscale = 1,
                          double yscale = 1, double angle = 0, Color tint = col::white,
                          double alpha = 1) = 0;
  // Part of a frame (left, top, w, h in the frame's pixels), its top-left corner at (x, y).
  virtual void drawSpritePart(SpriteId s, int frame, double left, double top, double w, double h,
                              double x, double y, double xscale = 1, double yscale = 1,
                              Color tint = col::white, double alpha = 1) = 0;

  // Shapes use the current colour and alpha.
  virtual void fillRect(double x1, double y1, double x2, double y2) = 0;
  virtual void outlineRect(double x1, double y1, double x2, double y2, double thick = 1) = 0;
  virtual void fillTriangles(const std::vector<Vertex>& v) = 0;  // 3 per triangle
  virtual void line(double x1, double y1, double x2, double y2, double thick = 1) = 0;
  void fillCircle(double x, double y, double r, int segments = 32);
  void fillRoundRect(double x1, double y1, double x2, double y2, double radius);
  void ring(double x, double y, double r, double thick, int segments = 40);

  // Art is drawn once into sprite frames: begin a frame, draw with the calls above, end it.
  virtual void beginFrame(SpriteId s, int frame) = 0;
  virtual void endFrame() = 0;

 protected:
  Color color_ = col::white;
  double alpha_ = 1;
  Font font_ = fonts::Arial24;
  HAlign halign_ = HAlign::Left;
  VAlign valign_ = VAlign::Top;
};

// Splits on "#" the way every text of the game is drawn.
std::vector<std::string> split_lines(const std::string& text);

}  // namespace tz
