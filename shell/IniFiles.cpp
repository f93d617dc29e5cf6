#include "shell/IniFiles.h"

namespace tz {

const IniLayout& shell_ini_files() {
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
  };
  return files;
}

}  // namespace tz
