// The table's options: the four-colour deck, the large fan and the game speed change what they
// should and nothing else.
#include "tests/table/TableFixture.h"

namespace tz::test {
namespace {

// Checks that display options alter the drawing and speed alters only the timing. look() lays a
// fixed table, lets seat 2 lead and sums up the drawn sprites in a Shown, so option pairs can be
// compared. play_at() runs a whole seeded deal and keeps its events as text, apart from the frame
// count, so deals at different speeds can be compared line by line.
struct Shown {
  int faces = 0, faces4 = 0;  // face sprites drawn from each deck
  double fanScale = 0;        // seat 1's cards
  double middleScale = 0;     // the card in the middle
};

Shown look(bool four, bool large) {
  Table tb;
  tb.g().options.fourColour = four;
  tb.g().options.largeCards = large;
  tb.lay({{{card_02a, card_09a, card_04c}, {card_05a, card_06b}, {card_07a}, {card_10a}}});
  tb.leadBy(2);
  tb.step(40);
  Shown out;
  const SpriteId plain = tb.w().sprites().find("sCards"), four4 = tb.w().sprites().find("sCards4");
  for (auto& it : tb.drawn().items) {
    if (it.op != RecordingCanvas::Op::Sprite) continue;
    if (it.sprite == plain) ++out.faces;
    if (it.sprite == four4) ++out.faces4;
    // A card has the same frame number in both decks, so this finds it whichever deck is drawn.
    if ((it.sprite == plain || it.sprite == four4) && it.frame == int(card_09a))
      out.fanScale = it.xscale;
    // Seat 1's three cards are ruled out by frame, and the other hands show backs, so the face
    // left over is the card seat 2 led.
    if ((it.sprite == plain || it.sprite == four4) && it.frame != int(card_09a) &&
        it.frame != int(card_02a) && it.frame != int(card_04c))
      out.middleScale = it.xscale;
  }
  return out;
}

TEST(TableOptions, TheDeckAndTheFanChangeAtOnceAndOnlyThemselves) {
  struct Case {
    bool four, large;
    bool drawnFour;
    double fan;
  } cases[] = {{false, false, false, 1},
               {true, false, true, 1},
               {false, true, false, kLargeCard},
               {true, true, true, kLargeCard}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(std::to_string(tc.four) + std::to_string(tc.large));
    Shown s = look(tc.four, tc.large);
    EXPECT_EQ(s.faces4 > 0, tc.drawnFour);
    // Exactly one deck may supply faces; a mix of the two fails here or on the line above.
    EXPECT_EQ(s.faces > 0, !tc.drawnFour);
    EXPECT_DOUBLE_EQ(s.fanScale, tc.fan);
    EXPECT_DOUBLE_EQ(s.middleScale, 1);  // the card seat 2 led stays its size
  }
}

TEST(TableOptions, TheLargeFanIsPressedWhereItIsDrawn) {
  Table tb;
  tb.g().options.largeCards = true;
  tb.lay({{{card_02a, card_09a, card_04c}, {card_05a}, {card_07a}, {card_10a}}});
  tb.seat1WillLead();
  ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }));
  tb.step(60);
  Card* c = tb.c(card_09a);
  // Above the normal card's top edge but inside the large one.
  const double a = c->angle * M_PI / 180;
  // Moves 76 from the centre towards the card's own top edge, following its tilt. At 10 degrees
  // that is about 13 left and 75 up.
  double px = c->x - 76 * std::sin(a), py = c->y - 76 * std::cos(a);
  EXPECT_EQ(tb.w().frontmostAt<Card>(px, py), c);
  tb.press(px, py);
  tb.release(px, py);
  ASSERT_TRUE(tb.until([&] { return tb.playedBy(1, card_09a); }, 30));
}

// One seeded deal at a speed: the plays in order, the loser and the frames it took.
struct Played {
  std::vector<std::string> plays;
  int loser = 0;
  int frames = 0;
};

// The listener writes into out by reference while playDeal runs, so both must live in this
// function. Each line holds kind, seat, round, how and the cards, but no frame number, since that
// differs between speeds.
Played play_at(Speed speed, uint64_t seed) {
  SelfPlay sp(seed);
  sp.state().options.speed = speed;
  Played out;
  sp.recorder().listener = [&](const DealEvent& e) {
    if (e.kind == DealEvent::Play || e.kind == DealEvent::Pickup || e.kind == DealEvent::Draw ||
        e.kind == DealEvent::Waste || e.kind == DealEvent::Away) {
      std::string line = std::to_string(int(e.kind)) + " " + std::to_string(e.seat) + " " +
                         std::to_string(e.round) + " " + e.how;
      for (CardId c : e.cards) line += std::string(" ") + card_name(c);
      out.plays.push_back(line);
    }
    if (e.kind == DealEvent::End) {
      out.loser = e.seat;
      out.frames = e.frame;
    }
  };
  std::string err;
  EXPECT_TRUE(sp.playDeal(err)) << err;
  return out;
}

TEST(TableOptions, EverySpeedPlaysTheSameDealInItsOwnTime) {
  for (uint64_t seed : {7u, 2024u, 99u}) {
    SCOPED_TRACE(seed);
    Played normal = play_at(Speed::Normal, seed), fast = play_at(Speed::Fast, seed),
           slow = play_at(Speed::Slow, seed);
    // Guards the comparisons below: two empty or cut-short lists would also be equal.
    ASSERT_GT(normal.plays.size(), 40u);
    EXPECT_EQ(fast.plays, normal.plays);
    EXPECT_EQ(slow.plays, normal.plays);
    EXPECT_EQ(fast.loser, normal.loser);
    EXPECT_EQ(slow.loser, normal.loser);
    // For a normal deal of 1000 frames, fast must stay under 750 and slow must exceed 1500.
    EXPECT_LT(fast.frames, normal.frames * 3 / 4);
    EXPECT_GT(slow.frames, normal.frames * 3 / 2);
  }
}

}  // namespace
}  // namespace tz::test
