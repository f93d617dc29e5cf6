#include "platform/sdl/SdlCanvas.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/sdl/Atlas.h"

namespace tz {

namespace {

struct FontChoice {
  const char* path;
  const char* package;
};
// First file found wins. One display face (a heavy serif, for the Cooper presets) and one text
// face in two weights: bold for the Hack presets, regular for the Arial ones. Mixing a serif,
// a monospace and a sans on one screen looked unfinished.
const std::vector<FontChoice> kFontFiles[3] = {
    {{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "fonts-dejavu-core"},
     {"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", "fonts-liberation2"}},
    {{"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", "fonts-dejavu-core"},
     {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf", "fonts-liberation2"}},
    {{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core"},
     {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "fonts-liberation2"}},
};
const char* kFamilyNames[3] = {"Hack (bold text face)", "Cooper (display face)",
                               "Arial (text face)"};

constexpr int kMaxTextPx = 512;

}  // namespace

void FontSet::close() {
  for (auto& [k, f] : open_)
    if (f) TTF_CloseFont(f);
  open_.clear();
}

bool FontSet::load(std::string& error) {
  for (int i = 0; i < 3; ++i) {
    files_[i] = {};
    for (auto& c : kFontFiles[i]) {
      std::ifstream in(c.path, std::ios::binary);
      if (!in) continue;
      files_[i].bytes.assign(std::istreambuf_iterator<char>(in), {});
      if (files_[i].bytes.empty()) continue;
      files_[i].path = c.path;
      break;
    }
    if (files_[i].path.empty()) {
      error = std::string("no font file for ") + kFamilyNames[i] + " (looked for " +
              kFontFiles[i][0].path + "): install the Debian package " + kFontFiles[i][0].package;
      for (size_t j = 1; j < kFontFiles[i].size(); ++j)
        if (std::string(kFontFiles[i][j].package) != kFontFiles[i][0].package)
          error += std::string(" or ") + kFontFiles[i][j].package;
      return false;
    }
  }
  return true;
}

TTF_Font* FontSet::get(Family f, int px) {
  px = std::clamp(px, 1, kMaxTextPx);
  auto key = std::make_pair(int(f), px);
  auto it = open_.find(key);
  if (it != open_.end()) return it->second;
  // A window being resized walks through many sizes; rendered lines outlive their font.
  if (open_.size() > 48) {
    for (auto& [k, font] : open_) TTF_CloseFont(font);
    open_.clear();
  }
  auto& file = files_[int(f)];
  if (file.bytes.empty()) return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(file.bytes.data(), int(file.bytes.size()));
  TTF_Font* font = TTF_OpenFontRW(rw, 1, px);
  if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  open_[key] = font;
  return font;
}

SdlCanvas::SdlCanvas(SDL_Renderer* r, FontSet& fonts)
    : r_(r),
      fonts_(fonts),
      texts_(
          [this](const TextKey& k) {
            TextTex t;
            TTF_Font* f = fonts_.get(Family(k.family), k.px);
            if (!f || k.text.empty()) return t;
            SDL_Surface* s =
                TTF_RenderUTF8_Blended(f, k.text.c_str(), SDL_Color{255, 255, 255, 255});
            if (!s) return t;
            t.tex = SDL_CreateTextureFromSurface(r_, s);
            t.w = s->w;
            t.h = s->h;
            SDL_FreeSurface(s);
            if (t.tex) {
              SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
              SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
            }
            return t;
          },
          [](TextTex& t) {
            if (t.tex) SDL_DestroyTexture(t.tex);
            t.tex = nullptr;
          }) {
  // Painted frames hold premultiplied colour (blending onto a clear frame makes it so), which
  // keeps soft edges free of dark fringes when filtered.
  premulBlend_ = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}

SdlCanvas::~SdlCanvas() {
  texts_.clear();
  destroyTextures();
}

void SdlCanvas::destroyTextures() {
  for (auto& t : textures_)
    if (t.t) SDL_DestroyTexture(t.t);
  textures_.clear();
  pageTex_.clear();
  pending_.clear();
}

namespace {
// A frame this big has a texture of its own: it would leave large holes in a shared one.
constexpr int kOwnTexturePixels = 300000;
// The gap around a frame in an atlas, filled with the frame's edge.
constexpr int kGap = 1;
// The opaque white block at the corner of every atlas, with its gap.
constexpr int kWhite = 4, kWhiteBox = kWhite + 2 * kGap;
// Atlas pages are all one size: SDL keeps a framebuffer per target size.
constexpr int kPageW = 2048, kPageH = 1024;
constexpr double kWholeSpritePixels = 6e5;
// A frame this big covers the whole view: a backdrop.
constexpr double kBackdropPixels = 1e6;
}  // namespace

bool SdlCanvas::makeSprites(const Sprites& s, FramePainter paint, std::string& error, bool dense) {
  flush();
  destroyTextures();
  sheet_ = s;
  painter_ = std::move(paint);
  sprites_.assign(s.size(), {});
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(r_, &info);
  int maxW = info.max_texture_width > 0 ? info.max_texture_width : kPageW;
  int maxH = info.max_texture_height > 0 ? info.max_texture_height : kPageH;
  packer_ = std::make_unique<AtlasPacker>(std::min(maxW, kPageW), std::min(maxH, kPageH), kWhiteBox,
                                          kWhiteBox);
  // Probe the premultiplied blend mode once.
  SDL_Texture* probe =
      SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1, 1);
  if (!probe) {
    error = std::string("cannot make a texture: ") + SDL_GetError();
    return false;
  }
  premulOk_ = SDL_SetTextureBlendMode(probe, premulBlend_) == 0;
  batched_ = premulOk_;
  SDL_DestroyTexture(probe);
  // Full-screen backgrounds and big boards are soft gradients: twice their size buys nothing.
  // The software renderer fills every pixel by hand, so it paints at 1:1, unless the window
  // is as dense as a high-resolution display's, where 1:1 art would show its pixels.
  software_ = std::string(info.name) == "software";
  for (size_t id = 0; id < s.size(); ++id) {
    const SpriteInfo* si = s.info(SpriteId(id));
    Sprite& sp = sprites_[id];
    sp.w = si->w;
    sp.h = si->h;
    sp.xorig = si->xorig;
    sp.yorig = si->yorig;
    sp.k = (!software_ || dense) && double(si->w) * si->h <= 260000 ? 2 : 1;
    if (si->w * sp.k > maxW || si->h * sp.k > maxH) sp.k = 1;
    Cell c;
    c.r = {0, 0, std::max(1, si->w * sp.k), std::max(1, si->h * sp.k)};
    sp.frames.assign(size_t(std::max(0, si->frames)), c);
  }
  return true;
}

int SdlCanvas::makeTexture(int w, int h, bool atlas) {
  SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!t) {
    SDL_Log("tamzel: cannot make a %dx%d texture: %s", w, h, SDL_GetError());
    return -1;
  }
  SDL_SetTextureBlendMode(t, premulOk_ ? premulBlend_ : SDL_BLENDMODE_BLEND);
  // The software renderer filters a blended, stretched frame through two copies of it made for
  // each draw: for a backdrop, two allocations the size of the window and three passes over it
  // every frame. Its soft gradients lose nothing stretched straight from the nearest texel.
  const bool backdrop = !atlas && double(w) * h >= kBackdropPixels;
  SDL_SetTextureScaleMode(t, software_ && backdrop ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  textures_.push_back({t, w, h, atlas});
  return int(textures_.size()) - 1;
}

// Gives the frame its pixels: a spot on an atlas page, or a texture of its own. Leaves the
// render target on that texture.
bool SdlCanvas::placeCell(Cell& c) {
  if (c.tex >= 0) return true;
  AtlasPlace at;
  if (c.r.w * c.r.h < kOwnTexturePixels && packer_ &&
      packer_->add(c.r.w + 2 * kGap, c.r.h + 2 * kGap, at)) {
    while (int(pageTex_.size()) <= at.page) {
      finishPending();  // the new page becomes the target
      int ti = makeTexture(packer_->pageW(), packer_->pageH(), true);
      if (ti < 0) return false;
      pageTex_.push_back(ti);
      // Cleared once here: a frame painted the first time relies on it. The white block is
      // blended like every painted shape, so the renderer builds no extra pipeline for it.
      SDL_SetRenderTarget(r_, textures_[size_t(ti)].t);
      SDL_RenderSetClipRect(r_, nullptr);
      SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
      SDL_RenderClear(r_);
      SDL_Rect white{kGap, kGap, kWhite, kWhite};
      SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(r_, 255, 255, 255, 255);
      SDL_RenderFillRect(r_, &white);
    }
    c.tex = pageTex_[size_t(at.page)];
    c.r.x = at.x + kGap;
    c.r.y = at.y + kGap;
    return true;
  }
  c.tex = makeTexture(c.r.w, c.r.h, false);
  return c.tex >= 0;
}

void SdlCanvas::finishCell(const Cell& c) {
  const Tex& t = textures_[size_t(c.tex)];
  if (!t.atlas && premulOk_) return;
  auto unpremultiply = [this](std::vector<uint32_t>& px) {
    if (premulOk_) return;
    // Painting blends onto a clear frame, which leaves premultiplied colour.
    for (uint32_t& p : px) {
      uint32_t a = p >> 24;
      if (a == 0 || a == 255) continue;
      auto ch = [&](int shift) {
        return std::min(255u, ((p >> shift) & 255u) * 255u / a) << shift;
      };
      p = (a << 24) | ch(16) | ch(8) | ch(0);
    }
  };
  // Reads what was just painted (the target is still the frame's texture).
  int w = c.r.w, h = c.r.h;
  std::vector<uint32_t> px;
  if (!t.atlas) {
    // A frame of its own may be a whole backdrop: a band at a time, as the heap would keep the
    // pages of one copy of it all after it is freed.
    constexpr int kBand = 64;
    for (int y = 0; y < h; y += kBand) {
      SDL_Rect band{c.r.x, c.r.y + y, w, std::min(kBand, h - y)};
      px.resize(size_t(w) * size_t(band.h));
      if (SDL_RenderReadPixels(r_, &band, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) != 0) return;
      unpremultiply(px);
      SDL_UpdateTexture(t.t, &band, px.data(), w * 4);
    }
    return;
  }
  px.resize(size_t(w) * size_t(h));
  if (SDL_RenderReadPixels(r_, &c.r, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) != 0) return;
  unpremultiply(px);
  int W = w + 2 * kGap, H = h + 2 * kGap;
  std::vector<uint32_t> out(size_t(W) * size_t(H));
  for (int y = 0; y < H; ++y) {
    int sy = std::clamp(y - kGap, 0, h - 1);
    for (int x = 0; x < W; ++x)
      out[size_t(y) * W + x] = px[size_t(sy) * w + size_t(std::clamp(x - kGap, 0, w - 1))];
  }
  SDL_Rect ring{c.r.x - kGap, c.r.y - kGap, W, H};
  SDL_UpdateTexture(t.t, &ring, out.data(), W * 4);
}

SdlCanvas::Cell* SdlCanvas::cellOf(SpriteId s, int frame) {
  if (s < 0 || size_t(s) >= sprites_.size()) return nullptr;
  auto& fr = sprites_[size_t(s)].frames;
  if (fr.empty()) return nullptr;
  int n = int(fr.size());
  return &fr[size_t(((frame % n) + n) % n)];
}

const SdlCanvas::Cell* SdlCanvas::ready(SpriteId s, int frame) {
  Cell* c = cellOf(s, frame);
  if (!c) return nullptr;
  if (c->painted) return c;
  // Painters draw no sprites; a frame cannot be painted in the middle of another.
  if (painting_ || !painter_) return nullptr;
  auto t0 = std::chrono::steady_clock::now();
  // The game's drawing state outlives the painter's.
  Color col = color_;
  double a = alpha_;
  Font f = font_;
  HAlign ha = halign_;
  VAlign va = valign_;
  // Each trip to paint costs the renderer a wait: a sprite whose frames are small together
  // comes whole (a button and its pressed frame); a big set such as the cards or the faces, one
  // frame at a time, as a screen shows only a few of them.
  auto& frames = sprites_[size_t(s)].frames;
  int n = int(frames.size());
  int at = ((frame % n) + n) % n;
  int block = double(c->r.w) * c->r.h * n <= kWholeSpritePixels ? n : 1;
  for (int i = at / block * block; i < std::min(n, (at / block + 1) * block); ++i) {
    if (frames[size_t(i)].painted) continue;
    beginFrame(s, i);
    color_ = col::white;
    alpha_ = 1;
    painter_(*this, s, i);
    endFrame();
  }
  settle();
  color_ = col;
  alpha_ = a;
  font_ = f;
  halign_ = ha;
  valign_ = va;
  paintMs_ +=
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return c->painted ? c : nullptr;
}

void SdlCanvas::finishPending() {
  for (Cell* c : pending_) finishCell(*c);
  pending_.clear();
}

void SdlCanvas::paintAll() {
  auto t0 = std::chrono::steady_clock::now();
  for (size_t id = 0; id < sprites_.size(); ++id)
    for (size_t f = 0; f < sprites_[id].frames.size(); ++f) {
      if (sprites_[id].frames[f].painted || !painter_) continue;
      // One target for the whole run: beginFrame keeps it while frames share an atlas.
      beginFrame(SpriteId(id), int(f));
      setAlpha(1);
      setColor(col::white);
      painter_(*this, SpriteId(id), int(f));
      endFrame();
    }
  settle();
  paintMs_ +=
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

bool SdlCanvas::paintSome(const std::vector<SpriteId>& ids, double budgetMs) {
  auto t0 = std::chrono::steady_clock::now();
  auto spent = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };
  bool done = true;
  for (SpriteId id : ids) {
    if (id < 0 || size_t(id) >= sprites_.size() || !painter_) continue;
    for (size_t f = 0; f < sprites_[size_t(id)].frames.size(); ++f) {
      if (sprites_[size_t(id)].frames[f].painted) continue;
      if (spent() >= budgetMs) {
        done = false;
        break;
      }
      beginFrame(id, int(f));
      setAlpha(1);
      setColor(col::white);
      painter_(*this, id, int(f));
      endFrame();
    }
    if (!done) break;
  }
  settle();
  paintMs_ += spent();
  return done;
}

size_t SdlCanvas::texturePixels() const {
  size_t n = 0;
  for (auto& t : textures_) n += size_t(t.w) * size_t(t.h);
  return n;
}

SDL_Texture* SdlCanvas::frameTexture(SpriteId s, int frame) {
  const Cell* c = ready(s, frame);
  return c ? textures_[size_t(c->tex)].t : nullptr;
}

bool SdlCanvas::readFrame(SpriteId s, int frame, std::vector<uint32_t>& argb, int& w, int& h) {
  const Cell* c = ready(s, frame);
  if (!c) return false;
  flush();
  w = c->r.w;
  h = c->r.h;
  argb.assign(size_t(w) * size_t(h), 0);
  SDL_Texture* old = SDL_GetRenderTarget(r_);
  SDL_SetRenderTarget(r_, textures_[size_t(c->tex)].t);
  bool ok = SDL_RenderReadPixels(r_, &c->r, SDL_PIXELFORMAT_ARGB8888, argb.data(), w * 4) == 0;
  SDL_SetRenderTarget(r_, old);
  return ok;
}

int SdlCanvas::detail(SpriteId s) const {
  return s >= 0 && size_t(s) < sprites_.size() ? sprites_[size_t(s)].k : 1;
}

void SdlCanvas::settle() {
  if (!restorePending_ || painting_) return;
  restorePending_ = false;
  finishPending();
  SDL_SetRenderTarget(r_, savedTarget_);
  SDL_RenderSetClipRect(r_, clipped_ ? &frameClip_ : nullptr);
}

void SdlCanvas::beginFrame(SpriteId s, int frame) {
  Cell* cp = cellOf(s, frame);
  if (!cp || painting_) return;
  drawBatch();
  if (!restorePending_) {
    savedTarget_ = SDL_GetRenderTarget(r_);
    savedMap_ = map_;
  }
  restorePending_ = true;  // whatever happens below may move the target
  Cell& c = *cp;
  if (!placeCell(c)) return;
  painting_ = true;
  paintingCell_ = &c;
  const Tex& t = textures_[size_t(c.tex)];
  // Consecutive frames on one atlas keep the target: each switch makes the renderer finish
  // what it queued. Frames painted on the old target are finished first, while it is current.
  if (SDL_GetRenderTarget(r_) != t.t) {
    finishPending();
    SDL_SetRenderTarget(r_, t.t);
  }
  if (!t.atlas) {
    SDL_RenderSetClipRect(r_, nullptr);
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
    SDL_RenderClear(r_);
  } else {
    if (c.painted) {
      // Painted again: start from clear pixels, gap included.
      std::vector<uint32_t> zero(size_t(c.r.w + 2 * kGap) * size_t(c.r.h + 2 * kGap), 0);
      SDL_Rect ring{c.r.x - kGap, c.r.y - kGap, c.r.w + 2 * kGap, c.r.h + 2 * kGap};
      SDL_UpdateTexture(t.t, &ring, zero.data(), ring.w * 4);
    }
    SDL_RenderSetClipRect(r_, &c.r);
  }
  double k = sprites_[size_t(s)].k;
  map_ = ViewMap::scaled(k);
  map_.vx = -c.r.x / k;
  map_.vy = -c.r.y / k;
}

void SdlCanvas::endFrame() {
  if (!painting_) return;
  drawBatch();
  painting_ = false;
  map_ = savedMap_;
  if (paintingCell_) {
    // Its edges and read-back wait until the run on this target ends: one wait for them all.
    pending_.push_back(paintingCell_);
    paintingCell_->painted = true;
  }
  paintingCell_ = nullptr;
}

SDL_Color SdlCanvas::drawColor() const {
  double a = std::clamp(alpha_, 0.0, 1.0) * color_.a;
  return SDL_Color{color_.r, color_.g, color_.b, uint8_t(std::lround(a))};
}

void SdlCanvas::setTextureMods(SDL_Texture* t, Color tint, double alpha, bool premultiplied) {
  alpha = std::clamp(alpha, 0.0, 1.0);
  // Premultiplied texels fade by scaling colour as well as alpha.
  double k = premultiplied ? alpha : 1.0;
  SDL_SetTextureColorMod(t, uint8_t(std::lround(tint.r * k)), uint8_t(std::lround(tint.g * k)),
                         uint8_t(std::lround(tint.b * k)));
  SDL_SetTextureAlphaMod(t, uint8_t(std::lround(alpha * 255)));
}

namespace {
// The corners of dst turned by deg (clockwise on screen) about dst's corner plus c, the way
// SDL_RenderCopyEx turns them.
void turned(const SDL_FRect& dst, SDL_FPoint c, double deg, SDL_FPoint out[4]) {
  float px[4] = {dst.x, dst.x + dst.w, dst.x + dst.w, dst.x};
  float py[4] = {dst.y, dst.y, dst.y + dst.h, dst.y + dst.h};
  if (deg == 0) {
    for (int i = 0; i < 4; ++i) out[i] = {px[i], py[i]};
    return;
  }
  double rad = deg * M_PI / 180, sn = std::sin(rad), cs = std::cos(rad);
  double cx = dst.x + c.x, cy = dst.y + c.y;
  for (int i = 0; i < 4; ++i) {
    double dx = px[i] - cx, dy = py[i] - cy;
    out[i] = {float(cx + dx * cs - dy * sn), float(cy + dx * sn + dy * cs)};
  }
}
}  // namespace

void SdlCanvas::use(SDL_Texture* t) {
  if (batchTex_ == t) return;
  drawBatch();
  batchTex_ = t;
  batchAtlas_ = -1;
  for (size_t i = 0; i < textures_.size() && t; ++i)
    if (textures_[i].t == t && textures_[i].atlas) {
      batchAtlas_ = int(i);
      whiteU_ = (kGap + kWhite / 2.0f) / float(textures_[i].w);
      whiteV_ = (kGap + kWhite / 2.0f) / float(textures_[i].h);
    }
}

void SdlCanvas::quad(SDL_Texture* t, const SDL_FPoint p[4], float u0, float v0, float u1, float v1,
                     SDL_Color c) {
  use(t);
  SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  for (int i : idx) batch_.push_back({p[i], c, uv[i]});
}

void SdlCanvas::drawSprite(SpriteId s, int frame, double x, double y, double xs, double ys,
                           double angle, Color tint, double alpha) {
  const Cell* cl = ready(s, frame);
  if (!cl || xs == 0 || ys == 0 || alpha <= 0) return;
  settle();
  SDL_Texture* t = textures_[size_t(cl->tex)].t;
  if (painting_ && SDL_GetRenderTarget(r_) == t) return;  // would read what it draws into
  const Sprite& sp = sprites_[size_t(s)];
  double aw = std::abs(xs), ah = std::abs(ys);
  // The origin stays under (x, y) when mirrored: measure it from the far side.
  double ox = (xs >= 0 ? sp.xorig : sp.w - sp.xorig) * aw * map_.sx;
  double oy = (ys >= 0 ? sp.yorig : sp.h - sp.yorig) * ah * map_.sy;
  SDL_FRect dst{float(map_.px(x) - ox), float(map_.py(y) - oy), float(sp.w * aw * map_.sx),
                float(sp.h * ah * map_.sy)};
  SDL_FPoint c{float(ox), float(oy)};
  if (!batched_) {
    int flip = (xs < 0 ? SDL_FLIP_HORIZONTAL : 0) | (ys < 0 ? SDL_FLIP_VERTICAL : 0);
    drawBatch();
    setTextureMods(t, tint, alpha, premulOk_);
    SDL_RenderCopyExF(r_, t, &cl->r, &dst, -angle, &c, SDL_RendererFlip(flip));
    ++drawCalls_;
    return;
  }
  const Tex& tx = textures_[size_t(cl->tex)];
  float u0 = float(cl->r.x) / tx.w, u1 = float(cl->r.x + cl->r.w) / tx.w;
  float v0 = float(cl->r.y) / tx.h, v1 = float(cl->r.y + cl->r.h) / tx.h;
  if (xs < 0) std::swap(u0, u1);
  if (ys < 0) std::swap(v0, v1);
  SDL_FPoint p[4];
  turned(dst, c, -angle, p);
  double a = std::clamp(alpha, 0.0, 1.0);
  // Premultiplied texels fade by scaling colour as well as alpha.
  SDL_Color col{uint8_t(std::lround(tint.r * a)), uint8_t(std::lround(tint.g * a)),
                uint8_t(std::lround(tint.b * a)), uint8_t(std::lround(a * 255))};
  quad(t, p, u0, v0, u1, v1, col);
}

void SdlCanvas::drawSpritePart(SpriteId s, int frame, double left, double top, double w, double h,
                               double x, double y, double xs, double ys, Color tint, double alpha) {
  const Cell* cl = ready(s, frame);
  if (!cl || xs == 0 || ys == 0 || w <= 0 || h <= 0 || alpha <= 0) return;
  settle();
  SDL_Texture* t = textures_[size_t(cl->tex)].t;
  if (painting_ && SDL_GetRenderTarget(r_) == t) return;
  const Sprite& sp = sprites_[size_t(s)];
  double l = std::clamp(left, 0.0, sp.w), tp = std::clamp(top, 0.0, sp.h);
  double r = std::clamp(left + w, 0.0, sp.w), b = std::clamp(top + h, 0.0, sp.h);
  if (r <= l || b <= tp) return;
  int k = sp.k;
  // Cut edges are drawn where the uncut part would have been.
  double x0 = x + (l - left) * xs, y0 = y + (tp - top) * ys;
  double dw = (r - l) * xs * map_.sx, dh = (b - tp) * ys * map_.sy;
  SDL_FRect dst{float(map_.px(x0) + std::min(0.0, dw)), float(map_.py(y0) + std::min(0.0, dh)),
                float(std::abs(dw)), float(std::abs(dh))};
  if (!batched_) {
    SDL_Rect src{cl->r.x + int(std::lround(l * k)), cl->r.y + int(std::lround(tp * k)),
                 int(std::lround((r - l) * k)), int(std::lround((b - tp) * k))};
    int flip = (xs < 0 ? SDL_FLIP_HORIZONTAL : 0) | (ys < 0 ? SDL_FLIP_VERTICAL : 0);
    drawBatch();
    setTextureMods(t, tint, alpha, premulOk_);
    SDL_RenderCopyExF(r_, t, &src, &dst, 0, nullptr, SDL_RendererFlip(flip));
    ++drawCalls_;
    return;
  }
  const Tex& tx = textures_[size_t(cl->tex)];
  float u0 = float((cl->r.x + l * k) / tx.w), u1 = float((cl->r.x + r * k) / tx.w);
  float v0 = float((cl->r.y + tp * k) / tx.h), v1 = float((cl->r.y + b * k) / tx.h);
  if (xs < 0) std::swap(u0, u1);
  if (ys < 0) std::swap(v0, v1);
  SDL_FPoint p[4];
  turned(dst, {0, 0}, 0, p);
  double a = std::clamp(alpha, 0.0, 1.0);
  SDL_Color col{uint8_t(std::lround(tint.r * a)), uint8_t(std::lround(tint.g * a)),
                uint8_t(std::lround(tint.b * a)), uint8_t(std::lround(a * 255))};
  quad(t, p, u0, v0, u1, v1, col);
}

int SdlCanvas::pixelSize(double yscale) const {
  return std::clamp(int(std::lround(font_.size * map_.sy * std::abs(yscale))), 1, kMaxTextPx);
}

std::vector<std::string> SdlCanvas::wrapLines(TTF_Font* f, double unitsPerPx,
                                              const std::string& text, double wrap) {
  std::vector<std::string> out;
  for (auto& line : split_lines(text)) {
    if (wrap < 0 || !f) {
      out.push_back(line);
      continue;
    }
    std::string cur;
    size_t i = 0;
    while (i <= line.size()) {
      size_t sp = line.find(' ', i);
      if (sp == std::string::npos) sp = line.size();
      std::string word = line.substr(i, sp - i);
      std::string cand = cur.empty() ? word : cur + " " + word;
      int w = 0, h = 0;
      TTF_SizeUTF8(f, cand.c_str(), &w, &h);
      if (!cur.empty() && w * unitsPerPx > wrap) {
        out.push_back(cur);
        cur = word;
      } else {
        cur = cand;
      }
      i = sp + 1;
    }
    out.push_back(cur);
  }
  return out;
}

void SdlCanvas::text(double x, double y, const std::string& s, double sep, double wrap, double xs,
                     double ys, double angle) {
  if (s.empty() || xs == 0 || ys == 0) return;
  int px = pixelSize(ys);
  TTF_Font* f = fonts_.get(font_.family, px);
  if (!f) return;
  // Unscaled units per pixel of the rendered line, the same both ways.
  double upp = 1.0 / (map_.sy * std::abs(ys));
  auto lines = wrapLines(f, upp, s, wrap);
  double lineH = sep >= 0 ? sep : TTF_FontLineSkip(f) * upp;
  double total = double(lines.size() - 1) * lineH + TTF_FontHeight(f) * upp;
  double top = valign_ == VAlign::Top ? 0 : valign_ == VAlign::Middle ? -total / 2 : -total;
  SDL_Color c = drawColor();
  bool plain = xs == 1 && ys == 1 && angle == 0;
  settle();
  if (!batched_) drawBatch();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const TextTex& t = texts_.get({int(font_.family), px, lines[i]});
    if (!t.tex) continue;
    double wu = t.w * upp, hu = t.h * upp;
    double lx = halign_ == HAlign::Left ? 0 : halign_ == HAlign::Center ? -wu / 2 : -wu;
    double ly = top + double(i) * lineH;
    SDL_FRect dst;
    SDL_FPoint ctr{0, 0};
    int flip = 0;
    if (plain) {
      // Whole pixels keep small text sharp.
      dst = {std::round(float(map_.px(x + lx))), std::round(float(map_.py(y + ly))),
             float(t.w * map_.sx / map_.sy), float(t.h)};
    } else {
      // Offsets are scaled (and mirrored) about the anchor, then the whole line turns around it.
      double relL = xs >= 0 ? lx * xs : (lx + wu) * xs;
      double relT = ys >= 0 ? ly * ys : (ly + hu) * ys;
      dst = {float(map_.px(x) + relL * map_.sx), float(map_.py(y) + relT * map_.sy),
             float(wu * std::abs(xs) * map_.sx), float(hu * std::abs(ys) * map_.sy)};
      ctr = {float(-relL * map_.sx), float(-relT * map_.sy)};
      flip = (xs < 0 ? SDL_FLIP_HORIZONTAL : 0) | (ys < 0 ? SDL_FLIP_VERTICAL : 0);
    }
    if (batched_) {
      // Outlined texts draw one line several times over: those copies share one call.
      SDL_FPoint p[4];
      turned(dst, ctr, -angle, p);
      float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
      if (flip & SDL_FLIP_HORIZONTAL) std::swap(u0, u1);
      if (flip & SDL_FLIP_VERTICAL) std::swap(v0, v1);
      quad(t.tex, p, u0, v0, u1, v1, c);
      continue;
    }
    SDL_SetTextureColorMod(t.tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t.tex, c.a);
    if (plain)
      SDL_RenderCopyF(r_, t.tex, nullptr, &dst);
    else
      SDL_RenderCopyExF(r_, t.tex, nullptr, &dst, -angle, &ctr, SDL_RendererFlip(flip));
    ++drawCalls_;
  }
}

void SdlCanvas::drawText(double x, double y, const std::string& s, double sep, double wrap) {
  text(x, y, s, sep, wrap, 1, 1, 0);
}

void SdlCanvas::drawTextTransformed(double x, double y, const std::string& s, double xs, double ys,
                                    double angle) {
  text(x, y, s, -1, -1, xs, ys, angle);
}

double SdlCanvas::textWidth(const std::string& s) {
  int px = pixelSize(1);
  TTF_Font* f = fonts_.get(font_.family, px);
  if (!f) return 0;
  int best = 0;
  for (auto& line : split_lines(s)) {
    int w = 0, h = 0;
    if (!line.empty() && TTF_SizeUTF8(f, line.c_str(), &w, &h) == 0) best = std::max(best, w);
  }
  return best / map_.sy;
}

double SdlCanvas::textHeight(const std::string& s) {
  int px = pixelSize(1);
  TTF_Font* f = fonts_.get(font_.family, px);
  if (!f) return 0;
  return double(split_lines(s).size()) * TTF_FontLineSkip(f) / map_.sy;
}

void SdlCanvas::fillRect(double x1, double y1, double x2, double y2) {
  SDL_Color c = drawColor();
  if (c.a == 0) return;
  double l = map_.px(std::min(x1, x2)), r = map_.px(std::max(x1, x2));
  double t = map_.py(std::min(y1, y2)), b = map_.py(std::max(y1, y2));
  auto vert = [&](double x, double y) { return SDL_Vertex{{float(x), float(y)}, c, {0, 0}}; };
  SDL_Vertex q[6] = {vert(l, t), vert(r, t), vert(r, b), vert(l, t), vert(r, b), vert(l, b)};
  add(q, 6);
}

void SdlCanvas::outlineRect(double x1, double y1, double x2, double y2, double thick) {
  double l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
  thick = std::min({thick, (r - l) / 2, (b - t) / 2});
  if (thick <= 0) return;
  fillRect(l, t, r, t + thick);
  fillRect(l, b - thick, r, b);
  fillRect(l, t + thick, l + thick, b - thick);
  fillRect(r - thick, t + thick, r, b - thick);
}

bool SdlCanvas::shapeBatch() {
  settle();
  if (batched_ && !painting_) {
    // Shapes sample the white block of the atlas the sprites around them come from, in
    // premultiplied colour, so they join the sprites' call.
    if (batchAtlas_ >= 0) return true;
    for (auto& t : textures_)
      if (t.atlas) {
        use(t.t);
        return true;
      }
  }
  // Painted frames are blended straight onto their clear texture, which is what makes their
  // colour premultiplied; and an atlas cannot lend its white block to itself.
  use(nullptr);
  return false;
}

void SdlCanvas::shapeVertex(float x, float y, SDL_Color c, bool premul) {
  if (!premul) {
    batch_.push_back({{x, y}, c, {0, 0}});
    return;
  }
  auto pm = [&](uint8_t ch) { return uint8_t((ch * c.a + 127) / 255); };
  batch_.push_back({{x, y}, {pm(c.r), pm(c.g), pm(c.b), c.a}, {whiteU_, whiteV_}});
}

void SdlCanvas::fillTriangles(const std::vector<Vertex>& v) {
  size_t n = v.size() / 3 * 3;
  if (n == 0) return;
  bool pm = shapeBatch();
  batch_.reserve(batch_.size() + n);
  for (size_t i = 0; i < n; ++i)
    shapeVertex(float(map_.px(v[i].x)), float(map_.py(v[i].y)),
                {v[i].c.r, v[i].c.g, v[i].c.b, v[i].c.a}, pm);
}

void SdlCanvas::add(const SDL_Vertex* v, size_t n) {
  bool pm = shapeBatch();
  for (size_t i = 0; i < n; ++i) shapeVertex(v[i].position.x, v[i].position.y, v[i].color, pm);
}

void SdlCanvas::flush() {
  drawBatch();
  settle();
}

void SdlCanvas::setFrameClip(const SDL_Rect* r) {
  flush();
  clipped_ = r != nullptr;
  if (r) frameClip_ = *r;
  SDL_RenderSetClipRect(r_, r);
}

void SdlCanvas::drawBatch() {
  if (batch_.empty()) return;
  if (!batchTex_) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(r_, batchTex_, batch_.data(), int(batch_.size()), nullptr, 0);
  ++drawCalls_;
  batch_.clear();
}

void SdlCanvas::line(double x1, double y1, double x2, double y2, double thick) {
  SDL_Color c = drawColor();
  if (c.a == 0) return;
  double ax = map_.px(x1), ay = map_.py(y1), bx = map_.px(x2), by = map_.py(y2);
  double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
  if (len <= 0) return;
  double half = std::max(0.5, thick * (map_.sx + map_.sy) / 4);
  double nx = -dy / len * half, ny = dx / len * half;
  SDL_Vertex q[6];
  auto vert = [&](double x, double y) { return SDL_Vertex{{float(x), float(y)}, c, {0, 0}}; };
  q[0] = vert(ax + nx, ay + ny);
  q[1] = vert(bx + nx, by + ny);
  q[2] = vert(bx - nx, by - ny);
  q[3] = q[0];
  q[4] = q[2];
  q[5] = vert(ax - nx, ay - ny);
  add(q, 6);
}

}  // namespace tz
