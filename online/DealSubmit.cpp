#include "online/DealSubmit.h"

#include "engine/World.h"
#include "online/Lists.h"
#include "shell/GameState.h"

namespace tz {

void oSubmit_Deal::dealStored() {
  World& w = world();
  const GameState& g = gs(w);
  // The service keeps no score without a name.
  if (g.name.empty()) return;
  submit_score(w, rq, world_score_to_send(g, g.prevRank), g.name, g.myPhoto, g.todayScore,
               g.yesterdayScore, g.versionString);
}

void oSubmit_Deal::onHttp(const HttpEvent& ev) {
  handle_answer(rq, ev);
}

}  // namespace tz
