#include "shell/Screens.h"

namespace tz {

void populate_rFriendsRoom(World&) {}
void populate_rSearchUser(World&) {}
void populate_rFriendsSearch(World&) {}

}  // namespace tz
