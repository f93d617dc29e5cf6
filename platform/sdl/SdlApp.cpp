#include "platform/sdl/SdlApp.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "art/Art.h"
#include "art/PaintKit.h"
#include "engine/FrameMeter.h"
#include "platform/sdl/Events.h"
#include "platform/sdl/SdlCanvas.h"

namespace tz {

struct SdlApp::Impl {
  bool videoUp = false, ttfUp = false;
  SDL_Window* win = nullptr;
  SDL_Renderer* ren = nullptr;
  FontSet fonts;
  std::unique_ptr<SdlCanvas> canvas;
  // Frames are drawn into a picture that stays between them, so that a frame can redraw only
  // what changed and the last one can be read (keepFrame): the screen texture, copied to the
  // window at each present. The software renderer's window pixels stay as they are by
  // themselves, so without keepFrame it draws straight into them.
  bool keepFrame = false, useScreen = false;
  SDL_Texture* screen = nullptr;
  int screenW = 0, screenH = 0;
  // The map and size of the picture last presented; another one is drawn whole.
  ViewMap frameMap, shownMap;
  int shownW = 0, shownH = 0;
  bool pictureLost = false;
  std::unique_ptr<FrameSink> frames;
  PointerState pointer;
  // The frame rate and frame time as shown in the window: a frame's work runs from the pump to
  // the present, which then waits for the display.
  FrameMeter meter;
  uint64_t presented = 0;
  const std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point workStart = epoch;

  static double msSince(std::chrono::steady_clock::time_point from,
                        std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
  }

  std::string windowFile;
  SDL_Rect windowed{};  // the window's place and size out of full screen
  SDL_Cursor* hand = nullptr;
  SDL_Cursor* arrow = nullptr;
  bool handShown = false;

  bool fullscreen() const { return (SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }
  void noteWindowed() {
    if (!win || fullscreen()) return;
    SDL_GetWindowPosition(win, &windowed.x, &windowed.y);
    SDL_GetWindowSize(win, &windowed.w, &windowed.h);
  }

  ~Impl() {
    canvas.reset();
    if (hand) SDL_FreeCursor(hand);
    if (arrow) SDL_FreeCursor(arrow);
    if (screen) SDL_DestroyTexture(screen);
    if (ren) SDL_DestroyRenderer(ren);
    if (win) SDL_DestroyWindow(win);
    fonts.close();
    if (ttfUp) TTF_Quit();
    if (videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void outputSize(int& w, int& h) const {
    if (SDL_GetRendererOutputSize(ren, &w, &h) != 0) SDL_GetWindowSize(win, &w, &h);
  }

  bool ensureScreen() {
    int w = 0, h = 0;
    outputSize(w, h);
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (!useScreen) {
      screenW = w;
      screenH = h;
      return true;
    }
    if (screen && w == screenW && h == screenH) return true;
    if (screen) SDL_DestroyTexture(screen);
    screen = SDL_CreateTexture(ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    screenW = w;
    screenH = h;
    if (screen) SDL_SetTextureBlendMode(screen, SDL_BLENDMODE_NONE);
    return screen != nullptr;
  }

  bool software() const {
    SDL_RendererInfo info{};
    return ren && SDL_GetRendererInfo(ren, &info) == 0 && std::string(info.name) == "software";
  }

  void present() {
    canvas->flush();
    if (useScreen) {
      SDL_SetRenderTarget(ren, nullptr);
      SDL_RenderCopy(ren, screen, nullptr, nullptr);
    }
    // The renderer queues commands; the work is done once they are sent.
    SDL_RenderFlush(ren);
    auto done = std::chrono::steady_clock::now();
    SDL_RenderPresent(ren);
    ++presented;
    auto shown = std::chrono::steady_clock::now();
    meter.shown(msSince(epoch, shown), msSince(workStart, done));
    canvas->endOfFrame();
  }

  // Reads the current render target.
  bool readTarget(int w, int h, std::vector<uint32_t>& px) {
    px.assign(size_t(w) * size_t(h), 0);
    return SDL_RenderReadPixels(ren, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) == 0;
  }
};

namespace {

// The kept window: "x y w h full", one line. Anything else, or a place on no display, is
// ignored and the window opens as it would the first time.
struct KeptWindow {
  SDL_Rect r{};
  bool full = false;
};

bool read_kept_window(const std::string& path, KeptWindow& k) {
  std::ifstream in(path);
  long x, y, w, h, f;
  if (!(in >> x >> y >> w >> h >> f)) return false;
  if (w < 320 || h < 200 || w > 16384 || h > 16384 || (f != 0 && f != 1)) return false;
  k.r = {int(x), int(y), int(w), int(h)};
  k.full = f == 1;
  // Some part of its title bar must lie on a display, or the window could not be reached.
  for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
    SDL_Rect b;
    SDL_Rect bar{k.r.x, k.r.y, k.r.w, 40};
    SDL_Rect meet;
    if (SDL_GetDisplayUsableBounds(d, &b) == 0 && SDL_IntersectRect(&b, &bar, &meet)) return true;
  }
  return false;
}

bool save_png(const std::vector<uint32_t>& px, int w, int h, const std::string& path,
              std::string& error) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(px.data()), w, h, 32,
                                                      w * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    error = std::string("cannot make a picture: ") + SDL_GetError();
    return false;
  }
  int rc = IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  if (rc != 0) {
    error = "cannot save " + path + ": " + IMG_GetError();
    return false;
  }
  return true;
}
}  // namespace

namespace {

// Pixel rectangles of the areas to draw again, merged where they meet; none when the frame
// is better drawn whole.
std::vector<SDL_Rect> pixel_areas(const std::vector<DrawList::Box>& boxes, const ViewMap& map,
                                  int w, int h) {
  std::vector<SDL_Rect> out;
  long long area = 0;
  for (const DrawList::Box& b : boxes) {
    int x1 = std::max(0, int(std::floor(map.px(b.x1))) - 1);
    int y1 = std::max(0, int(std::floor(map.py(b.y1))) - 1);
    int x2 = std::min(w, int(std::ceil(map.px(b.x2))) + 1);
    int y2 = std::min(h, int(std::ceil(map.py(b.y2))) + 1);
    if (x1 >= x2 || y1 >= y2) continue;
    SDL_Rect r{x1, y1, x2 - x1, y2 - y1};
    // Meeting or close rectangles become one, until no two meet.
    for (bool merged = true; merged;) {
      merged = false;
      for (size_t i = 0; i < out.size(); ++i) {
        SDL_Rect grown{out[i].x - 8, out[i].y - 8, out[i].w + 16, out[i].h + 16};
        if (!SDL_HasIntersection(&grown, &r)) continue;
        SDL_UnionRect(&out[i], &r, &r);
        out.erase(out.begin() + long(i));
        merged = true;
        break;
      }
    }
    out.push_back(r);
  }
  for (const SDL_Rect& r : out) area += (long long)r.w * r.h;
  // Past half the window, or in many pieces, the whole frame costs about the same.
  if (area * 2 > (long long)w * h || out.size() > 32) out.clear();
  return out;
}

}  // namespace

struct SdlApp::Frames : FrameSink {
  explicit Frames(Impl& impl) : m(impl) {}
  Impl& m;

  Canvas& measure(Layer layer) override {
    m.canvas->setMap(layer == Layer::World ? m.frameMap : ViewMap{});
    return *m.canvas;
  }

  void present(const DrawList& world, const DrawList& overlay,
               const std::vector<DrawList::Box>& boxes) override {
    SdlCanvas& c = *m.canvas;
    c.flush();
    SDL_SetRenderTarget(m.ren, m.useScreen ? m.screen : nullptr);
    const ViewMap& map = m.frameMap;
    bool same = m.shownW == m.screenW && m.shownH == m.screenH && map.vx == m.shownMap.vx &&
                map.vy == m.shownMap.vy && map.sx == m.shownMap.sx && map.sy == m.shownMap.sy;
    std::vector<SDL_Rect> areas;
    if (same && m.software()) {
      std::vector<DrawList::Box> held = boxes;
      world.holdScaledWhole(held, map.sx == map.sy ? map.sx : 0);
      areas = pixel_areas(held, map, m.screenW, m.screenH);
    } else if (same) {
      areas = pixel_areas(boxes, map, m.screenW, m.screenH);
    }
    if (areas.empty()) areas.push_back({0, 0, m.screenW, m.screenH});
    for (const SDL_Rect& r : areas) {
      c.setFrameClip(&r);
      SDL_SetRenderDrawBlendMode(m.ren, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(m.ren, 0, 0, 0, 255);
      SDL_RenderFillRect(m.ren, &r);
      SDL_SetRenderDrawBlendMode(m.ren, SDL_BLENDMODE_BLEND);
      DrawList::Box units{map.ux(r.x), map.uy(r.y), map.ux(r.x + r.w), map.uy(r.y + r.h)};
      c.setMap(map);
      world.replay(c, &units);
      c.flush();
      c.setMap(ViewMap{});
      DrawList::Box pixels{double(r.x), double(r.y), double(r.x + r.w), double(r.y + r.h)};
      overlay.replay(c, &pixels);
    }
    c.setFrameClip(nullptr);
    m.shownMap = map;
    m.shownW = m.screenW;
    m.shownH = m.screenH;
    c.setMap(map);
    m.present();
  }
};

SdlApp::SdlApp() : impl_(std::make_unique<Impl>()) {}
SdlApp::~SdlApp() = default;

bool SdlApp::open(const SdlOptions& o, std::string& error) {
  Impl& m = *impl_;
  // Touch arrives as finger events; mouse events made up from it would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  // Queue draw commands and send them in bulk (the default only while no driver is forced).
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  // The software renderer draws into the window's own pixels; without this SDL shows them
  // through a GL texture and loads the whole GL driver for it.
  if (o.software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display to open a window on (") + SDL_GetError() +
            "); run with --headless to play without a window";
    return false;
  }
  m.videoUp = true;
  // Without X11 or Wayland SDL falls back to a driver that shows nothing; the game would then
  // play unseen. Only a driver the user named is taken as it is.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver &&
      (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0)) {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!asked || !SDL_strcasestr(asked, driver)) {
      error = std::string("no display to open a window on (only SDL's ") + driver +
              " driver); run with --headless to play without a window";
      return false;
    }
  }
  if (TTF_Init() != 0) {
    error = std::string("cannot start the font renderer: ") + TTF_GetError();
    return false;
  }
  m.ttfUp = true;
  if (!m.fonts.load(error)) return false;

  int w = o.width, h = o.height;
  // X11 sizes windows in pixels: on a dense display the first window grows with its scale,
  // the desktop's own (GDK_SCALE) or else the display's dots per inch. Everything is drawn at
  // the window's own pixels, so it stays sharp. (Elsewhere windows are sized in points.)
  if (o.followDpi && driver && SDL_strcasecmp(driver, "x11") == 0) {
    float dpi = 0;
    double k = 1;
    if (const char* g = SDL_getenv("GDK_SCALE"); g && std::atof(g) >= 1)
      k = std::min(4.0, std::atof(g));
    else if (SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) == 0 && dpi > 96 * 1.2f)
      k = std::min(4.0, std::round(double(dpi) / 96 * 4) / 4);
    w = int(w * k);
    h = int(h * k);
  }
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    // Shrink to fit, keeping the shape, with room for the window's frame.
    double k = std::min({1.0, usable.w * 0.95 / w, usable.h * 0.92 / h});
    w = std::max(320, int(w * k));
    h = std::max(200, int(h * k));
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                 (o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  m.windowFile = o.windowFile;
  KeptWindow kept;
  bool restored = !o.windowFile.empty() && read_kept_window(o.windowFile, kept);
  if (restored) {
    x = kept.r.x, y = kept.r.y, w = kept.r.w, h = kept.r.h;
    if (kept.full) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  }
  m.win = SDL_CreateWindow(o.title.c_str(), x, y, w, h, flags);
  if (!m.win) {
    error = std::string("cannot open a window (") + SDL_GetError() +
            "); run with --headless to play without a window";
    return false;
  }
  m.windowed = {x, y, w, h};
  m.noteWindowed();
  Uint32 vs = o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  if (!o.software)
    m.ren =
        SDL_CreateRenderer(m.win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | vs);
  if (!m.ren)
    m.ren = SDL_CreateRenderer(m.win, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  if (!m.ren) {
    error = std::string("no renderer for the window: ") + SDL_GetError();
    return false;
  }
  SDL_SetRenderDrawBlendMode(m.ren, SDL_BLENDMODE_BLEND);
  m.canvas = std::make_unique<SdlCanvas>(m.ren, m.fonts);
  m.keepFrame = o.keepFrame;
  m.useScreen = o.keepFrame || m.software() == false;
  if (!m.ensureScreen()) {
    error = std::string("cannot make the frame texture: ") + SDL_GetError();
    return false;
  }
  return true;
}

void SdlApp::buildSprites(const Sprites& s) {
  std::string err;
  int w = 0, h = 0;
  impl_->outputSize(w, h);
  bool dense = std::min(w / 1366.0, h / 832.0) >= 1.75;
  if (!impl_->canvas->makeSprites(
          s,
          [](Canvas& c, SpriteId id, int frame) {
            // The canvas keeps its own copy of the sprite list, handed back here.
            auto& sc = static_cast<SdlCanvas&>(c);
            paint_frame(sc.sheet(), c, id, frame);
          },
          err, dense))
    SDL_Log("tamzel: %s", err.c_str());
}

bool SdlApp::paintAhead(const std::vector<std::string>& names, const Sprites& s, double budgetMs) {
  std::vector<SpriteId> ids;
  for (auto& n : names) ids.push_back(s.find(n));
  return impl_->canvas->paintSome(ids, budgetMs);
}

void SdlApp::paintAll() {
  impl_->canvas->paintAll();
  // The renderer queues commands; count the time until they are really drawn.
  SDL_RenderFlush(impl_->ren);
}

Canvas& SdlApp::canvas() {
  return *impl_->canvas;
}

bool SdlApp::pump(World& w) {
  Impl& m = *impl_;
  m.workStart = std::chrono::steady_clock::now();
  w.measuredFps = m.meter.fps();
  w.measuredFrameMs = m.meter.frameMs();
  int ww = 1, wh = 1;
  SDL_GetWindowSize(m.win, &ww, &wh);
  ViewMap points = ViewMap::fit(w.view, std::max(ww, 1), std::max(wh, 1));
  std::vector<InputEvent> in;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
      // F11 toggles full screen, as desktop programs do; the windowed place is kept for later.
      m.noteWindowed();
      SDL_SetWindowFullscreen(m.win, m.fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      continue;
    }
    if (e.type == SDL_WINDOWEVENT &&
        (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
      m.noteWindowed();
    if (e.type == SDL_WINDOWEVENT) switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          m.pictureLost = true;
          break;
        default:
          break;
      }
    translate_event(e, points, ww, wh, m.pointer, in);
  }
  for (auto& ev : in)
    if (!inputFilter || !inputFilter(ev)) w.pushInput(ev);
  int pw = 0, ph = 0;
  m.outputSize(pw, ph);
  w.displayW = std::max(pw, 1);
  w.displayH = std::max(ph, 1);
  return !m.pointer.quit;
}

bool SdlApp::saveWindow(std::string& error) {
  Impl& m = *impl_;
  if (m.windowFile.empty() || !m.win) return true;
  m.noteWindowed();
  // Written whole and then renamed over the old one, so a crash never leaves half a line.
  std::string tmp = m.windowFile + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << m.windowed.x << ' ' << m.windowed.y << ' ' << m.windowed.w << ' ' << m.windowed.h << ' '
        << (m.fullscreen() ? 1 : 0) << '\n';
    out.flush();
    if (!out) {
      error = "cannot write " + tmp;
      std::remove(tmp.c_str());
      return false;
    }
  }
  if (std::rename(tmp.c_str(), m.windowFile.c_str()) != 0) {
    error = "cannot replace " + m.windowFile;
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

void SdlApp::setHandCursor(bool hand) {
  Impl& m = *impl_;
  if (hand == m.handShown) return;
  if (!m.hand) m.hand = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
  if (!m.arrow) m.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  SDL_Cursor* c = hand ? m.hand : m.arrow;
  if (c) SDL_SetCursor(c);
  m.handShown = hand;
}

bool SdlApp::takeBackgroundNotice() {
  bool b = impl_->pointer.background;
  impl_->pointer.background = false;
  return b;
}

void SdlApp::beginFrame(World& w) {
  Impl& m = *impl_;
  m.canvas->flush();
  m.ensureScreen();
  SDL_SetRenderTarget(m.ren, m.useScreen ? m.screen : nullptr);
  SDL_SetRenderDrawColor(m.ren, 0, 0, 0, 255);
  SDL_RenderClear(m.ren);
  m.canvas->setMap(ViewMap::fit(w.view, m.screenW, m.screenH));
}

void SdlApp::endFrame() {
  impl_->present();
}

bool SdlApp::screenshot(const std::string& path, std::string& error) {
  Impl& m = *impl_;
  if (!m.keepFrame) {
    error = "frames are not kept: open the window with keepFrame to take screenshots";
    return false;
  }
  if (!m.screen) {
    error = "nothing was drawn yet";
    return false;
  }
  m.canvas->flush();
  SDL_Texture* old = SDL_GetRenderTarget(m.ren);
  SDL_SetRenderTarget(m.ren, m.screen);
  std::vector<uint32_t> px;
  bool ok = m.readTarget(m.screenW, m.screenH, px);
  SDL_SetRenderTarget(m.ren, old);
  if (!ok) {
    error = std::string("cannot read the frame: ") + SDL_GetError();
    return false;
  }
  for (auto& p : px) p |= 0xFF000000u;
  return save_png(px, m.screenW, m.screenH, path, error);
}

uint64_t SdlApp::presented() const {
  return impl_->presented;
}

double SdlApp::paintMs() const {
  return impl_->canvas ? impl_->canvas->paintMs() : 0;
}

std::string SdlApp::rendererName() const {
  SDL_RendererInfo info{};
  if (!impl_->ren || SDL_GetRendererInfo(impl_->ren, &info) != 0) return "";
  return info.name;
}

bool SdlApp::readSprite(SpriteId s, int frame, std::vector<uint32_t>& argb, int& w, int& h) {
  return impl_->canvas->readFrame(s, frame, argb, w, h);
}

bool SdlApp::renderToPixels(int w, int h, const std::function<void(Canvas&)>& draw,
                            std::vector<uint32_t>& px, std::string& error, bool opaque) {
  Impl& m = *impl_;
  SDL_Texture* t =
      SDL_CreateTexture(m.ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!t) {
    error = std::string("cannot make a ") + std::to_string(w) + "x" + std::to_string(h) +
            " picture: " + SDL_GetError();
    return false;
  }
  m.canvas->flush();
  SDL_Texture* old = SDL_GetRenderTarget(m.ren);
  SDL_SetRenderTarget(m.ren, t);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(m.ren, 0, 0, 0, opaque ? 255 : 0);
  SDL_RenderClear(m.ren);
  ViewMap saved = m.canvas->map();
  m.canvas->setMap(ViewMap::scaled(1));
  draw(*m.canvas);
  m.canvas->flush();
  m.canvas->setMap(saved);
  bool ok = m.readTarget(w, h, px);
  SDL_SetRenderTarget(m.ren, old);
  SDL_DestroyTexture(t);
  m.canvas->endOfFrame();
  if (!ok) {
    error = std::string("cannot read the picture: ") + SDL_GetError();
    return false;
  }
  if (opaque)
    for (auto& p : px) p |= 0xFF000000u;
  return true;
}

bool SdlApp::renderToPng(int w, int h, const std::function<void(Canvas&)>& draw,
                         const std::string& path, std::string& error, bool opaque) {
  std::vector<uint32_t> px;
  return renderToPixels(w, h, draw, px, error, opaque) && save_png(px, w, h, path, error);
}

void SdlApp::setWindowIcon(const std::vector<uint32_t>& argb, int w, int h) {
  if (!impl_->win || argb.size() != size_t(w) * size_t(h)) return;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb.data()), w, h, 32,
                                                      w * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  SDL_SetWindowIcon(impl_->win, s);
  SDL_FreeSurface(s);
}

bool SdlApp::takePictureLost() {
  bool lost = impl_->pictureLost;
  impl_->pictureLost = false;
  return lost;
}

void SdlApp::waitEvents(int ms) {
  SDL_WaitEventTimeout(nullptr, std::max(ms, 0));
}

void SdlApp::prepareFrame(World& w) {
  Impl& m = *impl_;
  m.canvas->flush();
  m.ensureScreen();
  m.frameMap = ViewMap::fit(w.view, m.screenW, m.screenH);
  m.canvas->setMap(m.frameMap);
}

FrameSink& SdlApp::frames() {
  if (!impl_->frames) impl_->frames = std::make_unique<Frames>(*impl_);
  return *impl_->frames;
}

bool gl_is_software_only() {
#ifdef __linux__
  if (const char* s = std::getenv("LIBGL_ALWAYS_SOFTWARE"); s && *s && std::string(s) != "0")
    return true;
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidia0", ec)) return false;
  for (auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
    if (e.path().filename().string().rfind("renderD", 0) == 0) return false;
  return true;
#else
  return false;
#endif
}

bool SdlApp::minimised() const {
  return impl_->win &&
         (SDL_GetWindowFlags(impl_->win) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
}

}  // namespace tz
