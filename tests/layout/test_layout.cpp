// Walks every screen and board at the shapes of common windows and checks what a player can
// press and read: every pressable control lies inside the view and can be pressed without
// another control in front of it taking the same press or a board covering it, and every text
// stands out from what is drawn behind it (contrast 4.5:1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>

#include "platform/sdl/SdlApp.h"
#include "platform/sdl/SdlCanvas.h"
#include "shell/GameState.h"
#include "tests/support/Walk.h"

using namespace tz;
using namespace tz::test;

namespace {

struct Shape {
  const char* name;
  int w, h;
};
const Shape kShapes[] = {
    {"4:3", 1024, 768}, {"16:10", 1280, 800}, {"16:9", 1920, 1080}, {"21:9", 2560, 1080}};

struct Rect {
  double x1, y1, x2, y2;
  bool contains(double x, double y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
};

// Where an entity takes the pointer, with its box in screen units.
bool pointer_box(const Entity& e, const Sprites& sprites, Rect& r) {
  double w = e.maskW, h = e.maskH, ox = w / 2, oy = h / 2;
  if (w <= 0 || h <= 0) {
    const SpriteInfo* si = sprites.info(e.sprite);
    if (!si) return false;
    w = si->w, h = si->h, ox = si->xorig, oy = si->yorig;
  }
  double a = e.angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
  r = {1e18, 1e18, -1e18, -1e18};
  for (double lx : {-ox, w - ox})
    for (double ly : {-oy, h - oy}) {
      double sx = lx * e.xscale, sy = ly * e.yscale;
      // The inverse of Entity::hit's turn into the entity's frame.
      double px = e.x + sx * c + sy * s, py = e.y - sx * s + sy * c;
      r.x1 = std::min(r.x1, px), r.y1 = std::min(r.y1, py);
      r.x2 = std::max(r.x2, px), r.y2 = std::max(r.y2, py);
    }
  return true;
}

bool live(const Entity& e) {
  return e.acceptsPress();
}

// Whether a drawn shape covers a point: opaque enough to hide what lies under it.
bool covers(const RecordingCanvas::Item& it, const Sprites& sprites, double px, double py) {
  using Op = RecordingCanvas::Op;
  if (it.alpha < 0.5 || it.color.a < 128) return false;
  if (it.op == Op::Rect) return Rect{it.x, it.y, it.x2, it.y2}.contains(px, py);
  if (it.op == Op::Sprite) {
    const SpriteInfo* si = sprites.info(it.sprite);
    if (!si || it.xscale == 0 || it.yscale == 0) return false;
    double a = it.angle * M_PI / 180, dx = px - it.x, dy = py - it.y;
    double lx = (dx * std::cos(a) - dy * std::sin(a)) / it.xscale + si->xorig;
    double ly = (dx * std::sin(a) + dy * std::cos(a)) / it.yscale + si->yorig;
    // The corners of most art are see-through: only the middle of the box counts.
    double mx = si->w * 0.1, my = si->h * 0.1;
    return lx >= mx && lx < si->w - mx && ly >= my && ly < si->h - my;
  }
  return false;
}

// One frame drawn entity by entity, so each drawn item is known by the entity that drew it.
struct Frame {
  RecordingCanvas canvas;
  std::vector<Entity*> order;                    // in drawing order
  std::vector<std::pair<size_t, size_t>> range;  // items of order[i]
  std::vector<bool> modal;                       // order[i] veils the view: a modal board
  size_t entitiesEnd = 0;
};

void draw_frame(World& w, Frame& f) {
  f.order = w.all<Entity>();
  std::stable_sort(f.order.begin(), f.order.end(),
                   [](const Entity* a, const Entity* b) { return a->depth > b->depth; });
  for (Entity* e : f.order) {
    size_t from = f.canvas.items.size();
    if (e->visible) e->onDraw(f.canvas);
    f.range.push_back({from, f.canvas.items.size()});
    bool veil = false;
    for (size_t k = from; k < f.canvas.items.size(); ++k) {
      const auto& it = f.canvas.items[k];
      veil |= it.op == RecordingCanvas::Op::Rect && it.x <= w.view.x && it.y <= w.view.y &&
              it.x2 >= w.view.x + w.view.w && it.y2 >= w.view.y + w.view.h;
    }
    f.modal.push_back(veil);
  }
  f.entitiesEnd = f.canvas.items.size();
}

std::string where(const std::string& state, const Shape& sh) {
  return state + " at " + sh.name + " (" + std::to_string(sh.w) + "x" + std::to_string(sh.h) + ")";
}

// The faults of the pressable controls of one state.
void check_controls(Scenario& s, const std::string& at, std::vector<std::string>& faults) {
  World& w = s.w();
  Frame f;
  draw_frame(w, f);
  const Rect view{w.view.x, w.view.y, w.view.x + w.view.w, w.view.y + w.view.h};
  const Rect stage{0, 0, w.screen().width, w.screen().height};
  const double slack = 1;  // units of rounding at the view's edges
  for (size_t i = 0; i < f.order.size(); ++i) {
    Entity& a = *f.order[i];
    Rect box;
    if (!live(a) || !pointer_box(a, w.sprites(), box)) continue;
    // Closed boards wait with their controls above or below the stage, out of every window's
    // reach. Left or right of it is where a narrow view cuts a control off: that counts.
    if (box.y2 <= 0 || box.y1 >= stage.y2) continue;
    std::ostringstream name;
    name << a.typeName() << " at (" << std::lround(a.x) << ", " << std::lround(a.y) << ")";
    if (box.x1 < view.x1 - slack || box.y1 < view.y1 - slack || box.x2 > view.x2 + slack ||
        box.y2 > view.y2 + slack) {
      std::ostringstream m;
      m << at << ": " << name.str() << " reaches outside the view [" << std::lround(box.x1) << ","
        << std::lround(box.y1) << " - " << std::lround(box.x2) << "," << std::lround(box.y2)
        << "] of [" << std::lround(view.x1) << "," << std::lround(view.y1) << " - "
        << std::lround(view.x2) << "," << std::lround(view.y2) << "]";
      faults.push_back(m.str());
    }
    // Sample the control's own area: a point counts when it is in view, nothing drawn after the
    // control covers it and no other live control drawn in front would take the press there.
    const int n = 9;
    int own = 0, free = 0;
    std::string coveredBy;
    for (int ix = 0; ix < n; ++ix)
      for (int iy = 0; iy < n; ++iy) {
        double px = box.x1 + (box.x2 - box.x1) * (ix + 0.5) / n;
        double py = box.y1 + (box.y2 - box.y1) * (iy + 0.5) / n;
        if (!a.hit(px, py)) continue;
        ++own;
        if (!view.contains(px, py)) continue;
        bool blocked = false;
        for (size_t j = i + 1; j < f.order.size() && !blocked; ++j) {
          Entity& b = *f.order[j];
          bool modal = f.modal[j];
          if (b.depth == a.depth && b.typeName() == a.typeName()) continue;
          if (live(b) && b.hit(px, py)) {
            blocked = true;
            coveredBy = b.typeName();
            break;
          }
          // What a modal board leaves working under it is its own rule; its controls are checked.
          for (size_t k = f.range[j].first; k < f.range[j].second && !blocked && !modal; ++k)
            if (covers(f.canvas.items[k], w.sprites(), px, py)) {
              blocked = true;
              coveredBy = std::string(b.typeName()) + "'s drawing";
            }
        }
        free += !blocked;
      }
    // Cards of a fan overlap by design; more than half of any control must stay free.
    if (own > 0 && free * 2 < own) {
      std::ostringstream m;
      m << at << ": " << name.str() << " is mostly hidden (" << free << " of " << own
        << " points free), under " << (coveredBy.empty() ? "the view's edge" : coveredBy);
      faults.push_back(m.str());
    }
  }
}

// --- the table: the cards in play and the corners of the player's fan ---

// Where the point (lx, ly) of a drawn sprite's own picture lands, in screen units.
void sprite_point(const RecordingCanvas::Item& it, const SpriteInfo& si, double lx, double ly,
                  double& px, double& py) {
  double a = it.angle * M_PI / 180, dx = (lx - si.xorig) * it.xscale,
         dy = (ly - si.yorig) * it.yscale;
  px = it.x + dx * std::cos(a) + dy * std::sin(a);
  py = it.y - dx * std::sin(a) + dy * std::cos(a);
}

const RecordingCanvas::Item* first_sprite(const Frame& f, size_t i) {
  for (size_t k = f.range[i].first; k < f.range[i].second; ++k)
    if (f.canvas.items[k].op == RecordingCanvas::Op::Sprite) return &f.canvas.items[k];
  return nullptr;
}

bool in_hand(const Card& c) {
  return c.dead == 0 && c.p >= 1 && c.p <= 4;
}
bool at_rest(Card& c) {
  return std::abs(c.drawX() - c.x) < 0.5 && std::abs(c.drawY() - c.y) < 0.5;
}

// The first entity drawn after order[i] whose drawing covers the point, leaving out those
// `ignore` names; null when the point stays seen.
const Entity* covered_after(const Frame& f, size_t i, const Sprites& sprites, double px, double py,
                            const std::function<bool(Entity&)>& ignore) {
  for (size_t j = i + 1; j < f.order.size(); ++j) {
    if (ignore(*f.order[j])) continue;
    for (size_t k = f.range[j].first; k < f.range[j].second; ++k)
      if (covers(f.canvas.items[k], sprites, px, py)) return f.order[j];
  }
  return nullptr;
}

// The faults of the table in one frame: a card in play covered by a card of a hand, or the
// corner index (rank and suit) of a card of the local player's fan covered by anything but a
// card on its way, or out of the view. A board over the table hides both by its own rule.
void check_table(Scenario& s, const std::string& at, std::vector<std::string>& faults) {
  World& w = s.w();
  if (!w.find<controller>()) return;
  Frame f;
  draw_frame(w, f);
  for (bool m : f.modal)
    if (m) return;
  const Rect view{w.view.x, w.view.y, w.view.x + w.view.w, w.view.y + w.view.h};
  const int local = int(s.g().your_number) >= 1 ? int(s.g().your_number) : 1;
  for (size_t i = 0; i < f.order.size(); ++i) {
    auto* c = dynamic_cast<Card*>(f.order[i]);
    if (!c || !c->visible) continue;
    const RecordingCanvas::Item* it = first_sprite(f, i);
    const SpriteInfo* si = it ? w.sprites().info(it->sprite) : nullptr;
    if (!si) continue;
    auto fault = [&](const char* what, double lx, double ly, const std::string& by) {
      std::ostringstream m;
      m << at << ": " << c->typeName() << (c->p == 0 ? " in play" : " of the fan") << " at ("
        << std::lround(c->x) << ", " << std::lround(c->y) << ") " << what << " at its point (" << lx
        << ", " << ly << ")" << by;
      faults.push_back(m.str());
    };
    if (c->p == 0 && (c->dead == 1 || c->dead == 2)) {
      auto handCard = [](Entity& e) {
        auto* o = dynamic_cast<Card*>(&e);
        return !o || !in_hand(*o);
      };
      for (double lx = 5; lx < si->w; lx += 15)
        for (double ly = 5; ly < si->h; ly += 15) {
          double px, py;
          sprite_point(*it, *si, lx, ly, px, py);
          if (const Entity* by = covered_after(f, i, w.sprites(), px, py, handCard)) {
            fault("is hidden", lx, ly, std::string(" under ") + by->typeName());
            lx = ly = 1e9;
          }
        }
    } else if (c->p == local && c->dead == 0 && at_rest(*c)) {
      auto onItsWay = [](Entity& e) {
        auto* o = dynamic_cast<Card*>(&e);
        return o && (!in_hand(*o) || !at_rest(*o));
      };
      // The rank stands 3 to 25 down the corner and the suit under it to 43, 4 to 21 across.
      bool bad = false;
      for (double lx : {4, 9, 14, 20})
        for (double ly : {4, 11, 18, 25, 32, 39, 43}) {
          if (bad) continue;
          double px, py;
          sprite_point(*it, *si, lx, ly, px, py);
          if (!view.contains(px, py)) {
            fault("shows its corner outside the view", lx, ly, "");
            bad = true;
          } else if (const Entity* by = covered_after(f, i, w.sprites(), px, py, onItsWay)) {
            fault("has its corner covered", lx, ly, std::string(" by ") + by->typeName());
            bad = true;
          }
        }
    }
  }
}

// --- contrast, from the drawn colours ---

double channel(double c) {
  c /= 255;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double luminance(double r, double g, double b) {
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}
double contrast(double l1, double l2) {
  return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

// Forwards everything but the texts, which it keeps: the picture is what lies behind them.
class BehindTexts : public Canvas {
 public:
  explicit BehindTexts(Canvas& to) : to_(to) {}
  struct Text {
    double x, y;
    std::string text;
    Color color;
    double alpha;
    Font font;
    HAlign h;
    VAlign v;
    double sep, wrap;
  };
  std::vector<Text> texts;

  void drawText(double x, double y, const std::string& t, double sep, double wrap) override {
    texts.push_back({x, y, t, color_, alpha_, font_, halign_, valign_, sep, wrap});
  }
  void drawTextTransformed(double, double, const std::string&, double, double, double) override {}
  double textWidth(const std::string& t) override { return sync().textWidth(t); }
  double textHeight(const std::string& t) override { return sync().textHeight(t); }
  void drawSprite(SpriteId s, int fr, double x, double y, double xs, double ys, double a, Color t,
                  double al) override {
    sync().drawSprite(s, fr, x, y, xs, ys, a, t, al);
  }
  void drawSpritePart(SpriteId s, int fr, double l, double t, double w, double h, double x,
                      double y, double xs, double ys, Color ti, double al) override {
    sync().drawSpritePart(s, fr, l, t, w, h, x, y, xs, ys, ti, al);
  }
  void fillRect(double a, double b, double c, double d) override { sync().fillRect(a, b, c, d); }
  void outlineRect(double a, double b, double c, double d, double t) override {
    sync().outlineRect(a, b, c, d, t);
  }
  void fillTriangles(const std::vector<Vertex>& v) override { sync().fillTriangles(v); }
  void line(double a, double b, double c, double d, double t) override {
    sync().line(a, b, c, d, t);
  }
  void beginFrame(SpriteId, int) override {}
  void endFrame() override {}

 private:
  Canvas& sync() {
    to_.setColor(color_);
    to_.setAlpha(alpha_);
    to_.setFont(font_);
    to_.setHAlign(halign_);
    to_.setVAlign(valign_);
    return to_;
  }
  Canvas& to_;
};

struct Drawn {
  BehindTexts::Text text;
  Rect px;  // its box in pixels
};

// The faults of contrast of one state: each text against the median of the pixels behind it.
void check_contrast(SdlApp& app, Scenario& s, const Shape& sh, const std::string& at,
                    std::vector<std::string>& faults) {
  World& w = s.w();
  std::vector<Drawn> drawn;
  std::vector<uint32_t> px;
  std::string err;
  bool ok = app.renderToPixels(
      sh.w, sh.h,
      [&](Canvas& c) {
        auto& sc = static_cast<SdlCanvas&>(c);
        ViewMap m = ViewMap::fit(w.view, sh.w, sh.h);
        sc.setMap(m);
        BehindTexts bt(c);
        w.draw(bt);
        for (size_t i = 0; i < bt.texts.size(); ++i) {
          const auto& t = bt.texts[i];
          // An outline is drawn as copies of the text just before it: only the last copy is the
          // text.
          if (i + 1 < bt.texts.size()) {
            const auto& n = bt.texts[i + 1];
            if (n.text == t.text && n.font == t.font && std::abs(n.x - t.x) <= 3 &&
                std::abs(n.y - t.y) <= 3)
              continue;
          }
          if (t.alpha < 0.99 || t.text.find_first_not_of(" #") == std::string::npos) continue;
          c.setFont(t.font);
          double tw = c.textWidth(t.text), th = c.textHeight(t.text);
          if (t.wrap > 0) tw = std::min(tw, t.wrap);
          if (t.sep > 0) th = t.sep * double(split_lines(t.text).size());
          double x1 = t.h == HAlign::Left ? t.x : t.h == HAlign::Center ? t.x - tw / 2 : t.x - tw;
          double y1 = t.v == VAlign::Top ? t.y : t.v == VAlign::Middle ? t.y - th / 2 : t.y - th;
          drawn.push_back({t, {m.px(x1), m.py(y1), m.px(x1 + tw), m.py(y1 + th)}});
        }
      },
      px, err);
  ASSERT_TRUE(ok) << err;
  for (const Drawn& d : drawn) {
    // The inner part of the box, where the letters stand, within the picture.
    double padX = (d.px.x2 - d.px.x1) * 0.1, padY = (d.px.y2 - d.px.y1) * 0.2;
    int x1 = std::max(0, int(d.px.x1 + padX)), x2 = std::min(sh.w, int(d.px.x2 - padX));
    int y1 = std::max(0, int(d.px.y1 + padY)), y2 = std::min(sh.h, int(d.px.y2 - padY));
    if (x2 - x1 < 2 || y2 - y1 < 2) continue;  // off the picture
    std::vector<double> lum;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) {
        uint32_t p = px[size_t(y) * size_t(sh.w) + size_t(x)];
        lum.push_back(luminance((p >> 16) & 255, (p >> 8) & 255, p & 255));
      }
    std::nth_element(lum.begin(), lum.begin() + long(lum.size() / 2), lum.end());
    double behind = lum[lum.size() / 2];
    const Color& c = d.text.color;
    double ratio = contrast(luminance(c.r, c.g, c.b), behind);
    if (ratio < 4.5) {
      std::ostringstream m;
      m.precision(2);
      m << std::fixed << at << ": \"" << d.text.text << "\" in #" << std::hex << c.rgb() << std::dec
        << " has contrast " << ratio << " against what is behind it";
      faults.push_back(m.str());
    }
  }
}

bool have_display() {
  return std::getenv("DISPLAY") && *std::getenv("DISPLAY");
}

class Walk : public ::testing::TestWithParam<Shape> {
 protected:
  static void SetUpTestSuite() {
    if (!have_display()) return;
    app = new SdlApp;
    SdlOptions o;
    o.hidden = true;
    o.vsync = false;
    std::string err;
    if (!app->open(o, err)) {
      openError = err;
      return;
    }
    sprites = new Sprites;
    register_sprites(*sprites);
    app->buildSprites(*sprites);
  }
  static void TearDownTestSuite() {
    delete app;
    delete sprites;
    app = nullptr;
    sprites = nullptr;
  }
  static SdlApp* app;
  static Sprites* sprites;
  static std::string openError;
};
SdlApp* Walk::app = nullptr;
Sprites* Walk::sprites = nullptr;
std::string Walk::openError;

std::string listed(const std::vector<std::string>& faults) {
  std::string out;
  for (auto& f : faults) out += "\n  " + f;
  return out;
}

}  // namespace

TEST_P(Walk, EveryControlCanBePressedAndEveryTextReadOnEveryScreen) {
  if (!have_display()) GTEST_SKIP() << "no DISPLAY for the contrast pictures; run under xvfb-run";
  ASSERT_TRUE(openError.empty()) << openError;
  const Shape& sh = GetParam();
  Scenario probe;
  std::vector<std::string> controls, texts, table;
  auto states = walk_states(probe.w());
  ASSERT_GT(states.size(), 20u);
  for (const WalkState& st : states) {
    Scenario s;
    reach(s, st, sh.w, sh.h);
    check_controls(s, where(st.name, sh), controls);
    check_table(s, where(st.name, sh), table);
    check_contrast(*app, s, sh, where(st.name, sh), texts);
  }
  EXPECT_TRUE(controls.empty()) << controls.size() << " controls out of reach:" << listed(controls);
  EXPECT_TRUE(texts.empty()) << texts.size() << " texts below 4.5:1:" << listed(texts);
  EXPECT_TRUE(table.empty()) << table.size() << " cards hidden:" << listed(table);
}

// Seat 1 plays from the keys: a card of the led suit when it holds one, else its first card.
void play_for_seat1(Scenario& s) {
  GameState& g = s.g();
  auto* t = s.find<controller>();
  if (!t || g.your_turn != 1 || g.pick != 1 || g.pause1 || t->timerLeft(10) >= 0) return;
  int pick = 0;
  for (size_t i = 0; i < g.pile1.size(); ++i)
    if (g.turn > 1 && t->card(g.pile1[i]) && t->card(g.pile1[i])->suit == int(g.suit)) {
      pick = int(i);
      break;
    }
  t->keyPickAt(pick);
  t->playKeyPick();
}

// A whole deal played through at each window shape, with the normal and the large fan, looked
// at every few frames: no card in play hides under a hand, and every card of the fan shows its
// corner whatever the turn.
TEST_P(Walk, TheCardsInPlayAndTheFansCornersShowThroughAWholeDeal) {
  const Shape& sh = GetParam();
  for (bool large : {false, true}) {
    SCOPED_TRACE(large ? "large cards" : "normal cards");
    Scenario s;
    reach(s, {"room0", "room0", 2, {}}, sh.w, sh.h);
    s.g().options.keys = true;
    s.g().options.largeCards = large;
    std::vector<std::string> faults;
    int frames = 0, looked = 0;
    for (; frames < 20000 && s.w().screenName() == "room0"; ++frames) {
      play_for_seat1(s);
      s.step();
      if (frames % 3 == 0) {
        check_table(
            s,
            where(std::string(large ? "large" : "normal") + " frame " + std::to_string(frames), sh),
            faults);
        ++looked;
      }
    }
    EXPECT_NE(s.w().screenName(), "room0") << "the deal never ended";
    EXPECT_GT(looked, 100);
    // The same fault seen in many frames is told once, at its first frame.
    std::vector<std::string> once;
    std::set<std::string> seen;
    for (const std::string& m : faults)
      if (seen.insert(m.substr(m.find("): ") + 3)).second) once.push_back(m);
    EXPECT_TRUE(once.empty()) << once.size() << " cards hidden:" << listed(once);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Walk, ::testing::ValuesIn(kShapes), [](const auto& info) {
  std::string n = info.param.name;
  std::replace(n.begin(), n.end(), ':', 'x');
  return "aspect_" + n;
});
