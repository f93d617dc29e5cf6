/*
 * Builds the rYesterdayScore screen from a background and the entity that fetches the scores.
 */
#include "online/Yesterday.h"
#include "profile/Profile.h"
#include "shell/Decor.h"
#include "shell/GameState.h"
#include "shell/Screens.h"

namespace tz {

void populate_rYesterdayScore(World& w) {
  w.create<oBackground>(0, 0);
  w.create<oGet_YesterdayScore>(0, 0);
}

}  // namespace tz
