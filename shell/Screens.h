#pragma once
#include "engine/World.h"

namespace tz {

// Registers every screen of the game in map order; the boot screen is number 0. Each screen
// starts with the view entity, then the entities its own folder places.
void install_screens(World& w);

// Each folder places the entities of its own screens.
// shell/
void populate_boot(World& w);
void populate_menu(World& w);
void populate_rules_room(World& w);
void populate_rSettings(World& w);
void populate_rAbout(World& w);
// profile/
void populate_rPhoto(World& w);
void populate_rEnterName(World& w);
// online/ (the Welcome and deal-score screens too: their version check and PLAY panel are online)
void populate_rPhotoMenu(World& w);
void populate_rThisDealScores(World& w);
void populate_rYesterdayScore(World& w);
void populate_rChampsRoom(World& w);
void populate_rTodayRoom(World& w);
// scores/
void populate_RecordRoom(World& w);
void populate_rStatsRoom(World& w);
// The energy bar with its refill and the reward preloader, on a screen of another folder.
void populate_energy_bar(World& w);
// table/
void populate_room0(World& w);
void populate_rResult(World& w);
// friends/
void populate_rFriendsRoom(World& w);
void populate_rSearchUser(World& w);
void populate_rFriendsSearch(World& w);
// rooms/
void populate_room0_Multi(World& w);
void populate_rMenu_multi(World& w);
void populate_rLobbySearch(World& w);
void populate_rLobbyWait(World& w);
void populate_rLobbyJoin(World& w);
// On every screen: a shared deal's end still owed to the friend's table goes on being posted.
void carry_room_end(World& w);

}  // namespace tz
