// The deal of the day: the same cards for everyone on a UTC day, paid like any deal, its result
// kept with the date and the seed.
#include "online/Champs.h"
#include "shell/DayDeal.h"
#include "shell/Menu.h"
#include "tests/table/TableFixture.h"

namespace tz::test {
namespace {

// A game on `day` (UTC) with its own random source.
struct DayGame : Scenario {
  DealRecorder rec;
  std::vector<DealEvent> events;
  explicit DayGame(const DateTime& day, uint64_t randomSeed) {
    random = Random(true, randomSeed);
    clock.set(day);
    rec.listener = [this](const DealEvent& e) { events.push_back(e); };
    lend_recorder(w(), &rec);
    boot();
  }
  ~DayGame() { lend_recorder(w(), nullptr); }

  // From the menu to the opponents' board, by the day's button or by Play.
  bool board(bool day) {
    enter("menu");
    step(2);
    if (day)
      tapOn<oButton_DayDeal>();
    else
      tapOn<oButton_play>();
    for (int f = 0; f < 200 && !find<oLetsPlay>(); ++f) step();
    return find<oLetsPlay>() != nullptr;
  }
  // And on to the table.
  bool open(bool day) {
    if (!board(day)) return false;
    tapOn<oLetsPlay>();
    step(2);
    return w().screenName() == "room0";
  }
  // The deal on the table ends as it stands, with the result screen.
  void endDeal() {
    find<controller>()->setTimer(6, 1);
    step(3);
  }
  bool shows(const std::string& text) { return drawn().hasText(text); }
  std::array<std::vector<CardId>, 4> dealt() const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->kind == DealEvent::Deal) return it->hands;
    return {};
  }
};

const DateTime kDay{2027, 3, 14, 9, 30, 0}, kSameDayLater{2027, 3, 14, 23, 59, 0},
    kNextDay{2027, 3, 15, 0, 0, 1};

TEST(DayDeal, TheSeedIsTheUtcDatesAlone) {
  EXPECT_EQ(day_deal_date(kDay), "2027-03-14");
  EXPECT_EQ(day_deal_seed("2027-03-14"), day_deal_seed(day_deal_date(kSameDayLater)));
  EXPECT_NE(day_deal_seed("2027-03-14"), day_deal_seed("2027-03-15"));
  EXPECT_NE(day_deal_seed("2027-03-14"), 0u);
}

TEST(DayDeal, EveryPlayerGetsTheSameCardsThatDayAndOthersTheNext) {
  DayGame a(kDay, 1), b(kSameDayLater, 2), c(kNextDay, 1), plain(kDay, 1);
  ASSERT_TRUE(a.open(true));
  ASSERT_TRUE(b.open(true));
  ASSERT_TRUE(c.open(true));
  ASSERT_TRUE(plain.open(false));
  EXPECT_EQ(a.dealt(), b.dealt());
  EXPECT_NE(a.dealt(), c.dealt());
  EXPECT_NE(a.dealt(), plain.dealt());
  EXPECT_EQ(a.g().dayDealDate, "2027-03-14");
}

TEST(DayDeal, TheNextOrdinaryDealIsAsIfTheDaysHadNotBeenPlayed) {
  DayGame withDay(kDay, 5), without(kDay, 5);
  ASSERT_TRUE(withDay.open(true));
  ASSERT_TRUE(withDay.open(false));
  ASSERT_TRUE(without.open(false));
  EXPECT_EQ(withDay.dealt(), without.dealt());
  EXPECT_EQ(withDay.g().dayDealSeed, 0u);
}

TEST(DayDeal, ItCostsEnergyLikeAnyDealAndNothingWithoutIt) {
  DayGame rich(kDay, 1);
  const double before = rich.g().energy;
  ASSERT_TRUE(rich.open(true));
  EXPECT_EQ(rich.g().energy, before - rich.g().energyrequired);

  DayGame poor(kDay, 1);
  poor.g().energy = 5;
  EXPECT_FALSE(poor.open(true));
  EXPECT_EQ(poor.g().dayDealSeed, 0u);
  EXPECT_EQ(poor.g().energy, 5);
}

TEST(DayDeal, TheResultShowsTheDateAndSeedAndGoesToItsHistory) {
  DayGame a(kDay, 1);
  ASSERT_TRUE(a.open(true));
  a.g().thisDealTholaGiven = 2;
  a.g().thisDealTholaTaken = 1;
  a.endDeal();
  ASSERT_EQ(a.w().screenName(), "rResult");
  const std::string seed = std::to_string(day_deal_seed("2027-03-14"));
  auto& seen = a.drawn();
  EXPECT_TRUE(seen.hasText("Deal of the Day 2027-03-14"));
  EXPECT_TRUE(seen.hasText("seed " + seed));
  EXPECT_EQ(a.ini.get(kDayDealFile, "2027-03-14", "Seed"), seed);
  EXPECT_EQ(a.ini.get(kDayDealFile, "2027-03-14", "Result"), a.g().tamzel);
  EXPECT_EQ(a.ini.get(kDayDealFile, "2027-03-14", "TholaGiven"), "2");
  EXPECT_EQ(a.ini.get(kDayDealFile, "2027-03-14", "TholaTaken"), "1");
  // It counted as a deal played.
  EXPECT_EQ(a.ini.get("records.ini", "Records", "gplayed"), "1");

  // An ordinary deal shows no date and adds nothing to the history.
  DayGame b(kDay, 1);
  ASSERT_TRUE(b.open(false));
  b.find<controller>()->setTimer(6, 1);
  b.step(3);
  EXPECT_FALSE(b.drawn().hasText("Deal of the Day 2027-03-14"));
  EXPECT_EQ(b.ini.files.count(kDayDealFile), 0u);
}

TEST(DayDeal, ItsBoardSaysItIsTheDaysDealWherePlaysSaysOtherPlayers) {
  DayGame day(kDay, 1), plain(kDay, 1);
  ASSERT_TRUE(day.board(true));
  EXPECT_TRUE(day.shows("Deal of the Day"));
  EXPECT_TRUE(day.shows("2027-03-14: the same cards for every player, once a day"));
  EXPECT_FALSE(day.shows("Other Players"));
  ASSERT_TRUE(plain.board(false));
  EXPECT_TRUE(plain.shows("Other Players"));
  EXPECT_FALSE(plain.shows("2027-03-14: the same cards for every player, once a day"));
}

// Once a UTC day: a second go is refused with a message and costs nothing; a deal given up
// (paid for, never ended) was the day's go too. The next day's deal is open again.
TEST(DayDeal, ASecondGoTheSameDayIsRefusedAndSaysSo) {
  struct Case {
    const char* what;
    bool endFirst;  // the first go is played out (else given up at the table)
    DateTime second;
    bool refused;
  } cases[] = {
      {"played out, same day", true, kSameDayLater, true},
      {"given up, same day", false, kSameDayLater, true},
      {"played out, next day", true, kNextDay, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DayGame a(kDay, 1);
    ASSERT_TRUE(a.open(true));
    if (c.endFirst) a.endDeal();
    a.clock.set(c.second);
    const double energy = a.g().energy;
    a.enter("menu");
    a.step(2);
    a.tapOn<oButton_DayDeal>();
    a.step(100);
    EXPECT_EQ(a.find<oLetsPlay>() == nullptr, c.refused);
    EXPECT_EQ(a.w().message(), c.refused ? kDayDealPlayed : "");
    EXPECT_EQ(a.g().energy, c.refused ? energy : energy - a.g().energyrequired);
    if (c.refused) {
      EXPECT_EQ(a.g().dayDealSeed, 0u);
    }
  }
}

// PLAY on the deal-score screen after the day's deal deals new cards, for its energy.
TEST(DayDeal, PlayAfterTheDaysDealDealsOrdinaryCards) {
  DayGame a(kDay, 1);
  a.g().name = "ASHA------12345678";
  ASSERT_TRUE(a.open(true));
  const auto dayHands = a.dealt();
  a.endDeal();
  ASSERT_EQ(a.w().screenName(), "rResult");
  a.enter("rThisDealScores");
  a.step(20);
  auto* play = a.find<oPlayChamp>();
  ASSERT_NE(play, nullptr);
  a.tap(play->x, 640);
  for (int f = 0; f < 200 && !a.find<oLetsPlay>(); ++f) a.step();
  ASSERT_NE(a.find<oLetsPlay>(), nullptr);
  EXPECT_FALSE(a.shows("Deal of the Day"));
  a.tapOn<oLetsPlay>();
  a.step(2);
  ASSERT_EQ(a.w().screenName(), "room0");
  EXPECT_NE(a.dealt(), dayHands);
}

// The menu shows today's result beside the button, and nothing for another day's.
TEST(DayDeal, TheMenuShowsTodaysResult) {
  struct Case {
    const char* day;
    const char* result;  // "" for none
    const char* opened;
    const char* shown;  // "" for nothing
  } cases[] = {
      {"2027-03-14", "YOU#are#TAMZEL", "1", "You were TAMZEL"},
      {"2027-03-14", "POPY#is#TAMZEL", "1", "You got away"},
      {"2027-03-14", "BALLU#is#TAMZEL", "", "You got away"},  // kept before Opened was
      {"2027-03-14", "", "1", "Given up"},
      {"2027-03-13", "YOU#are#TAMZEL", "1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.day) + " " + c.result);
    DayGame a(kDay, 1);
    if (*c.result) a.ini.files[kDayDealFile][c.day]["Result"] = c.result;
    if (*c.opened) a.ini.files[kDayDealFile][c.day]["Opened"] = c.opened;
    a.enter("menu");
    a.step(2);
    EXPECT_EQ(a.shows("Played today:"), *c.shown != 0);
    if (*c.shown) {
      EXPECT_TRUE(a.shows(c.shown));
    }
  }
  // Played in this session: back on the menu it shows at once.
  DayGame b(kDay, 1);
  ASSERT_TRUE(b.open(true));
  b.endDeal();
  b.enter("menu");
  b.step(2);
  EXPECT_TRUE(b.shows("Played today:"));
  EXPECT_TRUE(b.shows(b.g().tamzel == "YOU#are#TAMZEL" ? "You were TAMZEL" : "You got away"));
}

}  // namespace
}  // namespace tz::test
