#include "shell/Menu.h"

#include <algorithm>

#include "shell/Boot.h"
#include "shell/Counters.h"
#include "shell/DayDeal.h"
#include "shell/Draw.h"
#include "shell/Faces.h"
#include "shell/GameState.h"

namespace tz {

MenuButton::MenuButton(std::string label, std::string to) : target(std::move(to)) {
  txt = std::move(label);
  spriteName = "sbutton500";
  labelPreset = 40;
}

void MenuButton::onClick() {
  if (!target.empty()) world().gotoScreen(target);
}

void oButton_play::onCreate() {
  MenuButton::onCreate();
  GameState& g = gs(world());
  press = 0;
  can_press = true;
  energyReq = 20;
  g.thisDealScore = g.GotAwayScore = g.TholaBonus = 0;
  g.thisDealTholaGiven = g.thisDealTholaTaken = 0;
  g.otherPlaying.clear();
  g.n1 = "YOU";
  g.dayDealSeed = 0;  // the menu opens on ordinary deals
}

void oButton_play::onRelease() {
  GameState& g = gs(world());
  bool armed = press == 1;
  press = 0;
  // Spent, or under an open board or the opponents: a release here must not reach the button.
  if (!can_press || g.pause1) return;
  g.your_number = 1;
  EnergyCounter* energy = energy_counter(world());
  if (!energy) return;
  if (armed && g.energy >= g.energyrequired) {
    g.multiplayer_mod = false;
    g.otherPlaying.insert(g.otherPlaying.end(), {g.n2, g.n3, g.n4});
    can_press = false;
    energy->payForDeal();
    setTimer(0, 1);
  } else if (g.energy < g.energyrequired) {
    energy->showRewardBoard();
  }
}

void oButton_play::onTimer(int n) {
  if (n == 0) {
    if (energyReq > 0) {
      if (EnergyCounter* energy = energy_counter(world())) energy->flyIcon();
      --energyReq;
      setTimer(0, 2);
    } else {
      setTimer(1, 15);
    }
  } else if (n == 1) {
    // It sets its own depth in front of everything: a modal overlay must cover the bar too.
    const ScreenDef& s = world().screen();
    world().create<oLetsPlay>(s.width / 2, s.height / 2);
  }
}

void oButton_play::onDraw(Canvas& c) {
  Button::onDraw(c);
  if (txt != "Play") return;
  // The cost sits on a badge of its own: bare, it straddled the button's rim.
  c.setColor(Color::hex(0x140E36));
  c.fillRoundRect(x - 212, y - 24, x - 122, y + 24, 22);
  c.drawSprite(world().sprites().find("sEnergyIcon"), 0, x - 150, y);
  DRAW_26(c);
  c.setFont(fonts::Arial26);
  draw_text_outline(c, x - 180, y, gs(world()).energyrequired, col::white, col::black, 1);
}

void ask_for_name(World& w) {
  gs(w).skipName = 0;
  IniStore& ini = *w.services().ini;
  ini.open("save.ini");
  ini.writeReal("Name", "skip", 0);
  ini.close();
  w.gotoScreen("rEnterName");
}

void oButton_Friends::onClick() {
  World& w = world();
  GameState& g = gs(w);
  g.multiplayer_mod = true;
  if (g.name.empty()) {
    ask_for_name(w);
  } else {
    // Invite or join first: the shared table is reached only with a room.
    w.gotoScreen("rMenu_multi");
  }
}

void oButton_Friends::onDraw(Canvas& c) {
  Button::onDraw(c);
  const double dy = press ? 2 : 0;
  if (gs(world()).name.empty()) {
    DRAW_26(c);
    draw_text_outline(c, x, y + 2 + dy, "To Play with Friends", col::white, col::black, 1);
    DRAW_18(c);
    draw_text_outline(c, x, y + 28 + dy, "Please Enter Your Name", col::yellow, col::black, 1);
    return;
  }
  DRAW_18(c);
  draw_text_outline(c, x - 120, y - 12 + dy, "Play", col::white, col::black, 1);
  draw_text_outline(c, x - 120, y + 12 + dy, "With", col::white, col::black, 1);
  DRAW_40(c);
  draw_text_outline(c, x + 20, y + dy, "Friends", col::white, col::black, 1);
}

void oLetsPlay::onCreate() {
  GameState& g = gs(world());
  depth = -1000000;
  sprite = world().sprites().find("sBoard");
  y = g.yy;
  g.pause1 = true;
  const double dx[3] = {-200, 0, 200};
  for (int seat = 2; seat <= 4; ++seat)
    world().create<SeatFace>(x + dx[seat - 2], y, seat)->depth = depth - 1;
  world().create<oContinue>(x, y + 200)->depth = depth - 1;
}

void oLetsPlay::onStep() {
  GameState& g = gs(world());
  g.pause = true;
  y = g.yy;
}

void oLetsPlay::onRelease() {
  gs(world()).pause1 = false;
  world().gotoScreen("room0");
}

void oLetsPlay::onDraw(Canvas& c) {
  GameState& g = gs(world());
  draw_veil(c, world());
  drawSelf(c);
  if (!draw_day_deal_heading(c, world(), x, y - 175)) {
    DRAW_30(c);
    draw_text_outline(c, x, y - 175, "Other Players", col::yellow, col::black, 1);
  }
  SpriteId plate = world().sprites().find("spName");
  const std::string* names[3] = {&g.n2, &g.n3, &g.n4};
  for (int k = 0; k < 3; ++k) {
    double px = x + (k - 1) * 200;
    c.drawSprite(plate, 1, px, y + 80);
    DRAW_18(c);
    draw_text_outline(c, px, y + 80, *names[k], col::cyan, col::black, 1);
  }
}

void oContinue::onCreate() {
  Button::onCreate();
  txt = "Continue";
  respectPause = false;  // it is the way out of the boards that set pause1
}

void oContinue::onClick() {
  gs(world()).pause1 = false;
  if (world().screenName() == "rResult") world().gotoScreen("rThisDealScores");
}

namespace {
constexpr double kBackFromEdge = 60;  // the arrow's middle from the view's left edge, at least
}  // namespace

void oBacktoMenu::onCreate() {
  spriteName = "sBackBtn";
  Button::onCreate();
}

// The screens a step below another lead back the way they came, one step at a time.
static const char* search_back(const std::string& screen) {
  if (screen == "rSearchUser") return "rFriendsSearch";
  if (screen == "rFriendsSearch") return "rFriendsRoom";
  if (screen == "rAbout") return "rSettings";
  if (screen == "rStatsRoom") return "RecordRoom";
  return nullptr;
}

// The picture screen leads back to the screen that opened it; without one (or opened by
// itself), to the Welcome screen, never to the boot that starts the game over.
static void photo_back(World& w) {
  const int to = gs(w).goback;
  if (to > 0 && to != w.screenIndex("rPhoto") && to < w.screenCount())
    w.gotoScreen(to);
  else
    w.gotoScreen("rPhotoMenu");
}

void oBacktoMenu::onClick() {
  World& w = world();
  if (const char* to = search_back(w.screenName())) {
    w.gotoScreen(to);
  } else if (w.screenName() == "rPhoto") {
    photo_back(w);
  } else if (w.screenName() == "room0") {
    if (askQuestion) askQuestion("Do you want to#Go Back?");
  } else {
    w.gotoScreen("menu");
  }
}

void oBacktoMenu::onKeyRelease(int k) {
  if (k != key::Back) return;
  World& w = world();
  GameState& g = gs(w);
  // At the table the key is the button: the deal is not thrown away without a question.
  if (w.screenName() == "room0" && askQuestion) {
    askQuestion("Do you want to#Go Back?");
    return;
  }
  g.pause1 = false;  // no board outlives its screen
  if (const char* to = search_back(w.screenName()))
    w.gotoScreen(to);
  else if (w.screenName() == "rPhoto")
    photo_back(w);
  else
    w.gotoScreen("menu");
}

void oBacktoMenu::onEndStep() {
  // The table is wider than a 4:3 window shows: the arrow keeps its distance from the view's
  // left edge instead of the screen's, and never comes nearer to it than its own width.
  const double left = gs(world()).left;
  x = std::max({xstart, left + xstart, left + kBackFromEdge});
  // Its screen stays the same for its whole life.
  if (scrolls_ < 0) {
    const std::string& s = world().screenName();
    scrolls_ =
        s == "rChampsRoom" || s == "rTodayRoom" || s == "rThisDealScores" || s == "rFriendsRoom";
  }
  if (scrolls_ == 1) y = gs(world()).yy + 240;
}

void omenu100::onCreate() {
  Button::onCreate();
  txt = "Menu";
}

void omenu100::onClick() {
  world().gotoScreen("menu");
}

void omenu100::onKeyRelease(int k) {
  if (k != key::Back) return;
  gs(world()).pause1 = false;
  world().gotoScreen("menu");
}

void omenu100::onDraw(Canvas& c) {
  if (sprite >= 0) c.drawSprite(sprite, press ? 1 : 0, x, y);
  DRAW_20(c);
  draw_text_outline(c, x - 3, y, txt, col::white, col::black, 1);
}

void oExit::onCreate() {
  y = -200;
  maskW = maskH = 10;
}

void oExit::onRelease() {
  ask();
}

void oExit::onKeyRelease(int k) {
  if (k == key::Back) ask();
}

void oExit::ask() {
  World& w = world();
  if (leaving) return;
  // The key again answers No.
  if (oQuitGame* q = w.find<oQuitGame>()) {
    q->remove();
    return;
  }
  // Another board open over the menu takes the key itself.
  if (gs(w).pause1) return;
  w.create<oQuitGame>(w.screen().width / 2, w.screen().height / 2);
}

void oExit::leave() {
  if (leaving) return;
  leaving = true;
  gs(world()).timeUpdated = false;
  stamp_time(world());
  setTimer(0, 5);
}

void oExit::onTimer(int) {
  world().end();
}

namespace {
constexpr double kQuitGameDepth = -1000000;

void quit_game_button(Button& b, const char* label) {
  b.Button::onCreate();
  b.txt = label;
  b.xscale = 0.5;
  b.yscale = 0.75;
  b.respectPause = false;  // they are the board's own
  b.depth = kQuitGameDepth - 1;
}
}  // namespace

void oQuitGame::onCreate() {
  World& w = world();
  depth = kQuitGameDepth;
  gs(w).pause1 = true;
  w.create<oQuitGame_Yes>(x + 70, y + 50);
  w.create<oQuitGame_No>(x - 70, y + 50);
}

void oQuitGame::onRemove() {
  World& w = world();
  for (auto* b : w.all<oQuitGame_Yes>()) b->remove();
  for (auto* b : w.all<oQuitGame_No>()) b->remove();
  gs(w).pause1 = false;
}

void oQuitGame::onDraw(Canvas& c) {
  World& w = world();
  draw_veil(c, w);
  draw_sprite_stretched(c, w.sprites(), w.sprites().find("sBoard"), 0, x - 170, y - 110, 340, 220);
  DRAW_30(c);
  draw_text_outline(c, x, y - 35, "Quit Tamzel?", col::white, col::black, 1);
}

void oQuitGame_Yes::onCreate() {
  quit_game_button(*this, "Yes");
}

void oQuitGame_Yes::onClick() {
  World& w = world();
  for (auto* q : w.all<oQuitGame>()) q->remove();
  if (oExit* e = w.find<oExit>()) e->leave();
}

void oQuitGame_No::onCreate() {
  quit_game_button(*this, "No");
}

void oQuitGame_No::onClick() {
  for (auto* q : world().all<oQuitGame>()) q->remove();
}

}  // namespace tz
