// The end of a deal: the last seat holding cards, Skip, the quit question, the result screen.
#include <set>

#include "shell/Decor.h"
#include "shell/Menu.h"
#include "tests/table/TableFixture.h"

namespace tz::test {
namespace {

// Seat 1 plays its last card in a followed round it does not win; seat 4 empties with it.
void get_away(Table& tb) {
  // All four seats hold a card of the led suit, so the round is followed through, and 09a at seat
  // 3 is the highest. Seats 2 and 3 keep two cards each, so the deal is still undecided when Skip
  // appears.
  tb.lay(
      {{{card_02a}, {card_05a, card_03c, card_08d}, {card_09a, card_04c, card_09d}, {card_04a}}});
  tb.leadBy(1);
  tb.play1(card_02a);
  ASSERT_TRUE(tb.until([&] { return tb.count<oSkip>() == 1; }));
}

// Press and release each step one frame, so the answer has been handled by the time this returns
// and callers check the screen without waiting.
void tap_yes(Table& tb) {
  o_Yes3* yes = tb.find<o_Yes3>();
  ASSERT_TRUE(yes);
  tb.tap(yes->x, yes->y);
}

TEST(EndOfDeal, TheLastSeatHoldingCardsLoses) {
  struct Case {
    int seat;
    const char* tamzel;
  } cases[] = {{1, "YOU#are#TAMZEL"}, {3, "BABBU#is#TAMZEL"}, {4, "BALLU#is#TAMZEL"}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.seat);
    Table tb;
    // The three seats left empty are out of play from the start, because lay() removes their
    // markers.
    Hands hands{};
    hands[size_t(tc.seat - 1)] = {card_07b, card_02c};
    tb.lay(hands);
    tb.leadBy(tc.seat);
    // The limit is 100 frames, not the default 3000: the deal has to end when the leader's timer
    // fires, before a card is played, hence no Play events below.
    ASSERT_TRUE(tb.until([&] { return tb.w().screenName() == "rResult"; }, 100));
    EXPECT_EQ(tb.g().tamzel, tc.tamzel);
    EXPECT_EQ(tb.countOf(DealEvent::Play), 0);
  }
}

TEST(EndOfDeal, SkipDrawsTheLoserFromThoseStillPlayingWhenYouGotAway) {
  // Collects the loser's name from each seed; the draw is random, so only the whole set shows who
  // can be drawn.
  std::set<std::string> losers;
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    Table tb;
    get_away(tb);
    oSkip* skip = tb.find<oSkip>();
    EXPECT_EQ(skip->x, 1210);
    EXPECT_EQ(skip->y, 345);  // under the right seat's name, clear of its face
    EXPECT_EQ(skip->txt, "Skip");
    // Seat 4 got away in the same round, after seat 1: its player is still listed.
    EXPECT_FALSE(seat_in_play(tb.w(), 4));
    EXPECT_EQ(tb.g().otherPlaying.size(), 3u);
    // Tapped twice on purpose: the second tap must not open a second question over the first.
    tb.tap(skip->x, skip->y);
    tb.tap(skip->x, skip->y);
    ASSERT_EQ(tb.count<oQuit>(), 1);
    EXPECT_EQ(tb.find<oQuit>()->text, "Do you want to#SKIP?");
    // Seeded just before Yes, so the draw depends on this seed and not on the random numbers used
    // while the round was played.
    tb.random.setSeed(seed);
    tap_yes(tb);
    ASSERT_EQ(tb.w().screenName(), "rResult");
    const std::string& t = tb.g().tamzel;
    // The suffix "#is#TAMZEL" is 10 characters, so "POPY#is#TAMZEL" (14) leaves "POPY". A shorter
    // text would make size() - 10 wrap around, and an equal length would mean an empty name.
    ASSERT_GT(t.size(), 10u);
    ASSERT_EQ(t.substr(t.size() - 10), "#is#TAMZEL");
    losers.insert(t.substr(0, t.size() - 10));
    EXPECT_EQ(tb.g().otherPlaying.size(), 3u);
    ASSERT_TRUE(tb.last(DealEvent::End));
    EXPECT_EQ(tb.last(DealEvent::End)->tamzel, t);
  }
  // BALLU must turn up too, although seat 4 is already out: the draw goes by the listed opponents,
  // not by the cards held.
  EXPECT_EQ(losers, (std::set<std::string>{"POPY", "BABBU", "BALLU"}));
}

// A table entered without its opponents listed: the loser comes from the seats still in play,
// and nobody is listed for the deal score afterwards.
TEST(EndOfDeal, SkipWithNobodyListedDrawsFromTheSeatsInPlay) {
  Table tb;
  get_away(tb);
  // Cleared only now, since the fixture lists all three opponents when it is built.
  tb.g().otherPlaying.clear();
  tb.tap(1210, 345);
  tap_yes(tb);
  ASSERT_EQ(tb.w().screenName(), "rResult");
  // Seat 4 emptied its hand in get_away(), so BALLU cannot be drawn here. No seed is set, so
  // either remaining seat will do.
  EXPECT_TRUE(tb.g().tamzel == "POPY#is#TAMZEL" || tb.g().tamzel == "BABBU#is#TAMZEL")
      << tb.g().tamzel;
  EXPECT_TRUE(tb.g().otherPlaying.empty());
}

TEST(EndOfDeal, GivingUpWhileHoldingCardsMakesYouTamzel) {
  Table tb;
  tb.lay({{{card_02a, card_09b}, {card_05a, card_03c}, {card_13a, card_04c}, {card_08a}}});
  tb.leadBy(1);
  ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }));
  oBacktoMenu* back = tb.find<oBacktoMenu>();
  ASSERT_TRUE(back);
  tb.tap(back->x, back->y);
  ASSERT_EQ(tb.count<oQuit>(), 1);
  EXPECT_EQ(tb.find<oQuit>()->text, "Do you want to#Go Back?");
  EXPECT_TRUE(tb.g().pause);
  tap_yes(tb);
  EXPECT_EQ(tb.w().screenName(), "rResult");
  EXPECT_EQ(tb.g().tamzel, "YOU#are#TAMZEL");
  EXPECT_TRUE(tb.g().otherPlaying.empty());
  EXPECT_EQ(tb.last(DealEvent::End)->seat, 1);
}

TEST(EndOfDeal, NoClosesTheQuestionAndTheDealWentOnBehindIt) {
  Table tb;
  // Every other seat holds a card of suit b, so the 09b played below is followed and no thola
  // disturbs the round.
  tb.lay(
      {{{card_02a, card_09b}, {card_05b, card_03c}, {card_13b, card_04c}, {card_08b, card_02d}}});
  tb.leadBy(1);
  ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }));
  tb.tap(tb.find<oBacktoMenu>()->x, tb.find<oBacktoMenu>()->y);
  ASSERT_EQ(tb.count<oQuit>(), 1);

  // drawn() also advances the game by one frame, and the next call clears the canvas that q points
  // into.
  auto& seen = tb.drawn();
  const auto* q = seen.findText("Do you want to#Go Back?");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->x, kTableW / 2);
  EXPECT_EQ(q->y, kTableH / 2 - 40 - 50);  // lifted clear of the turn box
  EXPECT_EQ(q->font, fonts::cooper22);
  EXPECT_EQ(q->sep, 40);
  EXPECT_EQ(q->wrap, 300);
  EXPECT_EQ(tb.find<o_Yes3>()->x, kTableW / 2 + 60);
  EXPECT_EQ(tb.find<o_No>()->x, kTableW / 2 - 60);
  EXPECT_TRUE(seen.hasText("Yes"));
  EXPECT_TRUE(seen.hasText("No"));

  // The cards stay playable and the computer seats go on while it is open.
  tb.tapCard(card_09b);
  ASSERT_TRUE(tb.until([&] { return tb.plays().size() == 3; }));
  EXPECT_EQ(tb.plays()[2].seat, 3);
  o_No* no = tb.find<o_No>();
  tb.tap(no->x, no->y);
  // Counts cannot be negative, so a sum of zero means that the board and both its buttons are
  // gone.
  EXPECT_EQ(tb.count<oQuit>() + tb.count<o_Yes3>() + tb.count<o_No>(), 0);
  EXPECT_FALSE(tb.g().pause);
  EXPECT_EQ(tb.w().screenName(), "room0");
  EXPECT_EQ(tb.g().tamzel, "You");
  EXPECT_EQ(tb.g().otherPlaying.size(), 3u);
  EXPECT_EQ(tb.plays()[0].cards[0], card_09b);
  EXPECT_EQ(tb.g().pile1.size(), 1u);
  EXPECT_EQ(tb.countOf(DealEvent::End), 0);
}

TEST(EndOfDeal, TheBackKeyAsksAndYesLeavesTheTableCountedAsLost) {
  Table tb;
  // Entering the table already books the deal as played and lost, before any card moves. Leaving
  // halfway therefore needs no further counting, and both records below stay at 1.
  EXPECT_EQ(tb.g().gamesplayed, 1);
  EXPECT_EQ(tb.g().becametamzel, 1);
  tb.keyUp(key::Back);
  EXPECT_EQ(tb.w().screenName(), "room0");
  ASSERT_NE(tb.find<oQuit>(), nullptr);
  EXPECT_TRUE(tb.drawn().hasText("Do you want to#Go Back?"));
  tb.tapOn<o_Yes3>();
  EXPECT_EQ(tb.w().screenName(), "rResult");
  EXPECT_EQ(tb.ini.get("records.ini", "Records", "gplayed"), "1");
  EXPECT_EQ(tb.ini.get("records.ini", "Records", "tamziself"), "1");
}

TEST(EndOfDeal, TheResultBannerStoresTheRecordsAndOffersContinueAfter45Frames) {
  Scenario s;
  GameState& g = s.g();
  // The totals differ from one another, so a value stored under the wrong key shows up. They are
  // set before entering because the records are checked with no frame stepped in between.
  g.gamesplayed = 12, g.gotaway = 5, g.becametamzel = 7, g.tholagivenTotal = 9;
  g.tholatakenTotal = 4, g.score = 1250;
  g.tamzel = "BABBU#is#TAMZEL";
  s.enter("rResult");
  const struct {
    const char* key;
    const char* value;
  } stored[] = {{"gplayed", "12"},   {"gotaway", "5"},    {"tamziself", "7"},
                {"tholagiven", "9"}, {"tholataken", "4"}, {"scores", "1250"}};
  for (const auto& r : stored) EXPECT_EQ(s.ini.get("records.ini", "Records", r.key), r.value);

  auto& seen = s.drawn();
  const RecordingCanvas::Item* banner = nullptr;
  for (auto& it : seen.items)
    if (it.op == RecordingCanvas::Op::Text && it.text == "BABBU#is#TAMZEL") banner = &it;
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->x, 512);
  EXPECT_EQ(banner->y, 832 / 2 - 70);
  EXPECT_EQ(banner->font, fonts::cooper40);
  EXPECT_EQ(banner->color, col::yellow);

  // drawn() above was frame 1, so these 43 make 44 with no button yet, and the single step after
  // them is the 45th.
  s.step(43);
  EXPECT_EQ(s.count<oContinue>(), 0);
  s.step();
  ASSERT_EQ(s.count<oContinue>(), 1);
  EXPECT_EQ(s.find<oContinue>()->x, 512);
  EXPECT_EQ(s.find<oContinue>()->y, 576);
  s.tapOn<oContinue>();
  s.step();
  EXPECT_EQ(s.w().screenName(), "rThisDealScores");
}

// The result board tells the deal: who got away in which order and the tholas; the player's
// own getaway is celebrated, a loss is not.
TEST(EndOfDeal, TheResultBoardTellsWhoGotAwayInOrderAndCelebratesYourGetaway) {
  {
    Table tb;
    get_away(tb);  // seat 1 and seat 4 empty in the same round
    // Set by hand, since a round in which everyone follows gives no thola. Two different numbers
    // reveal given and taken being swapped.
    tb.g().thisDealTholaGiven = 2;
    tb.g().thisDealTholaTaken = 1;
    tb.tap(tb.find<oSkip>()->x, tb.find<oSkip>()->y);
    tap_yes(tb);
    tb.step();
    ASSERT_EQ(tb.w().screenName(), "rResult");
    EXPECT_EQ(tb.g().awayOrder, (std::vector<std::string>{"YOU", "BALLU"}));
    auto& seen = tb.drawn();
    EXPECT_TRUE(seen.hasText("Got away:  1. YOU   2. BALLU"));
    EXPECT_TRUE(seen.hasText("Tholas given: 2    Tholas taken: 1"));
    EXPECT_EQ(tb.count<oSparklesCont>(), 1);
  }
  {
    Table tb;
    // Seats 2 to 4 are empty from the start and never played a last card, so they must not be
    // listed as having got away.
    tb.lay({{{card_07b, card_02c}, {}, {}, {}}});
    tb.leadBy(1);
    ASSERT_TRUE(tb.until([&] { return tb.w().screenName() == "rResult"; }, 100));
    EXPECT_TRUE(tb.drawn().hasText("Nobody got away"));
    EXPECT_EQ(tb.count<oSparklesCont>(), 0);
  }
}

}  // namespace
}  // namespace tz::test
