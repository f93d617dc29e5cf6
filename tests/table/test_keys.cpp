// Playing from the keyboard: the keys choose, lift and play a card of the fan.
#include "engine/Input.h"
#include "shell/Rules.h"
#include "tests/table/TableFixture.h"

namespace tz::test {
namespace {

// Plays seat 1 through key events alone, reading the choice from keyPick and the outcome from the
// recorded plays. Most tests start with keyed_lead, which switches the option on, lays the hands
// and steps until seat 1 may lead. Arrows and digits only move the choice; Enter or Space submits
// it, and the controller then needs further steps to play or refuse the card. With the option off,
// the same keys leave no choice behind.
const Hands kLead{{{card_02a, card_09a, card_04c, card_13d},
                   {card_05a, card_06b},
                   {card_07a, card_08c},
                   {card_10a, card_11b}}};

// Seat 1 is about to lead, the keys on.
void keyed_lead(Table& tb, const Hands& hands = kLead) {
  tb.g().options.keys = true;
  tb.lay(hands);
  tb.seat1WillLead();
  ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }));
}

// Turns the chosen entity id into its card. When no card is found the result is 255, which equals
// none of the expected cards, so a lost choice fails the comparison.
CardId picked(Table& tb) {
  Card* c = tb.t->card(tb.t->keyPick());
  return c ? c->card : CardId(255);
}

TEST(Keys, ArrowsAndNumbersWalkTheFanFromTheLeft) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    CardId expect;
  } cases[] = {
      {"right starts at the left end", {key::Right}, card_02a},
      {"left starts at the right end", {key::Left}, card_13d},
      {"right twice", {key::Right, key::Right}, card_09a},
      {"stops at the right end", {key::Left, key::Right, key::Right}, card_13d},
      {"stops at the left end", {key::Right, key::Left}, card_02a},
      {"number 3", {'3'}, card_04c},
      {"a number past the hand keeps the choice", {'2', '7'}, card_09a},
      {"number then arrow", {'4', key::Left}, card_04c},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Table tb;
    keyed_lead(tb);
    // No step runs between keys, so each must move the choice at once. With four cards, '2' then
    // '7' stays on the second, card_09a.
    for (int k : tc.keys) tb.key(k);
    EXPECT_EQ(picked(tb), tc.expect);
    EXPECT_TRUE(tb.plays().empty());
  }
}

TEST(Keys, EnterOrSpacePlaysTheChoice) {
  for (int k : {int(key::Enter), int(key::Space)}) {
    Table tb;
    keyed_lead(tb);
    tb.key('2');
    tb.key(k);
    ASSERT_TRUE(tb.until([&] { return !tb.plays().empty(); }, 30));
    EXPECT_EQ(tb.plays()[0].cards[0], card_09a);
    EXPECT_EQ(tb.plays()[0].seat, 1);
    EXPECT_EQ(tb.w().screenName(), "room0");  // Space no longer restarts, Enter no longer pauses
  }
}

TEST(Keys, RefusedWhereThePointerIsRefused) {
  // Seat 2 leads clubs; seat 1 holds a club, so its heart is refused.
  Table tb;
  tb.g().options.keys = true;
  tb.lay({{{card_02a, card_03b, card_09c},
           {card_10b, card_12b},
           {card_05b, card_07a},
           {card_06b, card_08a}}});
  tb.leadBy(2);
  ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }));
  tb.key('1');
  tb.key(key::Enter);
  tb.step(2);
  EXPECT_EQ(tb.count<oWrong>(), 1);
  // Time for the refused card to sink back and the turn to start over, before checking that it
  // never went out.
  tb.step(30);
  EXPECT_FALSE(tb.playedBy(1, card_02a));
  // The club goes.
  ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }));
  tb.key('2');
  tb.key(key::Enter);
  ASSERT_TRUE(tb.until([&] { return tb.playedBy(1, card_03b); }, 60));
}

TEST(Keys, NothingPlaysOutOfTurnOrUnderADialog) {
  Table tb;
  tb.g().options.keys = true;
  tb.lay({{{card_02a, card_03b}, {card_10b, card_05a}, {card_07b}, {card_08b}}});
  tb.leadBy(2);
  tb.key('1');
  // The choice is made and submitted too early; it must not be played while seat 2 has the turn.
  tb.key(key::Enter);  // seat 2 is still thinking
  tb.step(2);
  EXPECT_FALSE(tb.playedBy(1, card_02a));
  EXPECT_FALSE(tb.playedBy(1, card_03b));

  Table tq;
  keyed_lead(tq);
  tq.key(key::Escape);
  EXPECT_EQ(tq.count<oQuit>(), 1);
  tq.key('1');
  tq.key(key::Enter);
  // Long enough for an accepted card to show up as a play, so an empty list means the open
  // question blocked it.
  tq.step(20);
  EXPECT_TRUE(tq.plays().empty());
}

TEST(Keys, TOpensTheTake) {
  Table tb;
  keyed_lead(tb);
  ASSERT_EQ(tb.count<o_Take>(), 1);
  tb.key('T');
  EXPECT_EQ(tb.count<o_takeCards>(), 1);
  EXPECT_EQ(tb.count<o_Take>(), 0);
}

TEST(Keys, OffTheKeysStayAsTheyWere) {
  Table tb;
  tb.lay(kLead);
  tb.seat1WillLead();
  ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }));
  // Enter and Space are left out because without the option they pause and restart.
  for (int k : {int(key::Right), int('1'), int('T'), int(key::Escape)}) tb.key(k);
  EXPECT_EQ(tb.t->keyPick(), 0u);
  EXPECT_EQ(tb.count<o_takeCards>(), 0);
  EXPECT_EQ(tb.count<oQuit>(), 0);
  EXPECT_TRUE(tb.plays().empty());
  EXPECT_EQ(rules_pages(tb.g()), 10);
}

TEST(Keys, TheChoiceStandsUpOutlined) {
  Table tb;
  keyed_lead(tb);
  // The fan eases a tenth of the gap per frame, so 60 frames leave about 0.2% of it (0.9 to the
  // 60th). Measured earlier, the baseline would still be drifting.
  tb.step(60);
  Card* nine = tb.c(card_09a);
  auto drawnAt = [&](RecordingCanvas& rc) {
    for (auto& it : rc.items)
      if (it.op == RecordingCanvas::Op::Sprite && it.frame == nine->img &&
          it.sprite == nine->sprite)
        return it.y;
    return -1e9;
  };
  auto lines = [](RecordingCanvas& rc) {
    int n = 0;
    for (auto& it : rc.items) n += it.op == RecordingCanvas::Op::Line;
    return n;
  };
  double before = drawnAt(tb.drawn());
  // Counts on the canvas as it stands, so the drawn() call above must come first. Both baselines
  // are kept as plain numbers because the next drawing replaces the items.
  int linesBefore = lines(tb.canvas);
  tb.key('2');
  auto& after = tb.drawn();
  EXPECT_LT(drawnAt(after), before - 30);
  // One line for each side of the outline.
  EXPECT_EQ(lines(after), linesBefore + 4);
  EXPECT_EQ(rules_pages(tb.g()), 11);
  EXPECT_EQ(rules_title(11), std::string("Keys"));
}

}  // namespace
}  // namespace tz::test
