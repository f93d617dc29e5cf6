#include "shell/Screens.h"

#include "online/Champs.h"
#include "scores/DealScore.h"
#include "scores/Energy.h"
#include "shell/AdsLayer.h"
#include "shell/Decor.h"
#include "shell/GameState.h"
#include "shell/Menu.h"

namespace tz {

// The list screens' common frame; their lists come with the online lists.
static void list_screen(World& w) {
  GameState& g = gs(w);
  double H = w.screen().height;
  w.create<oBackground>(0, 0);
  w.create<backicon>(0, 0);
  w.create<o_red>(g.xx, H / 2);
  w.create<oBoardScore>(g.xx, H / 2);
  w.create<oEnergyBar>(0, 0);
  w.create<oPlayChamp>(g.xx, g.yy + 236);
  w.create<oBacktoMenu>(g.xx - 380, g.yy + 240);
}

void populate_rChampsRoom(World& w) {
  list_screen(w);
}

void populate_rTodayRoom(World& w) {
  list_screen(w);
  GameState& g = gs(w);
  w.create<oChampsButton>(g.xx + 330, g.yy + 240);
}

}  // namespace tz
