#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Sprites.h"
#include "platform/sdl/Atlas.h"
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
  // Paints one frame of one sprite through the canvas (between beginFrame and endFrame).
  using FramePainter = std::function<void(Canvas&, SpriteId, int)>;
  // Readies every sprite of s. A frame is painted the first time it is drawn or read, so
  // start-up paints only what the first screen shows, and the art of a screen never seen
  // takes no memory. Frames share a few large textures (atlases): painting a batch of them
  // switches render targets once, and a screen's sprites and shapes are drawn in a few calls.
  // Frames are painted at `detail` times their size when small enough, so edges come out
  // smooth when drawn at 1:1.
  // `dense`: the window has about twice the pixels of the game's units each way.
  bool makeSprites(const Sprites& s, FramePainter paint, std::string& error, bool dense = false);
  // Paints every frame not painted yet.
  void paintAll();
  // Paints frames of these sprites not painted yet until budgetMs has passed; true when none
  // is left. Lets the main loop get a screen's art ready before the screen opens.
  bool paintSome(const std::vector<SpriteId>& ids, double budgetMs);
  // One painted frame as ARGB pixels, at the detail it was painted at.
  bool readFrame(SpriteId s, int frame, std::vector<uint32_t>& argb, int& w, int& h);
  // The texture holding a painted frame (painting it first).
  SDL_Texture* frameTexture(SpriteId s, int frame);
  int detail(SpriteId s) const;
  // How many textures hold the frames, and their pixels.
  size_t textureCount() const { return textures_.size(); }
  size_t texturePixels() const;
  double paintMs() const { return paintMs_; }
  const Sprites& sheet() const { return sheet_; }
  void endOfFrame() { texts_.endFrame(); }
  // Shapes, sprites and texts are gathered into one geometry call while they share a texture;
  // this draws what is gathered and puts back the render target painting moved. Call it
  // before touching the renderer directly.
  void flush();
  // Keeps the frame's drawing inside r (pixels), null for the whole target; painting art on
  // the way puts it back.
  void setFrameClip(const SDL_Rect* r);
  // Calls made to the renderer to draw, since the start.
  uint64_t drawCalls() const { return drawCalls_; }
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
  struct Cell {
    int tex = -1;    // in textures_, once placed
    SDL_Rect r{};    // the frame's pixels there
    bool painted = false;
  };
  struct Tex {
    SDL_Texture* t = nullptr;
    int w = 0, h = 0;
    bool atlas = false;  // shared; an opaque white block at its corner serves untextured shapes
  };
  struct Sprite {
    std::vector<Cell> frames;
    int k = 1;  // painted at k times its size
    double w = 0, h = 0, xorig = 0, yorig = 0;
  };
  Cell* cellOf(SpriteId s, int frame);
  // The frame, painted now if it was not; null when it cannot be.
  const Cell* ready(SpriteId s, int frame);
  bool placeCell(Cell& c);
  int makeTexture(int w, int h, bool atlas);
  // After a frame is painted: fills the gap around an atlas frame with the frame's outermost
  // pixels (so filtering at its edge sees the edge, as with a texture of its own), and without
  // a premultiplied blend mode turns the frame back to straight alpha.
  void finishCell(const Cell& c);
  void finishPending();
  void destroyTextures();
  void text(double x, double y, const std::string& s, double sep, double wrap, double xs,
            double ys, double angle);
  std::vector<std::string> wrapLines(TTF_Font* f, double unitsPerPx, const std::string& text,
                                     double wrap);
  int pixelSize(double yscale) const;
  SDL_Color drawColor() const;
  void setTextureMods(SDL_Texture* t, Color tint, double alpha, bool premultiplied);
  // Back to the target that was current before painting began.
  void settle();
  // A textured quad: corners clockwise from the top-left, texture corners u0,v0 .. u1,v1.
  void quad(SDL_Texture* t, const SDL_FPoint p[4], float u0, float v0, float u1, float v1,
            SDL_Color c);
  void drawBatch();
  void use(SDL_Texture* t);  // what the gathered vertices sample; flushes on a change
  // Readies the batch for plain shapes: true when they go premultiplied on a white block.
  bool shapeBatch();
  void shapeVertex(float x, float y, SDL_Color c, bool premul);
  void add(const SDL_Vertex* v, size_t n);

  SDL_Renderer* r_;
  FontSet& fonts_;
  std::vector<SDL_Vertex> batch_;
  SDL_Texture* batchTex_ = nullptr;  // what the gathered vertices sample; none for plain shapes
  float whiteU_ = 0, whiteV_ = 0;    // the white block of batchTex_ when it is an atlas
  int batchAtlas_ = -1;
  uint64_t drawCalls_ = 0;
  TextCache texts_;
  ViewMap map_;
  Sprites sheet_;
  FramePainter painter_;
  std::vector<Sprite> sprites_;
  std::vector<Tex> textures_;
  std::vector<int> pageTex_;  // the texture of each atlas page
  std::unique_ptr<AtlasPacker> packer_;
  double paintMs_ = 0;
  bool software_ = false;  // SDL's software renderer: every pixel is filled by hand
  SDL_BlendMode premulBlend_;
  bool premulOk_ = false;
  // Sprites and shapes go through geometry calls (renderers that blend premultiplied colour);
  // otherwise each sprite is its own copy.
  bool batched_ = false;
  // Saved while painting sprite frames; the target comes back when something else is drawn.
  SDL_Texture* savedTarget_ = nullptr;
  ViewMap savedMap_;
  bool painting_ = false, restorePending_ = false;
  SDL_Rect frameClip_{};
  bool clipped_ = false;
  Cell* paintingCell_ = nullptr;
  std::vector<Cell*> pending_;  // painted on the current target, edges not yet filled
};

}  // namespace tz
