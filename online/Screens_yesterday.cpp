#include "shell/Screens.h"

namespace tz {

void populate_rYesterdayScore(World&) {}

}  // namespace tz
