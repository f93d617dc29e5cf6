// The computer seats' choices and the frames their searches take.
#include "tests/table/TableFixture.h"

namespace tz::test {
namespace {

// Each case checks both the card seat 3 answers with and how long its search took, read from the
// frame stamps of the two recorded plays.
TEST(ComputerSeat, FollowsWithItsHighestOfTheLedSuitOrThrowsItsHighestCard) {
  struct Case {
    const char* name;
    CardId led;                // seat 2 leads it
    std::vector<CardId> hand;  // seat 3's
    CardId plays;
    int searchFrames;  // one per card passed over
  } cases[] = {
      {"ace, king and two of the led suit", card_05a, {card_02a, card_13a, card_01a}, card_01a, 0},
      {"a higher suit is passed over",
       card_06a,
       {card_02a, card_05d, card_13a, card_01a},
       card_01a,
       1},
      {"no card of the led suit: highest of suit 3",
       card_05b,
       {card_04a, card_02c, card_09c},
       card_09c,
       2},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Table tb;
    // Seat 2 holds only the card to be led, so its lead is forced. All four seats get cards
    // because lay() puts an empty hand out of play.
    tb.lay({{{card_03b, card_04d}, {tc.led}, tc.hand, {card_08b, card_07d}}});
    tb.leadBy(2);
    ASSERT_TRUE(tb.until([&] { return tb.plays().size() == 2; }));
    auto plays = tb.plays();
    EXPECT_EQ(plays[1].seat, 3);
    EXPECT_EQ(plays[1].cards[0], tc.plays);
    // The reply comes 60 frames after the lead, plus one for each card passed over: holding 05d
    // above the aces of a led suit 1 gives 61.
    EXPECT_EQ(plays[1].frame - plays[0].frame, 60 + tc.searchFrames);
    EXPECT_EQ(tb.g().i, 0);
  }
}

TEST(ComputerSeat, LeadAvoidsTheNextSeatsVoidSuitsAndTholaMilda) {
  struct Case {
    const char* name;
    int leader;
    std::vector<CardId> hand;
    std::array<int, 3> nextVoids;  // of the seat after the leader
    int milda;
    std::vector<CardId> mayLead;
    int walkFrames;  // five per card passed over
  } cases[] = {
      {"first card acceptable", 2, {card_05a, card_07b, card_09c}, {0, 0, 0}, 0, {card_05a}, 0},
      {"next seat lacks suit 1", 2, {card_05a, card_07b, card_09c}, {1, 0, 0}, 0, {card_07b}, 5},
      {"lacks 1 and 2", 2, {card_05a, card_07b, card_09c}, {1, 2, 0}, 0, {card_09c}, 10},
      {"thola_milda 1, lacks 2", 2, {card_05a, card_07b, card_09c}, {2, 0, 0}, 1, {card_09c}, 10},
      {"next is seat 1, which lacks suit 1", 4, {card_05a, card_07b}, {1, 0, 0}, 0, {card_07b}, 5},
      {"single card, acceptable", 2, {card_05a}, {0, 0, 0}, 0, {card_05a}, 0},
      {"single card, avoided", 2, {card_05a}, {1, 0, 0}, 0, {card_05a}, 5},
      {"every card avoided: a random one after passing all",
       2,
       {card_05a, card_07a, card_09b},
       {1, 2, 0},
       0,
       {card_05a, card_07a, card_09b},
       15},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Table tb;
    // Filler hands of suit 4 keep every seat in play; the leader's is then replaced by the case's.
    Hands hands{
        {{card_02d, card_03d}, {card_04d, card_05d}, {card_06d, card_07d}, {card_08d, card_09d}}};
    hands[size_t(tc.leader - 1)] = tc.hand;
    tb.lay(hands);
    // Seats run 1 to 4 and wrap: leader 2 gives 3, leader 4 gives 1.
    int next = tc.leader % 4 + 1;
    // voids() yields pointers, so the loop writes into the controller's own record of that seat.
    auto v = tb.t->voids(next);
    for (int j = 0; j < 3; ++j) *v[size_t(j)] = tc.nextVoids[size_t(j)];
    tb.t->thola_milda = tc.milda;
    tb.leadBy(tc.leader);
    // The frame count is read right after this step, so a lead made in the firing frame itself
    // counts as 0 frames.
    tb.step();  // the turn timer fires
    int fired = tb.t->frames();
    ASSERT_TRUE(tb.until([&] { return !tb.plays().empty(); }));
    const DealEvent lead = tb.plays()[0];
    EXPECT_EQ(lead.seat, tc.leader);
    EXPECT_EQ(lead.place, 1);
    // A set is checked because the last case leads at random once all three cards were passed
    // over, after 3 x 5 = 15 frames.
    EXPECT_NE(std::find(tc.mayLead.begin(), tc.mayLead.end(), lead.cards[0]), tc.mayLead.end())
        << card_name(lead.cards[0]);
    EXPECT_EQ(lead.frame - fired, tc.walkFrames);
    EXPECT_EQ(tb.t->t(next), 0);
  }
}

TEST(ComputerSeat, ForgetsAVoidSuitWhenItPicksUpACardOfIt) {
  Table tb;
  tb.lay(
      {{{card_03a, card_04b}, {card_02a, card_03b}, {card_09a, card_03c}, {card_07c, card_02b}}});
  // The stale mark contradicts the hand, which holds 03c. Seat 3 leads suit 1, seat 4 has none and
  // throws 07c, and picking that up must clear the mark.
  tb.t->tp31 = 3;  // seen lacking suit 3 earlier
  tb.leadBy(3);
  ASSERT_TRUE(tb.until([&] { return tb.last(DealEvent::Pickup) != nullptr; }));
  EXPECT_EQ(tb.last(DealEvent::Pickup)->seat, 3);
  EXPECT_TRUE(tb.playedBy(4, card_07c));
  EXPECT_EQ(tb.t->thola_suit, 3);
  EXPECT_EQ(tb.t->thola_milda, 1);
  EXPECT_EQ(tb.t->tp31, 0);
  EXPECT_EQ(tb.t->tp41, 1);
  EXPECT_FALSE(tb.t->avoided(3, 3));
}

TEST(ComputerSeat, RecordsUpToThreeDifferentVoidSuits) {
  Table tb;
  // The second 2 is a repeat and takes no slot; 2, 4 and 1 fill all three, so the final 3 is
  // dropped.
  const int led[] = {2, 2, 4, 1, 3};
  for (int L : led) tb.t->recordVoid(2, L);
  EXPECT_EQ(tb.t->tp21, 2);
  EXPECT_EQ(tb.t->tp22, 4);
  EXPECT_EQ(tb.t->tp23, 1);
}

}  // namespace
}  // namespace tz::test
