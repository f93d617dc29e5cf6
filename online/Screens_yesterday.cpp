#include "online/Yesterday.h"
#include "profile/Profile.h"
#include "shell/GameState.h"
#include "shell/Screens.h"

namespace tz {

void populate_rYesterdayScore(World& w) {
  gs(w).pause1 = false;  // whichever way the Welcome screen was left
  w.create<oProfileBack>(0, 0);
  w.create<oGet_YesterdayScore>(0, 0);
}

}  // namespace tz
