/*
 * Builds a fixed table of file, section and key names, with every name a literal except the
 * statistics' day slots, which a loop generates; daydeal.ini is absent, as its sections are dates
 * and can't be listed ahead.
 */
#include "shell/IniFiles.h"

#include <cstdio>

namespace tz {

namespace {
// The statistics keep the daily score of 30 days in slots Date00/Score00 .. Date29/Score29.
std::set<std::string, std::less<>> day_slot_keys() {
  std::set<std::string, std::less<>> keys;
  for (int k = 0; k < 30; ++k) {
    char buf[16];
    for (const char* what : {"Date", "Score"}) {
      // Two-digit padding turns k = 3 into Date03 and Score03; the longest key, Score29, needs 8
      // bytes with its terminator, so buf never cuts one short.
      std::snprintf(buf, sizeof buf, "%s%02d", what, k);
      keys.insert(buf);
    }
  }
  return keys;
}
}  // namespace

const IniLayout& shell_ini_files() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  // Keys belong to a section within one file: Energy has MyEnergy and MaxEnergy in save.ini, but E
  // in MyTime.ini.
  static const IniLayout files = {
      {"records.ini",
       {{"Records",
         {"gplayed", "gotaway", "tamziself", "tholagiven", "tholataken", "scores", "todayScore",
          "yesterdayScore", "rateCount", "nowPressed", "prevrank"}}}},
      {"save.ini",
       {{"Energy", {"MyEnergy", "MaxEnergy"}},
        {"Name", {"Name", "Pin", "MyName", "skip"}},
        {"Skip", {"Skip"}},
        {"Photo", {"Photo", "click"}},
        {"Face", {"Face"}}}},
      {"MyTime.ini",
       {{"MyTime", {"DayString"}},
        {"MyUTCTime", {"Utime"}},
        {"Time", {"mySec", "year", "month", "day", "hour", "min", "sec"}},
        {"Energy", {"E"}}}},
      {"Friends.ini", {{"Friends", {"F00", "F01", "F02", "F03", "F04", "F05", "Total"}}}},
      {"settings.ini", {{"Table", {"Keys", "FourColour", "LargeCards", "Speed"}}}},
      {"sound.ini", {{"Sound", {"Volume", "Muted"}}}},
      {"stats.ini",
       {{"Deals",
         {"Since", "Played", "Away", "First", "Second", "Third", "Tamzel", "Streak", "BestStreak",
          "BestScore", "TholaGiven", "TholaTaken"}},
        {"Takes", {"Takes", "TakesAway", "TakesTamzel"}},
        {"DayDeal",
         {"DayPlayed", "DayAway", "DayTamzel", "DayBest", "DayLast", "DayLastAway",
          "DayLastPlace"}},
        {"Days", day_slot_keys()}}},
  };
  return files;
}

}  // namespace tz
