/*
 * Moves the table options between the game state and the "Table" section of settings.ini. Loading
 * and saving spell out the same keys and speed words separately, so a change to one must be made
 * in the other too.
 */
#include "shell/Options.h"

#include "shell/GameState.h"

namespace tz {

namespace {
constexpr const char* kFile = "settings.ini";

// A missing key reads as 0, so the flag is off; so is any number other than 1.
bool read_flag(IniStore& ini, const char* key) {
  return ini.readReal("Table", key, 0) == 1;
}
}  // namespace

void load_table_options(World& w) {
  TableOptions& o = gs(w).options;
  IniStore& ini = *w.services().ini;
  ini.open(kFile);
  o.keys = read_flag(ini, "Keys");
  o.fourColour = read_flag(ini, "FourColour");
  o.largeCards = read_flag(ini, "LargeCards");
  const std::string speed = ini.readString("Table", "Speed", "Normal");
  ini.close();
  // The match is exact: "fast" in lower case counts as Normal.
  o.speed = speed == "Fast" ? Speed::Fast : speed == "Slow" ? Speed::Slow : Speed::Normal;
}

void save_table_options(World& w) {
  const TableOptions& o = gs(w).options;
  IniStore& ini = *w.services().ini;
  ini.open(kFile);
  ini.writeReal("Table", "Keys", o.keys ? 1 : 0);
  ini.writeReal("Table", "FourColour", o.fourColour ? 1 : 0);
  ini.writeReal("Table", "LargeCards", o.largeCards ? 1 : 0);
  ini.writeString("Table", "Speed", speed_name(o.speed));
  ini.close();
}

const char* speed_name(Speed s) {
  switch (s) {
    case Speed::Fast:
      return "Fast";
    case Speed::Slow:
      return "Slow";
    default:
      return "Normal";
  }
}

}  // namespace tz
