/*
 * Runs the screen where a display name is saved, and the board that warns before skipping it. A
 * click on SAVE pads the new name, then a chain of timers adds a pin, stores the result in
 * save.ini and opens rPhoto. SKIP only moves the board into place; the board then pulls its two
 * buttons along and sets the pause flag at the end of a step. The objects share their state
 * through GameState, and the board reaches its buttons by id.
 */
#include "profile/EnterName.h"

#include "profile/Profile.h"
#include "shell/Draw.h"
#include "shell/GameState.h"

namespace tz {

// ---- the name screen ----

void obj_saveName::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  Button::onCreate();
  txt = "SAVE";
  labelPreset = 30;
  respectPause = false;  // SAVE works behind the warning as the letters do
  IniStore& ini = *w.services().ini;
  ini.open("save.ini");
  g.skipName = ini.readReal("Name", "skip", 0);
  storedMyName_ = ini.readString("Name", "MyName", "");
  ini.close();
  g.goback = w.screenIndex("rEnterName");
  // SAVE starts inert: onClick returns at once until active is set from elsewhere.
  active = false;
  // A name is chosen once: with one stored there is nothing to type.
  if (g.name.empty())
    w.create<obj_Keyboard>(mid_x(w), mid_y(w));
  else
    w.gotoScreen("rPhotoMenu");
}

void obj_saveName::onStep() {
  GameState& g = gs(world());
  g.myName = display_name(g.name);
  // Compares with the last text written, so save.ini is opened on a change and not at every step.
  if (g.myName != storedMyName_) {
    IniStore& ini = *world().services().ini;
    ini.open("save.ini");
    ini.writeString("Name", "MyName", g.myName);
    ini.close();
    storedMyName_ = g.myName;
  }
}

void obj_saveName::onClick() {
  // saving_ stays set after the first click, so even if active comes back the name is not padded
  // and given a pin twice.
  if (!active || saving_) return;
  active = false;
  saving_ = true;
  GameState& g = gs(world());
  g.newName = pad_display(g.newName);
  setTimer(0, 1);
}

void obj_saveName::onTimer(int n) {
  World& w = world();
  GameState& g = gs(w);
  switch (n) {
    case 0:
      w.random().reseed();
      g.pin = draw_pin(w.random());
      g.newName += g.pin;
      setTimer(1, 10);
      break;
    case 1: {
      // name takes the padded text with the pin on its end, while the pin is also stored under a
      // key of its own.
      g.name = g.newName;
      IniStore& ini = *w.services().ini;
      ini.open("save.ini");
      ini.writeString("Name", "Name", g.name);
      ini.writeString("Name", "Pin", g.pin);
      ini.writeReal("Skip", "Skip", 0);
      ini.close();
      g.goback = w.screenIndex("rEnterName");
      setTimer(2, 1);
      break;
    }
    case 2:
      w.gotoScreen("rPhoto");
      break;
  }
}

void obj_saveName::onDraw(Canvas& c) {
  World& w = world();
  DRAW_40(c);
  draw_text_outline(c, mid_x(w), mid_y(w) - 190, "Display Name", col::orange, col::black, 1);
  DRAW_24Hack(c);
  draw_text_outline(c, mid_x(w), mid_y(w) - 120, gs(w).myName, col::yellow, col::black, 1);
  // SAVE looks spent until there is something to save.
  double a = alpha;
  // saving_ counts too, because onClick clears active and the button would otherwise fade while
  // the timers run.
  alpha = active || saving_ ? 1 : 0.45;
  Button::onDraw(c);
  alpha = a;
}

// ---- the warning ----

void oSkipName::onCreate() {
  Button::onCreate();
  txt = "SKIP";
  labelPreset = 30;
  // The y of 0 does not last, as the board's onCreate replaces it.
  board = world().create<oBoard_SkipName>(mid_x(world()), 0)->id();
}

void oSkipName::onClick() {
  if (Entity* b = world().byId(board)) {
    b->x = mid_x(world());
    b->y = mid_y(world());
  }
}

void oBoard_SkipName::onCreate() {
  World& w = world();
  sprite = w.sprites().find("sBoard");
  depth = -1000000;
  const SpriteInfo* si = w.sprites().info(sprite);
  // Half the board's height above the top: with a height of 600 and top at 0, y is -300. An
  // unknown sprite falls back to 320.
  y = gs(w).top - (si ? si->h / 2.0 : 320);
  skip = w.create<oSkipName2>(x - 230, y + 180)->id();
  auto* c = w.create<name_screen::o_exitTake>(x + 230, y + 180);
  c->board = id();
  close = c->id();
  onEndStep();
}

void oBoard_SkipName::onEndStep() {
  World& w = world();
  // These offsets repeat the ones in onCreate, so change both together.
  if (Entity* s = w.byId(skip)) s->x = x - 230, s->y = y + 180;
  if (Entity* c = w.byId(close)) c->x = x + 230, c->y = y + 180;
  gs(w).pause1 = shown();
}

void oBoard_SkipName::onRemove() {
  // A board that goes must not leave the screen paused.
  if (shown()) gs(world()).pause1 = false;
}

void oBoard_SkipName::onDraw(Canvas& c) {
  if (!shown()) return;
  World& w = world();
  draw_veil(c, w);
  drawSelf(c);
  SpriteId strip = w.sprites().find("sPanel");
  DRAW_40(c);
  draw_text_outline(c, x, y - 230, "Warning!", col::orange, col::black, 1);
  draw_sprite_3partH(c, w.sprites(), strip, 0, x, y - 100, 660);
  draw_sprite_3partH(c, w.sprites(), strip, 0, x, y + 20, 660);
  // Each strip reads as a cause and its result, either side of the middle.
  auto strip_text = [&](double sy, const char* left, Color lc, const char* right) {
    DRAW_26(c);
    c.setHAlign(HAlign::Right);
    draw_text_outline(c, x - 18, sy, left, lc, col::black, 1);
    c.setHAlign(HAlign::Center);
    draw_text_outline(c, x, sy, "-", col::silver, col::black, 1);
    c.setHAlign(HAlign::Left);
    draw_text_outline(c, x + 18, sy, right, col::white, col::black, 1);
  };
  // A lighter red: pure red did not stand out from the navy strip.
  strip_text(y - 100, "No Name", Color::hex(0xFF4A4A), "No Online Rank");
  strip_text(y + 20, "With Display Name", col::green, "Compete with friends");
}

void oSkipName2::onCreate() {
  Button::onCreate();
  txt = "SKIP";
  labelPreset = 30;
  depth = -1000001;
  respectPause = false;  // it stands on the board that set the pause
}

void oSkipName2::onClick() {
  World& w = world();
  GameState& g = gs(w);
  g.skipName = 1;
  IniStore& ini = *w.services().ini;
  ini.open("save.ini");
  // Stored as well as set, so that onCreate of the name screen reads it back on a later visit.
  ini.writeReal("Name", "skip", 1);
  ini.close();
  g.pause1 = false;
  w.gotoScreen("rYesterdayScore");
}

namespace name_screen {

void o_exitTake::onCreate() {
  spriteName = "sClose";
  Button::onCreate();
  xscale = yscale = 1.3;
  depth = -1000001;
  respectPause = false;
}

void o_exitTake::onClick() {
  // Only the board moves here; its onEndStep takes the buttons along and works out pause1 again.
  if (Entity* b = world().byId(board)) b->y = gs(world()).top - 500;
}

}  // namespace name_screen

}  // namespace tz
