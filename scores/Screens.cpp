#include "shell/Screens.h"

#include <cmath>

#include "online/Champs.h"
#include "scores/DealScore.h"
#include "scores/Energy.h"
#include "scores/Records.h"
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
}

void populate_energy_bar(World& w) {
  w.create<oEnergyBar>(0, 0);
  w.create<oLoad_Reward>(0, 0);
}

void populate_rThisDealScores(World& w) {
  GameState& g = gs(w);
  double H = w.screen().height;
  w.create<oBackground>(0, 0);
  w.create<backicon>(0, 0);
  w.create<o_red>(g.xx, H / 2);
  w.create<oBoardScore>(g.xx, H / 2);
  w.create<oEnergyBar>(0, 0);
  // Smaller and further in than on a phone, clear of the board's rim and of the score panel.
  auto* l = w.create<logo>(185, 190);
  l->xscale = l->yscale = 0.38;
  w.create<oPlayChamp>(g.xx, g.yy + 236);
  w.create<oBacktoMenu>(g.xx - 380, g.yy + 240);
  // An interstitial after every third deal, while the player reads the score.
  if (g.gamesplayed > 0 && std::fmod(g.gamesplayed, 3) == 0) w.create<ads_int_show>(0, 0);
}

}  // namespace tz
