#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Services.h"

namespace tz {

class World;
struct GameState;

// The statistics page's counts live in a file of their own: records.ini stays as it was.
inline constexpr const char* kStatsFile = "stats.ini";
inline constexpr int kChartDays = 30;

struct DayScore {
  std::string date;  // "2027-01-02"; empty for a day without a stored deal
  double score = 0;
};

struct PlayStats {
  std::string since;  // the day the counting began; empty until filled from the records
  double played = 0, away = 0, tamzel = 0;
  std::array<double, 3> place{};      // got away first, second, third
  double streak = 0, bestStreak = 0;  // deals in a row not TAMZEL
  double bestScore = 0;
  double tholaGiven = 0, tholaTaken = 0;
  double takes = 0, takesAway = 0, takesTamzel = 0;  // takes, and how their deals ended
  struct DayDeals {
    double played = 0, away = 0, tamzel = 0, best = 0;
    std::string last;                    // the date of the last one
    double lastAway = 0, lastPlace = 0;  // its place 1..3, 0 when not known
  } day;
  // The daily score at the end of each day's last deal, by day number modulo kChartDays: a
  // day's slot is taken over kChartDays days later.
  std::array<DayScore, kChartDays> days{};
};

// What a deal just scored tells the statistics.
struct DealFacts {
  bool tamzel = false;
  int place = 0;  // got away 1st to 3rd; 0 when not known
  double tholaGiven = 0, tholaTaken = 0, score = 0, takes = 0;
  std::string dayDeal;  // the date of a deal of the day, else empty
};
DealFacts deal_facts(const GameState& g);
// Adds a deal; without `totals` the played, got away, TAMZEL and thola counts are left alone
// (they came from the records, which already held this deal).
void count_deal(PlayStats& s, const DealFacts& d, bool totals = true);

PlayStats read_stats(IniStore& ini);
void write_stats(IniStore& ini, const PlayStats& s);

// Days since 1970-01-01 of a UTC date.
int64_t day_number(const DateTime& d);
void set_day_score(PlayStats& s, const DateTime& day, double score);
// The kChartDays days up to `today`, oldest first, each with its score (0 when none was kept).
std::vector<DayScore> last_days(const PlayStats& s, const DateTime& today);

// stats.ini, filled on its first read from what the game already kept: the counts of
// records.ini, the results of daydeal.ini, today's and yesterday's scores.
PlayStats load_stats(World& w);
// The deal oThisDeal just stored: counted once (`first`), the day's score every time.
void stats_deal_stored(World& w, bool first);
// Zeroes the statistics with the records (the developer key).
void stats_reset(World& w);

}  // namespace tz
