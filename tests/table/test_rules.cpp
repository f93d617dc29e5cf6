// The round engine on hands laid out by hand.
#include "tests/table/TableFixture.h"

namespace tz::test {
namespace {

// Plays laid-out hands through the round engine and compares what happens with the expected
// outcome. A test gives seats 1 to 4 their cards, starts a round, then steps frames until an
// awaited event, turn or round number shows up. Computer seats choose their own cards, while seat
// 1 moves through play1 or a tap. The recorded events tell who did what and when, and the game
// state must agree with them in piles, counters and names. The hands have to be laid before a
// leader is set, and the leader set before seat 1 plays.
struct FirstRoundCase {
  const char* name;
  Hands hands;
  CardId seat1Plays;  // what seat 1 plays when its turn comes, if it does
  int nextLeader;
};

// Both cases make two aces tie for the highest card. In the first, seats 1 and 2 show card_01d and
// card_01c, so seat 1 leads next; in the second, seats 3 and 4 show card_01d and card_01b, so seat
// 3 does. Off-suit cards take part by rank, and no one picks anything up.
TEST(Rules, FirstRoundGoesToWasteOffSuitCountsByRankTiesToLowerSeat) {
  const FirstRoundCase cases[] = {
      {"seat 1 leads, seat 2 throws an ace",
       {{{card_01d, card_06a}, {card_01c, card_04a}, {card_13d, card_02b}, {card_02d, card_03b}}},
       card_01d,
       1},
      {"seat 3 leads, seat 4 throws an ace, seat 1 throws low",
       {{{card_05a, card_06b}, {card_03d, card_09a}, {card_01d, card_05c}, {card_01b, card_07a}}},
       card_05a,
       3},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Table tb;
    tb.openFirstRound(tc.hands);
    // Whoever holds card_01d opens the deal. It is looked for only at the front of seat 1's hand,
    // so a new case where seat 1 opens must list that card first.
    bool seat1Follows = tc.hands[0][0] != card_01d;
    if (seat1Follows) tb.play1(tc.seat1Plays);
    ASSERT_TRUE(tb.until([&] { return tb.last(DealEvent::Waste) != nullptr; }));
    const DealEvent* waste = tb.last(DealEvent::Waste);
    EXPECT_EQ(waste->cards.size(), 4u);
    EXPECT_EQ(tb.countOf(DealEvent::Pickup), 0);
    for (CardId id : waste->cards) EXPECT_EQ(tb.c(id)->p, kWaste) << card_name(id);
    // Seat 1's off-suit card_05a still counts as a thola given, although the first round sends it
    // to waste instead of to a seat.
    EXPECT_EQ(tb.g().thisDealTholaGiven, seat1Follows ? 1 : 0);

    if (tc.nextLeader == 1) {
      ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }));
      // Suit 0 means none is set yet: the round is open and seat 1 is free to lead what it likes.
      EXPECT_EQ(tb.g().suit, 0);
      EXPECT_EQ(tb.g().turn, 1);
    } else {
      // Rounds count from 0 at the opening, so a play with round 1 belongs to the second round,
      // and its place 1 marks the lead.
      ASSERT_TRUE(tb.until([&] { return tb.plays().back().round == 1; }));
      EXPECT_EQ(tb.plays().back().seat, tc.nextLeader);
      EXPECT_EQ(tb.plays().back().place, 1);
    }
    EXPECT_EQ(tb.g().rounds, 1);
  }
}

// The same four hands are turned by one seat between the cases, so the leader is once a computer
// seat and once seat 1. The seat after the leader holds only suit c against card_05a, and the
// round stops at two plays without the other seats having their turn.
TEST(Rules, TholaAtSecondPlaceGivesBothCardsToTheLeaderWhoLeadsAgain) {
  struct Case {
    int leader;
    Hands hands;
    double tholaTaken;
  } cases[] = {
      {2,
       {{{card_03a, card_04b}, {card_05a, card_09b}, {card_04c, card_07c}, {card_02a, card_03b}}},
       0},
      {1,
       {{{card_05a, card_09b}, {card_04c, card_07c}, {card_02a, card_03b}, {card_03a, card_04b}}},
       1},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.leader);
    Table tb;
    tb.lay(tc.hands);
    tb.leadBy(tc.leader);
    if (tc.leader == 1) tb.play1(card_05a);
    ASSERT_TRUE(tb.until([&] { return tb.last(DealEvent::Pickup) != nullptr; }));
    EXPECT_EQ(tb.count<othola>(), 1);
    const DealEvent* pick = tb.last(DealEvent::Pickup);
    EXPECT_EQ(pick->seat, tc.leader);
    // The lead comes first and the thola second, in playing order. The follower gave card_07c and
    // kept card_04c, the lower of its two.
    EXPECT_EQ(pick->cards, (std::vector<CardId>{card_05a, card_07c}));
    auto plays = tb.plays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[1].how, "thola");
    EXPECT_EQ(plays[1].place, 2);
    EXPECT_EQ(tb.g().thola, 2);
    // Sorted in card order, the thola's card with the rest.
    EXPECT_EQ(tb.t->handCards(tc.leader), (std::vector<CardId>{card_05a, card_09b, card_07c}));
    EXPECT_EQ(tb.c(card_07c)->p, tc.leader);
    // Counted for seat 1 alone: the value stays 0 when computer seat 2 picks the cards up.
    EXPECT_EQ(tb.g().thisDealTholaTaken, tc.tholaTaken);

    // The cards fly home and the leader opens the next round.
    ASSERT_TRUE(tb.until([&] { return tb.g().rounds == 2; }));
    // The star and the card's dead mark last only until the next round opens, so both are checked
    // after the round number has moved on.
    EXPECT_EQ(tb.count<othola>(), 0);
    EXPECT_EQ(tb.c(card_07c)->dead, 0);
    if (tc.leader == 1) {
      ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }));
      EXPECT_EQ(tb.g().suit, 0);
    } else {
      ASSERT_TRUE(tb.until([&] { return tb.plays().size() == 3; }));
      EXPECT_EQ(tb.plays()[2].seat, tc.leader);
      EXPECT_EQ(tb.plays()[2].place, 1);
    }
  }
}

// Seat 2's only card, card_13a, wins a round that everyone follows. An empty hand would mean
// getting away, but the winner has to lead, so it draws one card and stays in play.
TEST(Rules, LastCardHighestOfFollowedRoundDrawsFromWasteAndLeads) {
  Table tb;
  tb.lay({{{card_04a, card_07b}, {card_13a}, {card_02a, card_05b}, {card_03a, card_06b}}});
  // Read before the round so that the sum below holds whatever the pile starts with: four cards
  // come in and one goes out to the drawer.
  size_t wasteBefore = tb.g().pile_f.size();
  tb.leadBy(2);
  tb.play1(card_04a);
  ASSERT_TRUE(tb.until([&] { return tb.last(DealEvent::Draw) != nullptr; }));
  const DealEvent* waste = tb.last(DealEvent::Waste);
  const DealEvent* draw = tb.last(DealEvent::Draw);
  ASSERT_TRUE(waste);
  EXPECT_EQ(draw->frame - waste->frame, 30);
  EXPECT_EQ(draw->seat, 2);
  CardId drawn = draw->cards[0];
  EXPECT_EQ(tb.g().pile_f.size(), wasteBefore + 4 - 1);
  EXPECT_EQ(tb.c(drawn)->p, 2);
  // khich is 1 while the drawn card is on its way and back at 0 by the time it is played as the
  // fifth card.
  EXPECT_EQ(tb.c(drawn)->khich, 1);

  ASSERT_TRUE(tb.until([&] { return tb.plays().size() == 5; }));
  EXPECT_TRUE(seat_in_play(tb.w(), 2));
  EXPECT_EQ(tb.plays()[4].seat, 2);
  EXPECT_EQ(tb.plays()[4].cards[0], drawn);
  EXPECT_EQ(tb.c(drawn)->khich, 0);
}

// The draw of the previous test with seat 1 as the winner, so nothing is played until the card is
// tapped. It must have arrived, stand alone in pile1 and lie low enough on the screen to be hit.
TEST(Rules, SeatOnesDrawnCardCrossesTheMiddleIntoItsFan) {
  Table tb;
  tb.lay({{{card_13a}, {card_02a, card_05b}, {card_03a, card_06b}, {card_04a, card_07b}}});
  tb.leadBy(1);
  tb.play1(card_13a);
  ASSERT_TRUE(tb.until([&] { return tb.last(DealEvent::Draw) != nullptr; }));
  Card* drawn = tb.c(tb.last(DealEvent::Draw)->cards[0]);
  ASSERT_TRUE(tb.until([&] { return drawn->khich == 0; }, 200));
  EXPECT_EQ(drawn->p, 1);
  EXPECT_EQ(drawn->dead, 0);
  EXPECT_EQ(tb.g().pile1, std::vector<EntityId>{drawn->id()});
  ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }));
  EXPECT_GT(drawn->y, 530);
  tb.tapCard(drawn->card);
  ASSERT_TRUE(tb.until([&] { return tb.plays().size() == 5; }, 5));
  EXPECT_EQ(tb.plays()[4].cards[0], drawn->card);
}

// Seat 3 throws its only card on seat 2's lead. The pick-up goes to seat 2, and seat 3, left with
// nothing, leaves the deal: max_turns falls to 3 and BABBU drops out of the names.
TEST(Rules, LastCardATholaGetsAway) {
  Table tb;
  tb.lay({{{card_03a, card_04b}, {card_05a, card_09a}, {card_07c}, {card_02a, card_03b}}});
  tb.leadBy(2);
  ASSERT_TRUE(tb.until([&] { return tb.g().rounds == 2; }));
  EXPECT_EQ(tb.last(DealEvent::Pickup)->seat, 2);
  ASSERT_TRUE(tb.last(DealEvent::Away));
  EXPECT_EQ(tb.last(DealEvent::Away)->seat, 3);
  EXPECT_FALSE(seat_in_play(tb.w(), 3));
  EXPECT_EQ(tb.g().max_turns, 3);
  EXPECT_EQ(tb.g().otherPlaying, (std::vector<std::string>{"POPY", "BALLU"}));
}

// Names come from the lists, so two opponents may share one: a seat leaving takes one copy.
TEST(Rules, ASeatLeavingTakesOneCopyOfASharedName) {
  struct Case {
    const char* how;
    Hands hands;
    // Returns void because the ASSERT macros inside the lambdas end with a plain return, which
    // leaves the lambda and not the test.
    std::function<void(Table&)> leave;
  } cases[] = {
      {"got away",
       {{{card_03a, card_04b}, {card_05a, card_09a}, {card_07c}, {card_02a, card_03b}}},
       [](Table& tb) {
         tb.leadBy(2);
         ASSERT_TRUE(tb.until([&] { return tb.g().rounds == 2; }));
       }},
      {"taken",
       // Seat 4 is out, so the right choice is seat 3.
       {{{card_03a, card_04b}, {card_05a, card_09a}, {card_07c, card_08c}, {}}},
       [](Table& tb) {
         tb.seat1WillLead();
         tb.tapOn<o_Take>();
         ASSERT_EQ(tb.count<o_takeCards>(), 1);
         tb.tapOn<o_Yes2>();
         ASSERT_TRUE(tb.until([&] { return tb.count<o_takeCards>() == 0; }, 60));
       }},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.how);
    Table tb;
    tb.g().n3 = "POPY";
    // Seats 2 and 3 are both POPY here. Removing every match would leave only BALLU, so the
    // expected list of POPY and BALLU shows that one copy went.
    tb.g().otherPlaying = {"POPY", "POPY", "BALLU"};
    tb.lay(tc.hands);
    tc.leave(tb);
    EXPECT_FALSE(seat_in_play(tb.w(), 3));
    EXPECT_EQ(tb.g().otherPlaying, (std::vector<std::string>{"POPY", "BALLU"}));
  }
}

// Seats 1 and 3 both play their last card under seat 2's card_13a, so one followed round empties
// two hands. Seat 1 has to be handled first, since the names list is treated differently once it
// is gone.
TEST(Rules, SeatOneAndAComputerSeatEmptyingTogetherSeatOneGoesFirst) {
  Table tb;
  tb.lay({{{card_04a}, {card_13a, card_02b}, {card_02a}, {card_03a, card_05b}}});
  tb.leadBy(2);
  tb.play1(card_04a);
  ASSERT_TRUE(tb.until([&] { return tb.g().rounds == 2; }));
  ASSERT_EQ(tb.countOf(DealEvent::Away), 2);
  std::vector<int> away;
  // All events are walked because last() would show just the second of the two escapes.
  for (auto& e : tb.events)
    if (e.kind == DealEvent::Away) away.push_back(e.seat);
  EXPECT_EQ(away, (std::vector<int>{1, 3}));
  // Seat 1 was gone when seat 3 got away, so seat 3 still counts as beaten.
  EXPECT_EQ(tb.g().otherPlaying, (std::vector<std::string>{"POPY", "BABBU", "BALLU"}));
  EXPECT_EQ(tb.g().gotaway, 1);
  EXPECT_EQ(tb.g().becametamzel, 0);
  EXPECT_EQ(tb.ini.get("records.ini", "Records", "gotaway"), "1");
  // The records must show one deal played, one escape and no loss for seat 1, in the file as well
  // as in the state.
  EXPECT_EQ(tb.ini.get("records.ini", "Records", "tamziself"), "0");
  EXPECT_EQ(tb.ini.get("records.ini", "Records", "gplayed"), "1");
  EXPECT_EQ(tb.g().max_turns, 2);
}

// Seats 1 and 3 start empty, so a full round is two cards. Seat 2 wins with card_09a over
// card_05a, then leads card_03b, which seat 4 cannot follow. Seat 4's thola empties its hand, and
// seat 2 is left alone with the cards.
TEST(Rules, TwoSeatsInPlayUntilOneIsLeftAndLoses) {
  Table tb;
  tb.lay({{{}, {card_09a, card_03b}, {}, {card_05a, card_07c}}});
  EXPECT_EQ(tb.g().max_turns, 2);
  tb.leadBy(2);
  ASSERT_TRUE(tb.until([&] { return tb.last(DealEvent::Waste) != nullptr; }));
  EXPECT_EQ(tb.last(DealEvent::Waste)->cards, (std::vector<CardId>{card_09a, card_05a}));

  ASSERT_TRUE(tb.until([&] { return tb.last(DealEvent::Pickup) != nullptr; }));
  EXPECT_EQ(tb.plays().back().place, 2);
  EXPECT_EQ(tb.plays().back().how, "thola");
  EXPECT_EQ(tb.last(DealEvent::Pickup)->seat, 2);

  ASSERT_TRUE(tb.until([&] { return tb.last(DealEvent::End) != nullptr; }));
  EXPECT_EQ(tb.last(DealEvent::End)->seat, 2);
  EXPECT_EQ(tb.last(DealEvent::Away)->seat, 4);
  // The last seat's turn comes 30 frames after the round opens and ends the deal 20 later.
  EXPECT_EQ(tb.last(DealEvent::End)->frame - tb.last(DealEvent::Away)->frame, 30 + 20);
  EXPECT_EQ(tb.g().tamzel, "POPY#is#TAMZEL");
  EXPECT_EQ(tb.seatsLeftAtEnd, 1);
  EXPECT_EQ(tb.w().screenName(), "rResult");
}

TEST(Rules, WasteMarkerGoesWithTheLastCardAndComesBack) {
  Table tb;
  // All 52 cards in hands: the waste pile is empty while its marker stands.
  tb.lay({{{card_09b, card_10b, card_11b, card_12b, card_13b, card_01b, card_10c, card_11c,
            card_12c, card_13c, card_01c, card_13d, card_01d},
           {card_01a, card_02a, card_03a, card_04a, card_02b, card_02c, card_03c, card_04c,
            card_05c, card_06c, card_07c, card_08c, card_09c},
           {card_03b, card_04b, card_02d, card_03d, card_04d, card_05d, card_06d, card_07d,
            card_08d, card_09d, card_10d, card_11d, card_12d},
           {card_05a, card_06a, card_07a, card_08a, card_09a, card_10a, card_11a, card_12a,
            card_13a, card_05b, card_06b, card_07b, card_08b}}});
  ASSERT_TRUE(tb.g().pile_f.empty());
  ASSERT_TRUE(seat_in_play(tb.w(), kWaste));
  tb.leadBy(2);
  ASSERT_TRUE(tb.until([&] { return tb.g().rounds == 2; }));
  EXPECT_TRUE(tb.playedBy(3, card_12d));
  // The marker is asked for with the same call as a seat's, with kWaste in place of the seat
  // number. It goes when a round ends in a pick-up while the pile is empty.
  EXPECT_FALSE(seat_in_play(tb.w(), kWaste));

  // Seat 3 lacks suit 1 and the last off-suit card came on suit 1: seat 2 walks past its four
  // cards of suit 1, five frames each.
  ASSERT_TRUE(tb.until([&] { return tb.plays().size() == 3; }));
  EXPECT_EQ(tb.plays()[2].cards[0], card_02b);
  // The sum is 130 frames: 110 of fixed waits and 20 for the four cards passed over.
  EXPECT_EQ(tb.plays()[2].frame - tb.last(DealEvent::Pickup)->frame, 50 + 30 + 30 + 4 * 5);
  // Every hand holds suit b, so this round is followed to the end and its four cards become the
  // new pile.
  tb.play1(card_13b);
  ASSERT_TRUE(tb.until([&] { return tb.last(DealEvent::Waste) != nullptr; }));
  EXPECT_TRUE(seat_in_play(tb.w(), kWaste));
  EXPECT_EQ(tb.g().pile_f.size(), 4u);
}

}  // namespace
}  // namespace tz::test
