/*
 * Counts visits, asks for a rating at chosen counts and opens the store page of the device's
 * system. oRateUs_Cont decides whether the board oRateUs appears, and the board makes the buttons.
 * The count and the answer sit in GameState and are also written to records.ini: now_pressed
 * becomes 1 on Rate Now and 2 on Already Done, and 2 ends both counting and asking. The board
 * holds pause1 while it is up, and the buttons clear it before going to rYesterdayScore.
 */
#include "shell/Rating.h"

#include <cmath>

#include "shell/Draw.h"
#include "shell/GameState.h"

namespace tz {

bool is_rating_prompt_count(double n) {
  if (n != std::floor(n)) return false;
  if (n == 3 || n == 10) return true;
  // 175 passes here, but 225 falls in the next band, where fmod(225, 50) leaves 25, so the next
  // count to pass after 200 is 250.
  if (n >= 25 && n <= 200) return std::fmod(n, 25) == 0;
  if (n > 200 && n <= 1000) return std::fmod(n, 50) == 0;
  return false;
}

const std::string& store_page(World& w) {
  const Settings& s = gs(w).settings;
  System* sys = w.services().system;
  std::string os = sys ? sys->deviceSystem() : "other";
  return os == "ios" ? s.storeUrlIos : os == "android" ? s.storeUrlAndroid : s.storeUrlOther;
}

// True means that an address was set, not that a page came up: it is also returned when there is
// no System to open it.
bool open_store_page(World& w) {
  const std::string& url = store_page(w);
  if (url.empty()) {
    // Nothing would open: say so rather than carry on as if a page had.
    w.showMessage(kNoStore);
    return false;
  }
  // Nothing is reported when it cannot open: the player simply stays in the game.
  if (System* sys = w.services().system) sys->openUrl(url);
  return true;
}

void draw_caption_button(Canvas& c, Button& b, void (*preset)(Canvas&), Color text,
                         double outline) {
  if (b.sprite >= 0)
    c.drawSprite(b.sprite, b.press ? 1 : 0, b.x, b.y, b.xscale, b.yscale, 0, b.tint, b.alpha);
  preset(c);
  draw_text_outline(c, b.x, b.y + (b.press ? 2 : 0), b.txt, text, col::black, outline);
}

static void store_now_pressed(World& w, double v) {
  gs(w).now_pressed = v;
  IniStore& ini = *w.services().ini;
  ini.open("records.ini");
  ini.writeReal("Records", "nowPressed", v);
  ini.close();
}

void oRateUs_Cont::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  if (g.now_pressed >= 2) return;
  // The count is stored before the prompt is decided, so one reached before the first deal is used
  // up: at 3 with no games played nothing shows, and the next chance is 10.
  g.rateCount += 1;
  IniStore& ini = *w.services().ini;
  ini.open("records.ini");
  ini.writeReal("Records", "rateCount", g.rateCount);
  ini.close();
  // Asked only of a player who has played: a rating before the first deal rates nothing.
  if (is_rating_prompt_count(g.rateCount) && g.gamesplayed > 0)
    w.create<oRateUs>(w.screen().width / 2, g.yy);
}

void oRateUs::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  sprite = w.sprites().find("sBoard");
  depth = -1000000;
  g.pause1 = true;
  w.create<oButton_RateNow>(x + 250, y + 150)->depth = depth - 1;
  w.create<oButton_RateLater>(x - 250, y + 150)->depth = depth - 1;
  if (g.now_pressed == 1) w.create<oButton_Rate_Done>(x, y + 150)->depth = depth - 1;
}

void oRateUs::onStep() {
  y = gs(world()).yy;
}

void oRateUs::onRemove() {
  gs(world()).pause1 = false;
}

void oRateUs::onDraw(Canvas& c) {
  World& w = world();
  draw_veil(c, w);
  drawSelf(c);
  DRAW_30(c);
  draw_text_outline(c, x, y - 175, "Enjoy Playing Tamzel!", col::orange, col::black, 1);
  draw_text_outline(c, x, y - 100, "Please Rate and Review", col::yellow, col::black, 1);
  SpriteId star = w.sprites().find("sStar");
  for (int i = 0; i < 5; ++i) c.drawSprite(star, 0, x - 250 + 125 * i, y);
}

void oButton_RateNow::onCreate() {
  Button::onCreate();
  txt = "Rate Now";
  labelPreset = 30;
  respectPause = false;  // the prompt itself holds the pause
  needArm = false;
}

void oButton_RateNow::onClick() {
  // The page opens at once but the screen changes only when timer 0 runs out; without this flag a
  // second release in between would open the page again.
  if (answered_) return;
  answered_ = true;
  store_now_pressed(world(), 1);
  open_store_page(world());
  setTimer(0, 30);
}

void oButton_RateNow::onTimer(int n) {
  if (n != 0) return;
  gs(world()).pause1 = false;
  world().gotoScreen("rYesterdayScore");
}

void oButton_RateLater::onCreate() {
  Button::onCreate();
  txt = "Remind me#Later";
  outline = 0.5;
  // A darker, quieter button for the second choice, where the silver label stays readable.
  tint = Color::hex(0x808080);
  respectPause = false;
  needArm = false;
}

// Leaves now_pressed as it was, so visits go on counting and a later count asks again.
void oButton_RateLater::onClick() {
  gs(world()).pause1 = false;
  world().gotoScreen("rYesterdayScore");
}

void oButton_Rate_Done::onCreate() {
  Button::onCreate();
  txt = "Already#Done";
  labelPreset = 22;
  outline = 0.5;
  respectPause = false;
  needArm = false;
}

void oButton_Rate_Done::onClick() {
  store_now_pressed(world(), 2);
  gs(world()).pause1 = false;
  world().gotoScreen("rYesterdayScore");
}

void oRate::onCreate() {
  spriteName = "sRate";
  Button::onCreate();
  setFrameSpeed(0.05);
  needArm = false;
}

void oRate::onClick() {
  open_store_page(world());
}

void oRate::onDraw(Canvas& c) {
  // Without sprite info the count falls back to 1, which keeps the remainder below defined and
  // shows frame 0.
  const SpriteInfo* si = world().sprites().info(sprite);
  int frames = si ? si->frames : 1;
  c.drawSprite(sprite, int(frame) % frames, x, y, xscale, yscale);
}

}  // namespace tz
