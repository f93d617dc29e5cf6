#include "rooms/Multi.h"

#include <algorithm>

#include "rooms/FriendSeat.h"
#include "rooms/Room.h"
#include "shell/Draw.h"
#include "shell/GameState.h"
#include "shell/Screens.h"
#include "table/SeatMap.h"
#include "table/Seats.h"
#include "table/controller.h"

namespace tz {

controller* oMulti_Cont::table() const {
  return world().find<controller>();
}

void oMulti_Cont::onCreate() {
  GameState& g = gs(world());
  depth = -3000000;
  g.map_prev = g.MyMap;
  if (g.your_number > 1) {
    g.map = "";
    setTimer(0, 1);
  }
}

void oMulti_Cont::onTimer(int n) {
  World& w = world();
  GameState& g = gs(w);
  controller* t = table();
  if (g.your_number <= 1) {
    if (n == 0 && t) {
      g.map = seat_map(*t);
      if (oSubmit_Room* r = room_client(w)) r->askPost();
      setTimer(0, 60);
    }
    return;
  }
  switch (n) {
    case 0:
      // Also the friend's own card leaving his fan: the maps' rhythm goes on as it was.
      if (oSubmit_Room* r = room_client(w)) r->askPull();
      if (timerLeft(1) < 0) setTimer(1, 30);
      break;
    case 1:
      // Maps are applied from here only, never from the answer: two maps within these 10
      // frames leave the later one.
      setTimer(1, 10);
      if (g.MyMap != g.map_prev && apply(g.MyMap)) setTimer(2, 1);
      break;
    case 2:
      followPlaces();
      break;
  }
}

bool oMulti_Cont::apply(const std::string& map) {
  GameState& g = gs(world());
  controller* t = table();
  if (!t || !is_seat_map(map)) return false;
  g.map_prev = map;
  oFriendPlay* me = world().find<oFriendPlay>();
  const int seat = int(g.your_number);
  // Every card, not only those still in a hand list: a card of seat 1 that left its hand for
  // the table still goes on to the waste pile or to the seat that picks it up.
  for (Card* c : t->cards()) {
    const int to = map[size_t(c->card)] - '0';
    // His own choice stays on its way to the table until the host has answered it.
    if (me && me->holds(c->card)) continue;
    if (me && c->p == seat && to != seat) me->playedForHim(c->card);
    c->p = to;
  }
  for (Card* c : t->cards())
    if (c->p == kWaste && std::find(g.pile_f.begin(), g.pile_f.end(), c->id()) == g.pile_f.end())
      g.pile_f.push_back(c->id());
  std::erase_if(g.pile_f, [&](EntityId id) {
    Card* c = t->card(id);
    return !c || c->p != kWaste;
  });
  g.move = 0;
  return true;
}

// The hands follow the places: a card played leaves its hand, a card picked up or drawn joins
// the new one, so the fans and the columns show what the host's table shows.
void oMulti_Cont::followPlaces() {
  GameState& g = gs(world());
  controller* t = table();
  if (!t) return;
  for (int s = 1; s <= 4; ++s) {
    auto& hand = hand_of(g, s);
    std::erase_if(hand, [&](EntityId id) {
      Card* c = t->card(id);
      return !c || c->p != s;
    });
    for (Card* c : t->cards()) {
      if (c->p != s || std::find(hand.begin(), hand.end(), c->id()) != hand.end()) continue;
      hand.push_back(c->id());
      c->dead = 0;
      c->khich = 0;
      c->setSpeed(0);
    }
  }
  // A card that went to the waste pile without being seen on the table flies there from its
  // hand.
  for (Card* c : t->cards())
    if (c->p == kWaste && c->dead == 0) c->dead = 2;
  t->sortHand(int(g.your_number), true);
  t->requestLayout();
}

void oMulti_Cont::onKeyPress(int k) {
  GameState& g = gs(world());
  if (!g.settings.debugOverlay || (k != key::Up && k != key::Down)) return;
  int n = int(g.your_number);
  n = k == key::Up ? n % 4 + 1 : (n + 2) % 4 + 1;
  g.your_number = n;
  if (controller* t = table()) t->requestLayout();
}

void oMulti_Cont::onDraw(Canvas& c) {
  GameState& g = gs(world());
  if (!g.settings.debugOverlay) return;
  DRAW_15(c);
  c.setHAlign(HAlign::Left);
  const std::string lines[3] = {"YourNumber=" + fmt_number(g.your_number), "map_pre=" + g.map_prev,
                                "new_pre=" + g.MyMap};
  for (int k = 0; k < 3; ++k)
    draw_text_outline(c, g.left + 10, g.top + 220 + 20 * k, lines[k], col::white, col::black, 1);
}

void oMultiStart::onCreate() {
  Button::onCreate();
  txt = "Start";
  labelPreset = 30;
  controller* t = world().find<controller>();
  // A friend's table has no lead to make, and a deal that led by itself needs no Start.
  if (gs(world()).your_number > 1 || !t || t->led()) remove();
}

void oMultiStart::onClick() {
  if (controller* t = world().find<controller>()) t->firstLead();
  remove();
}

void populate_shared_table(World& w) {
  populate_room0(w);
  w.create<oSubmit_Room>(0, 0);
  auto* cont = w.create<oMulti_Cont>(0, 0);
  if (controller* t = w.find<controller>()) {
    EntityId id = cont->id();
    t->placeChanged = [&w, id] {
      if (Entity* e = w.byId(id)) e->setTimer(0, 1);
    };
  }
  const ScreenDef& s = w.screen();
  w.create<oMultiStart>(s.width / 2, s.height / 2 - 40);
  // The friend plays seat 2 from his own device.
  if (gs(w).your_number <= 1)
    w.create<oFriendSeat>(0, 0);
  else
    w.create<oFriendPlay>(0, 0);
}

}  // namespace tz
