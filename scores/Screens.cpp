#include "shell/Screens.h"

namespace tz {

void populate_RecordRoom(World&) {}
void populate_rThisDealScores(World&) {}

}  // namespace tz
