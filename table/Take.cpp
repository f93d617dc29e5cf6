#include "table/Take.h"

#include <algorithm>

#include "engine/World.h"
#include "shell/Draw.h"
#include "shell/GameState.h"
#include "table/DealRecord.h"
#include "table/Seats.h"
#include "table/controller.h"

namespace tz {

namespace {
constexpr double kDialogDepth = -1000100;
// The dialog stands this much above the table's middle, clear of the turn box below it.
constexpr double kDialogLift = 40;

Entity* make_take_face(World& w, int seat, double x, double y) {
  switch (seat) {
    case 2:
      return w.create<oCharacterTake2>(x, y);
    case 3:
      return w.create<oCharacterTake3>(x, y);
    default:
      return w.create<oCharacterTake4>(x, y);
  }
}
}  // namespace

int take_target(World& w, bool right) {
  int first = right ? 4 : 2;
  return seat_in_play(w, first) ? first : 3;
}

// --- the offer ---

void o_Take::onCreate() {
  place_under_right_seat(*this);
  // A slim strip under the right seat's name: over the plate it hid the face.
  sprite = world().sprites().find("sButton");
  xscale = 0.55;
  yscale = 0.6;
  depth = -1000050;
}

void o_Take::onStep() {
  place_under_right_seat(*this);
  if (gs(world()).max_turns < 3 && seat_in_play(world(), 1)) remove();
}

void o_Take::onPress() {
  if (!gs(world()).pause1) press = 1;
}

void o_Take::onLeave() {
  press = 0;
}

void o_Take::onRelease() {
  World& w = world();
  GameState& g = gs(w);
  if (g.pause1) return;
  int before = int(g.pick);
  g.pick = 3;
  press = 0;
  w.create<o_takeCards>(w.screen().width / 2 - 150, w.screen().height / 2 - 150, before);
}

void o_Take::open() {
  if (gs(world()).pause1) return;
  onRelease();
  remove();
}

// The tap that opened the dialog ends the offer too: the release over it comes first.
void o_Take::onGlobalRelease() {
  remove();
}

void o_Take::onDraw(Canvas& c) {
  c.drawSprite(sprite, press ? 1 : 0, x, y, xscale, yscale);
  DRAW_20(c);
  draw_text_outline(c, x, y + (press ? 2 : 0), "Take", col::white, col::black, 1);
}

// --- the dialog ---

void o_takeCards::onCreate() {
  World& w = world();
  const double W = w.screen().width, H = w.screen().height;
  gs(w).pick = 3;
  depth = kDialogDepth;
  w.create<o_Yes2>(W / 2 + 80, H / 2 + 20 - kDialogLift);
  w.create<o_Yes>(W / 2 - 80, H / 2 + 20 - kDialogLift);
  // The close cross sits inside the board's corner, where it was half off the board.
  w.create<o_exitTake>(W / 2 + 180 - 30, H / 2 - 150 - kDialogLift + 30)->depth = depth - 3;
}

void o_takeCards::onRemove() {
  World& w = world();
  gs(w).pick = pickAfter;
  for (auto* e : w.all<o_Yes>()) e->remove();
  for (auto* e : w.all<o_Yes2>()) e->remove();
  for (auto* e : w.all<o_exitTake>()) e->remove();
  for (auto* e : w.all<oCharacterTake2>()) e->remove();
  for (auto* e : w.all<oCharacterTake3>()) e->remove();
  for (auto* e : w.all<oCharacterTake4>()) e->remove();
}

void o_takeCards::onDraw(Canvas& c) {
  World& w = world();
  const double W = w.screen().width, H = w.screen().height;
  draw_veil(c, w);
  draw_sprite_stretched(c, w.sprites(), w.sprites().find("sBoard"), 0, W / 2 - 180,
                        H / 2 - 150 - kDialogLift, 360, 300);
  if (gs(w).max_turns > 1) {
    DRAW_20(c);
    c.setColor(col::yellow);
    c.drawText(W / 2, H / 2 - 100 - kDialogLift, "Select player to take#cards from", 30, 300);
  }
}

// --- a choice ---

void TakeChoice::onCreate() {
  World& w = world();
  sprite = w.sprites().find("sPlate");
  depth = kDialogDepth - 1;
  target = take_target(w, right);
  if (seat_in_play(w, target)) {
    make_take_face(w, target, x, y)->depth = depth - 1;
    txt = player_name(gs(w), target);
  }
}

void TakeChoice::onPress() {
  press = 1;
}

void TakeChoice::onLeave() {
  press = 0;
}

void TakeChoice::onRelease() {
  press = 0;
  // One take per dialog: a second release would start another transfer under this one.
  o_takeCards* dialog = world().find<o_takeCards>();
  if (!dialog || dialog->taking) return;
  dialog->taking = true;
  setTimer(1, 10);
}

void TakeChoice::onTimer(int n) {
  World& w = world();
  GameState& g = gs(w);
  controller* table = w.find<controller>();
  if (!table) return;
  if (n == 1) {
    auto& from = hand_of(g, target);
    if (seat_in_play(w, target) && !from.empty()) {
      EntityId id = from.front();
      from.erase(from.begin());
      g.pile1.push_back(id);
      Card* c = table->card(id);
      c->p = 1;
      taken_.push_back(c->card);
    }
    if (seat_in_play(w, target) && !from.empty())
      setTimer(1, 1);
    else
      setTimer(2, 10);
  } else if (n == 2) {
    finish();
  }
}

void TakeChoice::finish() {
  World& w = world();
  GameState& g = gs(w);
  controller* table = w.find<controller>();
  remove_marker(w, target);
  drop_one(g.otherPlaying, player_name(g, target));
  g.thisDealTakes += 1;
  table->seatsLeft({target});
  table->sortHand(1, true);
  g.pick = 0;
  table->requestLayout();
  if (DealRecorder* r = table->recorder()) {
    DealEvent e;
    e.kind = DealEvent::Take;
    e.frame = table->frames();
    e.seat = 1;
    e.from = target;
    e.round = int(g.rounds);
    e.cards = taken_;
    r->record(e);
  }
  for (auto* d : w.all<o_takeCards>()) d->remove();
}

void TakeChoice::onDraw(Canvas& c) {
  c.drawSprite(sprite, press ? 1 : 0, x, y, xscale, yscale);
  DRAW_18(c);
  draw_text_outline(c, x - 3, y + 70, txt, col::white, col::black, 1);
}

// --- the close control ---

void close_cross(Button& b) {
  b.spriteName = "sClose";
  b.Button::onCreate();
  b.xscale = b.yscale = 0.5;
  b.needArm = false;
}

void o_exitTake::onCreate() {
  close_cross(*this);
}

void o_exitTake::onClick() {
  World& w = world();
  // A transfer under way runs to its end: stopping it would strand half a hand.
  for (auto* d : w.all<o_takeCards>())
    if (d->taking) return;
  remove();
  for (auto* d : w.all<o_takeCards>()) d->remove();
}

}  // namespace tz
