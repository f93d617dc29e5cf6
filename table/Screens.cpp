#include "shell/Screens.h"

#include "shell/AdsLayer.h"
#include "shell/DayDeal.h"
#include "shell/Decor.h"
#include "shell/Menu.h"
#include "table/DealKeeper.h"
#include "table/EndOfDeal.h"
#include "table/Marks.h"
#include "table/Players.h"
#include "table/controller.h"

namespace tz {

void populate_room0(World& w) {
  // The banner would cover the player's fan.
  w.create<ads_remove>(0, 0);
  w.create<oTable>(0, 0);
  w.create<oTurnbox>(0, 0);
  w.create<oDrawPlayers>(0, 0);
  auto* back = w.create<oBacktoMenu>(60, 60);
  // Back again, button or key, with the question open answers No.
  back->askQuestion = [&w](const std::string& question) {
    if (oQuit* open = w.find<oQuit>())
      open->remove();
    else
      open_quit_question(w, question);
  };
  // It still answers while a dialog is open, so it is drawn over the dialogs' veil.
  back->depth = -1000200;
  w.create<controller>(0, 0);
}

void populate_rResult(World& w) {
  // The deal is over, played out or given up: it is not offered again.
  if (DealKeeper* keeper = w.lent<DealKeeper>()) keeper->over();
  w.create<oBackground>(0, 0);
  w.create<ads_Banner_show>(0, 0);
  w.create<oTamzelResult>(w.screen().width / 2, w.screen().height / 2);
  w.create<oDayDealResult>(w.screen().width / 2, w.screen().height / 2 - 215)->depth = -100;
}

}  // namespace tz
