/*
 * Registers the game's screens from one table of name, width and populate function, all 832 high.
 * Registering creates no entities: each row becomes a callback that fills the world it is given
 * when it is run.
 */
#include "shell/Screens.h"

#include "art/Art.h"
#include "shell/Boot.h"

namespace tz {

void install_screens(World& w) {
  struct Def {
    const char* name;
    double width;
    void (*populate)(World&);
  };
  // The order of the rows is the order of registration, which numbers the screens, so a row put in
  // the middle shifts the numbers of those after it.
  static const Def defs[] = {
      {"boot", 1024, populate_boot},
      {"rPhotoMenu", 1024, populate_rPhotoMenu},
      {"rPhoto", 1024, populate_rPhoto},
      {"rEnterName", 1024, populate_rEnterName},
      {"rYesterdayScore", 1024, populate_rYesterdayScore},
      {"menu", 1024, populate_menu},
      {"rules_room", 1024, populate_rules_room},
      {"RecordRoom", 1024, populate_RecordRoom},
      {"room0", kTableW, populate_room0},
      {"rResult", 1024, populate_rResult},
      {"rThisDealScores", 1024, populate_rThisDealScores},
      {"rChampsRoom", 1024, populate_rChampsRoom},
      {"rTodayRoom", 1024, populate_rTodayRoom},
      {"rFriendsRoom", 1024, populate_rFriendsRoom},
      {"rSearchUser", 1024, populate_rSearchUser},
      {"rFriendsSearch", 1024, populate_rFriendsSearch},
      {"room0_Multi", kTableW, populate_room0_Multi},
      {"rMenu_multi", 1024, populate_rMenu_multi},
      {"rLobbySearch", 1024, populate_rLobbySearch},
      {"rLobbyWait", 1024, populate_rLobbyWait},
      {"rLobbyJoin", 1024, populate_rLobbyJoin},
      {"rSettings", 1024, populate_rSettings},
      {"rAbout", 1024, populate_rAbout},
      {"rStatsRoom", 1024, populate_rStatsRoom},
  };
  for (const Def& d : defs) {
    auto fill = d.populate;
    // The view and oFPS are created before the screen's own entities, and carry_room_end comes
    // last, when those already exist.
    w.addScreen({d.name, d.width, 832, [fill](World& world) {
                   world.create<Reset_View>(0, 0);
                   world.create<oFPS>(0, 0);
                   fill(world);
                   carry_room_end(world);
                 }});
  }
}

}  // namespace tz
