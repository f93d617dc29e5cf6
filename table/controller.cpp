/*
 * Deals a four-seat card game and runs it round by round as a chain of timers on one object. A
 * timer numbered like a seat gives that seat its turn. After the opening lead, local, computer and
 * remote plays alike go through playLead, playFollow or playOffSuit, which arm either the next
 * seat's timer or the one that closes the round. Closing moves the played cards to the waste pile
 * or into the highest seat's hand; opening the next round drops seats left without cards. The
 * hands and the round's state live in the shared GameState, where hands hold entity ids that
 * card() turns back into cards.
 */
#include "table/controller.h"

#include <algorithm>
#include <bit>

#include "engine/Input.h"
#include "shell/DayDeal.h"
#include "shell/Menu.h"
#include "shell/Persist.h"
#include "table/DealKeeper.h"
#include "table/DealRecord.h"
#include "table/EndOfDeal.h"
#include "table/Marks.h"
#include "table/Players.h"
#include "table/SeatMap.h"
#include "table/Seats.h"
#include "table/Take.h"

namespace tz {

// Any seat other than 1 to 3 gives the fourth name. The reference points into g, so it must not
// outlive it.
const std::string& player_name(const GameState& g, int seat) {
  switch (seat) {
    case 1:
      return g.n1;
    case 2:
      return g.n2;
    case 3:
      return g.n3;
    default:
      return g.n4;
  }
}

// Removes one entry at most, so when two players share a name the other one stays listed. A name
// that is not there changes nothing.
void drop_one(std::vector<std::string>& names, const std::string& name) {
  auto it = std::find(names.begin(), names.end(), name);
  if (it != names.end()) names.erase(it);
}

// --- the deal ---

void controller::onCreate() {
  GameState& g = gs(world());
  recorder_ = world().lent<DealRecorder>();
  startFrame_ = world().frameNo();
  if (!g.multiplayer_mod && g.your_number == 1 && world().screenName() == "room0")
    keeper_ = world().lent<DealKeeper>();
  g.pile1.clear();
  g.pile2.clear();
  g.pile3.clear();
  g.pile4.clear();
  g.pile_f.clear();
  g.awayOrder.clear();
  g.thisDealTakes = 0;

  // Counted as played and lost from the first frame; getting away takes the loss back.
  g.gamesplayed += 1;
  g.becametamzel += 1;
  writeRecords(false);

  g.rounds = 0;
  g.cardplayed = 1;
  g.max_turns = 4;
  g.turn = 2;
  g.p1 = g.p2 = g.p3 = g.p4 = 0;
  g.thola = 0;
  g.pick = 0;
  g.your_turn = 0;
  g.move = 0;
  g.on_click = 0;
  g.i = 0;
  g.suit = 4;
  g.pcard = -1;
  g.tamzel = "You";
  // al is the wait in frames that the play methods put before the next seat's turn or before the
  // round closes.
  al = paced(60);
  // d is the horizontal gap between neighbouring cards of seat 1's hand in makeCard.
  d = 50;
  k = 0;
  t1 = t2 = t3 = t4 = 0;
  for (int s = 1; s <= 4; ++s)
    for (int* v : voids(s)) *v = 0;
  thola_suit = thola_milda = 0;

  Random& r = world().random();
  // A day deal must come out the same from the same seed, so the shared generator is seeded here.
  // Its state is saved first, and endDeal or the destructor puts it back so that the fixed seed
  // does not leak into later draws.
  if (g.dayDealSeed != 0 && g.your_number == 1 && !g.multiplayer_mod) {
    dayDeal_ = true;
    putBack_ = &r;
    randomBefore_ = r.save();
    r.setSeed(g.dayDealSeed);
  }
  // The keeper gets the generator before the shuffle. The state is saved here unless the day deal
  // has already done so; saving again would store the day deal's seeded state as the one to go
  // back to.
  if (keeper_) {
    if (!putBack_ && !r.seeded()) {
      putBack_ = &r;
      randomBefore_ = r.save();
    }
    keeper_->opened(world(), r);
  }
  r.reseed();
  std::vector<CardId> deck(kCards);
  for (int c = 0; c < kCards; ++c) deck[size_t(c)] = CardId(c);

  if (g.your_number != 1) {
    // Joining a shared deal: the hands come from the host's seat map.
    g.deck.clear();
    // Timer 0 runs dealFromMap on the next frame, and that arms itself again until a dealt map has
    // come.
    setTimer(0, 1);
    return;
  }

  for (int n = 0; n < 3; ++n) world().random().shuffle(deck);
  for (int s = 1; s <= 4; ++s)
    for (int i = 0; i < 13; ++i) {
      // The deck is cut in blocks of 13: seat 3 with i = 4 gets place 2 * 13 + 4 = 30. firstLead
      // turns the place back into seat and index, so both must use the same formula.
      int q = (s - 1) * 13 + i;
      Card* c = makeCard(deck[size_t(q)], q, s, i, 13);
      hand_of(g, s).push_back(c->id());
    }
  g.deck.clear();
  for (Card* c : cards_) g.deck.push_back(c->id());
  g.obj_1 = card(card_01d)->id();
  // The same 14 that firstLead gives the seat holding card_01d, so holderOfHighest can name that
  // seat before any round has closed.
  g.obj_h = 14;
  // Recorded before firstLead takes card_01d out of its hand, so the event holds four full hands.
  recordDeal("shuffle");

  // A shared deal waits for the host's Start.
  if (!g.multiplayer_mod) firstLead();
}

// Runs once per deal, from onCreate or, at a shared table, when the host starts. It relies on
// onCreate for the round's suit, the count of one card and turn 2, and sets only what depends on
// who holds card_01d.
void controller::firstLead() {
  GameState& g = gs(world());
  if (led_ || g.your_number != 1 || !card(card_01d)) return;
  led_ = true;
  // Place 30 gives seat 30 / 13 + 1 = 3 and index 30 - 26 = 4. The erase goes by index, so the
  // hands must still be in the order they were dealt; sorting one earlier would take out the wrong
  // card.
  int q = card(card_01d)->pos;
  int s = q / 13 + 1;
  auto& hand = hand_of(g, s);
  hand.erase(hand.begin() + (q - 13 * (s - 1)));
  value_field(g, s) = 14;
  g.pcard = q;
  recordPlay(s, card_01d, 1, "lead");
  // With four seats still in, the next one is s % 4 + 1: seat 4 is followed by 4 % 4 + 1 = 1.
  startTurn(s % 4 + 1, paced(50));
  for (int m = 1; m <= 5; ++m) world().create<SeatMarker>(0, 0, m, this);
  requestLayout();
}

// Creates the card and enters it in the three lookups: by creation order, by card and by entity
// id. The fan is centred on its seat: for seat 1 with n = 13 and d = 50, the first card lies 300
// left of the middle and i = 6 lies exactly on it.
Card* controller::makeCard(CardId c, int pos, int seat, int i, int n) {
  const double W = world().screen().width, H = world().screen().height;
  double x = 0, y = 0;
  switch (seat) {
    case 1:
      x = W / 2 - d * (n - 1) / 2.0 + d * i, y = H - 80;
      break;
    case 2:
      x = 552, y = H / 2 - 5 * (n / 2.0) + 5 * i;
      break;
    case 3:
      x = W / 2 - 5 * (n / 2.0) + 5 * i, y = 70;
      break;
    default:
      x = W - 552, y = H / 2 - 5 * (n / 2.0) + 5 * i;
      break;
  }
  Card* e = world().create<Card>(x, y, this, c, pos);
  e->p = seat;
  if (cards_.empty()) firstId_ = e->id();
  cards_.push_back(e);
  byCard_[c] = e;
  // The table is indexed by distance from the first card's id. Other entities may take ids in
  // between; their slots stay null, so card() answers null for them.
  size_t slot = size_t(e->id() - firstId_);
  if (byId_.size() <= slot) byId_.resize(slot + 1, nullptr);
  byId_[slot] = e;
  return e;
}

void controller::dealFromMap() {
  GameState& g = gs(world());
  // The host's boot map (all "0") deals nothing: wait for the map of a dealt deck.
  if (!is_dealt_map(g.MyMap)) {
    // Looks again in 30 frames; until then no card exists and no hand is filled.
    setTimer(0, 30);
    return;
  }
  std::vector<CardId> hands[6];
  // Character i of the map tells where card i is: a seat's digit 1 to 4, 0 for the middle, or
  // kWaste. The digit indexes hands directly, so it must lie between 0 and 5.
  for (int i = 0; i < kCards; ++i) hands[g.MyMap[size_t(i)] - '0'].push_back(CardId(i));
  g.pcard = -1;
  g.deck.clear();
  for (int s = 1; s <= 4; ++s) {
    int n = int(hands[s].size());
    for (int i = 0; i < n; ++i) {
      // Here the deck place is the card's own number, not a place in blocks of 13, so dividing it
      // by 13 does not give the seat as it does in firstLead.
      Card* c = makeCard(hands[s][size_t(i)], int(hands[s][size_t(i)]), s, i, n);
      hand_of(g, s).push_back(c->id());
    }
  }
  // A table opened after the first lead still holds all 52: the cards already down lie in
  // the middle or on the waste pile.
  const ScreenDef& scr = world().screen();
  for (CardId id : hands[0]) {
    // Built as a one-card hand of seat 1 just to be created and registered; its position and p are
    // overwritten straight after, and no hand receives it.
    Card* c = makeCard(id, int(id), 1, 0, 1);
    c->x = scr.width / 2, c->y = scr.height / 2;
    c->setDrawn(c->x, c->y);
    c->p = 0;
  }
  for (CardId id : hands[kWaste]) {
    Card* c = makeCard(id, int(id), 1, 0, 1);
    c->x = 760, c->y = 150;
    c->setDrawn(c->x, c->y);
    c->p = kWaste;
    c->dead = 3;
    g.pile_f.push_back(c->id());
  }
  for (Card* c : cards_) g.deck.push_back(c->id());
  recordDeal("map");
  for (int m = 1; m <= 5; ++m) world().create<SeatMarker>(0, 0, m, this);
  requestLayout();
}

void controller::recordDeal(const char* how) {
  if (!recorder_) return;
  DealEvent e;
  e.kind = DealEvent::Deal;
  e.frame = frames();
  e.how = how;
  for (int s = 1; s <= 4; ++s) e.hands[size_t(s - 1)] = handCards(s);
  recorder_->record(e);
}

// Called with false as the deal opens and with true once the local player gets away. A deal left
// in between therefore keeps the loss already written.
void controller::writeRecords(bool all) {
  GameState& g = gs(world());
  IniStore& ini = *world().services().ini;
  ini.open("records.ini");
  if (all) {
    write_play_records(ini, g);
  } else {
    // A deal opening counts as played and lost; nothing else has changed yet.
    ini.writeReal("Records", "gplayed", g.gamesplayed);
    ini.writeReal("Records", "tamziself", g.becametamzel);
    // A resumed deal counts from the counts before it, whatever its first run had stored.
    if (keeper_ && keeper_->resuming()) ini.writeReal("Records", "gotaway", g.gotaway);
  }
  ini.close();
}

// Covers a table that goes away before endDeal. endDeal clears putBack_, so the saved state is not
// restored a second time over draws made since.
controller::~controller() {
  if (putBack_) putBack_->restore(randomBefore_);
}

void controller::onScreenEnd() {
  if (keeper_) keeper_->left(world());
}

// The date is the section, so a second result for the same date replaces the first. g.tamzel must
// already hold the outcome, which is why endDeal sets it before calling.
void controller::writeDayDeal() {
  const GameState& g = gs(world());
  IniStore& ini = *world().services().ini;
  ini.open(kDayDealFile);
  ini.writeString(g.dayDealDate, "Result", g.tamzel);
  ini.writeString(g.dayDealDate, "Seed", std::to_string(g.dayDealSeed));
  ini.writeReal(g.dayDealDate, "TholaGiven", g.thisDealTholaGiven);
  ini.writeReal(g.dayDealDate, "TholaTaken", g.thisDealTholaTaken);
  ini.close();
}

// --- cards and hands ---

Card* controller::card(EntityId id) const {
  // The lower bound is tested first so that the subtraction cannot go below zero. With no cards
  // made yet the table is empty and the answer is null.
  if (id < firstId_ || id - firstId_ >= byId_.size()) return nullptr;
  return byId_[size_t(id - firstId_)];
}

std::vector<CardId> controller::handCards(int seat) const {
  std::vector<CardId> out;
  for (EntityId id : hand_of(gs(world()), seat))
    if (Card* c = card(id)) out.push_back(c->card);
  return out;
}

// The ids are looked up without a null check, so the hand may hold only cards made by makeCard.
void controller::sortHand(int seat, bool ascending) {
  auto& hand = hand_of(gs(world()), seat);
  std::sort(hand.begin(), hand.end(), [&](EntityId a, EntityId b) {
    int ka = card(a)->order(), kb = card(b)->order();
    return ascending ? ka < kb : ka > kb;
  });
}

// Keeps the last search result and searches again only when the frame, the census or the mouse
// position differs, so many cards asking in one frame cost one search.
Card* controller::frontCardHeld() {
  const World& w = world();
  FrontHeld& f = frontHeld_;
  // A hold moves no card, so the answer lasts the frame's hold.
  if (f.frame != w.frameNo() || f.census != w.census() || !same_bits(f.x, w.mouseX()) ||
      !same_bits(f.y, w.mouseY()))
    f = {w.frameNo(), w.census(), w.mouseX(), w.mouseY(),
         w.frontmostAt<Card>(w.mouseX(), w.mouseY())};
  return f.card;
}

void controller::requestLayout() {
  for (Card* c : cards_) c->setTimer(0, 1);
}

// Gives pointers to the members, so recordVoid can fill the slots and closeRound can clear them in
// place. 0 marks a free slot.
std::array<int*, 3> controller::voids(int seat) {
  switch (seat) {
    case 1:
      return {&tp11, &tp12, &tp13};
    case 2:
      return {&tp21, &tp22, &tp23};
    case 3:
      return {&tp31, &tp32, &tp33};
    default:
      return {&tp41, &tp42, &tp43};
  }
}

// The scan position for a lead, kept under the seat that plays next rather than the one leading:
// computerTurn for seat 2 facing seat 3 counts in t3.
int& controller::t(int seat) {
  switch (seat) {
    case 1:
      return t1;
    case 2:
      return t2;
    case 3:
      return t3;
    default:
      return t4;
  }
}

// Takes the first free slot and skips a suit noted before it. From {2, 0, 0}, L = 2 changes
// nothing, while L = 3 gives {2, 3, 0}.
void controller::recordVoid(int seat, int L) {
  auto v = voids(seat);
  if (*v[0] == 0)
    *v[0] = L;
  else if (*v[1] == 0 && L != *v[0])
    *v[1] = L;
  else if (*v[2] == 0 && L != *v[0] && L != *v[1])
    *v[2] = L;
}

// Besides the seat's known gaps, the suit that was led when a card last went down off suit is
// avoided too, whichever seat played it.
bool controller::avoided(int m, int suit) {
  for (int* v : voids(m))
    if (*v == suit) return true;
  return suit == thola_milda;
}

// Compares against obj_h, so it is right only after closeRound has set that and before openRound
// zeroes the values. On a tie the lower seat number wins; 0 means no seat matches.
int controller::holderOfHighest() const {
  GameState& g = gs(world());
  for (int s = 1; s <= 4; ++s)
    if (value_field(g, s) == g.obj_h) return s;
  return 0;
}

void controller::refreshTurnbox() {
  if (oTurnbox* b = world().find<oTurnbox>()) b->setTimer(0, 1);
}

int controller::paced(int frames) const {
  const GameState& g = gs(world());
  // A shared table keeps the pace both devices agreed on.
  return g.multiplayer_mod ? frames : tz::paced(g.options, frames);
}

void controller::onStep() {
  const GameState& g = gs(world());
  // The cards step right after the table, so what it sees here is what they will read. Only
  // the local table's own deal lets them sleep: a shared one moves them from outside, and its
  // callbacks may touch anything.
  cardsMaySleep_ = world().allowSleep && !g.multiplayer_mod && remoteSeat == 0 && !placeChanged &&
                   !localChoice && !ended && !remoteTurn && cards_.size() == size_t(kCards) &&
                   cards_.front()->id() == id() + 1 && cards_.back()->id() == id() + kCards;
  // Bit patterns let doubles and whole numbers share one slot type. Even 0 against -0 counts as a
  // change, which costs no more than a needless wake.
  auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
  // Each input is compared as it is noted, in place: a copy of them all, just written, would
  // wait on its own writes every frame for a change that seldom comes.
  CardInputs& in = cardInputs_;
  // Read before the slots are overwritten: the card that was pressed, or was to be played, until
  // now has to wake as well to notice that it no longer is.
  const EntityId clickWas = EntityId(in.hand[0]);
  const double pcardWas = std::bit_cast<double>(in.pcard);
  uint64_t all = 0, stage = 0, local = 0, toPlay = 0;
  // The XOR is 0 when the value stayed the same: 5 against 5 adds nothing, 5 against 4 sets a bit.
  // ORing them leaves a group at 0 only if none of its values changed.
  auto note = [](uint64_t& changed, uint64_t& slot, uint64_t v) {
    changed |= slot ^ v;
    slot = v;
  };
  // What every card reads. The count of cards played is not here: only a card flying to the
  // middle reads it, and a flying card is awake.
  note(all, in.all[0], bits(g.your_number));
  note(all, in.all[1], bits(g.radL));
  note(all, in.all[2], g.options.largeCards);
  note(all, in.all[3], bits(world().screen().width));
  note(all, in.all[4], bits(world().screen().height));
  note(all, in.all[5], bits(flightStep()));
  note(all, in.all[6], cardsMaySleep_);
  // The stage of the round: read by the cards in the middle and by the one to play.
  note(stage, in.move, bits(g.move));
  // What only the local hand's cards and the pressed one read.
  note(local, in.hand[0], g.on_click);
  note(local, in.hand[1], bits(g.pick));
  note(local, in.hand[2], bits(g.turnPlayer));
  note(local, in.hand[3], bits(g.suit));
  // Places 0 to 5 fill hand[4] to hand[9], after the four values above.
  for (int s = 0; s <= 5; ++s) note(local, in.hand[size_t(4 + s)], inPlay(s));
  // The card to play: the one whose deck place it is.
  note(toPlay, in.pcard, bits(g.pcard));
  // cardsMaySleep_ is itself one of the inputs behind all, so the frame in which sleeping becomes
  // allowed still wakes the whole table once.
  if (!cardsMaySleep_ || all) return world().wakeAll();
  const bool move = stage != 0, hand = local != 0, play = toPlay != 0;
  if (!move && !hand && !play) return;
  // Picks only the cards that read a changed group. One card may match several reasons but is
  // added once, as the tests are joined in one condition.
  toWake_.clear();
  for (Card* c : cards_)
    if ((move && (c->dead == 2 || c->p == 0 || c->pos == g.pcard)) ||
        (hand && (c->p == int(g.your_number) || c->id() == g.on_click || c->id() == clickWas)) ||
        (play && (c->pos == g.pcard || c->pos == pcardWas)))
      toWake_.push_back(c);
  world().wakeSome(toWake_);
}

// The distance a card flies per frame. At 60 fps the step is 750 / 60 = 12.5; if the options
// shorten 60 frames to 30, it becomes 12.5 * 60 / 30 = 25, so flights keep up with the shorter
// waits. A shared table keeps the unscaled step.
double controller::flightStep() const {
  const GameState& g = gs(world());
  const double step = 750 / world().fps();
  if (g.multiplayer_mod) return step;
  return step * 60 / tz::paced(g.options, 60);
}

// The timer number is the seat number, so seat must be 1 to 4; 5 and up are other steps of the
// chain.
void controller::startTurn(int seat, int frames) {
  setTimer(seat, frames);
}

// --- playing a card ---

namespace {
void take_out(std::vector<EntityId>& hand, EntityId id) {
  auto it = std::find(hand.begin(), hand.end(), id);
  if (it != hand.end()) hand.erase(it);
}

// The local player's card is down: its turn pulse ends, and the take offer with it.
void end_pulse(World& w, int s) {
  if (s == 1)
    for (yourturn* y : w.all<yourturn>()) y->remove();
}
}  // namespace

// Clears both flags whoever chose the card, so after a turn the computer took over, the remote
// seat is asked again the next time.
void controller::remotePlayed(int s) {
  if (s == remoteSeat) awaiting_ = computerTurn_ = false;
}

// Plays a card for the remote seat. It returns false, with nothing changed, when the seat is not
// being waited for, the card is not in its hand, or the card is off suit while the hand still
// holds the led suit. For a lead any card of the hand will do.
bool controller::chooseRemote(CardId id) {
  GameState& g = gs(world());
  const int N = remoteSeat;
  Card* c = card(id);
  auto& hand = hand_of(g, N);
  if (!awaiting_ || !c || std::find(hand.begin(), hand.end(), c->id()) == hand.end()) return false;
  if (g.turn > 1) {
    if (c->suit == g.suit) {
      playFollow(N, c);
    } else {
      // Another suit only for a hand without the led one.
      for (EntityId h : hand)
        if (card(h)->suit == g.suit) return false;
      playOffSuit(N, c);
    }
    return true;
  }
  // Resets the lead scan as computerTurn does, so that a later computer lead against that seat
  // starts at the first card.
  t(next_active_seat(world(), N)) = 0;
  playLead(N, c);
  return true;
}

// Lets the computer play the awaited turn. computerTurn_ makes the next computerTurn pass by the
// waiting branch, and stays set through the card by card scan until remotePlayed clears it.
void controller::computerTakes() {
  if (!awaiting_) return;
  awaiting_ = false;
  computerTurn_ = true;
  gs(world()).i = 0;
  setTimer(remoteSeat, 1);
}

void controller::playLead(int s, Card* c) {
  GameState& g = gs(world());
  end_pulse(world(), s);
  remotePlayed(s);
  take_out(hand_of(g, s), c->id());
  g.suit = c->suit;
  g.pcard = c->pos;
  g.cardplayed = 1;
  value_field(g, s) = c->keemat;
  g.obj_1 = c->id();
  g.thola = 0;
  g.i = 0;
  // turn is the place of the next card in the round, and the lead was place 1.
  g.turn = 2;
  recordPlay(s, c->card, 1, "lead");
  startTurn(next_active_seat(world(), s), al);
}

void controller::playFollow(int s, Card* c) {
  GameState& g = gs(world());
  end_pulse(world(), s);
  remotePlayed(s);
  // This card's place, read before turn moves on: it names the slot for the card and goes into the
  // record.
  int t = int(g.turn);
  take_out(hand_of(g, s), c->id());
  g.pcard = c->pos;
  g.cardplayed += 1;
  value_field(g, s) = c->keemat;
  played_at(g, t) = c->id();
  g.i = 0;
  g.thola = 0;
  g.turn += 1;
  recordPlay(s, c->card, t, "follow");
  afterPlay(s);
}

void controller::recordPlay(int seat, CardId card, int place, const char* how) {
  if (!recorder_) return;
  DealEvent e;
  e.kind = DealEvent::Play;
  e.frame = frames();
  e.seat = seat;
  e.cards = {card};
  e.round = int(gs(world()).rounds);
  e.place = place;
  e.how = how;
  recorder_->record(e);
}

// turn already points at the next place. With max_turns at 4, the fourth card raises it to 5 and
// the round closes; before that the next active seat plays.
void controller::afterPlay(int s) {
  GameState& g = gs(world());
  if (g.turn > g.max_turns)
    setTimer(5, al);
  else
    startTurn(next_active_seat(world(), s), al);
}

// thola_suit is the suit put down and thola_milda the suit led. The first tells closeRound which
// gap the taker no longer has, the second is a suit avoided steers leads away from.
void controller::playOffSuit(int s, Card* c) {
  GameState& g = gs(world());
  end_pulse(world(), s);
  remotePlayed(s);
  int t = int(g.turn);
  recordVoid(s, int(g.suit));
  thola_suit = c->suit;
  thola_milda = int(g.suit);
  take_out(hand_of(g, s), c->id());
  g.pcard = c->pos;
  g.cardplayed += 1;
  g.i = 0;
  bool first = g.rounds == 0;
  played_at(g, t) = c->id();
  if (s == 1) g.thisDealTholaGiven += 1;
  if (s == remoteSeat) remoteAccount.tholasGiven += 1;
  recordPlay(s, c->card, t, first ? "off" : "thola");
  if (first) {
    // The first round has no thola: the card counts by its rank and the round goes on.
    value_field(g, s) = c->keemat;
    g.thola = 0;
    g.turn += 1;
    afterPlay(s);
  } else {
    // At 0 the card cannot win the round, so the highest earlier card picks everything up. The
    // round closes at once, even if seats have yet to play: an off-suit card at place 2 ends it
    // with two cards, both going to the leader.
    value_field(g, s) = 0;
    g.thola = t;
    setTimer(5, al);
  }
}

// --- the chain ---

void controller::onTimer(int n) {
  // A round runs through the seats' timers, then 5, 7 and 9, and back to the leader's seat. Timer
  // 8 comes in before 7 when the leader has no cards left, and 6 ends the deal.
  switch (n) {
    case 0:
      dealFromMap();
      break;
    case 1:
      localTurn();
      break;
    case 2:
    case 3:
    case 4:
      computerTurn(n);
      break;
    case 5:
      closeRound();
      break;
    case 6:
      endDeal();
      break;
    case 7:
      requestLayout();
      setTimer(9, paced(30));
      break;
    case 8:
      drawFromWaste();
      break;
    case 9:
      openRound();
      break;
    case 10:
      checkChosen();
      break;
    case 11:
      playChosenOffSuit();
      break;
    default:
      break;
  }
}

void controller::computerTurn(int N) {
  GameState& g = gs(world());
  g.turnPlayer = N;
  refreshTurnbox();
  g.move = 0;
  if (N == 2) g.pick = 0;
  auto& hand = hand_of(g, N);
  if (N == remoteSeat && !computerTurn_) {
    // When leading with no other seat in play there is nobody to play against, so the deal ends.
    // In the middle of a round the turn goes on regardless.
    bool alone = true;
    for (int s = 1; s <= 4; ++s)
      if (s != N && inPlay(s)) alone = false;
    if (g.turn <= 1 && alone) {
      setTimer(6, 20);
      return;
    }
    // Set before the callback, so remoteTurn may already answer through chooseRemote. No timer is
    // armed here: the chain rests until chooseRemote or computerTakes moves it on.
    awaiting_ = true;
    if (remoteTurn) remoteTurn();
    return;
  }

  if (g.turn > 1) {
    // One card a frame, from the highest down, until one follows suit.
    sortHand(N, false);
    if (hand.empty()) return;
    // g.i carries the scan from one timer call to the next, and the sort puts the hand in the same
    // order each time. If the first match is at index 2, two calls move on and the third plays it.
    size_t i = size_t(g.i);
    if (i < hand.size() && card(hand[i])->suit == g.suit) {
      playFollow(N, card(hand[i]));
      return;
    }
    g.i += 1;
    if (size_t(g.i) < hand.size()) {
      setTimer(N, paced(1));
      return;
    }
    // No card of the led suit: its highest card in card order goes (playOffSuit notes the void).
    playOffSuit(N, card(hand[0]));
    return;
  }

  bool alone = true;
  for (int s = 1; s <= 4; ++s)
    if (s != N && inPlay(s)) alone = false;
  if (alone) {
    setTimer(6, paced(20));
    return;
  }
  // Five frames a card, looking for a suit the next seat is not known to lack.
  int M = next_active_seat(world(), N);
  // A reference, so the scan position survives between timer calls. Two avoided cards at the front
  // of the hand cost two waits of paced(5) before the third is led.
  int& counter = t(M);
  if (size_t(counter) < hand.size()) {
    Card* cand = card(hand[size_t(counter)]);
    if (!avoided(M, cand->suit)) {
      counter = 0;
      playLead(N, cand);
    } else {
      counter += 1;
      setTimer(N, paced(5));
    }
    return;
  }
  // Reached when each card of the hand was of an avoided suit; one has to be led all the same, so
  // chance picks it.
  world().random().shuffle(hand);
  counter = 0;
  playLead(N, card(hand[0]));
}

void controller::closeRound() {
  GameState& g = gs(world());
  // 1 sends the round's cards to the waste pile, 2 gives them to the highest seat.
  g.move = g.thola == 0 ? 1 : 2;
  g.turn = 6;
  // Between rounds it is nobody's turn: the sign and the lit plate wait for the next leader.
  g.turnPlayer = 0;
  refreshTurnbox();
  g.obj_h = std::max({g.p1, g.p2, g.p3, g.p4});
  g.pcard = -1;
  // The number of cards really played, which is below the number of seats when a thola cut the
  // round short.
  const int count = int(g.cardplayed);
  std::vector<CardId> played;
  for (int place = 1; place <= count; ++place)
    if (Card* c = card(played_at(g, place))) played.push_back(c->card);

  if (g.move == 1) {
    for (int place = 1; place <= count; ++place) {
      EntityId id = played_at(g, place);
      g.pile_f.push_back(id);
      card(id)->wake();
      card(id)->p = kWaste;
    }
    if (!inPlay(kWaste)) world().create<SeatMarker>(0, 0, kWaste, this);
    if (inPlay(1)) sortHand(1, true);
    // computerTurn scans a lead from the front of the hand, so the new order changes which allowed
    // card is found first. Following is unaffected, as it sorts the hand again.
    for (int s = 2; s <= 4; ++s)
      if (inPlay(s)) world().random().shuffle(hand_of(g, s));
    if (recorder_) {
      DealEvent e;
      e.kind = DealEvent::Waste;
      e.frame = frames();
      e.round = int(g.rounds);
      e.cards = played;
      recorder_->record(e);
    }
  } else {
    world().create<othola>(1262, 260);
    // The giver of the thola has value 0, so the taker is the seat with the highest card of the
    // led suit.
    int taker = holderOfHighest();
    for (int place = 1; place <= count; ++place) {
      EntityId id = played_at(g, place);
      hand_of(g, taker).push_back(id);
      card(id)->wake();
      card(id)->p = taker;
    }
    if (taker == 1) g.thisDealTholaTaken += 1;
    if (taker == remoteSeat) remoteAccount.tholasTaken += 1;
    sortHand(taker, true);
    // It holds the thola's card now, so it no longer lacks that suit.
    for (int* v : voids(taker))
      if (*v == thola_suit) *v = 0;
    if (recorder_) {
      DealEvent e;
      e.kind = DealEvent::Pickup;
      e.frame = frames();
      e.round = int(g.rounds);
      e.seat = taker;
      e.cards = played;
      recorder_->record(e);
    }
  }

  int leader = holderOfHighest();
  // A leader without cards must draw one first, or openRound would count it as away and then give
  // it the turn. This happens only after a round without a thola, since a taker has just received
  // cards.
  if (!hand_of(g, leader).empty())
    setTimer(7, paced(50));
  else
    setTimer(8, paced(30));
  for (o_Ring* r : world().all<o_Ring>()) r->remove();
}

// Needs a waste pile that is not empty. closeRound has just put the round's cards there, so the
// leader may even draw one of those.
void controller::drawFromWaste() {
  GameState& g = gs(world());
  Random& r = world().random();
  r.reseed();
  r.shuffle(g.pile_f);
  r.shuffle(g.pile_f);
  g.obj_5 = g.pile_f.front();
  Card* c = card(g.obj_5);
  c->wake();
  c->khich = 1;
  c->dead = 3;
  int s = holderOfHighest();
  hand_of(g, s).push_back(g.obj_5);
  c->p = s;
  g.pile_f.erase(g.pile_f.begin());
  if (recorder_) {
    DealEvent e;
    e.kind = DealEvent::Draw;
    e.frame = frames();
    e.seat = s;
    e.round = int(g.rounds);
    e.cards = {c->card};
    recorder_->record(e);
  }
  setTimer(7, paced(60));
}

// Sends off the seats that ran out of cards and hands the lead to the last round's highest seat.
// The offer to take a neighbour's hand is made only when that is the local player.
void controller::openRound() {
  GameState& g = gs(world());
  for (othola* m : world().all<othola>()) m->remove();
  auto away = [&](int s) {
    if (!recorder_) return;
    DealEvent e;
    e.kind = DealEvent::Away;
    e.frame = frames();
    e.seat = s;
    e.round = int(g.rounds);
    recorder_->record(e);
  };

  std::vector<int> left;
  // Takes back the loss that onCreate counted in advance and stores the corrected records at once.
  if (inPlay(1) && g.pile1.empty()) {
    markers_[1]->remove();
    g.becametamzel -= 1;
    g.gotaway += 1;
    writeRecords(true);
    away(1);
    g.awayOrder.push_back("YOU");
    left.push_back(1);
    world().create<oSkip>(0, 0);
  }
  for (int s = 2; s <= 4; ++s) {
    if (!inPlay(s) || !hand_of(g, s).empty()) continue;
    markers_[size_t(s)]->remove();
    away(s);
    g.awayOrder.push_back(player_name(g, s));
    left.push_back(s);
    if (inPlay(1)) drop_one(g.otherPlaying, player_name(g, s));
  }
  awaySeats.insert(awaySeats.end(), left.begin(), left.end());
  seatsLeft(left);
  if (inPlay(kWaste) && g.pile_f.empty()) markers_[kWaste]->remove();

  g.turn = 1;
  // From the second round on rounds is no longer 0, so an off-suit card now counts as a thola in
  // playOffSuit.
  g.rounds += 1;
  // Must be read before the next line clears the values it is found by.
  int leader = holderOfHighest();
  g.p1 = g.p2 = g.p3 = g.p4 = 0;
  startTurn(leader, paced(30));
  if (leader == 1) {
    g.suit = 0;
    world().create<o_Take>(0, 0);
  }
}

void controller::endDeal() {
  GameState& g = gs(world());
  // Ends as the highest seat number still in play. Seat 1, if still in, takes precedence both in
  // the text and in the seat reported.
  int loser = 0;
  for (int s = 1; s <= 4; ++s)
    if (inPlay(s)) loser = s;
  if (inPlay(1))
    g.tamzel = "YOU#are#TAMZEL";
  else if (loser)
    g.tamzel = player_name(g, loser) + "#is#TAMZEL";
  if (recorder_) {
    DealEvent e;
    e.kind = DealEvent::End;
    e.frame = frames();
    e.seat = inPlay(1) ? 1 : loser;
    e.round = int(g.rounds);
    e.tamzel = g.tamzel;
    recorder_->record(e);
  }
  if (dayDeal_) writeDayDeal();
  if (putBack_) {
    putBack_->restore(randomBefore_);
    putBack_ = nullptr;
  }
  dealOver(inPlay(1) ? 1 : loser);
  world().gotoScreen("rResult");
}

// loserSeat is set first so that the callback can read it.
void controller::dealOver(int loser) {
  loserSeat = loser;
  if (ended) ended();
}

// Notes who got away while the remote seat was still in, one bit per seat: seats 2 and 4 give 4 +
// 16 = 20. Seats leaving in the same round as the remote one are not added, and once it is out the
// account no longer changes.
void controller::seatsLeft(const std::vector<int>& seats) {
  SeatAccount& a = remoteAccount;
  if (remoteSeat == 0 || a.out || seats.empty()) return;
  if (std::find(seats.begin(), seats.end(), remoteSeat) != seats.end()) {
    a.out = true;
    return;
  }
  for (int s : seats) a.gone |= 1u << s;
}

// --- the local player ---

void controller::localTurn() {
  GameState& g = gs(world());
  if (!inPlay(2) && !inPlay(3) && !inPlay(4)) {
    setTimer(6, 1);
  } else {
    g.turnPlayer = 1;
    refreshTurnbox();
    if (!world().find<yourturn>()) world().create<yourturn>(0, 0);
  }
  // A refused card starts the turn over, and its scan with it.
  g.i = 0;
  k = 0;
  // A take dialog opened before the turn began keeps the cards closed until it is done, and
  // then gives them back open.
  if (o_takeCards* dialog = world().find<o_takeCards>()) {
    // 3 closes the local hand for the dialog; onGlobalRelease leaves that value alone, so letting
    // go of the mouse does not open the hand early.
    g.pick = 3;
    dialog->pickAfter = 1;
  } else {
    g.pick = 1;
  }
  g.your_turn = 1;
}

// Choosing another card calls off the checks still pending for the previous one; otherwise they
// would go on with the new yid from a half-done scan.
void controller::choose(EntityId card) {
  GameState& g = gs(world());
  if (g.yid != card) {
    setTimer(10, -1);
    setTimer(11, -1);
  }
  g.on_click = g.yid = card;
}

void controller::checkAfresh() {
  byKey_ = false;
  gs(world()).i = 0;
  k = 0;
  setTimer(11, -1);
  setTimer(10, 1);
}

void controller::onGlobalRelease() {
  GameState& g = gs(world());
  if (g.your_turn == 1 && g.pick < 3) g.pick = 1;
}

// Judges the local player's chosen card. Following suit walks the hand one card per frame until
// g.i reaches the card, so one at index 3 is played on the fourth call. A card no longer in the
// hand ends the walk without a play.
void controller::checkChosen() {
  GameState& g = gs(world());
  g.move = 0;
  for (Card* c : cards_)
    if (c->picked) {
      c->wake();
      c->picked = 0;
    }
  Card* chosen = card(g.yid);
  if (!chosen) return;
  auto& hand = g.pile1;

  if (g.turn > 1) {
    if (chosen->suit == g.suit) {
      size_t i = size_t(g.i);
      if (i < hand.size() && hand[i] == g.yid) {
        g.your_turn = 0;
        g.pick = 0;
        playFollow(1, chosen);
      } else if (i < hand.size()) {
        g.i += 1;
        setTimer(10, 1);
      }
      return;
    }
    bool holdsLed = std::any_of(hand.begin(), hand.end(),
                                [&](EntityId id) { return card(id)->suit == g.suit; });
    // The card is refused: the mark appears at the card for a key and at the mouse otherwise, and
    // timer 1 starts the local turn over.
    if (holdsLed) {
      if (byKey_)
        world().create<oWrong>(chosen->x, chosen->y);
      else
        world().create<oWrong>(world().mouseX(), world().mouseY());
      g.pcard = -1;
      setTimer(1, 1);
    } else {
      // Closes the hand while playChosenOffSuit looks for the card, one index k per frame.
      g.pick = 0;
      setTimer(11, 1);
    }
    return;
  }

  if (!inPlay(2) && !inPlay(3) && !inPlay(4)) {
    setTimer(6, 20);
    return;
  }
  if (std::find(hand.begin(), hand.end(), g.yid) == hand.end()) return;
  g.your_turn = 0;
  g.pick = 0;
  k = 0;
  playLead(1, chosen);
}

void controller::playChosenOffSuit() {
  GameState& g = gs(world());
  auto& hand = g.pile1;
  if (size_t(k) < hand.size() && hand[size_t(k)] == g.yid) {
    g.your_turn = 0;
    g.pick = 0;
    k = 0;
    playOffSuit(1, card(g.yid));
    return;
  }
  k += 1;
  if (size_t(k) < hand.size()) setTimer(11, 1);
}

// The pick is kept as an entity id, so it stays on its card when the hand is sorted. Steps stop at
// the ends: in a hand of 13, one to the right of index 12 stays at 12.
void controller::stepKeyPick(int by) {
  const auto& hand = gs(world()).pile1;
  if (hand.empty()) return;
  auto it = std::find(hand.begin(), hand.end(), keyPick_);
  if (it == hand.end()) {
    // The first press lands on the end of the fan it points away from.
    keyPickAt(by > 0 ? 0 : int(hand.size()) - 1);
    return;
  }
  keyPickAt(std::clamp(int(it - hand.begin()) + by, 0, int(hand.size()) - 1));
}

// An index outside the hand leaves the pick where it was, so pressing 9 with five cards left does
// nothing.
void controller::keyPickAt(int index) {
  const auto& hand = gs(world()).pile1;
  if (index >= 0 && size_t(index) < hand.size()) keyPick_ = hand[size_t(index)];
}

void controller::playKeyPick() {
  Card* c = card(keyPick_);
  // The keys are refused where a press on the card would be.
  if (!c || !c->acceptsPress()) return;
  choose(c->id());
  checkAfresh();
  // Must follow checkAfresh, which resets the flag for a choice made by mouse.
  byKey_ = true;
  gs(world()).on_click = 0;
  c->setTimer(1, 15);
}

void controller::onKeyPress(int key) {
  World& w = world();
  GameState& g = gs(w);
  // Without the keys option Enter pauses and Space restarts; with it, both play the picked card
  // instead.
  if (!g.options.keys) {
    if (key == key::Enter) w.showMessage("pause");
    if (key == key::Space) w.restart();
    return;
  }
  // A dialog or board over the table takes the keys' place.
  if (g.pause1 || g.pause) return;
  if (key == key::Left || key == key::Right) {
    stepKeyPick(key == key::Right ? 1 : -1);
  } else if (key >= '1' && key <= '9') {
    keyPickAt(key - '1');
  } else if (key == '0') {
    // Keys 1 to 9 reach indexes 0 to 8 and 0 the tenth card; cards beyond that are reached with
    // the arrows.
    keyPickAt(9);
  } else if (key == key::Enter || key == key::Space) {
    playKeyPick();
  } else if (key == 'T') {
    if (o_Take* offer = w.find<o_Take>()) offer->open();
  } else if (key == key::Escape) {
    if (oBacktoMenu* back = w.find<oBacktoMenu>()) back->onClick();
  }
}

}  // namespace tz
