#pragma once
#include <string>

#include "engine/Entity.h"
#include "shell/Button.h"
#include "shell/Counters.h"

namespace tz {

// Takes the cost of a deal and stores the energy at once; false (nothing taken) when short.
bool pay_for_deal(World& w);
// Brings the screen's reward board to the middle (making one when the screen has none).
void show_reward_board(World& w);
// A change to energy made elsewhere: the refill entity caps and stores it next frame.
void store_energy_soon(World& w);
// The program is ending (window closed, SIGTERM, the frames ran out): the minutes run since
// the last point are granted and the clock is stamped, so the next start counts from here.
void settle_energy_at_exit(World& w);

// The energy refill: catches up with the time the game was closed or in the background,
// then adds one point per minute of run time up to 100.
class oTimeCont : public Entity {
 public:
  TZ_ENTITY(oTimeCont)
  void onCreate() override;
  void onStep() override;
  void onTimer(int n) override;
  void onDraw(Canvas&) override {}
  void catchUp();
  void store();

  double time_int = 60, currentSec = 0;
  double myYear = 0, myMonth = 0, myDay = 0, myHour = 0, myMin = 0, mySec = 0;

 private:
  void copyClock();
};

class oEnergyBar : public Entity, public EnergyCounter {
 public:
  TZ_ENTITY(oEnergyBar)
  void onCreate() override;
  void onStep() override;
  void onDraw(Canvas& c) override;
  void onKeyPress(int k) override;
  bool payForDeal() override { return pay_for_deal(world()); }
  void showRewardBoard() override { show_reward_board(world()); }
  void storeSoon() override { store_energy_soon(world()); }
  void flyIcon() override;
  double energyDraw = 0;
  EntityId plus = 0;
};

class oEnergyPlus : public Button {
 public:
  TZ_ENTITY(oEnergyPlus)
  void onCreate() override;
  void onClick() override;
  void onDraw(Canvas& c) override;
  EntityId board = 0;
};

// "Need More Energy?": parked above the screen until shown.
class oBoard_Reward : public Entity {
 public:
  TZ_ENTITY(oBoard_Reward)
  void onCreate() override;
  void onStep() override;
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;
  // Shown while it stands on the screen (it is drawn only then).
  bool holdsPointer() const override { return y > 0; }
  void park() { y = parkedY; }
  double parkedY = -320;
  EntityId watch = 0, close = 0;
};

// Watch a rewarded video.
class oYes_Rewad : public Button {
 public:
  TZ_ENTITY(oYes_Rewad)
  void onCreate() override;
  void onClick() override;
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;
};

// The reward board's close cross.
class o_exitReward : public Button {
 public:
  TZ_ENTITY(o_exitReward)
  void onCreate() override;
  void onClick() override;
};

// Grants the video's 25 energy when the advertising layer says it was watched to the end.
class Ads_Reward : public Entity {
 public:
  TZ_ENTITY(Ads_Reward)
  void onCreate() override { depth = -9999; }
  void onAd(const AdEvent& e) override;
  void onTimer(int n) override;
  void onDraw(Canvas&) override {}
};

class oLoad_Reward : public Entity {
 public:
  TZ_ENTITY(oLoad_Reward)
  void onCreate() override { setTimer(0, 60); }
  void onTimer(int n) override;
  void onDraw(Canvas&) override {}
};

// One of the twenty icons that fly from the bar to the play button when a deal is paid for.
class oEnergySign : public Entity {
 public:
  TZ_ENTITY(oEnergySign)
  void onCreate() override;
  void onTimer(int n) override;
  void onStep() override;
  void onDraw(Canvas& c) override;
  double tx = 0, ty = 0, DrawX = 0, DrawY = 0;
  bool hasTarget = false;
  // Where a sign sent by a button other than the menu's flies: set by the sender.
  bool aimed = false;
  double aimX = 0, aimY = 0;
};

}  // namespace tz
