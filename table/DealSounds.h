#pragma once
#include <functional>

#include "engine/World.h"
#include "table/DealRecord.h"

namespace tz {

// The table's sounds follow what the deal record hears: one sound per card played, a bell per
// thola, the pick-up, the draw, the take, and the player's own getting away or losing.
void play_deal_sound(World& w, const DealEvent& e);

// A recorder listener that plays the deal's sounds after calling `inner` (if any).
std::function<void(const DealEvent&)> with_deal_sounds(World& w,
                                                       std::function<void(const DealEvent&)> inner);

}  // namespace tz
