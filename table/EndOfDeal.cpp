#include "table/EndOfDeal.h"

#include <algorithm>

#include "engine/World.h"
#include "shell/Decor.h"
#include "shell/Draw.h"
#include "shell/GameState.h"
#include "shell/Menu.h"
#include "shell/Persist.h"
#include "table/DealRecord.h"
#include "table/Seats.h"
#include "table/Take.h"
#include "table/controller.h"

namespace tz {

namespace {
constexpr double kQuitDepth = -1000000;
// The question stands this much above the table's middle, clear of the turn box below it.
constexpr double kQuitLift = 40;

void small_button(Button& b, const std::string& label) {
  b.Button::onCreate();
  b.txt = label;
  b.xscale = 0.5;
  b.yscale = 0.75;
}

void draw_small_button(Button& b, Canvas& c) {
  if (b.sprite >= 0) c.drawSprite(b.sprite, b.press ? 1 : 0, b.x, b.y, b.xscale, b.yscale);
  DRAW_20(c);
  draw_text_outline(c, b.x - 3, b.y + (b.press ? 2 : 0), b.txt, col::white, col::black, 1);
}
}  // namespace

void open_quit_question(World& w, const std::string& text) {
  if (w.find<oQuit>()) return;
  oQuit* q = w.create<oQuit>(w.screen().width / 2, w.screen().height / 2 - kQuitLift);
  q->text = text;
}

// --- Skip ---

void oSkip::onCreate() {
  place_under_right_seat(*this);
  depth = -1000050;
  small_button(*this, "Skip");
  // Slim like the take offer at the same spot, clear of the right seat's name.
  xscale = 0.55;
  yscale = 0.6;
}

void oSkip::onStep() {
  place_under_right_seat(*this);
}

void oSkip::onClick() {
  open_quit_question(world(), "Do you want to#SKIP?");
}

void oSkip::onDraw(Canvas& c) {
  draw_small_button(*this, c);
}

// --- the question ---

void oQuit::onCreate() {
  World& w = world();
  const double W = w.screen().width, H = w.screen().height;
  depth = kQuitDepth;
  sprite = -1;
  gs(w).pause = true;
  w.create<o_Yes3>(W / 2 + 60, H / 2 + 100 - kQuitLift)->depth = depth - 1;
  w.create<o_No>(W / 2 - 60, H / 2 + 100 - kQuitLift)->depth = depth - 1;
  w.create<oQuitClose>(W / 2 + 150 - 30, H / 2 - 150 - kQuitLift + 30)->depth = depth - 1;
  text = "Do you want to#SKIP?";
}

void oQuit::onRemove() {
  World& w = world();
  gs(w).pause = false;
  for (auto* b : w.all<o_Yes3>()) b->remove();
  for (auto* b : w.all<o_No>()) b->remove();
  for (auto* b : w.all<oQuitClose>()) b->remove();
}

void oQuit::onDraw(Canvas& c) {
  World& w = world();
  const double W = w.screen().width, H = w.screen().height;
  // A light veil: the deal goes on behind the question and the cards stay playable.
  draw_veil(c, w, 0.35);
  draw_sprite_stretched(c, w.sprites(), w.sprites().find("sBoard"), 0, W / 2 - 150,
                        H / 2 - 150 - kQuitLift, 300, 300);
  DRAW_22(c);
  c.drawText(x, y - 50, text, 40, 300);
}

// --- Yes and No ---

void o_Yes3::onCreate() {
  small_button(*this, "Yes");
}

void o_Yes3::onClick() {
  World& w = world();
  GameState& g = gs(w);
  std::string loser;
  if (seat_in_play(w, 1)) {
    loser = g.n1;
  } else {
    // A table entered without its opponents listed still has a loser among the seats left,
    // and they are not listed for the deal score after the fact.
    std::vector<std::string> left;
    for (int s = 2; s <= 4; ++s)
      if (seat_in_play(w, s)) left.push_back(player_name(g, s));
    if (left.empty()) left.push_back(g.n2);
    std::vector<std::string>& pool = g.otherPlaying.empty() ? left : g.otherPlaying;
    w.random().shuffle(pool);
    loser = pool.front();
  }
  int seat = 1;
  if (loser == g.n1) {
    g.tamzel = "YOU#are#TAMZEL";
    g.otherPlaying.clear();
  } else {
    g.tamzel = loser + "#is#TAMZEL";
    drop_one(g.otherPlaying, g.n1);
    for (int s = 4; s >= 2; --s)
      if (player_name(g, s) == loser) seat = s;
  }
  controller* table = w.find<controller>();
  if (DealRecorder* r = table ? table->recorder() : nullptr) {
    DealEvent e;
    e.kind = DealEvent::End;
    e.frame = table->frames();
    e.seat = seat;
    e.round = int(g.rounds);
    e.tamzel = g.tamzel;
    r->record(e);
  }
  if (table) table->dealOver(seat);
  w.gotoScreen("rResult");
}

void o_Yes3::onDraw(Canvas& c) {
  draw_small_button(*this, c);
}

void o_No::onCreate() {
  small_button(*this, "No");
}

void o_No::onClick() {
  for (auto* q : world().all<oQuit>()) q->remove();
}

void oQuitClose::onCreate() {
  close_cross(*this);
}

// The cross answers No.
void oQuitClose::onClick() {
  for (auto* q : world().all<oQuit>()) q->remove();
}

void o_No::onDraw(Canvas& c) {
  draw_small_button(*this, c);
}

// --- the result banner ---

void oTamzelResult::onCreate() {
  GameState& g = gs(world());
  IniStore& ini = *world().services().ini;
  ini.open("records.ini");
  write_play_records(ini, g);
  ini.close();
  setTimer(0, 45);
  // Getting away is worth a shower of sparks.
  if (std::find(g.awayOrder.begin(), g.awayOrder.end(), "YOU") != g.awayOrder.end())
    world().create<oSparklesCont>(0, 0);
}

void oTamzelResult::onTimer(int n) {
  if (n == 0) world().create<oContinue>(world().screen().width / 2, 576);
}

std::vector<std::string> result_summary(const GameState& g) {
  std::vector<std::string> out;
  std::string order;
  for (size_t i = 0; i < g.awayOrder.size(); ++i)
    order += (i ? "   " : "") + std::to_string(i + 1) + ". " + g.awayOrder[i];
  out.push_back(order.empty() ? "Nobody got away" : "Got away:  " + order);
  out.push_back("Tholas given: " + fmt_number(g.thisDealTholaGiven) +
                "    Tholas taken: " + fmt_number(g.thisDealTholaTaken));
  return out;
}

void oTamzelResult::onDraw(Canvas& c) {
  World& w = world();
  const ScreenDef& s = w.screen();
  const GameState& g = gs(w);
  const double cx = s.width / 2, cy = s.height / 2;
  // A board holds the result and a short account of the deal, Continue at its foot.
  draw_sprite_stretched(c, w.sprites(), w.sprites().find("sBoard"), 0, cx - 330, cy - 280, 660,
                        530);
  DRAW_40(c);
  draw_text_outline(c, cx, cy - 70, g.tamzel, col::yellow, col::black, 1);
  DRAW_20(c);
  double ly = cy + 40;
  for (const std::string& line : result_summary(g)) {
    draw_text_outline(c, cx, ly, line, col::white, col::black, 1);
    ly += 36;
  }
}

}  // namespace tz
