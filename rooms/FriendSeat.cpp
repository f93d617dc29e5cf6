#include "rooms/FriendSeat.h"

#include <algorithm>
#include <cmath>

#include "online/Lists.h"
#include "rooms/Room.h"
#include "shell/Draw.h"
#include "shell/GameState.h"
#include "table/DealRecord.h"
#include "table/Marks.h"
#include "table/Players.h"
#include "table/SeatMap.h"
#include "table/Seats.h"
#include "table/controller.h"

namespace tz {

// Each field below ask must stay a single digit; ask comes last because it runs to 999. Seat 2,
// suit 3, first 1, refused 0 and ask 7 give 7013210.
double host_timer(const HostPrompt& p) {
  return 10 + 100.0 * p.seat + 1e3 * p.suit + 1e4 * p.first + 1e5 * p.refused + 1e6 * p.ask;
}

HostPrompt read_host_timer(double t) {
  HostPrompt p;
  long v = long(t);
  // Anything not ending in 10, such as an end of deal in 20, reads as an empty prompt with seat 0
  // and ask 0.
  if (v % 100 != 10) return p;
  p.seat = int(v / 100 % 10);
  p.suit = int(v / 1000 % 10);
  p.first = int(v / 10000 % 10);
  p.refused = int(v / 100000 % 10);
  p.ask = int(v / 1000000);
  return p;
}

// The face goes on top because it can need three digits. Card 5, ask 107, beat 3 and face 12 give
// 12030705, so the ask comes back as 7 and must be compared modulo 100.
double guest_timer(const GuestAnswer& a) {
  return a.card + 100.0 * (a.ask % 100) + 1e4 * (a.beat % 100) + 1e6 * a.face;
}

GuestAnswer read_guest_timer(double t) {
  GuestAnswer a;
  long v = long(t);
  a.card = int(v % 100);
  a.ask = int(v / 100 % 100);
  a.beat = int(v / 10000 % 100);
  a.face = int(v / 1000000);
  return a;
}

// Loser 3, others 5, away 1, 2, 0 and taken 4 give 40215320. The clamp keeps taken within its two
// digits.
double host_end_timer(const HostEnd& e) {
  return 20 + 100.0 * e.loser + 1e3 * e.others + 1e4 * e.away[0] + 1e5 * e.away[1] +
         1e6 * e.away[2] + 1e7 * std::clamp(e.taken, 0, 99);
}

double host_end_turn(const HostEnd& e) {
  return std::clamp(e.given, 0, 1000);
}

bool read_host_end(double timer, double turn, HostEnd& e) {
  long v = long(timer);
  if (v % 100 != 20) return false;
  e.loser = int(v / 100 % 10);
  e.others = int(v / 1000 % 10);
  for (int k = 0; k < 3; ++k) e.away[size_t(k)] = int(v / long(std::pow(10, 4 + k)) % 10);
  e.taken = int(v / 10000000 % 100);
  e.given = int(turn);
  // The fields of e are already overwritten when this rejects a loser outside 1 to 4.
  return e.loser >= 1 && e.loser <= 4;
}

std::array<int, 3> other_seats(int seat) {
  std::array<int, 3> o{};
  size_t k = 0;
  // Seat 2 gives 1, 3, 4. The bound on k keeps the writes inside the array even for a seat outside
  // 1 to 4.
  for (int s = 1; s <= 4 && k < 3; ++s)
    if (s != seat) o[k++] = s;
  return o;
}

// ---- the host ----

controller* oFriendSeat::table() const {
  return world().find<controller>();
}

void oFriendSeat::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  depth = -2500000;
  // Takes the value already there as known, so a leftover timer does not count as a sign of life;
  // the friend is away until it changes.
  lastGuest_ = g.hiP2timer;
  if (!g.hiP2name.empty()) g.n2 = g.hiP2name;
  // The host's deal score counts the players left when he gets away, the friend among them.
  g.otherPlaying = {g.n2, g.n3, g.n4};
  setTimer(0, 1);
  if (controller* t = table()) {
    t->remoteSeat = 2;
    t->remoteTurn = [this] { begin(); };
    t->ended = [this] { dealOver(); };
  }
  if (oSubmit_Room* r = room_client(w)) {
    // Runs when a post needs its number, so it reads the state of that moment. Outside a question
    // suit, refused and ask go out as 0.
    r->hostTimer = [this] {
      GameState& st = gs(world());
      controller* t = table();
      bool asking = t && t->awaitingRemote();
      HostPrompt p;
      p.seat = int(st.turnPlayer);
      p.suit = asking && st.turn > 1 ? int(st.suit) : 0;
      p.first = st.rounds == 0;
      p.refused = asking ? refused : 0;
      p.ask = asking ? ask : 0;
      return host_timer(p);
    };
  }
}

// The last post of the table: the friend's table ends with this deal's result for his seat.
void oFriendSeat::dealOver() {
  GameState& g = gs(world());
  controller* t = table();
  if (!t) return;
  const controller::SeatAccount& a = t->remoteAccount;
  HostEnd e;
  e.loser = t->loserSeat;
  // gone has one bit per seat number, while others has one per position. For seat 2 the positions
  // are seats 1, 3, 4, so with only seat 3 gone bits 0 and 2 are set, which makes 5.
  const std::array<int, 3> others = other_seats(t->remoteSeat);
  for (size_t k = 0; k < 3; ++k)
    if (!(a.gone >> others[k] & 1u)) e.others |= 1 << k;
  for (size_t k = 0; k < 3 && k < t->awaySeats.size(); ++k) e.away[k] = t->awaySeats[k];
  e.taken = a.tholasTaken;
  e.given = a.tholasGiven;
  g.map = seat_map(*t);
  // Posted from the screens after the table, once the posts still out are answered.
  g.roomEndTimer = host_end_timer(e);
  g.roomEndTurn = host_end_turn(e);
}

bool oFriendSeat::present() const {
  return long(world().frameNo()) - lastHeard <= kAbsentFrames;
}

void oFriendSeat::post() {
  if (oSubmit_Room* r = room_client(world())) r->askPost();
}

void oFriendSeat::begin() {
  // Runs from 1 to 999 and back to 1, skipping 0, which means that nothing is asked.
  ask = ask % 999 + 1;
  refused = 0;
  askedAt = long(world().frameNo());
  post();
}

void oFriendSeat::onTimer(int) {
  setTimer(0, 1);
  World& w = world();
  GameState& g = gs(w);
  const long now = long(w.frameNo());
  // Every post of the friend's device moves its timer.
  if (g.hiP2timer != lastGuest_) {
    lastGuest_ = g.hiP2timer;
    lastHeard = now;
    GuestAnswer a = read_guest_timer(g.hiP2timer);
    g.myPhoto2 = a.face;
    if (!g.hiP2name.empty() && g.hiP2name != g.n2) {
      // The old name is the search key here, so this must come before n2 changes.
      std::replace(g.otherPlaying.begin(), g.otherPlaying.end(), g.n2, g.hiP2name);
      g.n2 = g.hiP2name;
    }
  }
  controller* t = table();
  if (!t || !t->awaitingRemote()) return;
  // Checked before the answer is read, so a card that arrives once the time is up no longer
  // counts.
  if (!present() || now - askedAt >= kChooseFrames) {
    ++computerTurns;
    t->computerTakes();
    post();
    return;
  }
  GuestAnswer a = read_guest_timer(g.hiP2timer);
  // The friend's last answer stays in the timer after it is used. The ask must match in its last
  // two digits, and consumedAsk_ stops the same question from being answered twice.
  if (a.card < 1 || a.card > kCards || a.ask != ask % 100 || consumedAsk_ == ask) return;
  consumedAsk_ = ask;
  if (t->chooseRemote(CardId(a.card - 1))) {
    post();
  } else {
    // Refused: ask again, saying so.
    ++refusals;
    // A new number lets the friend answer again. askedAt stays as it was, so a refusal wins him no
    // extra time.
    ask = ask % 999 + 1;
    refused = 1;
    post();
  }
}

void oFriendSeat::onDraw(Canvas& c) {
  World& w = world();
  GameState& g = gs(w);
  controller* t = table();
  if (!t || !t->inPlay(2)) return;
  std::string text;
  if (!present())
    text = g.n2 + " is away";
  else if (t->awaitingRemote())
    text = "waiting for " + g.n2;
  if (text.empty()) return;
  DRAW_20(c);
  draw_text_outline(c, 195, 680, text, col::yellow, col::black, 1);
}

// ---- the friend ----

controller* oFriendPlay::table() const {
  return world().find<controller>();
}

void oFriendPlay::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  answer_.face = std::clamp(int(g.myPhoto), 0, 108);
  // Kept before followNames overwrites them with the host's; onScreenEnd puts them back.
  for (int s = 1; s <= 4; ++s) ownNames_[s - 1] = player_name(g, s);
  for (int k = 0; k < 3; ++k) ownFaces_[k] = *host_face_fields(g)[k];
  followNames();
  if (oSubmit_Room* r = room_client(w)) {
    r->guestPosts = true;
    r->guestTimer = [this] {
      // Moves the number even when the card is unchanged, which is how the host knows that the
      // device is still there.
      beat = (beat + 1) % 100;
      answer_.beat = beat;
      return guest_timer(answer_);
    };
  }
  if (controller* t = table()) t->localChoice = [this](Card* c) { choose(c); };
}

// The face fields a friend's table shows at the host's seat 1 (his seat gives its face field
// to the host's) and at seats 3 and 4.
std::array<Value*, 3> oFriendPlay::host_face_fields(GameState& g) {
  return {&g.myPhoto2, &g.myPhoto3, &g.myPhoto4};
}

// The host's table's names and faces: his own at seat 1, his computer seats' at 3 and 4.
void oFriendPlay::followNames() {
  GameState& g = gs(world());
  if (!g.hiP1name.empty()) g.n1 = g.hiP1name;
  if (!g.hiP3name.empty()) g.n3 = g.hiP3name;
  if (!g.hiP4name.empty()) g.n4 = g.hiP4name;
  const std::string* faces[3] = {&g.hiP1face, &g.hiP3face, &g.hiP4face};
  // An empty face string or a negative photo_number leaves the field as it was.
  const std::array<Value*, 3> fields = host_face_fields(g);
  for (size_t k = 0; k < 3; ++k)
    if (double f = faces[k]->empty() ? -1 : photo_number(*faces[k]); f >= 0) *fields[k] = f;
}

void oFriendPlay::onScreenEnd() {
  GameState& g = gs(world());
  std::string* names[4] = {&g.n1, &g.n2, &g.n3, &g.n4};
  for (int k = 0; k < 4; ++k) *names[k] = ownNames_[k];
  for (size_t k = 0; k < 3; ++k) *host_face_fields(g)[k] = ownFaces_[k];
}

// The host's deal is over: this table ends with the same result, told for this seat, and its
// own result and score screens count it.
void oFriendPlay::dealOver(const HostEnd& e) {
  World& w = world();
  GameState& g = gs(w);
  // Stops onStep from running this a second time and counting the result twice.
  ended_ = true;
  const int me = int(g.your_number);
  auto name = [&](int s) { return s == me ? std::string("YOU") : player_name(g, s); };
  g.tamzel = e.loser == me ? "YOU#are#TAMZEL" : player_name(g, e.loser) + "#is#TAMZEL";
  g.awayOrder.clear();
  for (int s : e.away)
    if (s >= 1) g.awayOrder.push_back(name(s));
  g.thisDealTholaGiven = e.given;
  g.thisDealTholaTaken = e.taken;
  g.otherPlaying.clear();
  if (e.loser != me) {
    // Reverses the host's packing: for seat 2, others 5 names seats 1 and 4.
    const std::array<int, 3> others = other_seats(me);
    for (size_t k = 0; k < 3; ++k)
      if (e.others >> k & 1) g.otherPlaying.push_back(player_name(g, others[k]));
    // The table counted the deal as lost when it opened.
    g.becametamzel -= 1;
    g.gotaway += 1;
  }
  controller* t = table();
  if (DealRecorder* r = t ? t->recorder() : nullptr) {
    DealEvent ev;
    ev.kind = DealEvent::End;
    ev.frame = t->frames();
    ev.seat = e.loser;
    ev.round = int(g.rounds);
    ev.tamzel = g.tamzel;
    r->record(ev);
  }
  w.gotoScreen("rResult");
}

void oFriendPlay::onStep() {
  World& w = world();
  GameState& g = gs(w);
  followNames();
  if (long(g.hiP1timer) % 100 == 10) heardDeal_ = true;
  if (HostEnd e; heardDeal_ && !ended_ && read_host_end(g.hiP1timer, g.hiRoomTurn, e)) {
    dealOver(e);
    return;
  }
  HostPrompt p = read_host_timer(g.hiP1timer);
  if (p.seat != int(g.turnPlayer) && p.seat >= 1) {
    g.turnPlayer = p.seat;
    if (oTurnbox* b = w.find<oTurnbox>()) b->setTimer(0, 1);
  }
  prompt = p;
  settleSent(p);
  const bool asked = p.seat == int(g.your_number) && p.ask > 0 && p.ask != answeredAsk;
  if (asked) {
    g.suit = p.suit;
    g.turn = p.suit ? 2 : 1;
    g.your_turn = 1;
    if (g.pick == 0) g.pick = 1;
    if (p.refused && refusalShownFor_ != p.ask) {
      refusalShownFor_ = p.ask;
      ++refusalsSeen;
      w.create<oWrong>(w.screen().width / 2, w.screen().height - 200);
    }
  } else {
    g.your_turn = 0;
    g.pick = 0;
  }
}

bool oFriendPlay::choose(Card* c) {
  World& w = world();
  GameState& g = gs(w);
  controller* t = table();
  const bool asked =
      prompt.seat == int(g.your_number) && prompt.ask > 0 && prompt.ask != answeredAsk;
  if (!asked || !t) return false;
  // The table's own rules: follow the led suit while the hand holds it.
  if (prompt.suit && c->suit != prompt.suit) {
    for (EntityId id : hand_of(g, int(g.your_number)))
      if (Card* h = t->card(id); h && h->suit == prompt.suit) {
        w.create<oWrong>(w.mouseX(), w.mouseY());
        return false;
      }
  }
  answer(c->card);
  lift(c);
  return true;
}

// The chosen card leaves the fan at once for the table, as on a table of one's own; the host's
// map settles it there, or his refusal puts it back.
void oFriendPlay::lift(Card* c) {
  GameState& g = gs(world());
  controller* t = table();
  if (!t) return;
  sentCard = int(c->card);
  std::erase(hand_of(g, int(g.your_number)), c->id());
  c->wake();
  c->p = 0;
  c->selected = 0;
  t->requestLayout();
}

bool oFriendPlay::holds(CardId c) const {
  if (sentCard != int(c)) return false;
  const HostPrompt p = read_host_timer(gs(const_cast<oFriendPlay*>(this)->world()).hiP1timer);
  return p.seat == int(gs(const_cast<oFriendPlay*>(this)->world()).your_number) &&
         p.ask == answeredAsk;
}

// Once the host has moved past the question, the card stays where his map puts it: back in the
// fan when the map still holds it there (refused, or played by the computer instead).
void oFriendPlay::settleSent(const HostPrompt& p) {
  GameState& g = gs(world());
  const int me = int(g.your_number);
  if (sentCard < 0 || (p.seat == me && p.ask == answeredAsk)) return;
  const CardId id = CardId(sentCard);
  sentCard = -1;
  controller* t = table();
  if (!t || !is_seat_map(g.MyMap) || g.MyMap[size_t(id)] - '0' != me) return;
  for (Card* c : t->cards())
    if (c->card == id) {
      c->wake();
      c->p = me;
      c->dead = 0;
      auto& hand = hand_of(g, me);
      if (std::find(hand.begin(), hand.end(), c->id()) == hand.end()) hand.push_back(c->id());
      t->sortHand(me, true);
      t->requestLayout();
    }
}

void oFriendPlay::playedForHim(CardId c) {
  if (int(c) != sentCard) playedForHimAt = long(world().frameNo());
}

void oFriendPlay::onDraw(Canvas& c) {
  World& w = world();
  if (long(w.frameNo()) - playedForHimAt > kSilentFrames) return;
  DRAW_20(c);
  draw_text_outline(c, w.screen().width / 2, w.screen().height - 280, kPlayedForYou, col::yellow,
                    col::black, 1);
}

void oFriendPlay::answer(CardId c) {
  GameState& g = gs(world());
  answeredAsk = prompt.ask;
  // Shifted by one so that 0 can mean no card; the host subtracts it again.
  answer_.card = int(c) + 1;
  answer_.ask = prompt.ask % 100;
  g.pick = 0;
  g.your_turn = 0;
  if (oSubmit_Room* r = room_client(world())) r->askPost();
}

}  // namespace tz
