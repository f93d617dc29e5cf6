/*
 * Tests the local ad provider by itself on a fake clock, then the ad layer inside a running game.
 * The first group asks LocalAds for an ad, moves the clock, drains its events and clicks at
 * display positions. The second group runs game frames and reads back the energy, the board's
 * place and the banner's state. Waits are clock advances or counted frames, so an ad's progress
 * has to be moved on before its result is read.
 */
#include <gtest/gtest.h>

#include "engine/Fakes.h"
#include "engine/RecordingCanvas.h"
#include "platform/ads/LocalAds.h"
#include "scores/Energy.h"
#include "shell/AdsLayer.h"
#include "tests/support/Game.h"

using namespace tz;
using namespace tz::test;

namespace {

// Takes the pending events out of the provider and keeps only their types. A later call doesn't
// return them again, so a test that needs them twice must hold on to the result.
std::vector<std::string> events(LocalAds& a) {
  std::vector<AdEvent> out;
  a.poll(out);
  std::vector<std::string> types;
  for (auto& e : out) types.push_back(e.type);
  return types;
}

// Where the close cross sits on a 1366 x 832 display.
constexpr double kCloseX = 1366 - 16 - 25, kCloseY = 16 + 25;

}  // namespace

TEST(LocalAds, LoadsBecomeReadyShortlyAfterTheAsk) {
  FakeClock clock;
  LocalAds ads(clock);
  EXPECT_FALSE(ads.rewardLoaded());
  ads.rewardLoad("r");
  ads.interstitialLoad("i");
  EXPECT_FALSE(ads.rewardLoaded());
  EXPECT_TRUE(events(ads).empty());
  clock.advance(1);
  EXPECT_TRUE(ads.rewardLoaded());
  EXPECT_TRUE(ads.interstitialLoaded());
  // The interstitial's event comes first although the reward was asked for first.
  EXPECT_EQ(events(ads), (std::vector<std::string>{"interstitial_loaded", "reward_loaded"}));
}

TEST(LocalAds, TheRewardComesOnlyWhenTheVideoRanToItsEnd) {
  struct Case {
    int closeAfterSeconds;  // -1: never closed by hand
    bool rewarded;
  } cases[] = {{2, false}, {4, false}, {5, true}, {-1, true}};
  for (const Case& c : cases) {
    FakeClock clock;
    LocalAds ads(clock);
    RecordingCanvas canvas;
    ads.rewardLoad("r");
    clock.advance(1);
    // Drains the load event, so that what is counted later comes from the showing alone.
    events(ads);
    ads.rewardShow();
    ASSERT_TRUE(ads.overlayOpen());
    EXPECT_FALSE(ads.rewardLoaded());  // a video plays once
    EXPECT_EQ(ads.rewardSecondsLeft(), 5);
    ads.draw(canvas, 1366, 832);
    EXPECT_TRUE(canvas.hasText("Reward in 5"));
    std::vector<std::string> seen;
    // A video never closed by hand gets 8 seconds, past its 5. It pays without a click, and its
    // overlay stays open.
    int t = c.closeAfterSeconds < 0 ? 8 : c.closeAfterSeconds;
    clock.advance(t);
    if (c.closeAfterSeconds >= 0) {
      EXPECT_TRUE(ads.handlePointer(kCloseX, kCloseY));
    }
    for (auto& e : events(ads)) seen.push_back(e);
    int rewards = int(std::count(seen.begin(), seen.end(), "reward"));
    EXPECT_EQ(rewards, c.rewarded ? 1 : 0) << t;
    EXPECT_EQ(ads.overlayOpen(), c.closeAfterSeconds < 0);
    clock.advance(10);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "reward"), rewards);
    EXPECT_EQ(events(ads).size(), 0u);  // never twice
  }
}

TEST(LocalAds, OverlaysTakeEveryClickAndTheBannerItsOwn) {
  FakeClock clock;
  LocalAds ads(clock);
  RecordingCanvas canvas;
  ads.draw(canvas, 1366, 832);
  EXPECT_FALSE(ads.handlePointer(600, 800));
  EXPECT_EQ(ads.bannerHeight(), 0);
  // The banner takes the bottom 60 of 832 pixels, from y 772 down. A click at 800 is therefore its
  // own, while one at 700 is left for the game.
  ads.bannerShow("b");
  EXPECT_EQ(ads.bannerHeight(), 60);
  EXPECT_TRUE(ads.handlePointer(600, 800));
  EXPECT_FALSE(ads.handlePointer(600, 700));

  ads.interstitialShow();  // none loaded: nothing shows
  EXPECT_FALSE(ads.overlayOpen());
  ads.interstitialLoad("i");
  clock.advance(1);
  ads.interstitialShow();
  ASSERT_TRUE(ads.overlayOpen());
  // A true result means the click was taken, not that it did anything: this one is far from the
  // cross.
  EXPECT_TRUE(ads.handlePointer(600, 300));
  EXPECT_TRUE(ads.handlePointer(kCloseX, kCloseY));  // locked for its first moment
  EXPECT_TRUE(ads.overlayOpen());
  clock.advance(2);
  EXPECT_TRUE(ads.handlePointer(kCloseX, kCloseY));
  EXPECT_FALSE(ads.overlayOpen());
  ads.bannerRemove();
  EXPECT_EQ(ads.bannerHeight(), 0);
}

TEST(Ads, TheRewardedVideoPaysThroughTheGameOnlyAtItsEnd) {
  struct Case {
    bool primary;
    bool closeEarly;
    double expect;
  } cases[] = {{true, false, 75}, {true, true, 50}, {false, false, 75}};
  // A full video pays 25 on top of the starting 50. Closing it after 3 of its 5 seconds leaves 50.
  for (const Case& c : cases) {
    Scenario s;
    LocalAds local(s.clock);
    Services sv;
    sv.clock = &s.clock;
    sv.random = &s.random;
    sv.cosmetic = &s.cosmetic;
    sv.ini = &s.ini;
    sv.http = &s.http;
    // The same provider fills both slots, so the case's choice of interface changes the route
    // through the game but not the ad behind it.
    sv.adsPrimary = &local;
    sv.adsSecondary = &local;
    sv.system = &s.system;
    World w(s.sprites, sv);
    w.setStateFactory([] { return std::make_unique<GameState>(); });
    install_screens(w);
    GameState& g = gs(w);
    g.adsPrimary = c.primary;
    g.energy = 50;
    g.timeUpdated = true;
    g.yy = 416;
    w.enterScreenNow("menu");
    auto tap = [&](double x, double y) {
      // Press and release each get a frame of their own.
      w.pushInput({InputType::Press, x, y});
      w.frame(nullptr);
      w.pushInput({InputType::Release, x, y});
      w.frame(nullptr);
    };
    auto run = [&](int n) {
      for (int k = 0; k < n; ++k) w.frame(nullptr);
    };
    run(70);  // the preloader asks for a video
    s.clock.advance(1);
    auto* plus = w.find<oEnergyPlus>();
    tap(plus->x, plus->y);
    auto* watch = w.find<oYes_Rewad>();
    RecordingCanvas canvas;
    // These frames run with a null canvas, so the button is drawn by hand before its text is read.
    watch->onDraw(canvas);
    EXPECT_EQ(watch->txt, "Watch");
    tap(watch->x, watch->y);
    ASSERT_TRUE(local.overlayOpen());
    s.clock.advance(c.closeEarly ? 3 : 6);
    if (c.closeEarly) local.handlePointer(kCloseX, kCloseY);
    // The reward reaches the energy through the game's frames, so some must run before it is read.
    run(30);
    EXPECT_EQ(g.energy, c.expect);
  }
}

TEST(Ads, TheBannerLiftsTheBoardsJustClearOfIt) {
  struct Case {
    double bannerPx, yy, dy;
  } cases[] = {{0, 416, 96}, {90, 416, 96}, {96, 416, 96}, {150, 362, 150}};
  // Up to 96 pixels of banner fit under a board at 416. A taller one lifts the board by the
  // excess: 150 - 96 = 54, and 416 - 54 = 362.
  for (const Case& c : cases) {
    Scenario s;
    s.boot();
    s.ads.bannerPx = c.bannerPx;
    s.ads.bannerShown = true;
    s.g().yy = 300;  // left over from another screen
    s.enter("rChampsRoom");
    s.step(3);
    auto* red = s.find<o_red>();
    SCOPED_TRACE(c.bannerPx);
    EXPECT_EQ(s.g().yy, c.yy);
    EXPECT_EQ(red->y, c.yy);
    EXPECT_EQ(red->dy, c.dy);
    EXPECT_EQ(s.g().banner_h2, c.bannerPx);
  }
}

TEST(Ads, ALateBannerStillLiftsTheBoardOnce) {
  Scenario s;
  s.boot();
  s.enter("rChampsRoom");
  s.step();
  EXPECT_EQ(s.g().yy, 416);
  s.ads.bannerPx = 150;
  s.ads.bannerShown = true;
  s.step();
  EXPECT_EQ(s.g().yy, 362);
  s.ads.bannerPx = 200;  // grows again: the board was lifted already
  // A second lift would put the board at 416 - 104 = 312.
  s.step();
  EXPECT_EQ(s.g().yy, 362);
}

TEST(Ads, StartUpThroughEitherInterface) {
  struct Case {
    bool primary;
    bool preloads;
  } cases[] = {{true, false}, {false, true}};
  // The primary interface leaves no video loaded and BANNER_ID empty; the other one preloads a
  // video and fills the id.
  for (const Case& c : cases) {
    Scenario s;
    s.boot();
    s.g().adsPrimary = c.primary;
    s.ads.bannerPx = 70;
    s.enter("menu");
    EXPECT_TRUE(s.ads.bannerShown);
    EXPECT_EQ(s.g().banner_h2, 70);
    EXPECT_EQ(s.ads.rewardIsLoaded, c.preloads);
    EXPECT_EQ(s.g().BANNER_ID.empty(), c.primary);
  }
}

TEST(Ads, TheBannerLeavesTheTableAndComesBackAfterTheDeal) {
  Scenario s;
  start_on(s, "menu");
  s.step(2);
  EXPECT_TRUE(s.ads.bannerShown);
  s.enter("room0");
  s.step(2);
  EXPECT_FALSE(s.ads.bannerShown) << "the banner would cover the player's cards";
  s.enter("rResult");
  s.step(2);
  EXPECT_TRUE(s.ads.bannerShown);
}
