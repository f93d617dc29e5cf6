/*
 * Builds the settings screen and the round menu button that leads to it. Each row reads its choice
 * from the shared TableOptions, or from the audio for sound, whenever it draws, and a release
 * changes that choice and saves it. The card preview reads the same options on each draw, so rows
 * and preview need no messages between them.
 */
#include "shell/SettingsRoom.h"

#include <cmath>

#include "shell/About.h"
#include "shell/Decor.h"
#include "shell/Draw.h"
#include "shell/GameState.h"
#include "shell/Menu.h"
#include "shell/Screens.h"
#include "shell/Sound.h"
#include "shell/Speaker.h"

namespace tz {

namespace {
constexpr double kRowX = 180;  // the button's distance right of the middle
constexpr double kRadius = 30;

const char* on_off(bool b) {
  return b ? "On" : "Off";
}

class oSettingsTitle : public Entity {
 public:
  TZ_ENTITY(oSettingsTitle)
  void onDraw(Canvas& c) override {
    DRAW_30(c);
    draw_text_outline(c, x, y, "SETTINGS", col::yellow, col::black, 1);
  }
};
}  // namespace

// The base runs first so that its own set-up cannot overwrite the label and scale chosen here.
void oSettingRow::onCreate() {
  Button::onCreate();
  labelPreset = 24;
  xscale = 0.9;
  yscale = 0.8;
}

const char* oSettingRow::label() const {
  switch (kind) {
    case Keys:
      return "Keyboard play";
    case FourColour:
      return "Four-colour deck";
    case Large:
      return "Large cards";
    case Speed:
      return "Game speed";
    default:
      return "Sound";
  }
}

std::string oSettingRow::value() const {
  const TableOptions& o = gs(world()).options;
  switch (kind) {
    case Keys:
      return on_off(o.keys);
    case FourColour:
      return on_off(o.fourColour);
    case Large:
      return on_off(o.largeCards);
    case Speed:
      return speed_name(o.speed);
    default:
      // The speaker's own steps, in its order: one row for the one choice.
      return sound_choice(world());
  }
}

void oSettingRow::onClick() {
  World& w = world();
  TableOptions& o = gs(w).options;
  switch (kind) {
    case Keys:
      o.keys = !o.keys;
      break;
    case FourColour:
      o.fourColour = !o.fourColour;
      break;
    case Large:
      o.largeCards = !o.largeCards;
      break;
    case Speed:
      // The speeds go round in a ring: Normal, Fast, Slow and back to Normal.
      o.speed = o.speed == Speed::Normal ? Speed::Fast
                : o.speed == Speed::Fast ? Speed::Slow
                                         : Speed::Normal;
      break;
    default:
      // Sound is no part of TableOptions: step_volume changes the audio and saves it to sound.ini
      // itself, so this case returns before save_table_options.
      step_volume(w);
      return;
  }
  save_table_options(w);
}

void oSettingRow::onDraw(Canvas& c) {
  // On a screen 1024 wide the names start at 512 - 360 = 152, while the buttons stand at 512 + 180
  // = 692.
  const double lx = world().screen().width / 2 - 360;
  DRAW_26(c);
  c.setHAlign(HAlign::Left);
  draw_text_outline(c, lx, y, label(), col::white, col::black, 1.5);
  c.setHAlign(HAlign::Center);
  if (sprite >= 0) c.drawSprite(sprite, press ? 1 : 0, x, y, xscale, yscale);
  DRAW_24Hack(c);
  draw_text_outline(c, x, y + (press ? 2 : 0), value(), col::yellow, col::black, 1.5);
}

// Frame 13 * k picks each suit's first card. The factor k - 1.5 centres the four on x, at -165,
// -55, 55 and 165, and tilts them by 6, 2, -2 and -6 degrees.
void oDeckPreview::onDraw(Canvas& c) {
  const GameState& g = gs(world());
  const SpriteId faces = world().sprites().find(g.options.fourColour ? "sCards4" : "sCards");
  const double s = g.options.largeCards ? 1.0 : 0.77;
  // The ace of each suit: hearts, clubs, diamonds, spades.
  for (int k = 0; k < 4; ++k)
    c.drawSprite(faces, 13 * k, x + (k - 1.5) * 110, y, s, s, (1.5 - k) * 4);
}

void oButton_Settings::onCreate() {
  spriteName = "";
  // The icon is drawn from shapes, so its press area is given by hand: a square of 60, as wide as
  // the plate.
  maskW = maskH = 2 * kRadius;
  depth = -100;
}

void oButton_Settings::onClick() {
  world().gotoScreen("rSettings");
}

void oButton_Settings::onDraw(Canvas& c) {
  // One factor shrinks plate, teeth and ring together while pressed, the plate from 30 to 28.2;
  // the press area keeps its size.
  const double s = press ? 0.94 : 1;
  draw_round_plate(c, x, y, kRadius * s);
  // The cog: eight teeth round a ring.
  c.setColor(col::white);
  for (int k = 0; k < 8; ++k) {
    double a = k * M_PI / 4;
    c.line(x + 9 * s * std::cos(a), y + 9 * s * std::sin(a), x + 17 * s * std::cos(a),
           y + 17 * s * std::sin(a), 5);
  }
  c.ring(x, y, 11 * s, 4, 24);
}

void populate_rSettings(World& w) {
  const ScreenDef& s = w.screen();
  const double cx = s.width / 2;
  w.create<oBackground>(0, 0);
  w.create<oDraw_Back01>(0, 0);
  w.create<oBacktoMenu>(cx - 400, 130);
  w.create<oSettingsTitle>(cx, 130);
  w.create<oButton_About>(cx + 380, 130);
  // This array sets the order on the screen, not the enum. The rows fall at 215, 287, 359, 431 and
  // 503, clear of the preview at 675.
  const oSettingRow::Kind rows[] = {oSettingRow::Keys, oSettingRow::FourColour, oSettingRow::Large,
                                    oSettingRow::Speed, oSettingRow::Sound};
  double y = 215;
  for (auto k : rows) {
    w.create<oSettingRow>(cx + kRowX, y, k);
    y += 72;
  }
  w.create<oDeckPreview>(cx, 675);
}

}  // namespace tz
