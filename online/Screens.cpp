#include "shell/Screens.h"

#include <cmath>

#include "online/Champs.h"
#include "online/DealSubmit.h"
#include "online/Leaders.h"
#include "online/Today.h"
#include "online/Version.h"
#include "profile/Photo.h"
#include "scores/DealScore.h"
#include "scores/Energy.h"
#include "shell/AdsLayer.h"
#include "shell/Decor.h"
#include "shell/GameState.h"
#include "shell/Menu.h"
#include "shell/Rating.h"
#include "table/DealKeeper.h"
#include "table/Resume.h"

namespace tz {

void populate_rChampsRoom(World& w) {
  list_screen(w);
  w.create<submit_World>(0, 0);
}

void populate_rTodayRoom(World& w) {
  list_screen(w);
  w.create<submit_Today>(0, 0);
}

// The deal-score screen stands here: its PLAY panel, which counts the deal, is the online one.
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
  w.create<oSubmit_Deal>(0, 0);
  // An interstitial after every third deal, while the player reads the score.
  if (g.gamesplayed > 0 && std::fmod(g.gamesplayed, 3) == 0) w.create<ads_int_show>(0, 0);
}

// The Welcome screen stands here for its version check.
void populate_rPhotoMenu(World& w) {
  w.create<oBackground>(0, 0);
  w.create<oPhotoMenu>(0, 0);
  DealKeeper* keeper = w.lent<DealKeeper>();
  if (keeper && keeper->waiting()) {
    // The deal that did not end is answered first; the check and the prompt wait for it.
    w.create<oRate>(w.view.x + w.view.w - 70, 70);
    auto* board = w.create<oResumeDeal>(w.screen().width / 2, gs(w).yy);
    board->goOn = [&w] {
      w.create<oCheckVer_Cont>(0, 0);
      w.create<oRateUs_Cont>(0, 0);
    };
    return;
  }
  w.create<oCheckVer_Cont>(0, 0);
  w.create<oRate>(w.view.x + w.view.w - 70, 70);
  w.create<oRateUs_Cont>(0, 0);
}

}  // namespace tz
