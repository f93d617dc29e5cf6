#pragma once
#include "engine/World.h"

namespace tz {

// What the shell's screens ask of counters that live in a folder above (energy, the deal's
// score): the entity on the screen that keeps one answers for it, found through the world.

// The energy bar answers for the energy counter.
class EnergyCounter {
 public:
  virtual ~EnergyCounter() = default;
  // Takes the cost of a deal and stores the energy at once; false (nothing taken) when short.
  virtual bool payForDeal() = 0;
  virtual void showRewardBoard() = 0;
  // A change to energy made elsewhere: capped and stored next frame.
  virtual void storeSoon() = 0;
  // One of the icons that fly from the bar when a deal is paid for.
  virtual void flyIcon() = 0;
};

// The screen's energy counter, nullptr on a screen without the bar.
inline EnergyCounter* energy_counter(World& w) {
  return w.find<EnergyCounter>();
}

// The deal score answers for the deal's scores on its screen.
class DealScoreKeeper {
 public:
  virtual ~DealScoreKeeper() = default;
  // The scores were changed (the logo's developer mode): award and store them again.
  virtual void storeAgain() = 0;
};

}  // namespace tz
