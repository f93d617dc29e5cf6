#include "shell/Screens.h"

namespace tz {

void populate_room0_Multi(World&) {}
void populate_rMenu_multi(World&) {}
void populate_rLobbySearch(World&) {}
void populate_rLobbyWait(World&) {}
void populate_rLobbyJoin(World&) {}

}  // namespace tz
