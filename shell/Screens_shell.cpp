#include "shell/Boot.h"
#include "shell/Screens.h"

namespace tz {

void populate_boot(World& w) { w.create<start_game>(0, 0); }
void populate_menu(World&) {}
void populate_rules_room(World&) {}

}  // namespace tz
