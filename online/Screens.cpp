#include "shell/Screens.h"

namespace tz {

void populate_rChampsRoom(World&) {}
void populate_rTodayRoom(World&) {}

}  // namespace tz
