#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Sprites.h"
#include "platform/sdl/TextCache.h"
#include "platform/sdl/ViewMap.h"

namespace tz {

// The font files, read once; a TTF font is opened from memory for each pixel size in use.
class FontSet {
 public:
  ~FontSet() { close(); }
  void close();  // before TTF_Quit
  // False with the file and the Debian package to install when a family has no file.
  bool load(std::string& error);
  TTF_Font* get(Family f, int px);
  const std::string& path(Family f) const { return files_[int(f)].path; }

 private:
  struct File {
    std::string path;
    std::vector<char> bytes;
  };
  File files_[3];
  std::map<std::pair<int, int>, TTF_Font*> open_;
};

// Draws through an SDL renderer. Screen units map to pixels through the current ViewMap: the
// window's view while a frame of the game is drawn, the sprite frame's own scale while art is
// painted into it.
class SdlCanvas : public Canvas {
 public:
  SdlCanvas(SDL_Renderer* r, FontSet& fonts);
  ~SdlCanvas() override;

  void setMap(const ViewMap& m) { map_ = m; }
  const ViewMap& map() const { return map_; }
  // Textures for every frame of every sprite; frames are painted at `detail` times their size
  // when small enough, so edges come out smooth when drawn at 1:1.
  bool makeSprites(const Sprites& s, std::string& error);
  SDL_Texture* frameTexture(SpriteId s, int frame) const;
  int detail(SpriteId s) const;
  void endOfFrame() { texts_.endFrame(); }
  // Without a premultiplied blend mode the painted frames are turned back to straight alpha.
  bool premultiplied() const { return premulOk_; }
  void unpremultiplyAll();
  // Shapes are gathered into one geometry call; this draws what is gathered. Call it before
  // touching the renderer directly.
  void flush();
  TextCache& texts() { return texts_; }

  void drawText(double x, double y, const std::string& text, double sep = -1,
                double wrap = -1) override;
  void drawTextTransformed(double x, double y, const std::string& text, double xscale,
                           double yscale, double angle) override;
  double textWidth(const std::string& text) override;
  double textHeight(const std::string& text) override;
  void drawSprite(SpriteId s, int frame, double x, double y, double xscale = 1, double yscale = 1,
                  double angle = 0, Color tint = col::white, double alpha = 1) override;
  void drawSpritePart(SpriteId s, int frame, double left, double top, double w, double h,
                      double x, double y, double xscale = 1, double yscale = 1,
                      Color tint = col::white, double alpha = 1) override;
  void fillRect(double x1, double y1, double x2, double y2) override;
  void outlineRect(double x1, double y1, double x2, double y2, double thick = 1) override;
  void fillTriangles(const std::vector<Vertex>& v) override;
  void line(double x1, double y1, double x2, double y2, double thick = 1) override;
  void beginFrame(SpriteId s, int frame) override;
  void endFrame() override;

 private:
  struct Sprite {
    std::vector<SDL_Texture*> frames;
    int k = 1;  // painted at k times its size
    double w = 0, h = 0, xorig = 0, yorig = 0;
  };
  void text(double x, double y, const std::string& s, double sep, double wrap, double xs,
            double ys, double angle);
  std::vector<std::string> wrapLines(TTF_Font* f, double unitsPerPx, const std::string& text,
                                     double wrap);
  int pixelSize(double yscale) const;
  SDL_Color drawColor() const;
  void setTextureMods(SDL_Texture* t, Color tint, double alpha, bool premultiplied);

  void add(const SDL_Vertex* v, size_t n);

  SDL_Renderer* r_;
  FontSet& fonts_;
  std::vector<SDL_Vertex> batch_;
  TextCache texts_;
  ViewMap map_;
  std::vector<Sprite> sprites_;
  SDL_BlendMode premulBlend_;
  bool premulOk_ = false;
  // Saved while painting a sprite frame.
  SDL_Texture* savedTarget_ = nullptr;
  ViewMap savedMap_;
  bool painting_ = false;
};

}  // namespace tz
