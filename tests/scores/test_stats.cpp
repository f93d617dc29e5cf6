// The statistics page: stats.ini follows every stored deal, starts from what the game already
// kept, survives a kill, and its chart draws the last 30 days of daily scores.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/FileIni.h"
#include "scores/DealScore.h"
#include "scores/Stats.h"
#include "scores/StatsRoom.h"
#include "shell/DayDeal.h"
#include "shell/IniFiles.h"
#include "shell/Menu.h"
#include "table/SelfPlay.h"
#include "table/controller.h"
#include "tests/support/Child.h"
#include "tests/support/Game.h"

using namespace tz;
using namespace tz::test;
namespace fs = std::filesystem;

namespace {

PlayStats stored_stats(IniStore& ini) {
  ini.open(kStatsFile);
  PlayStats s = read_stats(ini);
  ini.close();
  return s;
}

// A self-played deal goes on to its score screen, which stores it.
void score_screen(SelfPlay& sp) {
  sp.world().enterScreenNow("rThisDealScores");
  for (int f = 0; f < 30; ++f) sp.world().frame(nullptr);
}

// From the result board through Continue to the score screen, which stores the deal.
void store_deal(Scenario& s) {
  s.enter("rResult");
  s.step(50);
  s.tapOn<oContinue>();
  ASSERT_EQ(s.w().screenName(), "rThisDealScores");
  s.step(15);
}

// How a deal ended, as the table leaves the game state for the result board.
struct Ending {
  const char* what;
  std::string tamzel;
  std::vector<std::string> away;
  double given = 0, taken = 0, takes = 0;
  bool dayDeal = false;
};

void end_as(Scenario& s, const Ending& e) {
  GameState& g = s.g();
  g.tamzel = e.tamzel;
  g.awayOrder = e.away;
  // Still listed: those who had not got away when the local player did.
  g.otherPlaying.clear();
  auto you = std::find(e.away.begin(), e.away.end(), "YOU");
  for (const std::string& n : {g.n2, g.n3, g.n4})
    if (you != e.away.end() && std::find(e.away.begin(), you, n) == you)
      g.otherPlaying.push_back(n);
  g.thisDealTholaGiven = e.given;
  g.thisDealTholaTaken = e.taken;
  g.thisDealTakes = e.takes;
  g.dayDealDate = e.dayDeal ? day_deal_date(s.w().clock().nowUtc()) : "";
  g.dayDealSeed = e.dayDeal ? day_deal_seed(g.dayDealDate) : 0;
  store_deal(s);
}

}  // namespace

// One deal after another, each ending its own way: every count moves as the deal ended, and
// only that.
TEST(Stats, EachDealCountsAsItEnded) {
  struct Case {
    Ending end;
    double played, away, tamzel;
    std::array<double, 3> place;
    double streak, bestStreak, bestScore, given, taken;
    double takes, takesAway, takesTamzel;
    double dayPlayed, dayAway, dayTamzel, dayLastPlace;
  };
  const Case cases[] = {
      {{"a TAMZEL deal", "YOU#are#TAMZEL", {"POPY", "BABBU", "BALLU"}, 2, 3},
       1,
       0,
       1,
       {0, 0, 0},
       0,
       0,
       10,
       2,
       3,
       0,
       0,
       0,
       0,
       0,
       0,
       0},
      {{"got away first", "BALLU#is#TAMZEL", {"YOU", "POPY", "BABBU"}, 1, 0},
       2,
       1,
       1,
       {1, 0, 0},
       1,
       1,
       305,
       3,
       3,
       0,
       0,
       0,
       0,
       0,
       0,
       0},
      {{"a take, then away second", "POPY#is#TAMZEL", {"BALLU", "YOU", "BABBU"}, 0, 1, 1},
       3,
       2,
       1,
       {1, 1, 0},
       2,
       2,
       305,
       3,
       4,
       1,
       1,
       0,
       0,
       0,
       0,
       0},
      {{"a take, then TAMZEL", "YOU#are#TAMZEL", {"POPY", "BABBU", "BALLU"}, 0, 2, 1},
       4,
       2,
       2,
       {1, 1, 0},
       0,
       2,
       305,
       3,
       6,
       2,
       1,
       1,
       0,
       0,
       0,
       0},
      {{"the Deal of the Day, away third",
        "BABBU#is#TAMZEL",
        {"POPY", "BALLU", "YOU"},
        0,
        0,
        0,
        true},
       5,
       3,
       2,
       {1, 1, 1},
       1,
       2,
       305,
       3,
       6,
       2,
       1,
       1,
       1,
       1,
       0,
       3},
      {{"the Deal of the Day lost", "YOU#are#TAMZEL", {"POPY", "BALLU", "BABBU"}, 4, 0, 0, true},
       6,
       3,
       3,
       {1, 1, 1},
       0,
       2,
       305,
       7,
       6,
       2,
       1,
       1,
       2,
       1,
       1,
       0},
  };
  Scenario s;
  s.boot();
  s.enter("rStatsRoom");  // the first look starts the counting from the records: all 0
  s.step(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end.what);
    end_as(s, c.end);
    const PlayStats st = stored_stats(s.ini);
    EXPECT_EQ(st.played, c.played);
    EXPECT_EQ(st.away, c.away);
    EXPECT_EQ(st.tamzel, c.tamzel);
    EXPECT_EQ(st.place, c.place);
    EXPECT_EQ(st.streak, c.streak);
    EXPECT_EQ(st.bestStreak, c.bestStreak);
    EXPECT_EQ(st.bestScore, c.bestScore);
    EXPECT_EQ(st.tholaGiven, c.given);
    EXPECT_EQ(st.tholaTaken, c.taken);
    EXPECT_EQ(st.takes, c.takes);
    EXPECT_EQ(st.takesAway, c.takesAway);
    EXPECT_EQ(st.takesTamzel, c.takesTamzel);
    EXPECT_EQ(st.day.played, c.dayPlayed);
    EXPECT_EQ(st.day.away, c.dayAway);
    EXPECT_EQ(st.day.tamzel, c.dayTamzel);
    EXPECT_EQ(st.day.lastPlace, c.dayLastPlace);
    EXPECT_EQ(st.day.last, c.dayPlayed > 0 ? "2027-01-01" : "");
    // The day's bar is the daily score the records hold.
    EXPECT_EQ(last_days(st, s.w().clock().nowUtc()).back().score, s.g().todayScore);
  }
  // The page reads what was stored.
  s.enter("RecordRoom");
  s.step(2);
  s.tapOn<oButton_Stats>();
  s.step(2);
  auto& seen = s.drawn();
  ASSERT_EQ(s.w().screenName(), "rStatsRoom");
  ASSERT_TRUE(shown(seen, "6"));
  EXPECT_TRUE(shown(seen, "3 (50%)")) << "got away and TAMZEL with their shares";
  EXPECT_TRUE(shown(seen, "1 / 1 / 1"));
  EXPECT_TRUE(shown(seen, "0 (best 2)"));
  EXPECT_TRUE(shown(seen, "1.17")) << "7 tholas given in 6 deals";
  EXPECT_TRUE(shown(seen, "1 Jan, TAMZEL"));
}

// Storing again (the energy reward, the developer keys) moves the day's score, not the counts.
TEST(Stats, AStoreAgainCountsTheDealOnce) {
  Scenario s;
  s.boot();
  s.enter("rStatsRoom");
  s.step(2);
  end_as(s, {"got away", "POPY#is#TAMZEL", {"YOU"}, 1, 0});
  ASSERT_EQ(stored_stats(s.ini).played, 1);
  const double today = s.g().todayScore;
  s.key(key::Up);  // +20 to the deal and the day, stored again
  s.step(10);
  ASSERT_EQ(s.g().todayScore, today + 20);
  const PlayStats st = stored_stats(s.ini);
  EXPECT_EQ(st.played, 1);
  EXPECT_EQ(st.away, 1);
  EXPECT_EQ(st.place[0], 1);
  EXPECT_EQ(st.streak, 1);
  EXPECT_EQ(last_days(st, s.w().clock().nowUtc()).back().score, s.g().todayScore);
}

// Self-played deals through the real table and score screen: the statistics add up to what the
// deal record and the records say.
TEST(Stats, SelfPlayedDealsAddUpToTheirRecord) {
  MemoryIni ini;
  SelfPlay sp(17, &ini);
  std::string err;
  std::array<double, 3> places{};
  double best = 0, lost = 0, streak = 0, bestStreak = 0;
  const int deals = 8;
  for (int n = 0; n < deals; ++n) {
    ASSERT_TRUE(sp.playDeal(err)) << err;
    const GameState& g = sp.state();
    bool tamzel = g.tamzel == "YOU#are#TAMZEL";
    auto you = std::find(g.awayOrder.begin(), g.awayOrder.end(), "YOU");
    if (!tamzel) places[size_t(you - g.awayOrder.begin())] += 1;
    lost += tamzel;
    streak = tamzel ? 0 : streak + 1;
    bestStreak = std::max(bestStreak, streak);
    score_screen(sp);
    best = std::max(best, g.thisDealScore);
  }
  const PlayStats st = stored_stats(ini);
  EXPECT_EQ(st.played, deals);
  EXPECT_EQ(st.tamzel, sp.stats().losers[1]);
  EXPECT_EQ(st.tamzel, lost);
  EXPECT_EQ(st.away, sp.stats().seat1Away);
  EXPECT_EQ(st.place, places);
  EXPECT_EQ(st.streak, streak);
  EXPECT_EQ(st.bestStreak, bestStreak);
  EXPECT_EQ(st.bestScore, best);
  EXPECT_GT(lost, 0) << "the seed gives a deal of each kind";
  EXPECT_LT(lost, deals);
  double given = 0, taken = 0;
  parse_number(ini.get("records.ini", "Records", "tholagiven"), given);
  parse_number(ini.get("records.ini", "Records", "tholataken"), taken);
  EXPECT_EQ(st.tholaGiven, given);
  EXPECT_EQ(st.tholaTaken, taken);
  EXPECT_GT(given + taken, 0);
}

// The first read of the new version starts from what the game kept: the counts of records.ini
// (which already hold a deal being stored), the results of daydeal.ini and the last two daily
// scores. Places, streaks, best scores, takes and older days were never kept.
TEST(Stats, TheFirstReadFillsInWhatTheGameAlreadyKept) {
  for (bool pageFirst : {true, false}) {
    SCOPED_TRACE(pageFirst ? "the page opened first" : "a deal stored first");
    Scenario s;
    s.clock.set({2027, 3, 14, 10, 0, 0});
    s.ini.files["records.ini"]["Records"] = {
        {"gplayed", "31"},    {"gotaway", "12"},  {"tamziself", "19"},   {"tholagiven", "44"},
        {"tholataken", "27"}, {"scores", "2400"}, {"todayScore", "120"}, {"yesterdayScore", "85"}};
    s.ini.files["MyTime.ini"]["MyUTCTime"]["Utime"] = "20270313";
    s.ini.files[kDayDealFile]["2027-03-10"] = {{"Result", "YOU#are#TAMZEL"}};
    s.ini.files[kDayDealFile]["2027-03-12"] = {{"Result", "POPY#is#TAMZEL"}};
    s.ini.files[kDayDealFile]["2026-01-01"] = {{"Result", "POPY#is#TAMZEL"}};  // 437 days back
    s.boot();
    if (pageFirst) {
      s.enter("rStatsRoom");
      s.step(2);
      const PlayStats st = stored_stats(s.ini);
      EXPECT_EQ(st.since, "2027-03-14");
      EXPECT_EQ(st.played, 31);
      EXPECT_EQ(st.away, 12);
      EXPECT_EQ(st.tamzel, 19);
      EXPECT_EQ(st.tholaGiven, 44);
      EXPECT_EQ(st.tholaTaken, 27);
      EXPECT_EQ(st.day.played, 2);
      EXPECT_EQ(st.day.away, 1);
      EXPECT_EQ(st.day.tamzel, 1);
      EXPECT_EQ(st.day.last, "2027-03-12");
      EXPECT_EQ(st.day.lastAway, 1);
      EXPECT_EQ(st.place, (std::array<double, 3>{0, 0, 0}));
      EXPECT_EQ(st.bestStreak + st.bestScore + st.takes, 0);
      auto days = last_days(st, s.w().clock().nowUtc());
      EXPECT_EQ(days[29].score, 0) << "today: no deal yet";
      EXPECT_EQ(days[28].score, 120) << "the day of the last deal";
      EXPECT_EQ(days[27].score, 85) << "the day before it";
      EXPECT_EQ(days[26].score, 0);
    }
    // A deal through the real table: lost, as it stands when it ends at once.
    s.g().otherPlaying = {s.g().n2, s.g().n3, s.g().n4};
    s.enter("room0");
    s.step(2);
    s.find<controller>()->setTimer(6, 1);
    s.step(3);
    ASSERT_EQ(s.w().screenName(), "rResult");
    s.step(50);
    s.tapOn<oContinue>();
    s.step(15);
    const PlayStats st = stored_stats(s.ini);
    EXPECT_EQ(st.played, 32) << "the deal counted once";
    EXPECT_EQ(st.tamzel, 20);
    EXPECT_EQ(st.away, 12);
    EXPECT_EQ(st.streak, 0);
    EXPECT_EQ(st.day.played, 2);
    EXPECT_EQ(last_days(st, s.w().clock().nowUtc())[29].score, s.g().todayScore);
    EXPECT_EQ(s.ini.get("records.ini", "Records", "gplayed"), "32");
  }
}

// The page is a step below the Record screen: its button and the right arrow lead there, Back
// and the left arrow lead back.
TEST(Stats, ThePageIsReachedFromTheRecordScreenAndLeadsBack) {
  Scenario s;
  start_on(s, "RecordRoom");
  s.step(2);
  s.tapOn<oButton_Stats>();
  s.step();
  ASSERT_EQ(s.w().screenName(), "rStatsRoom");
  s.tapOn<oBacktoMenu>();
  s.step();
  EXPECT_EQ(s.w().screenName(), "RecordRoom");
  s.key(key::Right);
  s.step();
  ASSERT_EQ(s.w().screenName(), "rStatsRoom");
  s.key(key::Back);
  s.step();
  EXPECT_EQ(s.w().screenName(), "RecordRoom");
  s.key(key::Right);
  s.step();
  s.key(key::Left);
  s.step();
  EXPECT_EQ(s.w().screenName(), "RecordRoom");
}

// The chart: a bar for each day with a score, its height against the scale's labels, in date
// order under its date; a slot last written more than 30 days ago draws nothing.
TEST(Stats, TheChartDrawsTheLastThirtyDaysAgainstItsScale) {
  Scenario s;
  const DateTime today{2027, 2, 10, 18, 0, 0};
  s.clock.set(today);
  s.boot();
  const int64_t t = day_number(today);
  auto day = [&](int64_t back) { return utc_from_unix((t - back) * 86400); };
  PlayStats p;
  p.since = "2026-12-01";
  set_day_score(p, day(32), 999);  // the slot of two days back, from an older month
  set_day_score(p, day(28), 100);
  set_day_score(p, day(3), 200);
  set_day_score(p, day(1), 400);
  set_day_score(p, day(0), 50);
  s.ini.open(kStatsFile);
  write_stats(s.ini, p);
  s.ini.close();
  s.enter("rStatsRoom");
  s.step(2);
  oScoreChart* chart = s.find<oScoreChart>();
  ASSERT_TRUE(chart);
  auto& seen = s.drawn();

  std::vector<const RecordingCanvas::Item*> bars;
  for (auto& it : seen.items)
    if (it.op == RecordingCanvas::Op::Rect && it.y2 == chart->bottom && it.x >= chart->left &&
        it.x2 <= chart->right)
      bars.push_back(&it);
  ASSERT_EQ(bars.size(), 4u);
  std::sort(bars.begin(), bars.end(), [](auto* a, auto* b) { return a->x < b->x; });

  // The chart's own texts: the scale left of its axis, the dates under it.
  auto label = [&](const std::string& text, bool scale) -> const RecordingCanvas::Item* {
    for (auto& it : seen.items)
      if (it.op == RecordingCanvas::Op::Text && it.text == text &&
          (scale ? it.x == chart->left - 8 : it.y == chart->bottom + 8))
        return &it;
    return nullptr;
  };
  // The scale runs 0 .. 500 (the first round step over 400), its labels where the values fall.
  const auto *zero = label("0", true), *mid = label("250", true), *top = label("500", true);
  ASSERT_TRUE(zero && mid && top);
  EXPECT_FALSE(label("1000", true)) << "the stale 999 is not on the scale";
  EXPECT_DOUBLE_EQ(zero->y, chart->bottom);
  EXPECT_DOUBLE_EQ(top->y, chart->top);
  EXPECT_DOUBLE_EQ(mid->y, (chart->top + chart->bottom) / 2);
  const double perPoint = (zero->y - top->y) / 500;
  const double values[] = {100, 200, 400, 50};
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(bars[i]->y2 - bars[i]->y, values[i] * perPoint, 1e-9);

  // Under each bar its day: every seventh day back from today has its date.
  const auto* old = label(short_date(day_deal_date(day(28))), false);
  const auto* now = label("Today", false);
  ASSERT_TRUE(old && now);
  EXPECT_EQ(short_date(day_deal_date(day(28))), "13 Jan");
  EXPECT_NEAR((bars[0]->x + bars[0]->x2) / 2, old->x, 1e-9);
  EXPECT_NEAR((bars[3]->x + bars[3]->x2) / 2, now->x, 1e-9);
  const double slot = (chart->right - chart->left) / kChartDays;
  EXPECT_NEAR(bars[1]->x - bars[0]->x, 25 * slot, 1e-9);
  EXPECT_NEAR(bars[2]->x - bars[1]->x, 2 * slot, 1e-9);
  EXPECT_NE(bars[3]->color, bars[2]->color) << "today's bar stands out";
  EXPECT_FALSE(shown(seen, "No deals scored in these days"));
}

// A kill at any moment leaves stats.ini whole, with every deal stored before it; the next start
// goes on counting from there.
TEST(Stats, TheFileSurvivesAKillBetweenAndDuringDeals) {
  const fs::path dir = fs::temp_directory_path() / ("tamzel-stats-" + std::to_string(::getpid()) +
                                                    "-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  IniLayout known = shell_ini_files();
  double before = 0;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = fork_tied();
    if (pid == 0) {
      ::close(fds[0]);
      FileIni ini(dir.string());
      ini.know(known);
      SelfPlay sp(uint64_t(100 + round), &ini);
      sp.checkEveryFrame = false;
      std::string err;
      for (;;) {
        if (!sp.playDeal(err)) ::_exit(3);
        score_screen(sp);
        char one = 1;
        if (::write(fds[1], &one, 1) != 1) ::_exit(4);
      }
    }
    ::close(fds[1]);
    // Two deals stored, then the kill lands somewhere in the next ones.
    int told = 0;
    char buf = 0;
    while (told < 2 && ::read(fds[0], &buf, 1) == 1) ++told;
    ::usleep(useconds_t(3000 + round * 7000));
    ::kill(pid, SIGKILL);
    while (::read(fds[0], &buf, 1) == 1) ++told;
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    ASSERT_GE(told, 2);

    std::ifstream in(dir / kStatsFile, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    FileIni::Sections read;
    EXPECT_TRUE(FileIni::parse(text, read, &known.at(kStatsFile))) << "a whole file:\n" << text;
    FileIni files(dir.string());
    const PlayStats st = stored_stats(files);
    // Every deal it told of is there; the one being stored when it died may be too.
    EXPECT_GE(st.played, before + told);
    EXPECT_LE(st.played, before + told + 1);
    EXPECT_EQ(st.played, st.away + st.tamzel);
    before = st.played;
  }
  FileIni ini(dir.string());
  ini.know(known);
  SelfPlay sp(7, &ini);
  std::string err;
  ASSERT_TRUE(sp.playDeal(err)) << err;
  score_screen(sp);
  EXPECT_EQ(stored_stats(ini).played, before + 1);
  fs::remove_all(dir);
}
