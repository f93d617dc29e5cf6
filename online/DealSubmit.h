#pragma once
// The deal's new total on its way to the score service, so the lists and the friends' ranking
// need not wait for the player to open a list.
#include "engine/Entity.h"
#include "online/Protocol.h"
#include "scores/DealScore.h"

namespace tz {

// On the deal-score screen: once the deal is stored, one world submission as the world screen
// would send it now (its rank the stored one). Nothing offline or without a name; its answer,
// good or failed, changes nothing the player sees.
class oSubmit_Deal : public Entity, public DealScoreSender {
 public:
  TZ_ENTITY(oSubmit_Deal)
  void dealStored() override;
  void onHttp(const HttpEvent& ev) override;
  void onDraw(Canvas&) override {}

  RequestState rq;
};

}  // namespace tz
