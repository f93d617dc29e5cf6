// The deal of the day: the same cards for everyone on a UTC day, paid like any deal, its result
// kept with the date and the seed.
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

  // From the menu to the table, by the day's button or by Play.
  bool open(bool day) {
    enter("menu");
    step(2);
    if (day)
      tapOn<oButton_DayDeal>();
    else
      tapOn<oButton_play>();
    for (int f = 0; f < 200 && !find<oLetsPlay>(); ++f) step();
    if (!find<oLetsPlay>()) return false;
    tapOn<oLetsPlay>();
    step(2);
    return w().screenName() == "room0";
  }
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
  a.find<controller>()->setTimer(6, 1);  // the deal ends as it stands
  a.step(3);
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

}  // namespace
}  // namespace tz::test
