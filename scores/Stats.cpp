/*
 * Keeps the play statistics in a file of their own, beside the older records. Each change loads
 * the whole PlayStats, alters it in memory and writes it back. When the file has no start date
 * yet, the statistics are first built from what the records and the deals of the day still hold. A
 * finished deal goes from GameState through deal_facts into count_deal, so it must be stored while
 * GameState still has that deal's values. Daily scores sit in a ring of kChartDays slots, which
 * last_days turns into a list by date.
 */
#include "scores/Stats.h"

#include <algorithm>
#include <cstdio>

#include "engine/World.h"
#include "shell/DayDeal.h"
#include "shell/GameState.h"
#include "shell/Persist.h"

namespace tz {

namespace {

constexpr const char* kYouLost = "YOU#are#TAMZEL";
// How far back the first read looks for deals of the day already played.
constexpr int kDayDealsBack = 400;

// Pads the slot to two digits: "Date" and 3 give "Date03".
std::string slot_key(const char* what, int slot) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s%02d", what, slot);
  return buf;
}

// The remainder of a negative day is negative in C++, so kChartDays is added before the second
// remainder. Days exactly kChartDays apart share a slot.
int slot_of(int64_t day) {
  return int(((day % kChartDays) + kChartDays) % kChartDays);
}

// Gives noon of the day, the reverse of day_number: day 1 becomes 129600 seconds, noon on 2
// January 1970.
DateTime day_at(int64_t day) {
  return utc_from_unix(day * 86400 + int64_t{12} * 3600);
}

// The date of a day stamp (20270102); false for none.
bool date_of_stamp(double stamp, DateTime& out) {
  // Written as a negated range so that NaN is refused too; the upper limit keeps the year to four
  // digits.
  if (!(stamp >= 10101 && stamp < 1e8)) return false;
  auto n = int64_t(stamp);
  // 20270102 splits into 2027, 1 and 2. The result is written even when the check below fails, so
  // callers may use it only on true.
  out = {int(n / 10000), int(n / 100 % 100), int(n % 100), 12, 0, 0};
  return out.month >= 1 && out.month <= 12 && out.day >= 1 && out.day <= 31;
}

// One row serves both read_stats and write_stats through the member pointer, so a key cannot
// differ between loading and saving.
struct Count {
  const char* section;
  const char* key;
  double PlayStats::*field;
};

// The single counts, as stats.ini names them.
const Count kCounts[] = {
    {"Deals", "Played", &PlayStats::played},
    {"Deals", "Away", &PlayStats::away},
    {"Deals", "Tamzel", &PlayStats::tamzel},
    {"Deals", "Streak", &PlayStats::streak},
    {"Deals", "BestStreak", &PlayStats::bestStreak},
    {"Deals", "BestScore", &PlayStats::bestScore},
    {"Deals", "TholaGiven", &PlayStats::tholaGiven},
    {"Deals", "TholaTaken", &PlayStats::tholaTaken},
    {"Takes", "Takes", &PlayStats::takes},
    {"Takes", "TakesAway", &PlayStats::takesAway},
    {"Takes", "TakesTamzel", &PlayStats::takesTamzel},
};
const char* const kPlaces[] = {"First", "Second", "Third"};

struct DayCount {
  const char* key;
  double PlayStats::DayDeals::*field;
};
const DayCount kDayCounts[] = {
    {"DayPlayed", &PlayStats::DayDeals::played},
    {"DayAway", &PlayStats::DayDeals::away},
    {"DayTamzel", &PlayStats::DayDeals::tamzel},
    {"DayBest", &PlayStats::DayDeals::best},
    {"DayLastAway", &PlayStats::DayDeals::lastAway},
    {"DayLastPlace", &PlayStats::DayDeals::lastPlace},
};

// What the game kept before the statistics: the records' counts (which already hold a deal
// being stored), the deals of the day in daydeal.ini, and the last two daily scores. Places,
// streaks, the best deal, takes and older daily scores were never kept.
void fill_from_records(PlayStats& s, World& w) {
  const GameState& g = gs(w);
  IniStore& ini = *w.services().ini;
  const DateTime today = w.clock().nowUtc();
  s = PlayStats{};
  // A start date that is not empty is what marks the statistics as filled the next time they are
  // opened.
  s.since = day_deal_date(today);
  s.played = g.gamesplayed;
  s.away = g.gotaway;
  s.tamzel = g.becametamzel;
  s.tholaGiven = g.tholagivenTotal;
  s.tholaTaken = g.tholatakenTotal;

  ini.open(kDayDealFile);
  const int64_t now = day_number(today);
  // Runs from the oldest date to today, both included, so the last-deal fields end up with the
  // newest deal found.
  for (int64_t d = now - kDayDealsBack; d <= now; ++d) {
    const std::string date = day_deal_date(day_at(d));
    const std::string result = ini.readString(date, "Result", "");
    if (result.empty()) continue;
    const bool lost = result == kYouLost;
    s.day.played += 1;
    (lost ? s.day.tamzel : s.day.away) += 1;
    s.day.last = date;
    s.day.lastAway = lost ? 0 : 1;
    s.day.lastPlace = 0;
  }
  ini.close();

  // The two scores belong to the day of the last deal and the day before it.
  ini.open("records.ini");
  const double dayScore = read_count(ini, "Records", "todayScore", 0);
  const double dayBefore = read_count(ini, "Records", "yesterdayScore", 0);
  ini.close();
  if (DateTime day; date_of_stamp(g.pre_utime, day)) {
    if (dayScore > 0) set_day_score(s, day, dayScore);
    // Going through the day number crosses month ends correctly: the day before 20270301 is
    // 20270228.
    if (dayBefore > 0) set_day_score(s, day_at(day_number(day) - 1), dayBefore);
  }
}

// filled tells whether the file already held statistics. When false, the result was built from the
// records and is not saved yet; that is left to the caller.
PlayStats open_stats(World& w, bool& filled) {
  IniStore& ini = *w.services().ini;
  ini.open(kStatsFile);
  PlayStats s = read_stats(ini);
  ini.close();
  filled = !s.since.empty();
  if (!filled) fill_from_records(s, w);
  return s;
}

void save_stats(World& w, const PlayStats& s) {
  IniStore& ini = *w.services().ini;
  ini.open(kStatsFile);
  write_stats(ini, s);
  ini.close();
}

}  // namespace

DealFacts deal_facts(const GameState& g) {
  DealFacts d;
  d.tamzel = g.tamzel == kYouLost;
  // Position 0 in awayOrder is place 1. Only the first three positions set a place, and a lost
  // deal never does.
  auto you = std::find(g.awayOrder.begin(), g.awayOrder.end(), "YOU");
  if (!d.tamzel && you != g.awayOrder.end() && you - g.awayOrder.begin() < 3)
    d.place = int(you - g.awayOrder.begin()) + 1;
  d.tholaGiven = g.thisDealTholaGiven;
  d.tholaTaken = g.thisDealTholaTaken;
  d.score = g.thisDealScore;
  d.takes = g.thisDealTakes;
  // The table deals the day's seed only to a table of one's own.
  if (g.dayDealSeed != 0 && g.your_number == 1 && !g.multiplayer_mod) d.dayDeal = g.dayDealDate;
  return d;
}

// totals is false when the statistics were just built from the records, whose totals already
// include this deal; adding them again would count it twice. Places, streaks, takes and the best
// score are updated either way.
void count_deal(PlayStats& s, const DealFacts& d, bool totals) {
  if (totals) {
    s.played += 1;
    (d.tamzel ? s.tamzel : s.away) += 1;
    s.tholaGiven += d.tholaGiven;
    s.tholaTaken += d.tholaTaken;
  }
  if (d.place >= 1 && d.place <= 3) s.place[size_t(d.place - 1)] += 1;
  s.streak = d.tamzel ? 0 : s.streak + 1;
  // Follows the streak update: from streak 4 and best 4, getting away gives 5 and 5, and a loss
  // then gives 0 and 5.
  s.bestStreak = std::max(s.bestStreak, s.streak);
  s.bestScore = std::max(s.bestScore, d.score);
  s.takes += d.takes;
  (d.tamzel ? s.takesTamzel : s.takesAway) += d.takes;
  if (!d.dayDeal.empty()) {
    PlayStats::DayDeals& day = s.day;
    day.played += 1;
    (d.tamzel ? day.tamzel : day.away) += 1;
    day.best = std::max(day.best, d.score);
    day.last = d.dayDeal;
    day.lastAway = d.tamzel ? 0 : 1;
    day.lastPlace = d.place;
  }
}

// The caller must have opened the file. An absent start date reads as empty, which open_stats
// relies on.
PlayStats read_stats(IniStore& ini) {
  PlayStats s;
  s.since = ini.readString("Deals", "Since", "");
  for (const Count& c : kCounts) s.*c.field = read_count(ini, c.section, c.key, 0);
  for (size_t k = 0; k < 3; ++k) s.place[k] = read_count(ini, "Deals", kPlaces[k], 0);
  for (const DayCount& c : kDayCounts) s.day.*c.field = read_count(ini, "DayDeal", c.key, 0);
  s.day.last = ini.readString("DayDeal", "DayLast", "");
  for (int k = 0; k < kChartDays; ++k) {
    DayScore& d = s.days[size_t(k)];
    d.date = ini.readString("Days", slot_key("Date", k), "");
    d.score = read_count(ini, "Days", slot_key("Score", k), 0);
  }
  return s;
}

void write_stats(IniStore& ini, const PlayStats& s) {
  ini.writeString("Deals", "Since", s.since);
  for (const Count& c : kCounts) ini.writeReal(c.section, c.key, s.*c.field);
  for (size_t k = 0; k < 3; ++k) ini.writeReal("Deals", kPlaces[k], s.place[k]);
  for (const DayCount& c : kDayCounts) ini.writeReal("DayDeal", c.key, s.day.*c.field);
  ini.writeString("DayDeal", "DayLast", s.day.last);
  for (int k = 0; k < kChartDays; ++k) {
    const DayScore& d = s.days[size_t(k)];
    // A slot that has no date yet gets no keys.
    if (d.date.empty()) continue;
    ini.writeString("Days", slot_key("Date", k), d.date);
    ini.writeReal("Days", slot_key("Score", k), d.score);
  }
}

// The time of day is replaced by noon, so 00:05 and 23:55 of one date give the same number.
int64_t day_number(const DateTime& d) {
  DateTime noon = d;
  noon.hour = 12, noon.minute = noon.second = 0;
  return unix_from_utc(noon) / 86400;
}

// Replaces the slot instead of adding to it, so storing a day again is harmless and a new day
// pushes out the one kChartDays earlier.
void set_day_score(PlayStats& s, const DateTime& day, double score) {
  s.days[size_t(slot_of(day_number(day)))] = {day_deal_date(day), score};
}

std::vector<DayScore> last_days(const PlayStats& s, const DateTime& today) {
  std::vector<DayScore> out;
  const int64_t last = day_number(today);
  for (int64_t d = last - kChartDays + 1; d <= last; ++d) {
    const std::string date = day_deal_date(day_at(d));
    const DayScore& kept = s.days[size_t(slot_of(d))];
    // The slot may still hold an older day, so its score counts only when the date matches;
    // otherwise the day shows 0.
    out.push_back({date, kept.date == date ? kept.score : 0});
  }
  return out;
}

PlayStats load_stats(World& w) {
  bool filled = false;
  PlayStats s = open_stats(w, filled);
  // Saved at once, so the next load reads the file instead of building from the records again.
  if (!filled) save_stats(w, s);
  return s;
}

void stats_deal_stored(World& w, bool first) {
  const GameState& g = gs(w);
  bool filled = false;
  PlayStats s = open_stats(w, filled);
  // filled is passed as totals. When first is false, the deal is already counted and only the
  // day's score below changes.
  if (first) count_deal(s, deal_facts(g), filled);
  DateTime day;
  if (!date_of_stamp(g.utime, day)) day = w.clock().nowUtc();
  set_day_score(s, day, g.todayScore);
  save_stats(w, s);
}

void stats_reset(World& w) {
  PlayStats s;
  // Without a start date the next load would build the statistics from the records again.
  s.since = day_deal_date(w.clock().nowUtc());
  save_stats(w, s);
}

}  // namespace tz
