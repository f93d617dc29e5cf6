/*
 * Plays out the end of a deal in a booted game, then reads the results from the game state, the
 * ini files, the drawn text and the requests sent. Most score tests go through finish, which
 * boots, puts a Deal into the state and enters the score screen; stepping frames then lets the
 * screen score and store it. Values the game should load at boot go into the ini files or the
 * clock before finish, while overrides of the finished deal come after it and before the first
 * step. Each case builds its own Scenario, so no totals carry over.
 */
#include <gtest/gtest.h>

#include "online/Champs.h"
#include "online/Protocol.h"
#include "scores/DealScore.h"
#include "scores/Records.h"
#include "shell/Boot.h"
#include "shell/Menu.h"
#include "tests/support/Game.h"

using namespace tz;
using namespace tz::test;

namespace {

// What a deal leaves behind for the score screen. In the cases here a lost deal has nobody still
// holding cards, and a deal the player got away from has one to three.
struct Deal {
  std::string tamzel;
  int stillHolding;  // computer players still holding cards when the local player got away
  double tholas;
  double energy;
};

// A booted game that has just finished `d` and opened the deal-score screen.
void finish(Scenario& s, const Deal& d) {
  s.boot();
  GameState& g = s.g();
  g.tamzel = d.tamzel;
  // Lists all three computer players, then keeps the first stillHolding of them: 2 leaves n2 and
  // n3. The count must stay within 0 to 3, as a larger one would append default entries.
  g.otherPlaying.assign({g.n2, g.n3, g.n4});
  g.otherPlaying.resize(size_t(d.stillHolding));
  g.thisDealTholaGiven = d.tholas;
  g.energy = d.energy;
  g.timeUpdated = true;
  g.pre_utime = g.utime;  // today's score belongs to today
  s.enter("rThisDealScores");
}

}  // namespace

// Each computer player still holding cards is worth 100 and each thola given 5, so two players and
// one thola make 200 + 5 = 205. The energy bonus is 5, but 0 for a lost deal with only 3 tholas,
// and energy stops at 100: 98 + 5 gives 100.
TEST(DealScore, GotAwayScoreTholaBonusAndEnergyBonus) {
  struct Case {
    const char* what;
    Deal deal;
    double gotAway, thola, bonus, energy;
  } cases[] = {
      {"lost", {"YOU#are#TAMZEL", 0, 3, 50}, 0, 15, 0, 50},
      {"lost with 20 tholas", {"YOU#are#TAMZEL", 0, 20, 50}, 0, 100, 5, 55},
      {"got away first", {"POPY#is#TAMZEL", 3, 0, 50}, 300, 0, 5, 55},
      {"after two computer players", {"POPY#is#TAMZEL", 1, 0, 50}, 100, 0, 5, 55},
      {"skipped with two left", {"POPY#is#TAMZEL", 2, 1, 50}, 200, 5, 5, 55},
      {"bonus capped at 100", {"POPY#is#TAMZEL", 1, 0, 98}, 100, 0, 5, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s;
    finish(s, c.deal);
    // The totals before the deal, read before the first step because the screen adds the deal's
    // score during the frames that follow.
    double score0 = s.g().score, today0 = s.g().todayScore;
    s.step(11);
    GameState& g = s.g();
    double deal = c.gotAway + c.thola;
    EXPECT_EQ(g.GotAwayScore, c.gotAway);
    EXPECT_EQ(g.TholaBonus, c.thola);
    EXPECT_EQ(g.thisDealScore, deal);
    EXPECT_EQ(g.score, score0 + deal);
    EXPECT_EQ(g.todayScore, today0 + deal);
    EXPECT_EQ(s.find<oThisDeal>()->energyBonus, c.bonus);
    EXPECT_EQ(g.energy, c.energy);
    // The deal's inputs are used up once counted, so the stored thola count below is compared with
    // the case's own number, not with the state.
    EXPECT_TRUE(g.otherPlaying.empty());
    EXPECT_EQ(g.thisDealTholaGiven, 0);
    EXPECT_EQ(stored(s, "save.ini", "Energy", "MyEnergy"), c.energy);
    EXPECT_EQ(stored(s, "records.ini", "Records", "scores"), score0 + deal);
    EXPECT_EQ(stored(s, "records.ini", "Records", "tholagiven"), c.deal.tholas);
    // The counters run up to the values and settle there.
    s.step(120);
    RecordingCanvas& d = s.drawn();
    EXPECT_TRUE(d.hasText("   Total Score : " + fmt_number(deal)));
    EXPECT_TRUE(d.hasText("Got Away Score : " + fmt_number(c.gotAway)));
    EXPECT_TRUE(d.hasText("   Thola Bonus : " + fmt_number(c.thola)));
    EXPECT_TRUE(d.hasText("  Energy Bonus : " + fmt_number(c.bonus)));
  }
}

// The value of `key` in a request's query ("" when absent).
std::string query_value(const std::string& url, const std::string& key) {
  // Searching for the separator together with the key keeps "score" from matching inside
  // "todayscore".
  size_t at = url.find("&" + key + "=");
  if (at == std::string::npos) at = url.find("?" + key + "=");
  if (at == std::string::npos) return "";
  // Skips the separator, the key and the equals sign. In "?score=310&name=A" the key "score" is
  // found at 0, its value starts at 7 and the next & is at 10, which leaves three characters.
  size_t from = at + key.size() + 2;
  // For the last parameter find returns npos; the count is then still huge and substr stops at the
  // end of the string. The value is returned as sent, without URL decoding.
  return url.substr(from, url.find('&', from) - from);
}

// The score requests sent since `from`.
std::vector<std::string> score_requests(Scenario& s, size_t from) {
  std::vector<std::string> out;
  for (size_t i = from; i < s.http.urls.size(); ++i)
    if (s.http.urls[i].find(kScriptWorld) != std::string::npos ||
        s.http.urls[i].find(kScriptToday) != std::string::npos)
      out.push_back(s.http.urls[i]);
  return out;
}

// A deal's end sends its new total at once, as the world list would, not only when a list is
// opened; nothing goes out offline or without a name.
TEST(DealScore, ADealsEndSendsTheNewTotalOnceWhenOnline) {
  struct Case {
    const char* what;
    bool network;
    const char* name;
    double prevRank;
    bool yesterdayFound;
    int sent;               // score requests
    const char* totalSent;  // "" for the new total
  } cases[] = {
      {"online, never ranked", true, "ASHA------12345678", 200, false, 1, ""},
      {"online, found on the service", true, "ASHA------12345678", 12, true, 1, ""},
      {"online, ranked but unconfirmed: the list's own rule", true, "ASHA------12345678", 12, false,
       1, "0"},
      {"offline", false, "ASHA------12345678", 200, false, 0, ""},
      {"no name", true, "", 200, false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s;
    // Set before finish so that the boot already runs with this network state.
    s.system.network = c.network;
    finish(s, {"POPY#is#TAMZEL", 3, 2, 50});
    s.g().name = c.name;
    s.g().prevRank = c.prevRank;
    s.g().data_loaded_yesterdayScore = c.yesterdayFound;
    const double total0 = s.g().score, today0 = s.g().todayScore;
    // Counted after finish, so requests made while booting or entering the screen are left out.
    const size_t before = s.http.urls.size();
    // Runs far past the storing of the deal, so that a second submission would show up in the
    // count.
    s.step(200);
    std::vector<std::string> sent = score_requests(s, before);
    ASSERT_EQ(int(sent.size()), c.sent);
    if (sent.empty()) continue;
    EXPECT_NE(sent[0].find(kScriptWorld), std::string::npos);
    // Three players still holding and two tholas make 3 * 100 + 2 * 5 = 310. The unconfirmed rank
    // sends "0" as its total, yet today's score still goes out in full.
    const std::string total = *c.totalSent ? c.totalSent : fmt_number(total0 + 310);
    EXPECT_EQ(query_value(sent[0], "score"), total);
    EXPECT_EQ(query_value(sent[0], "todayscore"), fmt_number(today0 + 310));
    EXPECT_EQ(query_value(sent[0], "name"), c.name);
  }
}

// The service may be away or refuse: the player reads the deal's score as before.
TEST(DealScore, AFailedSubmissionChangesNothingThePlayerSees) {
  for (int status : {0, 7}) {
    SCOPED_TRACE(status);
    Scenario s;
    finish(s, {"POPY#is#TAMZEL", 3, 0, 50});
    s.g().name = "ASHA------12345678";
    const size_t before = s.http.urls.size();
    // Long enough for the counters to settle; otherwise their running numbers would make the two
    // text snapshots differ.
    s.step(150);
    ASSERT_EQ(score_requests(s, before).size(), 1u);
    std::vector<std::string> shown;
    for (const auto* t : s.drawn().texts()) shown.push_back(t->text);
    const double total = s.g().score;
    // Answers the latest request, so the submission has to be the last one sent. Status 0 comes
    // with a body, status 7 with an empty one.
    s.http.answer(s.http.nextId - 1, status == 0 ? "<score0>9</score0>" : "", status);
    s.step(2);
    std::vector<std::string> after;
    for (const auto* t : s.drawn().texts()) after.push_back(t->text);
    EXPECT_EQ(after, shown);
    EXPECT_EQ(s.w().screenName(), "rThisDealScores");
    EXPECT_EQ(s.w().message(), "");
    EXPECT_FALSE(s.g().pause1);
    EXPECT_EQ(s.g().score, total);
    EXPECT_EQ(score_requests(s, before).size(), 1u) << "no retry";
  }
}

// Back in the screen's first frames (before the deal was stored) still counts the deal once.
TEST(DealScore, LeavingBeforeTheDealIsStoredStoresItFirst) {
  // The frame counts lie on both sides of the moment the deal is stored: leaving at once, in the
  // frames up to it, and at 30, well after it.
  struct Case {
    const char* how;
    int frames;  // on the screen before leaving
  } cases[] = {{"back key", 0},  {"back key", 1},    {"back key", 4},
               {"back key", 5},  {"back key", 9},    {"back key", 10},
               {"back key", 30}, {"back button", 2}, {"restart", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + " after " + std::to_string(c.frames));
    Scenario s;
    finish(s, {"POPY#is#TAMZEL", 3, 0, 50});
    double score0 = s.g().score, today0 = s.g().todayScore;
    s.step(c.frames);
    if (std::string(c.how) == "back key") {
      s.keyUp(key::Back);
    } else if (std::string(c.how) == "back button") {
      s.tapOn<oBacktoMenu>();
    } else {
      s.w().restart();
      s.step();
    }
    ASSERT_NE(s.w().screenName(), "rThisDealScores");
    // Gives a second store time to happen; counting the deal twice would leave 600 more in the
    // records instead of 300.
    s.step(20);
    EXPECT_EQ(stored(s, "records.ini", "Records", "scores"), score0 + 300);
    EXPECT_EQ(stored(s, "records.ini", "Records", "todayScore"), today0 + 300);
    EXPECT_EQ(stored(s, "save.ini", "Energy", "MyEnergy"), 55);
  }
}

// Yesterday's score is the score of the day before today, 0 when nothing was played that day.
TEST(DealScore, ADealOnALaterDayMovesTodayIntoYesterday) {
  // The 40 points already stored move to yesterday only if the stamp is exactly one calendar day
  // old. On the same day they stay and today becomes 40 + 300 = 340; after a longer gap they are
  // dropped. The day string is day, month and year without padding, so 9 March 2027 reads
  // "932027".
  struct Case {
    double storedStamp;  // the day today's score belongs to
    DateTime now;
    double yesterday, today;
    const char *day, *dayString;
  } cases[] = {
      {20270308, at(2027, 3, 9, 0, 30, 0), 40, 300, "20270309", "932027"},   // the next day
      {20270309, at(2027, 3, 9, 0, 30, 0), 0, 340, "20270309", "932027"},    // same day
      {20270306, at(2027, 3, 9, 0, 30, 0), 0, 300, "20270309", "932027"},    // three days on
      {20270228, at(2027, 3, 1, 8, 0, 0), 40, 300, "20270301", "132027"},    // over a month end
      {20270131, at(2027, 3, 1, 8, 0, 0), 0, 300, "20270301", "132027"},     // a month on
      {20280228, at(2028, 2, 29, 8, 0, 0), 40, 300, "20280229", "2922028"},  // into a leap day
      {20280228, at(2028, 3, 1, 8, 0, 0), 0, 300, "20280301", "132028"},     // over it
      {20271231, at(2028, 1, 1, 8, 0, 0), 40, 300, "20280101", "112028"},    // over a year end
      {0, at(2027, 3, 9, 0, 30, 0), 0, 300, "20270309", "932027"},           // never stamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedStamp);
    Scenario s;
    s.clock.set(c.now);
    s.ini.files["records.ini"]["Records"]["todayScore"] = "40";
    finish(s, {"POPY#is#TAMZEL", 3, 0, 50});
    // Replaces the stamp of today that finish has set, so it must come after finish and before the
    // first step.
    s.g().pre_utime = c.storedStamp;
    s.g().yesterdayScore = 0;
    s.step(11);
    EXPECT_EQ(s.g().yesterdayScore, c.yesterday);
    EXPECT_EQ(s.g().todayScore, c.today);
    EXPECT_EQ(fmt_number(s.g().pre_utime), c.day);
    EXPECT_EQ(s.ini.get("MyTime.ini", "MyUTCTime", "Utime"), c.day);
    EXPECT_EQ(s.ini.get("MyTime.ini", "MyTime", "DayString"), c.dayString);
    EXPECT_EQ(stored(s, "records.ini", "Records", "todayScore"), c.today);
    EXPECT_EQ(stored(s, "records.ini", "Records", "yesterdayScore"), c.yesterday);
  }
}

TEST(DealScore, YesterdayRowOnlyOnceTheServiceGaveIt) {
  // The row needs both the service's flag and a score above 0: a local 40 without the flag stays
  // hidden, and so does a 0 with it.
  struct Case {
    bool fromService;
    double yesterday;
    bool shown;
  } cases[] = {{false, 40, false}, {true, 40, true}, {true, 0, false}};
  for (const Case& c : cases) {
    Scenario s;
    finish(s, {"YOU#are#TAMZEL", 0, 0, 50});
    s.g().data_loaded_yesterdayScore = c.fromService;
    s.g().yesterdayScore = c.yesterday;
    s.step(11);
    RecordingCanvas& d = s.drawn();
    EXPECT_EQ(d.hasText("Yesterday "), c.shown);
    EXPECT_EQ(d.hasText("40"), c.shown);
    EXPECT_TRUE(d.hasText("Today "));
  }
}

TEST(DealScore, PickUpsAfterATholaCountIntoTheTotalOncePerDeal) {
  Scenario s;
  finish(s, {"YOU#are#TAMZEL", 0, 0, 100});
  s.g().name = "ASHA------12345678";
  s.g().thisDealTholaTaken = 2;
  s.step(11);
  EXPECT_EQ(s.g().tholatakenTotal, 2);
  // PLAY from here: the next deal (no pick-ups) ends and is scored.
  s.tap(s.g().xx, 640);
  // Entered directly, without finish, so the test itself does not clear the pick-ups. Had the game
  // kept them from the first deal, the total would now be 4.
  s.enter("rThisDealScores");
  s.step(11);
  EXPECT_EQ(s.g().tholatakenTotal, 2);
  EXPECT_EQ(stored(s, "records.ini", "Records", "tholataken"), 2);
}

TEST(DealScore, DeveloperKeysChangeTheScoresAndStoreAgain) {
  struct Case {
    int key;
    double score, deal, today, tholas;
  } cases[] = {
      {key::Up, 20, 20, 20, 0},
      {key::Down, 0, 0, 0, 0},  // nothing falls below 0
      {'T', 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    Scenario s;
    finish(s, {"YOU#are#TAMZEL", 0, 0, 50});
    s.step(11);
    // The deal is already stored by now. Starting from 0 shows the floor for the Down key and
    // makes the Up key's result exactly 20.
    s.g().score = s.g().todayScore = 0;
    s.keyUp(c.key);
    s.step(6);
    EXPECT_EQ(s.g().score, c.score);
    EXPECT_EQ(s.g().thisDealScore, c.deal);
    EXPECT_EQ(s.g().todayScore, c.today);
    EXPECT_EQ(stored(s, "records.ini", "Records", "scores"), c.score);
    EXPECT_EQ(stored(s, "records.ini", "Records", "tholagiven"), c.tholas);
  }
}

TEST(Records, BoardShowsTheStoredRecords) {
  Scenario s;
  s.ini.files["records.ini"]["Records"] = {
      {"gplayed", "12"},   {"gotaway", "7"},   {"tamziself", "5"},  {"tholagiven", "9"},
      {"tholataken", "4"}, {"scores", "1234"}, {"todayScore", "30"}};
  s.boot();
  s.enter("RecordRoom");
  RecordingCanvas& d = s.drawn();
  const std::pair<const char*, const char*> rows[] = {
      {"Games Played", "12"}, {"Got Away", "7"},        {"Tamzel", "5"},
      {"Tholas Given", "9"},  {"Tholas Received", "4"}, {"Total Score", "1234"}};
  // The rows are expected in this order, 50 apart from y 300, with label and value on the same
  // height.
  double y = 300;
  for (auto& [label, value] : rows) {
    auto* l = shown(d, label);
    auto* v = shown(d, value);
    ASSERT_NE(l, nullptr) << label;
    ASSERT_NE(v, nullptr) << value;
    EXPECT_EQ(l->y, y);
    EXPECT_EQ(v->y, y);
    EXPECT_EQ(v->color, col::cyan);
    y += 50;
  }
  EXPECT_TRUE(d.hasText("Name - Enter Name"));
  EXPECT_FALSE(d.hasText("Pin - "));
}

TEST(Records, EnterNameLineOpensTheNameScreenOnlyWithoutAName) {
  // Taps on both sides of the line's edge: y 591 opens the name screen and 590 does not, x 763 is
  // outside, and a player who has a name stays on the board.
  struct Case {
    std::string name;
    double x, y;
    const char* screen;
  } cases[] = {
      {"", 512, 640, "rEnterName"}, {"", 512, 591, "rEnterName"},
      {"", 512, 590, "RecordRoom"}, {"", 512, 560, "RecordRoom"},
      {"", 763, 640, "RecordRoom"}, {"ASHA------12345678", 512, 640, "RecordRoom"},
  };
  for (const Case& c : cases) {
    Scenario s;
    s.boot();
    s.g().name = c.name;
    s.enter("RecordRoom");
    s.tap(c.x, c.y);
    s.step();
    EXPECT_EQ(s.w().screenName(), c.screen) << c.x << "," << c.y;
  }
}

TEST(Records, ResetKeyZeroesTheRecords) {
  Scenario s;
  s.ini.files["records.ini"]["Records"] = {
      {"gplayed", "12"}, {"scores", "1234"}, {"todayScore", "50"}, {"rateCount", "3"}};
  s.boot();
  // Set to 1 first, so that the reset to 0 is visible in the state and in the save file.
  s.g().skipName = 1;
  s.enter("RecordRoom");
  s.keyUp('R');
  EXPECT_EQ(s.g().gamesplayed, 0);
  EXPECT_EQ(s.g().score, 0);
  EXPECT_EQ(s.g().todayScore, 0);
  EXPECT_EQ(s.g().skipName, 0);
  EXPECT_EQ(stored(s, "records.ini", "Records", "rateCount"), 0);
  // The rank goes back to 200 and not to 0, the same value the never ranked case above uses.
  EXPECT_EQ(stored(s, "records.ini", "Records", "prevrank"), 200);
  EXPECT_EQ(stored(s, "save.ini", "Name", "skip"), 0);
}
