#pragma once
#include <algorithm>
#include <string>

#include "engine/Services.h"
#include "shell/GameState.h"

namespace tz {

// Scores and counts read back from a file: a hand-edited or damaged value stays within what
// a board can show.
inline constexpr double kMaxCount = 1e12;
inline double read_count(IniStore& ini, const std::string& section, const std::string& key,
                         double def) {
  return std::clamp(ini.readReal(section, key, def), 0.0, kMaxCount);
}

// The play records as records.ini keeps them; the caller has records.ini open.
inline void write_play_records(IniStore& ini, const GameState& g) {
  ini.writeReal("Records", "gplayed", g.gamesplayed);
  ini.writeReal("Records", "gotaway", g.gotaway);
  ini.writeReal("Records", "tamziself", g.becametamzel);
  ini.writeReal("Records", "tholagiven", g.tholagivenTotal);
  ini.writeReal("Records", "tholataken", g.tholatakenTotal);
  ini.writeReal("Records", "scores", g.score);
}

}  // namespace tz
