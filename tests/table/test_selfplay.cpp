// Whole deals played headless, seat 1 through the card input.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "tests/table/TableFixture.h"

namespace tz::test {
namespace {

// Follows a deal's events from its dealt hands and tells what does not add up.
struct Replay {
  // Indexed by seat number, so slot 0 stays empty and adds nothing when all five are summed at the
  // end of a deal. Multisets keep a second copy of a card visible instead of folding it into the
  // first.
  std::array<std::multiset<CardId>, 5> hands;  // 1..4
  std::multiset<CardId> waste, table;
  // Seats out of the deal, whether they emptied their hand or had it taken. Being a set, it counts
  // a seat reported twice only once.
  std::set<int> away;
  std::vector<std::string> faults;

  void fault(const std::string& f) { faults.push_back(f); }
  // Removes one copy through the iterator; erasing by value would drop every equal card and hide a
  // duplicate. A missing card is only noted, and the callers still add it to its destination, so
  // one bad event can also upset the later totals.
  void take(std::multiset<CardId>& from, CardId c, const char* what) {
    auto it = from.find(c);
    if (it == from.end())
      fault(std::string(what) + " " + card_name(c) + " from where it was not");
    else
      from.erase(it);
  }
  // Mirrors one event onto the sets. Faults are collected, not thrown, so the replay runs on to
  // the end of the deal and the listener decides what to report.
  void operator()(const DealEvent& e) {
    auto seatOk = [&](int s) {
      if (away.count(s)) fault("seat " + std::to_string(s) + " acted after it got away");
    };
    switch (e.kind) {
      case DealEvent::Deal:
        *this = Replay{};
        // The event's hands count from 0 and the replay's from 1: seat 1 is filled from
        // e.hands[0].
        for (int s = 1; s <= 4; ++s)
          hands[size_t(s)].insert(e.hands[size_t(s - 1)].begin(), e.hands[size_t(s - 1)].end());
        break;
      case DealEvent::Play:
        seatOk(e.seat);
        take(hands[size_t(e.seat)], e.cards[0], "played");
        table.insert(e.cards[0]);
        break;
      // The wasted cards must be the whole table. With four cards played and three listed here,
      // one stays behind and is a fault.
      case DealEvent::Waste:
        for (CardId c : e.cards) take(table, c, "wasted");
        waste.insert(e.cards.begin(), e.cards.end());
        if (!table.empty()) fault("cards left on the table");
        break;
      case DealEvent::Pickup:
        seatOk(e.seat);
        for (CardId c : e.cards) take(table, c, "picked up");
        hands[size_t(e.seat)].insert(e.cards.begin(), e.cards.end());
        break;
      case DealEvent::Draw:
        seatOk(e.seat);
        take(waste, e.cards[0], "drew");
        hands[size_t(e.seat)].insert(e.cards[0]);
        break;
      case DealEvent::Away:
        if (!hands[size_t(e.seat)].empty()) fault("a seat got away holding cards");
        away.insert(e.seat);
        break;
      // Exactly one seat may remain, so three must be away; with two away the message says 2
      // seats. The 52 cards are counted over the waste, the table and every hand, since the loser
      // normally still holds some.
      case DealEvent::End: {
        if (away.size() != 3)
          fault("the deal ended with " + std::to_string(4 - away.size()) + " seats");
        if (away.count(e.seat)) fault("the loser had got away");
        size_t total = waste.size() + table.size();
        for (auto& h : hands) total += h.size();
        if (total != 52) fault("the deal ended with " + std::to_string(total) + " cards");
        break;
      }
      // The whole hand of e.from moves to e.seat, and the emptied seat is marked away here without
      // waiting for an Away event. Both seats are checked before that mark is set, or the giver
      // would be faulted by its own event.
      case DealEvent::Take:
        seatOk(e.seat);
        seatOk(e.from);
        for (CardId c : e.cards) take(hands[size_t(e.from)], c, "took");
        hands[size_t(e.seat)].insert(e.cards.begin(), e.cards.end());
        if (!hands[size_t(e.from)].empty()) fault("a take left cards behind");
        away.insert(e.from);
        break;
    }
  }
};

TEST(SelfPlay, TwoHundredSeededDealsKeepEveryCardInOnePlace) {
  SelfPlay sp(77);
  ASSERT_TRUE(sp.checkEveryFrame);
  Replay replay;
  int faulty = 0;
  // Copied before the listener is replaced, because the new one calls it first: the recorder's own
  // handling must go on running underneath the replay.
  auto inner = sp.recorder().listener;
  sp.recorder().listener = [&](const DealEvent& e) {
    inner(e);
    replay(e);
    // Checked only at the end of a deal, and only the first fault is shown, as later ones may just
    // follow from it. The next Deal event clears the list.
    if (e.kind == DealEvent::End && !replay.faults.empty()) {
      ++faulty;
      ADD_FAILURE() << "deal " << sp.stats().deals + 1 << ": " << replay.faults.front();
    }
  };
  const int deals = 200;
  for (int n = 0; n < deals; ++n) {
    std::string err;
    ASSERT_TRUE(sp.playDeal(err)) << "deal " << n + 1 << ": " << err;
  }
  EXPECT_EQ(faulty, 0);
  const SelfPlayStats& s = sp.stats();
  EXPECT_EQ(s.deals, deals);
  EXPECT_EQ(s.losers[1] + s.losers[2] + s.losers[3] + s.losers[4], deals);
  EXPECT_EQ(s.tholas, s.pickups);
  // Depends on the seed and on the number of deals: a short run could well leave one seat without
  // a loss.
  for (int seat = 1; seat <= 4; ++seat) EXPECT_GT(s.losers[size_t(seat)], 0) << seat;
  // Every deal was counted as played and lost, and every escape of seat 1 took a loss back.
  const MemoryIni& ini = sp.memoryIni();
  // The ini store hands back text, so the counts are compared as strings. With 150 escapes in 200
  // deals, gotaway would read 150 and tamziself 50.
  EXPECT_EQ(ini.get("records.ini", "Records", "gplayed"), std::to_string(deals));
  EXPECT_EQ(ini.get("records.ini", "Records", "gotaway"), std::to_string(s.seat1Away));
  EXPECT_EQ(ini.get("records.ini", "Records", "tamziself"), std::to_string(deals - s.seat1Away));
  EXPECT_EQ(s.seat1Away + s.losers[1], deals);
}

// A fixed seed gives the deal record kept in tests/data/golden_deals.jsonl. Change it only on
// purpose, saying why in the commit: TAMZEL_UPDATE_GOLDEN=1 writes the new record there, and a
// failure leaves the record it got beside the test for `diff`. Last changed when a timer set by
// a tap began counting on the next frame (seat 1 plays a frame later; the same cards in the same
// order).
constexpr uint64_t kGoldenSeed = 20240601;
constexpr int kGoldenDeals = 5;
const std::string kGoldenFile = std::string(TAMZEL_SOURCE_DIR) + "/tests/data/golden_deals.jsonl";

// A newline at the end adds no empty last line: "a\nb\n" gives two lines, and an empty text gives
// none.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(SelfPlay, FixedSeedGivesTheGoldenDealRecord) {
  std::ostringstream first, second;
  // Two fresh games from one seed must agree with each other before the kept file is consulted,
  // which tells a run that is not repeatable from a record that has merely changed. The streams
  // are declared outside the loop so that they outlive the game writing to them.
  for (std::ostringstream* out : {&first, &second}) {
    SelfPlay sp(kGoldenSeed);
    sp.checkEveryFrame = false;
    sp.recorder().writeTo(*out);
    for (int n = 0; n < kGoldenDeals; ++n) {
      std::string err;
      ASSERT_TRUE(sp.playDeal(err)) << err;
    }
  }
  ASSERT_EQ(first.str(), second.str());
  const std::string rec = first.str();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(
      rec.rfind("{\"deal\":1,\"ev\":\"deal\",\"f\":0,\"how\":\"shuffle\",\"hands\":[[\"card_", 0),
      0u);
  size_t lines = 0, ends = 0;
  for (size_t at = rec.find('\n'); at != std::string::npos; at = rec.find('\n', at + 1)) ++lines;
  for (size_t at = rec.find("\"ev\":\"end\""); at != std::string::npos;
       at = rec.find("\"ev\":\"end\"", at + 1))
    ++ends;
  EXPECT_EQ(ends, size_t(kGoldenDeals));
  EXPECT_GT(lines, size_t(kGoldenDeals) * 40);
  // The temporary stream closes at the end of the statement, so the new record is on disk before
  // the file is read back below and the comparison then matches. Binary mode keeps newlines byte
  // for byte.
  if (std::getenv("TAMZEL_UPDATE_GOLDEN")) std::ofstream(kGoldenFile, std::ios::binary) << rec;
  std::ifstream in(kGoldenFile, std::ios::binary);
  ASSERT_TRUE(in) << kGoldenFile;
  const std::string golden{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (rec == golden) return;
  const std::string got = "golden_deals.got.jsonl";
  std::ofstream(got, std::ios::binary) << rec;
  const auto want = lines_of(golden), have = lines_of(rec);
  size_t i = 0;
  while (i < want.size() && i < have.size() && want[i] == have[i]) ++i;
  ADD_FAILURE() << "the deal record differs from line " << i + 1
                << " on\n  kept: " << (i < want.size() ? want[i] : "(end)")
                << "\n  now:  " << (i < have.size() ? have[i] : "(end)") << "\ndiff " << kGoldenFile
                << " " << got;
}

// Everything a frame leaves in an entity that anyone can read. The drawn places of cards are
// read only now and then, so sleeping cards also catch up on long sleeps.
std::vector<double> seen(Entity* e, bool drawn) {
  // Everything becomes a double so that two entities compare with a single ==, with no tolerance:
  // the slightest drift counts as a difference.
  std::vector<double> v = {double(e->id()),
                           e->x,
                           e->y,
                           e->depth,
                           e->angle,
                           double(e->sprite),
                           e->frame,
                           e->xscale,
                           e->yscale,
                           e->alpha,
                           double(e->visible),
                           e->speed(),
                           e->direction(),
                           e->hspeed(),
                           e->vspeed(),
                           double(e->onPath()),
                           e->frameSpeed(),
                           e->gravity()};
  for (int t : e->timer) v.push_back(t);
  // Only cards get the extra values, so vectors of different types differ in length; the caller
  // compares the type names first.
  if (auto* c = dynamic_cast<Card*>(e)) {
    for (double f : {double(c->card), double(c->pos), double(c->p), double(c->dead),
                     double(c->khich), double(c->picked), double(c->selected), double(c->prev_p),
                     double(c->current_p), c->xx, c->yy, c->fanAngle, c->card_ang, c->ang_diff})
      v.push_back(f);
    if (drawn) {
      v.push_back(c->drawX());
      v.push_back(c->drawY());
    }
  }
  return v;
}

TEST(SelfPlay, SleepingCardsLeaveEveryFrameAsItWas) {
  for (uint64_t seed : {uint64_t(5), uint64_t(77), kGoldenSeed}) {
    SCOPED_TRACE(seed);
    SelfPlay on(seed), off(seed);
    // Set before the first deal starts, so that this game never has a sleeping entity to compare
    // against. Both games share a seed and are stepped in turn, one frame each.
    off.world().allowSleep = false;
    std::ostringstream recOn, recOff;
    on.recorder().writeTo(recOn);
    off.recorder().writeTo(recOff);
    uint64_t frames = 0, sleepingFrames = 0;
    for (int deal = 0; deal < 3; ++deal) {
      std::string err;
      ASSERT_TRUE(on.startDeal(err) && off.startDeal(err)) << err;
      for (bool over = false; !over;) {
        bool overOff = false;
        ASSERT_TRUE(on.stepDeal(err, over)) << err;
        ASSERT_TRUE(off.stepDeal(err, overOff)) << err;
        // Both games must end on the same frame, which is why the loop can be steered by the first
        // one's flag alone.
        ASSERT_EQ(over, overOff);
        // True on frames 13, 26, 39 and so on. The count runs on across the three deals, so the
        // sampled frames do not restart with each one.
        const bool drawn = ++frames % 13 == 0;
        // Entities are paired by their position in the two lists, so the sizes must match before
        // anything is indexed.
        auto a = on.world().all<Entity>(), b = off.world().all<Entity>();
        ASSERT_EQ(a.size(), b.size()) << "frame " << frames;
        int asleep = 0;
        for (size_t i = 0; i < a.size(); ++i) {
          ASSERT_STREQ(a[i]->typeName(), b[i]->typeName());
          ASSERT_EQ(seen(a[i], drawn), seen(b[i], drawn))
              << a[i]->typeName() << " at frame " << frames;
          ASSERT_FALSE(b[i]->asleep());
          asleep += a[i]->asleep();
        }
        // Adds one for a frame with at least 40 entities asleep and nothing for one with 39.
        sleepingFrames += asleep >= 40;
      }
    }
    EXPECT_EQ(recOn.str(), recOff.str());
    // Most frames most cards slept, or this showed nothing.
    EXPECT_GT(sleepingFrames, frames / 2);
  }
}

// Nothing but the table sees the round's stage change when it is set straight in the state, as
// a message from elsewhere would: the table wakes the cards lying in the middle, and they go to
// the seat that took them.
TEST(SelfPlay, TheTableWakesTheCardsInTheMiddleWhenTheRoundMovesOn) {
  Table tb;
  tb.lay({{{card_01d, card_05a}, {card_02b}, {card_03c}, {card_04a}}});
  Card* k = tb.c(card_05a);
  k->setSpeed(0);  // wakes it for the writes below
  k->dead = 2;
  k->p = 2;
  k->x = 512, k->y = 416;
  // Time for the card to settle and fall asleep again after the writes. The check that follows
  // matters: a card still awake would move on by itself and prove nothing about the table waking
  // it.
  tb.step(5);
  ASSERT_TRUE(k->asleep());
  ASSERT_EQ(k->x, 512);
  tb.g().move = 2;
  ASSERT_TRUE(tb.until([&] { return k->dead == 0; }, 200));
  // Moved 40 to the right of where it was laid, at the same height.
  EXPECT_EQ(k->x, 552);
  EXPECT_EQ(k->y, 416);
}

TEST(SelfPlay, CommandPrintsOneSummaryAndAppendsTheRecord) {
  // One file per process: several checkouts may run their tests on one machine at once.
  std::string path =
      ::testing::TempDir() + "tamzel_selfplay_record." + std::to_string(getpid()) + ".jsonl";
  // The command appends, so a file left by an earlier run would spoil the counts below.
  std::remove(path.c_str());
  std::ostringstream out, err;
  ASSERT_EQ(run_selfplay(3, 9, path, out, err), 0) << err.str();
  const std::string said = out.str();
  EXPECT_EQ(said.rfind("selfplay: 3 deals, ", 0), 0u) << said;
  EXPECT_NE(said.find(" frames per deal, loser by seat 1:"), std::string::npos);
  EXPECT_NE(said.find(", tholas "), std::string::npos);
  EXPECT_NE(said.find(", pick-ups "), std::string::npos);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
  // A second run, without a seed, on the same path: three deals plus one make the four expected
  // below. Had it overwritten the file, only one would be found.
  ASSERT_EQ(run_selfplay(1, std::nullopt, path, out, err), 0) << err.str();

  std::ifstream in(path);
  std::string line;
  int deals = 0, ends = 0;
  while (std::getline(in, line)) {
    EXPECT_EQ(line.front(), '{');
    EXPECT_EQ(line.back(), '}');
    deals += line.find("\"ev\":\"deal\"") != std::string::npos;
    ends += line.find("\"ev\":\"end\"") != std::string::npos;
  }
  EXPECT_EQ(deals, 4);
  EXPECT_EQ(ends, 4);
  std::remove(path.c_str());

  // Fresh streams, so the message looked for can only come from this call.
  std::ostringstream out2, err2;
  EXPECT_NE(run_selfplay(1, 9, "/nonexistent-dir/record.jsonl", out2, err2), 0);
  EXPECT_NE(err2.str().find("cannot open"), std::string::npos);
}

TEST(SelfPlay, ADealThatDoesNotEndIsReported) {
  SelfPlay sp(3);
  // Far too few frames for a deal, so the cap is reached first and playDeal has to return false
  // with a reason.
  sp.frameCap = 500;
  std::string err;
  EXPECT_FALSE(sp.playDeal(err));
  EXPECT_NE(err.find("did not end within 500 frames"), std::string::npos) << err;
}

TEST(SelfPlay, ALostOrDuplicatedCardIsReported) {
  struct Case {
    const char* name;
    // Each case breaks the state in one way: the last card of pile2 vanishes from the list, or the
    // first card of pile3 is listed a second time in pile_f. Both piles must still hold a card
    // when this runs.
    std::function<void(GameState&)> spoil;
    const char* says;
  } cases[] = {
      {"lost", [](GameState& g) { g.pile2.pop_back(); }, "is in 0 places"},
      {"duplicated", [](GameState& g) { g.pile_f.push_back(g.pile3.front()); }, "is listed at 5"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    SelfPlay sp(3);
    std::string err;
    bool over = false;
    ASSERT_TRUE(sp.startDeal(err));
    // A hundred good frames first show that the deal was sound, so the failure on the very next
    // step comes from the spoiled state.
    for (int f = 0; f < 100; ++f) ASSERT_TRUE(sp.stepDeal(err, over)) << err;
    tc.spoil(sp.state());
    EXPECT_FALSE(sp.stepDeal(err, over));
    EXPECT_NE(err.find(tc.says), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace tz::test
