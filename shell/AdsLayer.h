#pragma once
#include "engine/Entity.h"

namespace tz {

// The advertising interface chosen at boot by adsPrimary (nullptr when none is wired).
Ads* chosen_ads(World& w);
// The banner's height in view units, as the chosen interface reports it now.
double banner_height_units(World& w);

// Start-up of the advertising layer.
class ads : public Entity {
 public:
  TZ_ENTITY(ads)
  void onCreate() override;
  void onStep() override;
  void onDraw(Canvas&) override {}
  double bannerH = 0;  // the last height read, display pixels
};

class ads_Banner_show : public Entity {
 public:
  TZ_ENTITY(ads_Banner_show)
  void onCreate() override;
  void onDraw(Canvas&) override {}
};

class ads_remove : public Entity {
 public:
  TZ_ENTITY(ads_remove)
  void onCreate() override;
  void onDraw(Canvas&) override {}
};

// Asks for an interstitial, and once more a second later if none came.
class ads_int_load : public Entity {
 public:
  TZ_ENTITY(ads_int_load)
  void onCreate() override;
  void onTimer(int n) override;
  void onDraw(Canvas&) override {}
};

class ads_int_show : public Entity {
 public:
  TZ_ENTITY(ads_int_show)
  void onCreate() override;
  void onTimer(int n) override;
  void onDraw(Canvas&) override {}
};

// The red board behind the online boards. It lifts the shared board centre yy once, just
// enough that its lower edge clears the banner.
class o_red : public Entity {
 public:
  TZ_ENTITY(o_red)
  void onCreate() override;
  void onStep() override;
  void onDraw(Canvas& c) override;
  double pre_y = 0, dy = 0;
  bool reset_pos = false;
};

}  // namespace tz
