#pragma once
#include "engine/Services.h"
#include "shell/GameState.h"

namespace tz {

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
