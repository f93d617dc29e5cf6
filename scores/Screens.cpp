/*
 * Fills the record room and the statistics room with their entities, and adds the energy bar to a
 * world.
 */
#include "shell/Screens.h"

#include "scores/DealScore.h"
#include "scores/Energy.h"
#include "scores/Records.h"
#include "scores/StatsRoom.h"
#include "shell/AdsLayer.h"
#include "shell/Decor.h"
#include "shell/GameState.h"
#include "shell/Menu.h"

namespace tz {

void populate_RecordRoom(World& w) {
  w.create<oBackground>(0, 0);
  w.create<oDraw_Back01>(0, 0);
  w.create<oFinalScoreBoard>(0, 0);
  w.create<oBacktoMenu>(w.screen().width / 2 - 400, 130);
  w.create<oButton_Stats>(w.screen().width / 2 + 370, 130);
}

void populate_rStatsRoom(World& w) {
  w.create<oBackground>(0, 0);
  w.create<oDraw_Back01>(0, 0);
  w.create<oBacktoMenu>(w.screen().width / 2 - 400, 130);
  w.create<oStatsBoard>(0, 0);
  w.create<oScoreChart>(0, 0);
}

// The position passed for the bar does not matter: its onCreate places it and creates the plus
// button, refill and reward entities.
void populate_energy_bar(World& w) {
  w.create<oEnergyBar>(0, 0);
  w.create<oLoad_Reward>(0, 0);
}

}  // namespace tz
