/*
 * Places the entities of the boot, menu and help screens at fixed offsets from the screen's middle
 * or top. What links them, such as the help page number, runs through the game state and not
 * through this code.
 */
#include "shell/AdsLayer.h"
#include "shell/Boot.h"
#include "shell/DayDeal.h"
#include "shell/Decor.h"
#include "shell/Menu.h"
#include "shell/Rules.h"
#include "shell/Screens.h"
#include "shell/SettingsRoom.h"
#include "shell/Speaker.h"

namespace tz {

void populate_boot(World& w) {
  w.create<start_game>(0, 0);
}

void populate_menu(World& w) {
  double cx = w.screen().width / 2;
  w.create<ads>(0, 0);
  w.create<ads_Banner_show>(0, 0);
  w.create<oBackground>(0, 0);
  w.create<backicon>(0, 0);
  w.create<logo>(cx, 200);
  populate_energy_bar(w);
  w.create<ads_int_load>(0, 0);
  // Five buttons above the banner's strip.
  w.create<oButton_play>(cx, 315);
  // The five buttons stand 97 apart, from 315 down to 703.
  w.create<oButton_help>(cx, 412);
  w.create<oButton_Records>(cx, 509);
  w.create<oButton_Champ>(cx, 606);
  w.create<oButton_Friends>(cx, 703);
  // The y given here does not last: oExit's onCreate moves it to -200.
  w.create<oExit>(cx, 0);
  w.create<oSpeaker>(cx + 448, 150);
  w.create<oButton_Settings>(cx - 448, 150);
  w.create<oButton_DayDeal>(cx - 390, 250);
}

void populate_rules_room(World& w) {
  const ScreenDef& s = w.screen();
  w.create<oBackground>(0, 0);
  w.create<oDraw_Back01>(0, 0);
  w.create<o_rules>(0, 0);
  // Creating this arrow also sets the page that o_rules draws.
  w.create<o_Next>(s.width / 2 + 300, s.height / 2 + 220);
  w.create<o_prev>(s.width / 2 - 300, s.height / 2 + 220);
  w.create<oBacktoMenu>(s.width / 2 - 400, 130);
}

}  // namespace tz
