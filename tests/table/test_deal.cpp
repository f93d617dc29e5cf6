// Opening a deal: the shuffle, the hands, the ace of spades, the seat map.
#include <set>

#include "shell/Menu.h"
#include "tests/table/TableFixture.h"

namespace tz::test {
namespace {

// Opens deals in a bare Scenario and reads back what the controller left in the piles, seat timers
// and stored records. Entering room0 takes one of two paths: a seeded shuffle that deals and plays
// the ace of spades at once, or, with your_number set to 2, a wait until MyMap holds a usable seat
// string. Step counts are exact, because timers fall by one per step and the checks sit on either
// side of their end. The result test skips the deal and enters rResult with hand-set state.
TEST(Deal, OpensWithTheAceOfSpadesPlayedForItsHolder) {
  std::set<int> holders;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    Scenario sc;
    sc.random = Random(true, seed);
    sc.enter("room0");
    GameState& g = sc.g();
    controller* t = sc.find<controller>();
    ASSERT_TRUE(t);
    ASSERT_EQ(g.deck.size(), 52u);
    std::set<CardId> distinct;
    for (size_t q = 0; q < 52; ++q) {
      Card* c = t->card(g.deck[q]);
      EXPECT_EQ(c->pos, int(q));
      distinct.insert(c->card);
    }
    EXPECT_EQ(distinct.size(), 52u);

    int q = t->card(card_01d)->pos;
    // Blocks of 13 in deck order belong to seats 1 to 4, so an ace at position 27 gives 27 / 13 =
    // 2 and therefore seat 3.
    int s = q / 13 + 1;
    holders.insert(s);
    for (int seat = 1; seat <= 4; ++seat) {
      auto& hand = hand_of(g, seat);
      EXPECT_EQ(hand.size(), seat == s ? 12u : 13u);
      // Dealt in blocks, each hand in deck order.
      for (size_t i = 1; i < hand.size(); ++i)
        EXPECT_LT(t->card(hand[i - 1])->pos, t->card(hand[i])->pos);
      for (EntityId id : hand) EXPECT_EQ(t->card(id)->p, seat);
    }
    EXPECT_EQ(value_field(g, s), 14);
    EXPECT_EQ(g.pcard, q);
    EXPECT_EQ(g.suit, 4);
    EXPECT_EQ(g.turn, 2);
    EXPECT_EQ(g.max_turns, 4);
    // The seat after the holder wraps round: 3 gives 4, and 4 gives 4 % 4 + 1 = 1. Its timer alone
    // runs; -1 marks an idle one.
    int next = s % 4 + 1;
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(t->timerLeft(n), n == next ? 50 : -1);
    EXPECT_EQ(sc.count<SeatMarker>(), 5);
    // Counted as played and lost at once.
    EXPECT_EQ(sc.ini.get("records.ini", "Records", "gplayed"), "1");
    EXPECT_EQ(sc.ini.get("records.ini", "Records", "tamziself"), "1");
    // Seat 2's column before the first layout.
    if (s != 2) {
      // Thirteen cards 5 apart start 32.5 above the middle, and index 1 lies 5 lower.
      EXPECT_EQ(t->card(g.pile2[1])->y, kTableH / 2 - 5 * 6.5 + 5);
    }

    sc.step();
    EXPECT_EQ(t->card(card_01d)->p, 0);
    EXPECT_EQ(t->card(card_01d)->dead, 1);
    // With the step above this makes 49, one short of the 50 on the timer, so no seat has the turn
    // yet.
    sc.step(48);
    EXPECT_EQ(g.turnPlayer, 0);
    sc.step();
    EXPECT_EQ(g.turnPlayer, next);
    if (next == 1) {
      EXPECT_EQ(g.pick, 1);
    }
  }
  // Forty seeds must put the ace in every seat, or some branches above would go untested.
  EXPECT_EQ(holders.size(), 4u);
}

TEST(Deal, FromASeatMapDealsTheDigitsAndPlaysNothing) {
  Scenario sc;
  sc.g().your_number = 2;
  sc.g().pcard = 7;  // left over from a deal given up mid-round
  sc.enter("room0");
  controller* t = sc.find<controller>();
  EXPECT_TRUE(t->cards().empty());
  sc.step(20);
  EXPECT_TRUE(t->cards().empty());
  EXPECT_EQ(sc.count<SeatMarker>(), 0);

  std::string map(52, '0');
  // Index 0 gives '1', index 5 gives '2' and index 51 gives '4'. The overrides below therefore
  // take one card each from seats 1 and 2, while seat 4 gets its thirteenth back later.
  for (int i = 0; i < 52; ++i) map[size_t(i)] = char('1' + i % 4);
  map[0] = '5';   // in the waste pile
  map[5] = '0';   // on the table
  map[51] = 'x';  // a stray byte: no seat map, so nothing is dealt
  sc.g().MyMap = map;
  sc.step(40);
  EXPECT_TRUE(t->cards().empty());
  map[51] = '4';
  sc.g().MyMap = map;
  sc.step(40);
  EXPECT_EQ(t->cards().size(), 52u) << "the cards down are there too";
  EXPECT_EQ(sc.g().pile1.size(), 12u);
  EXPECT_EQ(sc.g().pile2.size(), 12u);
  EXPECT_EQ(sc.g().pile4.size(), 13u);
  EXPECT_EQ(sc.g().pile_f.size(), 1u);
  EXPECT_EQ(t->handCards(3).front(), card_03a);
  EXPECT_EQ(sc.count<SeatMarker>(), 5);
  EXPECT_EQ(sc.g().pcard, -1);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(t->timerLeft(n), -1);
  for (Card* c : t->cards()) {
    if (c->p >= 1 && c->p <= 4) {
      EXPECT_EQ(c->dead, 0) << card_name(c->card);
    }
  }
  EXPECT_EQ(t->card(card_06a)->p, 0);
  EXPECT_EQ(t->card(card_01a)->p, kWaste);
}

TEST(Deal, EnterPausesAndSpaceRestarts) {
  Scenario sc;
  sc.enter("room0");
  controller* t = sc.find<controller>();
  auto pending = [&] {
    int sum = 0;
    // Idle timers read -1 and are clamped to 0, so the sum is just the time left on the running
    // one.
    for (int n = 1; n <= 4; ++n) sum += std::max(0, t->timerLeft(n));
    return sum;
  };
  sc.key(key::Enter);
  EXPECT_EQ(sc.w().message(), "pause");
  int before = pending();
  sc.step(5);  // the game waits while the message shows
  EXPECT_EQ(pending(), before);
  sc.release(10, 10);
  EXPECT_EQ(sc.w().message(), "");
  sc.step();
  EXPECT_EQ(pending(), before - 1);
  sc.key(key::Space);
  EXPECT_EQ(sc.w().screenName(), "boot");
}

TEST(Result, ShowsTheLoserSavesTheRecordsAndOffersContinue) {
  Scenario sc;
  sc.g().tamzel = "POPY#is#TAMZEL";
  sc.g().gamesplayed = 3;
  sc.g().gotaway = 1;
  sc.enter("rResult");
  // Read before any step: entering the screen is what stores the records, so the counters must be
  // set first.
  EXPECT_EQ(sc.ini.get("records.ini", "Records", "gplayed"), "3");
  EXPECT_EQ(sc.ini.get("records.ini", "Records", "gotaway"), "1");
  EXPECT_TRUE(sc.drawn().hasText("POPY#is#TAMZEL"));
  sc.step(43);
  EXPECT_EQ(sc.count<oContinue>(), 0);
  sc.step();
  EXPECT_EQ(sc.count<oContinue>(), 1);
}

}  // namespace
}  // namespace tz::test
