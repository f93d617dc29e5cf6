#include "platform/sdl/SdlCanvas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace tz {

namespace {

struct FontChoice {
  const char* path;
  const char* package;
};
// First file found wins. Hack for the fixed-pitch presets, a heavy serif standing in for
// Cooper, a sans standing in for Arial.
const std::vector<FontChoice> kFontFiles[3] = {
    {{"/usr/share/fonts/truetype/hack/Hack-Bold.ttf", "fonts-hack"},
     {"/usr/share/fonts/truetype/hack/Hack-Regular.ttf", "fonts-hack"}},
    {{"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", "fonts-dejavu-core"},
     {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf", "fonts-liberation2"}},
    {{"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "fonts-liberation2"},
     {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core"}},
};
const char* kFamilyNames[3] = {"Hack", "Cooper (bold serif)", "Arial (sans)"};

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
            SDL_Surface* s = TTF_RenderUTF8_Blended(f, k.text.c_str(), SDL_Color{255, 255, 255, 255});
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
  for (auto& s : sprites_)
    for (auto t : s.frames)
      if (t) SDL_DestroyTexture(t);
}

bool SdlCanvas::makeSprites(const Sprites& s, std::string& error) {
  flush();
  for (auto& sp : sprites_)
    for (auto t : sp.frames)
      if (t) SDL_DestroyTexture(t);
  sprites_.assign(s.size(), {});
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(r_, &info);
  bool first = true;
  for (size_t id = 0; id < s.size(); ++id) {
    const SpriteInfo* si = s.info(SpriteId(id));
    Sprite& sp = sprites_[id];
    sp.w = si->w;
    sp.h = si->h;
    sp.xorig = si->xorig;
    sp.yorig = si->yorig;
    // Full-screen backgrounds are soft gradients: twice their size buys nothing. The software
    // renderer fills every pixel by hand, so it paints at 1:1 to keep start-up short.
    bool software = std::string(info.name) == "software";
    sp.k = !software && double(si->w) * si->h <= 260000 ? 2 : 1;
    if (si->w * sp.k > info.max_texture_width && info.max_texture_width > 0) sp.k = 1;
    for (int f = 0; f < si->frames; ++f) {
      SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                         std::max(1, si->w * sp.k), std::max(1, si->h * sp.k));
      if (!t) {
        error = "cannot make the texture of " + si->name + ": " + SDL_GetError();
        return false;
      }
      if (first) {
        premulOk_ = SDL_SetTextureBlendMode(t, premulBlend_) == 0;
        first = false;
      }
      SDL_SetTextureBlendMode(t, premulOk_ ? premulBlend_ : SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
      SDL_Texture* old = SDL_GetRenderTarget(r_);
      SDL_SetRenderTarget(r_, t);
      SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
      SDL_RenderClear(r_);
      SDL_SetRenderTarget(r_, old);
      sp.frames.push_back(t);
    }
  }
  return true;
}

void SdlCanvas::unpremultiplyAll() {
  flush();
  SDL_Texture* old = SDL_GetRenderTarget(r_);
  std::vector<uint32_t> px;
  for (auto& sp : sprites_)
    for (SDL_Texture* t : sp.frames) {
      int w = 0, h = 0;
      if (SDL_QueryTexture(t, nullptr, nullptr, &w, &h) != 0) continue;
      px.resize(size_t(w) * size_t(h));
      SDL_SetRenderTarget(r_, t);
      bool ok = SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) == 0;
      SDL_SetRenderTarget(r_, old);
      if (!ok) continue;
      for (uint32_t& p : px) {
        uint32_t a = p >> 24;
        if (a == 0 || a == 255) continue;
        auto ch = [&](int shift) { return std::min(255u, ((p >> shift) & 255u) * 255u / a) << shift; };
        p = (a << 24) | ch(16) | ch(8) | ch(0);
      }
      SDL_UpdateTexture(t, nullptr, px.data(), w * 4);
    }
  SDL_SetRenderTarget(r_, old);
}

SDL_Texture* SdlCanvas::frameTexture(SpriteId s, int frame) const {
  if (s < 0 || size_t(s) >= sprites_.size()) return nullptr;
  auto& fr = sprites_[size_t(s)].frames;
  if (fr.empty()) return nullptr;
  int n = int(fr.size());
  return fr[size_t(((frame % n) + n) % n)];
}

int SdlCanvas::detail(SpriteId s) const {
  return s >= 0 && size_t(s) < sprites_.size() ? sprites_[size_t(s)].k : 1;
}

void SdlCanvas::beginFrame(SpriteId s, int frame) {
  SDL_Texture* t = frameTexture(s, frame);
  if (!t || painting_) return;
  flush();
  painting_ = true;
  savedTarget_ = SDL_GetRenderTarget(r_);
  savedMap_ = map_;
  SDL_SetRenderTarget(r_, t);
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
  SDL_RenderClear(r_);
  map_ = ViewMap::scaled(sprites_[size_t(s)].k);
}

void SdlCanvas::endFrame() {
  if (!painting_) return;
  flush();
  painting_ = false;
  SDL_SetRenderTarget(r_, savedTarget_);
  map_ = savedMap_;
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

void SdlCanvas::drawSprite(SpriteId s, int frame, double x, double y, double xs, double ys,
                           double angle, Color tint, double alpha) {
  SDL_Texture* t = frameTexture(s, frame);
  if (!t || xs == 0 || ys == 0 || alpha <= 0) return;
  const Sprite& sp = sprites_[size_t(s)];
  double aw = std::abs(xs), ah = std::abs(ys);
  // The origin stays under (x, y) when mirrored: measure it from the far side.
  double ox = (xs >= 0 ? sp.xorig : sp.w - sp.xorig) * aw * map_.sx;
  double oy = (ys >= 0 ? sp.yorig : sp.h - sp.yorig) * ah * map_.sy;
  SDL_FRect dst{float(map_.px(x) - ox), float(map_.py(y) - oy), float(sp.w * aw * map_.sx),
                float(sp.h * ah * map_.sy)};
  SDL_FPoint c{float(ox), float(oy)};
  int flip = (xs < 0 ? SDL_FLIP_HORIZONTAL : 0) | (ys < 0 ? SDL_FLIP_VERTICAL : 0);
  flush();
  setTextureMods(t, tint, alpha, premulOk_);
  SDL_RenderCopyExF(r_, t, nullptr, &dst, -angle, &c, SDL_RendererFlip(flip));
}

void SdlCanvas::drawSpritePart(SpriteId s, int frame, double left, double top, double w,
                               double h, double x, double y, double xs, double ys, Color tint,
                               double alpha) {
  SDL_Texture* t = frameTexture(s, frame);
  if (!t || xs == 0 || ys == 0 || w <= 0 || h <= 0 || alpha <= 0) return;
  const Sprite& sp = sprites_[size_t(s)];
  double l = std::clamp(left, 0.0, sp.w), tp = std::clamp(top, 0.0, sp.h);
  double r = std::clamp(left + w, 0.0, sp.w), b = std::clamp(top + h, 0.0, sp.h);
  if (r <= l || b <= tp) return;
  int k = sp.k;
  SDL_Rect src{int(std::lround(l * k)), int(std::lround(tp * k)), int(std::lround((r - l) * k)),
               int(std::lround((b - tp) * k))};
  // Cut edges are drawn where the uncut part would have been.
  double x0 = x + (l - left) * xs, y0 = y + (tp - top) * ys;
  double dw = (r - l) * xs * map_.sx, dh = (b - tp) * ys * map_.sy;
  SDL_FRect dst{float(map_.px(x0) + std::min(0.0, dw)), float(map_.py(y0) + std::min(0.0, dh)),
                float(std::abs(dw)), float(std::abs(dh))};
  int flip = (xs < 0 ? SDL_FLIP_HORIZONTAL : 0) | (ys < 0 ? SDL_FLIP_VERTICAL : 0);
  flush();
  setTextureMods(t, tint, alpha, premulOk_);
  SDL_RenderCopyExF(r_, t, &src, &dst, 0, nullptr, SDL_RendererFlip(flip));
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

void SdlCanvas::text(double x, double y, const std::string& s, double sep, double wrap,
                     double xs, double ys, double angle) {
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
  flush();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const TextTex& t = texts_.get({int(font_.family), px, lines[i]});
    if (!t.tex) continue;
    double wu = t.w * upp, hu = t.h * upp;
    double lx = halign_ == HAlign::Left ? 0 : halign_ == HAlign::Center ? -wu / 2 : -wu;
    double ly = top + double(i) * lineH;
    SDL_SetTextureColorMod(t.tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t.tex, c.a);
    if (plain) {
      // Whole pixels keep small text sharp.
      SDL_FRect dst{std::round(float(map_.px(x + lx))), std::round(float(map_.py(y + ly))),
                    float(t.w * map_.sx / map_.sy), float(t.h)};
      SDL_RenderCopyF(r_, t.tex, nullptr, &dst);
      continue;
    }
    // Offsets are scaled (and mirrored) about the anchor, then the whole line turns around it.
    double relL = xs >= 0 ? lx * xs : (lx + wu) * xs;
    double relT = ys >= 0 ? ly * ys : (ly + hu) * ys;
    SDL_FRect dst{float(map_.px(x) + relL * map_.sx), float(map_.py(y) + relT * map_.sy),
                  float(wu * std::abs(xs) * map_.sx), float(hu * std::abs(ys) * map_.sy)};
    SDL_FPoint ctr{float(-relL * map_.sx), float(-relT * map_.sy)};
    int flip = (xs < 0 ? SDL_FLIP_HORIZONTAL : 0) | (ys < 0 ? SDL_FLIP_VERTICAL : 0);
    SDL_RenderCopyExF(r_, t.tex, nullptr, &dst, -angle, &ctr, SDL_RendererFlip(flip));
  }
}

void SdlCanvas::drawText(double x, double y, const std::string& s, double sep, double wrap) {
  text(x, y, s, sep, wrap, 1, 1, 0);
}

void SdlCanvas::drawTextTransformed(double x, double y, const std::string& s, double xs,
                                    double ys, double angle) {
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

void SdlCanvas::fillTriangles(const std::vector<Vertex>& v) {
  size_t n = v.size() / 3 * 3;
  if (n == 0) return;
  batch_.reserve(batch_.size() + n);
  for (size_t i = 0; i < n; ++i)
    batch_.push_back({{float(map_.px(v[i].x)), float(map_.py(v[i].y))},
                      {v[i].c.r, v[i].c.g, v[i].c.b, v[i].c.a},
                      {0, 0}});
}

void SdlCanvas::add(const SDL_Vertex* v, size_t n) { batch_.insert(batch_.end(), v, v + n); }

void SdlCanvas::flush() {
  if (batch_.empty()) return;
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(r_, nullptr, batch_.data(), int(batch_.size()), nullptr, 0);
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
