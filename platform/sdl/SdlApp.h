#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/FramePresenter.h"
#include "engine/Sprites.h"
#include "engine/World.h"

namespace tz {

struct SdlOptions {
  std::string title = "Tamzel";
  int width = 1366, height = 832;  // shrunk to fit the display
  bool vsync = true;
  bool hidden = false;     // for tests that need a renderer without a visible window
  bool software = false;   // skip the hardware renderer
  bool keepFrame = false;  // keep each presented frame readable, for screenshot()
  // The first window's size follows the display's scale (a 192 dpi display doubles it).
  bool followDpi = false;
  // Where the window's place and size are kept between runs ("" for nowhere).
  std::string windowFile;
};

// The window, renderer, fonts and input of the desktop game.
class SdlApp {
 public:
  SdlApp();
  ~SdlApp();
  // False with a clear message: no display (names --headless), a missing font (names its
  // Debian package), no renderer.
  bool open(const SdlOptions& o, std::string& error);
  // Readies every sprite; each frame is painted through the canvas the first time it is drawn
  // or read, so start-up paints only what the first screen shows.
  void buildSprites(const Sprites& s);
  // Paints every frame not painted yet.
  void paintAll();
  // Paints art ahead of need, for at most budgetMs; true when nothing of `names` is left.
  bool paintAhead(const std::vector<std::string>& names, const Sprites& s, double budgetMs);
  Canvas& canvas();
  // Takes the window's events: pointer and keys become world input in screen units, the window
  // size becomes the display size. False when the window was closed.
  bool pump(World& w);
  // Sees every input event first (screen units); returning true keeps it from the world.
  std::function<bool(const InputEvent&)> inputFilter;
  // Writes the window's place, size and full-screen state to the options' windowFile.
  bool saveWindow(std::string& error);
  // The pointer as a hand over something to press, else the arrow.
  void setHandCursor(bool hand);
  // True once after the window was minimised or hidden.
  bool takeBackgroundNotice();
  // Whether the window is minimised or hidden now.
  bool minimised() const;
  // True once after the picture in the window was lost or went stale: exposed, shown again,
  // restored or resized.
  bool takePictureLost();
  // Sleeps until an event arrives or ms have passed; the event stays for pump().
  void waitEvents(int ms);
  // The frame's view transform (as at the start of the step); then the frames are drawn
  // through frames().
  void prepareFrame(World& w);
  // The window as the place where written-down frames go: only the parts that changed are
  // drawn again, into a picture that stays between frames.
  FrameSink& frames();
  void beginFrame(World& w);  // clears and sets the view transform
  void endFrame();            // presents (vsync)
  // Frames presented since the window opened.
  uint64_t presented() const;
  // The last presented frame as PNG; needs keepFrame.
  bool screenshot(const std::string& path, std::string& error);

  // Milliseconds spent painting sprite frames so far.
  double paintMs() const;
  std::string rendererName() const;
  // One painted sprite frame as ARGB pixels (at the detail it was painted at).
  bool readSprite(SpriteId s, int frame, std::vector<uint32_t>& argb, int& w, int& h);
  // Draws into an offscreen picture of w x h pixels, one unit a pixel: its ARGB pixels, or a PNG.
  // Opaque pictures start black; others start transparent and keep what was drawn's alpha.
  bool renderToPixels(int w, int h, const std::function<void(Canvas&)>& draw,
                      std::vector<uint32_t>& argb, std::string& error, bool opaque = true);
  bool renderToPng(int w, int h, const std::function<void(Canvas&)>& draw, const std::string& path,
                   std::string& error, bool opaque = true);
  // The window's icon, from ARGB pixels.
  void setWindowIcon(const std::vector<uint32_t>& argb, int w, int h);

 private:
  struct Impl;
  struct Frames;
  std::unique_ptr<Impl> impl_;
};

// True where the only OpenGL is likely a software rasterizer: Linux with no render device
// under /dev/dri (and no NVIDIA device), or LIBGL_ALWAYS_SOFTWARE set. There SDL's software
// renderer costs less than GL drawn by the CPU.
bool gl_is_software_only();

// Paints every sprite and lays all their frames out on one PNG under a sample table, to look
// at the art. Opens its own hidden window, with the software renderer if asked.
bool render_art_sheet(const std::string& png, std::string& error, bool software = false);

}  // namespace tz
