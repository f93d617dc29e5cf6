/*
 * Shows banner and interstitial ads through the interface that gs(w).adsPrimary selects, and moves
 * the board clear of the banner. Entities look the interface up again when an event needs it and
 * do nothing when it is null. The banner height is shared as banner_h2, in view units; o_red
 * refreshes it each step and passes the board centre on through yy.
 */
#include "shell/AdsLayer.h"

#include "engine/World.h"
#include "shell/Draw.h"
#include "shell/GameState.h"

namespace tz {

Ads* chosen_ads(World& w) {
  return gs(w).adsPrimary ? w.services().adsPrimary : w.services().adsSecondary;
}

double banner_height_units(World& w) {
  Ads* a = chosen_ads(w);
  return a ? a->bannerHeight() * gs(w).view_ratio : 0;
}

void ads::onCreate() {
  GameState& g = gs(world());
  Ads* a = chosen_ads(world());
  if (!a) return;
  if (!g.adsPrimary) {
    // The alternative interface is driven by unit identifiers and preloads its own.
    g.BANNER_ID = g.settings.bannerId;
    g.REWARD_ID = g.settings.rewardId;
    a->rewardLoad(g.REWARD_ID);
    a->interstitialLoad(g.settings.interstitialId);
    a->bannerShow(g.BANNER_ID);
  }
  bannerH = a->bannerHeight();
  g.banner_h2 = bannerH * g.view_ratio;
}

void ads::onStep() {
  if (Ads* a = chosen_ads(world())) bannerH = a->bannerHeight();
}

void ads_Banner_show::onCreate() {
  GameState& g = gs(world());
  Ads* a = chosen_ads(world());
  if (!a) return;
  a->bannerShow(g.adsPrimary ? std::string() : g.BANNER_ID);
  g.banner_h2 = a->bannerHeight() * g.view_ratio;
}

void ads_remove::onCreate() {
  if (Ads* a = chosen_ads(world())) a->bannerRemove();
}

void ads_int_load::onCreate() {
  if (Ads* a = chosen_ads(world())) a->interstitialLoad(gs(world()).settings.interstitialId);
  setTimer(0, 60);
}

void ads_int_load::onTimer(int) {
  Ads* a = chosen_ads(world());
  if (a && !a->interstitialLoaded()) a->interstitialLoad(gs(world()).settings.interstitialId);
}

void ads_int_show::onCreate() {
  setTimer(0, 30);
}

void ads_int_show::onTimer(int) {
  Ads* a = chosen_ads(world());
  // An interstitial not loaded by now is skipped: this timer is not armed again.
  if (a && a->interstitialLoaded()) a->interstitialShow();
}

void o_red::onCreate() {
  GameState& g = gs(world());
  sprite = world().sprites().find("sBoard");
  depth = 500000;
  pre_y = y;
  reset_pos = false;
  double H = world().screen().height;
  // Room below the board, which is 640 high and centred on y.
  dy = H - y - 320;
  if (g.banner_h2 <= dy) g.yy = H / 2;
}

void o_red::onStep() {
  GameState& g = gs(world());
  g.banner_h2 = banner_height_units(world());
  dy = world().screen().height - y - 320;
  // With a height of 832, y 416 and a banner of 120, dy is 96 and yy becomes 416 - 24 = 392.
  // reset_pos stops later steps from lifting the board again.
  if (g.banner_h2 > dy && !reset_pos) {
    reset_pos = true;
    g.yy = pre_y - (g.banner_h2 - dy);
  }
  y = g.yy;
}

void o_red::onDraw(Canvas& c) {
  draw_sprite_stretched(c, world().sprites(), sprite, 0, x - 452, y - 320, 904, 640);
}

}  // namespace tz
