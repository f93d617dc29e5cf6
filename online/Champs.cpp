#include "online/Champs.h"

#include <cmath>
#include <cstdio>

#include "engine/World.h"
#include "scores/DealScore.h"
#include "scores/Energy.h"
#include "shell/Draw.h"
#include "shell/Faces.h"
#include "shell/GameState.h"
#include "shell/Menu.h"

namespace tz {

namespace {

// Pads to at least two digits: 5 becomes "05" and 12 stays "12".
std::string two(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

constexpr Color kAqua = Color::hex(0x00FFFF), kRed = Color::hex(0xFF0000);
// Where a release on the PLAY panel acts: 185 either side of its middle, 590 to 690 down.
constexpr double kBandHalfW = 185, kBandTop = 590, kBandBottom = 690;
// Two weights of the text face: the prompt blinks without jumping between faces.
constexpr Font kPromptA = fonts::Hack24, kPromptB = fonts::Arial24;

// Beside a list the board column is narrow: the panels shrink to fit it.
bool beside_list(World& w) {
  return w.screenName() != "rThisDealScores";
}

void board_point(World& w, double& bx, double& by) {
  GameState& g = gs(w);
  // The point in GameState is the fallback for a screen without an oBoardScore.
  bx = g.xx;
  by = g.yy;
  if (auto* b = w.find<oBoardScore>()) {
    bx = b->x;
    by = b->y;
  }
}

}  // namespace

std::string champs_date_text(const DateTime& d) {
  return two(d.day) + ":" + two(d.month) + ":" + std::to_string(d.year);
}

std::string champs_time_text(const DateTime& d) {
  return two(d.hour) + ":" + two(d.minute) + ":" + two(d.second);
}

std::string today_left_text(const DateTime& d) {
  // Hours and minutes count down to 23:59 and the seconds make up the last minute: 09:07:03 gives
  // 14:52:57, and the two add up to 24 hours.
  return two(23 - d.hour) + ":" + two(59 - d.minute) + ":" + two(60 - d.second);
}

void oPlayChamp::onCreate() {
  cc2 = kAqua;
  ff2 = kPromptA;
  setTimer(0, 30);
  energyReq = 20;
  sprite = world().sprites().find("sPanel");
  if (world().screenName() == "rThisDealScores")
    world().create<oThisDeal>(x, y + 170);
  else
    world().create<oBeAChamp>(x, y + 200);
}

// The panel's middle width; its ends add 50 either side.
static double panel_width(World& w) {
  return beside_list(w) ? 240 : 280;
}

void oPlayChamp::onStep() {
  // Centred under the boards: the panel belongs to the board column.
  double by = 0;
  board_point(world(), x, by);
  // The band a release acts in, a little wider than the panel, whatever the banner does.
  y = (kBandTop + kBandBottom) / 2;
  maskW = 2 * kBandHalfW;
  maskH = kBandBottom - kBandTop;
}

bool oPlayChamp::acceptsPress() const {
  return visible && !spent && !gs(world()).pause1;
}

void oPlayChamp::onTimer(int n) {
  World& w = world();
  switch (n) {
    case 0:
      // Colour and font switch together, and the timer sets itself again, so the prompt blinks for
      // as long as the panel lives.
      cc2 = cc2 == kAqua ? kRed : kAqua;
      ff2 = ff2 == kPromptA ? kPromptB : kPromptA;
      setTimer(0, 30);
      break;
    case 1:
      // One sign is made per firing. From energyReq 20 that is 20 signs two frames apart, 38
      // frames from first to last, and timer 2 follows 15 frames later.
      if (energyReq > 0) {
        auto* bar = w.find<oEnergyBar>();
        // Without an energy bar the signs start from the panel itself.
        auto* sign = w.create<oEnergySign>(bar ? bar->x - 175 : x, bar ? bar->y : y);
        sign->depth = -100;
        sign->aimed = true;
        sign->aimX = x - 120;
        sign->aimY = 640;
        --energyReq;
        if (energyReq > 0)
          setTimer(1, 2);
        else
          setTimer(2, 15);
      }
      break;
    case 2:
      w.create<oLetsPlay>(w.screen().width / 2, w.screen().height / 2);
      break;
  }
}

void oPlayChamp::onGlobalRelease() {
  World& w = world();
  GameState& g = gs(w);
  double mx = w.mouseX(), my = w.mouseY();
  if (g.pause1 || spent || std::abs(mx - x) > kBandHalfW || my < kBandTop || my > kBandBottom)
    return;
  // The deal score is still being counted: a new deal now would mix into it.
  if (auto* d = w.find<oThisDeal>(); d && !d->stored) return;
  if (g.name.empty()) {
    ask_for_name(w);
  } else if (g.energy >= g.energyrequired) {
    g.otherPlaying.insert(g.otherPlaying.end(), {g.n2, g.n3, g.n4});
    g.multiplayer_mod = false;
    g.your_number = 1;
    // The day's deal is over (and counted by now): PLAY deals ordinary cards, not the day's again.
    g.dayDealSeed = 0;
    pay_for_deal(w);
    spent = true;
    setTimer(1, 1);
  } else {
    show_reward_board(w);
  }
}

void oPlayChamp::onDraw(Canvas& c) {
  GameState& g = gs(world());
  double bx, by;
  board_point(world(), bx, by);
  double py = by + 236;
  draw_sprite_3partH(c, world().sprites(), sprite, 0, x, py, panel_width(world()));
  if (g.name.empty()) {
    DRAW_20(c);
    draw_text_outline(c, x, py - 20, "To Submit Score Online", col::white, col::black, 1);
    c.setFont(ff2);
    draw_text_outline(c, x, py + 20, "Enter Display Name", cc2, col::black, 1);
  } else {
    DRAW_40(c);
    draw_text_outline(c, x, py, "PLAY", col::white, col::black, 1);
    c.drawSprite(world().sprites().find("sEnergyIcon"), 0, x - 120, py);
    DRAW_26(c);
    draw_text_outline(c, x - 150, py, g.energyrequired, col::white, col::black, 1);
  }
}

void oBeAChamp::onCreate() {
  sprite = world().sprites().find("sChampBoard");
  // Takes the position at once, so the board does not depend on a first step to be in place.
  onStep();
}

void oBeAChamp::onStep() {
  board_point(world(), x, y);
  // y was just set afresh by board_point, so the 40 does not add up from step to step.
  y += 40;
}

void oBeAChamp::onDraw(Canvas& c) {
  const std::string& s = world().screenName();
  draw_sprite_3partH(c, world().sprites(), sprite, 0, x, y, beside_list(world()) ? 240 : 360);
  const char* title = s == "rTodayRoom"     ? "Be Today's Champ"
                      : s == "rFriendsRoom" ? "Beat Your Friends"
                                            : "Be A World Champ";
  if (beside_list(world()))
    DRAW_26(c);
  else
    DRAW_30(c);
  draw_text_outline(c, x, y - 60, title, col::orange, col::black, 1);
  DateTime now = world().clock().nowUtc();
  DRAW_26(c);
  if (s == "rTodayRoom") {
    draw_text_outline(c, x, y, "Time is running out", col::white, col::black, 1);
    draw_text_outline(c, x, y + 50, today_left_text(now), col::cyan, col::black, 1);
  } else {
    draw_text_outline(c, x, y, champs_date_text(now), col::white, col::black, 1);
    draw_text_outline(c, x, y + 50, champs_time_text(now), col::cyan, col::black, 1);
  }
}

void oChampsButton::onCreate() {
  Button::onCreate();
  txt = "World";
}

void oChampsButton::onClick() {
  world().gotoScreen("rChampsRoom");
}

void oCharacterChamps::onCreate() {
  // The count includes this one, so the order of creation decides which row's photo a face shows.
  num = world().count<oCharacterChamps>();
  xscale = yscale = 0.5;
}

void oCharacterChamps::onDraw(Canvas& c) {
  if (y <= 136 || y >= 696) return;
  const auto& photos = gs(world()).hiPhoto;
  // num counts from 1 and photos from 0: num 3 reads photos[2]. A face beyond the end of the list
  // draws nothing.
  if (num < 1 || size_t(num) > photos.size()) return;
  draw_face(c, world(), Value(photos[size_t(num - 1)]).num(), x, y, xscale);
}

}  // namespace tz
