#pragma once
#include <memory>
#include <string>

#include "engine/Canvas.h"
#include "engine/Sprites.h"
#include "engine/World.h"

namespace tz {

struct SdlOptions {
  std::string title = "Tamzel";
  int width = 1366, height = 832;  // shrunk to fit the display
  bool vsync = true;
  bool hidden = false;  // for tests that need a renderer without a visible window
};

// The window, renderer, fonts and input of the desktop game.
class SdlApp {
 public:
  SdlApp();
  ~SdlApp();
  // False with a clear message: no display (names --headless), a missing font (names its
  // Debian package), no renderer.
  bool open(const SdlOptions& o, std::string& error);
  // Makes a texture for every frame of every sprite and paints them through the canvas.
  void buildSprites(const Sprites& s);
  Canvas& canvas();
  // Takes the window's events: pointer and keys become world input in screen units, the window
  // size becomes the display size. False when the window was closed.
  bool pump(World& w);
  // True once after the window was minimised or hidden.
  bool takeBackgroundNotice();
  void beginFrame(World& w);  // clears and sets the view transform
  void endFrame();            // presents (vsync)
  // The last presented frame as PNG.
  bool screenshot(const std::string& path, std::string& error);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tz
