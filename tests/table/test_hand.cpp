// The local player's fan and its press-and-release play.
#include <cmath>
#include <functional>

#include "table/Marks.h"
#include "tests/table/TableFixture.h"

namespace tz::test {
namespace {

const std::vector<CardId> kSpread = {
    card_02a, card_05a, card_09a, card_03b, card_08b, card_04c, card_11c, card_06d, card_10d,
    card_12d, card_13d, card_07a, card_12b, card_01a, card_05c, card_09c, card_02b, card_13c,
    card_07d, card_04d, card_11a, card_06b, card_10b, card_02c, card_08c, card_11d};

double fan_radius(Card* c) {
  return std::hypot(c->x - c->xx, c->y - c->yy);
}

// Seat 1 is to follow a lead of card_06a by seat 4, holding `mine`.
void to_follow(Table& tb, std::vector<CardId> mine) {
  tb.lay({{mine, {card_03d, card_13b}, {card_04d, card_07d}, {card_06a}}});
  tb.leadBy(4);
  ASSERT_TRUE(tb.until([&] { return tb.plays().size() == 1 && tb.myTurn(); }));
}

// A card woken from a long sleep works out the easing it slept through in one go: it must land
// where easing frame by frame would have brought it, or it would jump.
TEST(Hand, TheDrawnPlaceEasesATenthAFrameAndASleepCatchesUpExactly) {
  for (uint64_t n : {1u, 2u, 9u, 149u, 150u, 151u, 1000u}) {
    Card::Ease byFrame, atOnce;
    byFrame.put(-300.5);
    atOnce.put(-300.5);
    for (uint64_t i = 0; i < n; ++i) byFrame.toward(812.25);
    atOnce.toward(812.25);
    if (n > 1) atOnce.toward(812.25, n - 1);
    EXPECT_EQ(byFrame.at, atOnce.at) << n << " frames";
  }
  Card::Ease e;
  e.put(0);
  e.toward(100);
  EXPECT_DOUBLE_EQ(e.at, 10);
  e.toward(100);
  EXPECT_DOUBLE_EQ(e.at, 19);
  e.toward(100, 500);
  EXPECT_EQ(e.at, 100) << "it gets there, not only near";
  // A new target, or easing again after a hold, starts from where it is drawn.
  e.toward(0);
  EXPECT_DOUBLE_EQ(e.at, 90);
  e.hold();
  e.toward(0);
  EXPECT_DOUBLE_EQ(e.at, 81);
}

TEST(Hand, FanSpreadsByCountAndStaysWithin37Degrees) {
  struct Case {
    size_t n;
    double angDiff, firstAngle;
  } cases[] = {
      {1, 3.1, 90},
      {5, 3.1, 90 + 3.1 * 2},
      {13, 3.1, 108.6},
      {14, 18.6 * 2 / 13, 108.6},
      {26, 18.6 * 2 / 25, 108.6},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.n);
    Table tb;
    std::vector<CardId> mine(kSpread.begin(), kSpread.begin() + long(tc.n));
    tb.lay({{mine, {card_03a}, {card_04a}, {card_06a}}});
    Card* first = tb.c(mine.front());
    Card* lastCard = tb.c(mine.back());
    EXPECT_NEAR(first->ang_diff, tc.angDiff, 1e-9);
    EXPECT_NEAR(first->card_ang, tc.firstAngle, 1e-9);
    EXPECT_NEAR(first->fanAngle, tc.firstAngle, 1e-9);
    // Centred on the vertical through the middle of the table.
    EXPECT_NEAR(lastCard->fanAngle, 180 - tc.firstAngle, 1e-9);
    EXPECT_NEAR(first->x + lastCard->x, kTableW, 1e-6);
    EXPECT_NEAR(fan_radius(first), 1270, 1e-6);
  }
}

TEST(Hand, OtherHandsLieInColumnsAndARow) {
  Table tb;
  tb.lay({{{card_02a}, {card_03a, card_04a}, {card_05a, card_06a, card_07a}, {card_08a}}});
  EXPECT_EQ(tb.c(card_03a)->x, 552);
  EXPECT_EQ(tb.c(card_04a)->y, kTableH / 2 - 5 + 5);
  EXPECT_EQ(tb.c(card_05a)->x, kTableW / 2 - 7.5);
  EXPECT_EQ(tb.c(card_07a)->y, 70);
  EXPECT_EQ(tb.c(card_08a)->x, kTableW - 552);
  EXPECT_EQ(tb.c(card_08a)->y, kTableH / 2 - 2.5);
}

TEST(Hand, LedSuitStandsOutOnlyWhileFollowing) {
  Table tb;
  to_follow(tb, {card_02a, card_03b, card_09a, card_04c});
  tb.step();
  for (CardId id : {card_02a, card_09a}) EXPECT_NEAR(fan_radius(tb.c(id)), 1290, 1e-6);
  for (CardId id : {card_03b, card_04c}) EXPECT_NEAR(fan_radius(tb.c(id)), 1270, 1e-6);

  Table lead;
  lead.lay({{{card_02a, card_03b, card_09a}, {card_06a}, {card_03d}, {card_04d}}});
  lead.leadBy(1);
  ASSERT_TRUE(lead.until([&] { return lead.myTurn(); }));
  lead.step(3);
  for (CardId id : {card_02a, card_03b, card_09a}) EXPECT_NEAR(fan_radius(lead.c(id)), 1270, 1e-6);
}

TEST(Hand, CardsReactOnlyOnTheTurnAndBelowTheLine) {
  Table tb;
  tb.lay({{{card_02a, card_05a, card_09a}, {card_06a}, {card_03d}, {card_04d}}});
  double px, py;
  ASSERT_TRUE(reachable_point(tb.w(), tb.c(card_05a), px, py));
  tb.press(px, py);
  EXPECT_EQ(tb.g().on_click, 0u);
  EXPECT_EQ(tb.c(card_05a)->selected, 0);
  tb.release(px, py);

  tb.leadBy(1);
  ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }));
  // A card above the line (on its way into the hand, say) cannot be chosen.
  Card* high = tb.c(card_09a);
  high->y = 520;
  double hx, hy;
  ASSERT_TRUE(reachable_point(tb.w(), high, hx, hy));
  tb.press(hx, hy);
  EXPECT_EQ(tb.g().on_click, 0u);
  tb.release(hx, hy);
  tb.step(40);
  EXPECT_TRUE(tb.plays().empty());

  tb.press(px, py);
  EXPECT_EQ(tb.g().on_click, tb.c(card_05a)->id());
  EXPECT_EQ(tb.c(card_05a)->selected, 1);
  tb.step(10);
  EXPECT_LT(tb.c(card_05a)->drawY(), tb.c(card_05a)->y - 30);  // risen
  tb.release(px, py);
  ASSERT_TRUE(tb.until([&] { return !tb.plays().empty(); }, 5));
  EXPECT_EQ(tb.plays()[0].cards[0], card_05a);
  EXPECT_EQ(tb.g().pick, 0);
  EXPECT_EQ(tb.g().your_turn, 0);
}

TEST(Hand, OverlappingCardsChooseTheFrontOne) {
  Table tb;
  std::vector<CardId> mine(kSpread.begin(), kSpread.begin() + 13);
  tb.lay({{mine, {card_03a}, {card_04a}, {card_06a}}});
  tb.leadBy(1);
  ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }));
  Card* back = tb.c(mine[5]);
  Card* front = tb.c(mine[6]);
  // Halfway between the two centres lies inside both.
  double px = (back->x + front->x) / 2, py = (back->y + front->y) / 2;
  ASSERT_TRUE(back->hit(px, py) && front->hit(px, py));
  EXPECT_LT(front->depth, back->depth);
  tb.press(px, py);
  EXPECT_EQ(tb.g().yid, front->id());
  EXPECT_EQ(back->selected, 0);
}

TEST(Hand, ReleasingElsewherePlaysNothing) {
  struct Case {
    const char* name;
    bool slideOff;  // move off the card while held, then release off it
  } cases[] = {{"released over another card", false}, {"slid off the card", true}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Table tb;
    tb.lay({{{card_02a, card_05a, card_09a}, {card_06a}, {card_03d}, {card_04d}}});
    tb.leadBy(1);
    ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }));
    double ax, ay, bx, by;
    ASSERT_TRUE(reachable_point(tb.w(), tb.c(card_02a), ax, ay));
    ASSERT_TRUE(reachable_point(tb.w(), tb.c(card_09a), bx, by));
    tb.press(ax, ay);
    ASSERT_EQ(tb.g().on_click, tb.c(card_02a)->id());
    if (tc.slideOff) {
      bx = kTableW / 2, by = 300;
      tb.move(bx, by);
      EXPECT_EQ(tb.g().on_click, 0u);
      EXPECT_EQ(tb.c(card_02a)->selected, 0);
    }
    tb.release(bx, by);
    tb.step(60);
    EXPECT_TRUE(tb.plays().empty());
    EXPECT_EQ(tb.g().pile1.size(), 3u);
    EXPECT_EQ(tb.g().pick, 1);
  }
}

TEST(Hand, CardOfAnotherSuitIsRefusedWhileTheLedSuitIsHeld) {
  Table tb;
  to_follow(tb, {card_03a, card_07b, card_09c});
  Card* wrong = tb.c(card_07b);
  double px, py;
  ASSERT_TRUE(reachable_point(tb.w(), wrong, px, py));
  tb.press(px, py);
  tb.step(10);
  tb.release(px, py);
  tb.step();  // the controller checks the card on the frame after the release
  ASSERT_EQ(tb.count<oWrong>(), 1);
  EXPECT_EQ(tb.find<oWrong>()->x, px);
  EXPECT_EQ(tb.find<oWrong>()->y, py);
  EXPECT_EQ(tb.g().pcard, -1);
  EXPECT_EQ(tb.plays().size(), 1u);
  EXPECT_EQ(tb.g().pile1.size(), 3u);

  // The chosen card stays up a while, then sinks back; the mark goes after 50 frames.
  tb.step(10);
  EXPECT_EQ(wrong->selected, 1);
  EXPECT_LT(wrong->drawY(), wrong->y - 20);
  tb.step(10);
  EXPECT_EQ(wrong->selected, 0);
  tb.step(29);
  EXPECT_NEAR(wrong->drawY(), wrong->y, 1);
  EXPECT_EQ(tb.count<oWrong>(), 1);
  tb.step();
  EXPECT_EQ(tb.count<oWrong>(), 0);

  // The turn started over: the led suit is accepted.
  ASSERT_TRUE(tb.myTurn());
  tb.tapCard(card_03a);
  ASSERT_TRUE(tb.until([&] { return tb.plays().size() == 2; }, 10));
  EXPECT_EQ(tb.plays()[1].cards[0], card_03a);
  EXPECT_EQ(tb.plays()[1].how, "follow");
}

TEST(Hand, WithoutTheLedSuitAnyCardIsATholaAtOnce) {
  Table tb;
  to_follow(tb, {card_07b, card_09c, card_05d});
  tb.tapCard(card_09c);
  ASSERT_TRUE(tb.until([&] { return tb.plays().size() == 2; }, 10));
  EXPECT_EQ(tb.plays()[1].how, "thola");
  EXPECT_EQ(tb.count<oWrong>(), 0);
  EXPECT_EQ(tb.g().thisDealTholaGiven, 1);
  EXPECT_EQ(tb.t->tp11, 1);
}

// A quick hand chooses again while the check of its last choice is still walking the hand: the
// new choice is checked from the start, and neither scan can run past the hand and lock it.
TEST(Hand, AChoiceDuringAScanIsCheckedFromTheStart) {
  const std::vector<CardId> withLed = {card_02a, card_04c, card_05a, card_03b,
                                       card_08a, card_09c, card_12a};
  const std::vector<CardId> noLed = {card_02b, card_04c, card_07b, card_09c, card_11d};
  struct Case {
    const char* name;
    std::vector<CardId> mine;
    std::function<void(Table&)> before;  // up to the moment of the last choice
    CardId last;
    int frames;  // from the release of the last choice to its play: one frame a card passed
                 // over, from the frame after the release (and one more for another suit)
    const char* how;
  } cases[] = {
      {"a led-suit card left of the one being looked for", withLed,
       [](Table& tb) {
         tb.tapCard(card_12a);
         ASSERT_TRUE(tb.until([&] { return tb.g().i >= 3; }, 10));
       },
       card_05a, 3, "follow"},
      {"a refused card in between", withLed,
       [](Table& tb) {
         tb.tapCard(card_12a);
         ASSERT_TRUE(tb.until([&] { return tb.g().i >= 3; }, 10));
         tb.tapCard(card_04c);
         tb.step();
         EXPECT_EQ(tb.count<oWrong>(), 1);
         ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }, 10));
       },
       card_02a, 1, "follow"},
      {"another suit, a tap on the felt, then a card left of it", noLed,
       [](Table& tb) {
         tb.tapCard(card_11d);
         ASSERT_TRUE(tb.until([&] { return tb.t->k >= 2; }, 10));
         tb.tap(300, 300);
         ASSERT_EQ(tb.g().pick, 1);
       },
       card_04c, 3, "thola"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Table tb;
    to_follow(tb, tc.mine);
    tc.before(tb);
    ASSERT_EQ(tb.plays().size(), 1u);
    tb.tapCard(tc.last);
    int at = -1;
    for (int f = 0; f <= 20 && at < 0; ++f) {
      if (tb.plays().size() > 1)
        at = f;
      else
        tb.step();
    }
    EXPECT_EQ(at, tc.frames);
    ASSERT_EQ(tb.plays().size(), 2u);
    EXPECT_EQ(tb.plays()[1].seat, 1);
    EXPECT_EQ(tb.plays()[1].cards[0], tc.last);
    EXPECT_EQ(tb.plays()[1].how, tc.how);
    EXPECT_EQ(tb.g().pile1.size(), tc.mine.size() - 1);
  }
}

TEST(Hand, FacesForSeatOneAndTheTableBacksForTheRest) {
  Table tb;
  tb.lay({{{card_02a, card_05a}, {card_06a, card_07a}, {card_03d}, {card_04d}}});
  SpriteId face = tb.sprites.find("sCards"), back = tb.sprites.find("sCardBack");
  int faces = 0, backs = 0, small = 0;
  for (auto& it : tb.drawn().items) {
    if (it.op != RecordingCanvas::Op::Sprite) continue;
    faces += it.sprite == face;
    backs += it.sprite == back;
    small += it.sprite == back && it.xscale == 0.7 && it.angle == 90;
  }
  EXPECT_EQ(faces, 2);
  EXPECT_EQ(backs, 52 - 2);
  EXPECT_EQ(small, 52 - 6);  // the waste pile
}

}  // namespace
}  // namespace tz::test
