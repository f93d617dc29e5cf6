#include "profile/Keyboard.h"

#include "profile/Photo.h"
#include "profile/Profile.h"
#include "shell/Draw.h"
#include "shell/GameState.h"

namespace tz {

namespace {

TextEntryTarget* entry_target(World& w) {
  return w.find<TextEntryTarget>();
}

}  // namespace

std::string typed_text(const std::string& newName) {
  return newName.empty() ? std::string(kDisplayLen, '-') : display_name(newName);
}

void obj_Keyboard::onCreate() {
  World& w = world();
  gs(w).pause = false;
  static const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  double cx = mid_x(w), cy = mid_y(w);
  for (int r = 0; r < 3; ++r) {
    std::string row = rows[r];
    double n = double(row.size());
    for (size_t k = 0; k < row.size(); ++k)
      w.create<obj_button>(cx + (double(k) - (n - 1) / 2) * kPitch, cy + (r - 1) * 80.0, row[k]);
  }
}

void obj_Keyboard::onDraw(Canvas& c) {
  World& w = world();
  // In an entry box of its own, 16 above its phone place: there it touched the top keys.
  double cx = mid_x(w), cy = mid_y(w) - 136;
  const std::string& typed = gs(w).newName;
  c.setColor(Color::hex(0x0A0E2A));
  c.setAlpha(0.85);
  c.fillRoundRect(cx - 170, cy - 22, cx + 170, cy + 22, 10);
  c.setAlpha(1);
  c.setColor(Color::hex(0x8090C0));
  c.outlineRect(cx - 170, cy - 22, cx + 170, cy + 22, 2);
  DRAW_24Hack(c);
  draw_text_outline(c, cx, cy, typed_text(typed), typed.empty() ? col::silver : col::yellow,
                    col::black, 1);
  // The limit, so a dropped eleventh letter is no surprise.
  DRAW_15(c);
  c.setHAlign(HAlign::Right);
  c.setColor(col::silver);
  size_t n = display_name(typed).size();
  c.drawText(cx + 160, cy, std::to_string(n) + "/" + std::to_string(kDisplayLen));
}

void obj_Keyboard::onKeyPress(int k) {
  World& w = world();
  GameState& g = gs(w);
  if (k >= 'A' && k <= 'Z') {
    for (obj_button* b : w.all<obj_button>())
      if (b->letter == k) {
        b->onClick();
        break;
      }
  } else if (k == key::Back && !g.newName.empty()) {
    if (g.pause) return;
    g.newName.pop_back();
    if (g.newName.empty())
      if (TextEntryTarget* t = entry_target(w)) t->setEntryActive(false);
    w.claimKeyRelease(key::Back);
  } else if (k == key::Enter) {
    auto* b = dynamic_cast<Button*>(entry_target(w));
    if (b && b->acceptsPress()) b->onClick();
  }
}

void obj_button::onCreate() {
  spriteName = "sKey";
  Button::onCreate();
  // Keys are 70 wide; a little lower than wide, so the typed text above keeps its room.
  if (const SpriteInfo* si = world().sprites().info(sprite)) {
    xscale = obj_Keyboard::kKeyW / si->w;
    yscale = obj_Keyboard::kKeyH / si->h;
  }
  respectPause = false;  // letters still type while a board is open; the keyboard's own pause rules
  labelPreset = 26;
  txt = std::string(1, letter);
  gs(world()).newName.clear();
}

void obj_button::onClick() {
  GameState& g = gs(world());
  if (g.pause) return;
  if (g.newName.size() < kDisplayLen) g.newName += letter;
  // Also when the letter was dropped: the name typed so far can still be saved.
  if (TextEntryTarget* t = entry_target(world())) t->setEntryActive(true);
}

void obj_button::onDraw(Canvas& c) {
  if (sprite >= 0) c.drawSprite(sprite, press ? 1 : 0, x, y, xscale, yscale);
  DRAW_26Hack(c);
  draw_text_outline(c, x, y + (press ? 2 : 0), txt, col::white, col::black, 1);
}

void obj_clear::onCreate() {
  Button::onCreate();
  txt = role == Role::More ? "MORE" : "CLEAR";
  labelPreset = 30;
}

void obj_clear::onClick() {
  World& w = world();
  if (role == Role::More) {
    for (oCharacterDisplay* d : w.all<oCharacterDisplay>()) d->setTimer(0, 1);
    return;
  }
  if (TextEntryTarget* t = entry_target(w)) t->setEntryActive(false);
  gs(w).newName.clear();
}

}  // namespace tz
