#include "shell/Screens.h"

namespace tz {

void populate_room0(World&) {}
void populate_rResult(World&) {}

}  // namespace tz
