// Taking a neighbour's hand while about to lead.
#include "scores/Stats.h"
#include "shell/Menu.h"
#include "tests/table/TableFixture.h"

namespace tz::test {
namespace {

// Drives the offer to take a neighbour's whole hand on a simulated table, from the lead that
// raises it to the statistics it leaves behind. Each test lays four hands, brings seat 1 to its
// lead, opens the dialog and then picks a side, closes it or taps elsewhere. The helpers must run
// in that order, because the dialog is opened by tapping the offer, which has to be up first. The
// checks read the table's shared state: the piles, the seats still in play, the recorded events
// and pick, which is 3 while the dialog is open and 1 once seat 1 may play.
const std::vector<CardId> kSeven = {card_13b, card_02b, card_09c, card_04a,
                                    card_11d, card_06c, card_03b};

// Seat 1 is about to lead with the offer up.
void to_lead(Table& tb, const Hands& hands) {
  tb.lay(hands);
  tb.seat1WillLead();
  ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }));
}

// The tap uses the fixed point that the first test pins as the offer's position, so moving the
// offer means changing both. A failed ASSERT here returns from this helper only, and the calling
// test runs on.
void open_dialog(Table& tb) {
  ASSERT_EQ(tb.count<o_Take>(), 1);
  tb.tap(1210, 345);
  ASSERT_EQ(tb.count<o_takeCards>(), 1);
}

TEST(Take, ChoicesAreTheNeighboursStillInPlay) {
  struct Case {
    const char* out;
    // Indexed by seat number, so slot 0 is unused. The expected left choice is the lowest seat
    // above 1 still in play and the right one the highest: with seat 2 out, 3 and 4.
    bool in[5];
    int left, right;
  } cases[] = {
      {"none", {false, true, true, true, true}, 2, 4},
      {"seat 2", {false, true, false, true, true}, 3, 4},
      {"seat 4", {false, true, true, true, false}, 2, 3},
      {"seat 3", {false, true, true, false, true}, 2, 4},
  };
  const char* names[5] = {"", "YOU", "POPY", "BABBU", "BALLU"};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.out);
    Table tb;
    Hands hands{{{card_02a, card_03a}, {card_04a}, {card_05a}, {card_06a}}};
    // Seats count from 1 and hands from 0, hence s - 1. An empty hand is what puts a seat out, so
    // it must be cleared before the table is laid.
    for (int s = 2; s <= 4; ++s)
      if (!tc.in[s]) hands[size_t(s - 1)].clear();
    to_lead(tb, hands);
    EXPECT_EQ(tb.find<o_Take>()->x, 1210);
    EXPECT_EQ(tb.find<o_Take>()->y, 345);
    open_dialog(tb);
    EXPECT_EQ(tb.g().pick, 3);
    o_Yes* left = tb.find<o_Yes>();
    o_Yes2* right = tb.find<o_Yes2>();
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->target, tc.left);
    EXPECT_EQ(right->target, tc.right);
    EXPECT_EQ(left->txt, names[tc.left]);
    EXPECT_EQ(right->txt, names[tc.right]);
    EXPECT_EQ(left->x, kTableW / 2 - 80);
    EXPECT_EQ(right->x, kTableW / 2 + 80);
    // Each choice carries its player's face.
    int faces[5] = {0, 0, tb.count<oCharacterTake2>(), tb.count<oCharacterTake3>(),
                    tb.count<oCharacterTake4>()};
    // Compares a count with a bool, so a chosen seat needs exactly one face and any other none.
    // With all four in play, seat 3 is in the game but shows no face.
    for (int s = 2; s <= 4; ++s) EXPECT_EQ(faces[s], s == tc.left || s == tc.right) << s;
    auto& seen = tb.drawn();
    EXPECT_TRUE(seen.hasText("Select player to take#cards from"));
    EXPECT_TRUE(seen.hasText(names[tc.left]));
  }
}

TEST(Take, ASevenCardHandComesOverOneCardAFrame) {
  Table tb;
  to_lead(tb, {{{card_12a, card_05d}, kSeven, {card_05a, card_07b}, {card_08a, card_10b}}});
  open_dialog(tb);
  o_Yes* left = tb.find<o_Yes>();
  tb.press(left->x, left->y);
  tb.release(left->x, left->y);
  // Frame numbers below are relative to this release, so it is read before the table steps again.
  uint64_t released = tb.w().frameNo();
  std::vector<uint64_t> arrivals;
  uint64_t markerGone = 0;
  size_t had = tb.g().pile1.size();
  // markerGone doubles as the stop flag, with 0 meaning the seat is still in play. The 60 frames
  // only bound the wait if the seat never goes.
  for (int f = 0; f < 60 && !markerGone; ++f) {
    tb.step();
    // One entry is stored per frame in which the pile grew, so two cards landing together would
    // leave fewer than seven entries and fail the comparison.
    if (tb.g().pile1.size() > had) {
      had = tb.g().pile1.size();
      arrivals.push_back(tb.w().frameNo() - released);
      // Face up at once, still at the seat it came from.
      Card* c = tb.t->card(tb.g().pile1.back());
      EXPECT_EQ(c->p, 1);
      EXPECT_EQ(c->x, 552);
    }
    if (!seat_in_play(tb.w(), 2)) markerGone = tb.w().frameNo() - released;
  }
  EXPECT_EQ(arrivals, (std::vector<uint64_t>{10, 11, 12, 13, 14, 15, 16}));
  // The last card lands on frame 16, and the seat leaves play ten frames after it.
  EXPECT_EQ(markerGone, 26u);
  EXPECT_EQ(tb.g().max_turns, 3);
  EXPECT_EQ(tb.g().otherPlaying, (std::vector<std::string>{"BABBU", "BALLU"}));
  // The two own cards and the seven taken ones are merged and sorted by suit letter, then by rank,
  // so 04a comes before 12a and both before 02b.
  EXPECT_EQ(tb.t->handCards(1),
            (std::vector<CardId>{card_04a, card_12a, card_02b, card_03b, card_13b, card_06c,
                                 card_09c, card_05d, card_11d}));
  EXPECT_EQ(tb.count<o_takeCards>(), 0);
  EXPECT_EQ(tb.count<o_Yes>() + tb.count<o_Yes2>() + tb.count<oCharacterTake2>(), 0);
  EXPECT_EQ(tb.g().pick, 1);
  const DealEvent* take = tb.last(DealEvent::Take);
  ASSERT_TRUE(take);
  EXPECT_EQ(take->seat, 1);
  EXPECT_EQ(take->from, 2);
  // The event keeps the cards in the order they were dealt to seat 2, unlike the sorted hand
  // above.
  EXPECT_EQ(take->cards, kSeven);
  // Also fixes the field order: exactly ten characters come before the event name, and the frame
  // field follows it directly.
  EXPECT_EQ(DealRecorder::json(*take, 1).find("\"ev\":\"take\",\"f\":"), 10u);
  // Laid out on the next frame, then led as usual with the larger hand.
  tb.step();
  EXPECT_GT(tb.t->card(card_13b)->y, 530);
  EXPECT_EQ(tb.g().turn, 1);
  tb.tapCard(card_13b);
  tb.step();
  ASSERT_EQ(tb.plays().size(), 1u);
  EXPECT_EQ(tb.plays()[0].cards[0], card_13b);
}

TEST(Take, AtMostTwoTakesAndNoneWithTwoSeats) {
  Table tb;
  to_lead(tb, {{{card_02a}, {card_04a, card_03c}, {card_05a, card_04c}, {card_06a, card_05c}}});
  // Waits until the dialog is gone, since the transfer runs over several frames. The right choice
  // is seat 4 the first time and seat 3 the second, as seat 4 is then out.
  auto take_right = [&] {
    open_dialog(tb);
    o_Yes2* right = tb.find<o_Yes2>();
    tb.tap(right->x, right->y);
    ASSERT_TRUE(tb.until([&] { return tb.count<o_takeCards>() == 0; }, 60));
  };
  take_right();
  EXPECT_FALSE(seat_in_play(tb.w(), 4));
  tb.seat1WillLead();
  ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }));
  take_right();
  EXPECT_FALSE(seat_in_play(tb.w(), 3));
  EXPECT_EQ(tb.g().max_turns, 2);
  EXPECT_EQ(tb.g().otherPlaying, std::vector<std::string>{"POPY"});
  EXPECT_EQ(tb.countOf(DealEvent::Take), 2);
  // Two seats left: the offer made at the next lead goes at its first frame.
  tb.seat1WillLead();
  EXPECT_EQ(tb.count<o_Take>(), 0);
  ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }));
  EXPECT_EQ(tb.count<o_Take>(), 0);
}

TEST(Take, AnyOtherTapEndsTheOfferWithoutATake) {
  struct Case {
    const char* what;
    std::function<void(Table&)> act;
    // How many plays the action itself should cause: tapping a card ends the offer and still plays
    // that card, so only that case expects one.
    size_t plays;
  } cases[] = {
      {"a card played",
       [](Table& tb) {
         tb.tapCard(card_02a);
         tb.step();
       },
       1},
      {"a tap on the felt", [](Table& tb) { tb.tap(300, 300); }, 0},
      {"the dialog closed",
       [](Table& tb) {
         open_dialog(tb);
         o_exitTake* x = tb.find<o_exitTake>();
         EXPECT_EQ(x->xscale, 0.5);
         EXPECT_EQ(x->x, kTableW / 2 + 150);  // inside the board's corner
         tb.tap(x->x, x->y);
         EXPECT_EQ(tb.count<o_takeCards>(), 0);
         EXPECT_EQ(tb.count<o_Yes>() + tb.count<o_Yes2>() + tb.count<oCharacterTake2>(), 0);
         EXPECT_EQ(tb.g().pick, 1);
       },
       0},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    Table tb;
    to_lead(tb, {{{card_02a, card_09b}, {card_04a, card_03c}, {card_05a}, {card_06a}}});
    tc.act(tb);
    EXPECT_EQ(tb.count<o_Take>(), 0);
    EXPECT_EQ(tb.plays().size(), tc.plays);
    EXPECT_EQ(tb.countOf(DealEvent::Take), 0);
    EXPECT_EQ(tb.g().max_turns, 4);
    // Seat 2 still holds both of its cards, so nothing moved.
    EXPECT_EQ(tb.g().pile2.size(), 2u);
  }
}

// The dialog opened and closed in the frames before seat 1's turn gives the cards back closed:
// seat 1 leads once, when its turn begins, and every seat after it plays.
TEST(Take, ClosingTheDialogGivesBackTheCardsAsTheyWere) {
  struct Case {
    const char* name;
    bool closedAfterTheTurnBegan;
  } cases[] = {{"closed before the turn", false}, {"open when the turn began", true}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Table tb;
    tb.lay(
        {{{card_02a, card_09b}, {card_04b, card_03c}, {card_05b, card_04c}, {card_06b, card_05c}}});
    tb.seat1WillLead();
    // Leaves room to open and close the dialog before the turn begins; otherwise the first case
    // would turn into the second.
    ASSERT_GT(tb.t->timerLeft(1), 20);
    open_dialog(tb);
    if (tc.closedAfterTheTurnBegan) {
      ASSERT_TRUE(tb.until([&] { return tb.g().your_turn == 1; }, 40));
    }
    tb.tapOn<o_exitTake>();
    ASSERT_EQ(tb.count<o_takeCards>(), 0);
    // Frame by frame until the turn: a tap on a card plays nothing.
    for (int f = 0; f < 40 && tb.g().your_turn == 0; ++f) {
      // Closing early must bring back 0, the value from before the turn, and not 1, which belongs
      // to the turn itself.
      EXPECT_EQ(tb.g().pick, 0);
      tb.tapCard(card_09b);
      EXPECT_TRUE(tb.plays().empty());
    }
    ASSERT_EQ(tb.g().your_turn, 1);
    EXPECT_EQ(tb.g().pick, 1);
    tb.tapCard(card_09b);
    ASSERT_TRUE(tb.until([&] { return tb.plays().size() == 4; }, 400));
    for (int place = 1; place <= 4; ++place) {
      // Seat 1 leads, so seat and place agree all the way round. A second lead by seat 1 would
      // show up here at place 2.
      EXPECT_EQ(tb.plays()[size_t(place - 1)].seat, place);
      EXPECT_EQ(tb.plays()[size_t(place - 1)].place, place);
    }
    EXPECT_EQ(tb.plays()[0].cards[0], card_09b);
  }
}

// Faults a quick hand could cause: the dialog opened before the turn began, a second choice
// during the transfer, the close control during it.
TEST(Take, TheDialogHoldsTheTableUntilItsTakeIsDone) {
  Table tb;
  tb.lay({{{card_02a}, {card_04a, card_03c}, {card_05a, card_04c}, {card_06a, card_05c}}});
  tb.seat1WillLead();
  ASSERT_GT(tb.t->timerLeft(1), 0);
  open_dialog(tb);
  ASSERT_TRUE(tb.until([&] { return tb.g().your_turn == 1; }, 40));
  EXPECT_EQ(tb.g().pick, 3);
  double px = 0, py = 0;
  // The point must be found first, or a tap that missed the card would also give no plays and
  // prove nothing.
  ASSERT_TRUE(reachable_point(tb.w(), tb.c(card_02a), px, py));
  tb.tap(px, py);
  EXPECT_EQ(tb.plays().size(), 0u);

  o_Yes* left = tb.find<o_Yes>();
  o_Yes2* right = tb.find<o_Yes2>();
  tb.tap(left->x, left->y);
  // This tap and the one on the close control come while the first choice is being carried out.
  // Neither may count: one take is recorded, seat 2 is emptied and seat 4 stays in.
  tb.tap(right->x, right->y);
  o_exitTake* x = tb.find<o_exitTake>();
  tb.tap(x->x, x->y);
  ASSERT_TRUE(tb.until([&] { return tb.count<o_takeCards>() == 0; }, 60));
  EXPECT_EQ(tb.countOf(DealEvent::Take), 1);
  EXPECT_FALSE(seat_in_play(tb.w(), 2));
  EXPECT_TRUE(seat_in_play(tb.w(), 4));
  EXPECT_EQ(tb.t->handCards(1), (std::vector<CardId>{card_02a, card_04a, card_03c}));
  EXPECT_EQ(tb.g().pick, 1);
  tb.step();
  // Plays a card that came from seat 2, showing that taken cards can be led once the dialog has
  // let go.
  tb.tapCard(card_03c);
  tb.step();
  EXPECT_EQ(tb.plays().size(), 1u);
}

// A take is counted for the statistics with how its deal ended; the next deal starts at none.
TEST(Take, CountsInTheStatisticsWithHowItsDealEnded) {
  Table tb;
  to_lead(tb, {{{card_12a, card_05d}, kSeven, {card_05a, card_07b}, {card_08a, card_10b}}});
  open_dialog(tb);
  o_Yes* left = tb.find<o_Yes>();
  tb.tap(left->x, left->y);
  ASSERT_TRUE(tb.until([&] { return tb.count<o_takeCards>() == 0; }, 60));
  EXPECT_EQ(tb.g().thisDealTakes, 1);
  // The deal ends as it stands, the local player still holding cards: TAMZEL.
  tb.t->setTimer(6, 1);
  tb.step(3);
  ASSERT_EQ(tb.w().screenName(), "rResult");
  tb.step(50);
  tb.tapOn<oContinue>();
  tb.step(15);
  // The figures are read back from the stored file, not from the running game, so this has to
  // follow the result screen and its continue button.
  tb.ini.open(kStatsFile);
  const PlayStats st = read_stats(tb.ini);
  tb.ini.close();
  EXPECT_EQ(st.takes, 1);
  // The single take is filed under one outcome only, so the two outcome counts add up to takes: 1
  // + 0 = 1.
  EXPECT_EQ(st.takesTamzel, 1);
  EXPECT_EQ(st.takesAway, 0);
  // Entering the table again starts a new deal, which clears the per-deal count.
  tb.enter("room0");
  EXPECT_EQ(tb.g().thisDealTakes, 0);
}

}  // namespace
}  // namespace tz::test
