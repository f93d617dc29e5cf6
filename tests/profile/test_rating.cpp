#include <gtest/gtest.h>

#include "online/Version.h"
#include "profile/Photo.h"
#include "shell/Rating.h"
#include "tests/profile/Profile.h"

using namespace tz;
using tz::test::ProfileScenario;

TEST(RatingPrompt, OpensOnItsCountsOnly) {
  struct Case {
    double before, after;
    bool prompt;
  };
  const Case cases[] = {{0, 1, false},     {1, 2, false},       {2, 3, true},
                        {9, 10, true},     {24, 25, true},      {26, 27, false},
                        {199, 200, true},  {224, 225, false},   {249, 250, true},
                        {999, 1000, true}, {1000, 1001, false}, {1049, 1050, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    ProfileScenario s;
    s.g().rateCount = c.before;
    s.g().gamesplayed = 1;  // the prompt asks only after a deal
    s.enter("rPhotoMenu");
    EXPECT_EQ(s.g().rateCount, c.after);
    EXPECT_EQ(s.stored("records.ini", "Records", "rateCount"), c.after);
    EXPECT_EQ(s.count<oRateUs>(), c.prompt ? 1 : 0);
    EXPECT_EQ(s.g().pause1, c.prompt);
  }
  int prompts = 0;
  for (int n = 1; n <= 2000; ++n) prompts += is_rating_prompt_count(n);
  EXPECT_EQ(prompts, 26);
}

// The starts still count, but the prompt waits for a player who has played a deal: on its
// count with none played it stays shut, and the next count asks once one was.
TEST(RatingPrompt, AsksOnlyAfterADealWasPlayed) {
  struct Case {
    double before, played;
    bool prompt;
  };
  const Case cases[] = {{2, 0, false}, {2, 1, true},   {9, 0, false},
                        {9, 12, true}, {24, 0, false}, {5, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " starts, " + std::to_string(c.played) + " deals");
    ProfileScenario s;
    s.g().rateCount = c.before;
    s.g().gamesplayed = c.played;
    s.enter("rPhotoMenu");
    EXPECT_EQ(s.g().rateCount, c.before + 1);
    EXPECT_EQ(s.count<oRateUs>(), c.prompt ? 1 : 0);
    EXPECT_EQ(s.g().pause1, c.prompt);
  }
  // From the files: the third start of a player who never played asks nothing.
  ProfileScenario fresh;
  for (int start = 1; start <= 3; ++start) {
    fresh.boot();
    fresh.step(2);
    EXPECT_EQ(fresh.count<oRateUs>(), 0) << "start " << start;
  }
  EXPECT_EQ(fresh.stored("records.ini", "Records", "rateCount"), 3);
}

TEST(RatingPrompt, TheBoardBlocksTheScreenAndShowsItsTexts) {
  ProfileScenario s;
  s.g().rateCount = 2;
  s.g().gamesplayed = 1;  // the prompt asks only after a deal
  s.enter("rPhotoMenu");
  RecordingCanvas& seen = s.drawn();
  for (const char* t :
       {"Enjoy Playing Tamzel!", "Please Rate and Review", "Rate Now", "Remind me#Later"})
    EXPECT_TRUE(seen.hasText(t)) << t;
  EXPECT_FALSE(seen.hasText("Already#Done"));
  // Continue and the face wait under the board.
  s.tapOn<oButton_Continue>();
  s.tapOn<oCharacterChosen>();
  EXPECT_EQ(s.w().screenName(), "rPhotoMenu");
}

TEST(RatingPrompt, TheThreeAnswers) {
  struct Case {
    const char* what;
    double nowPressed;  // before
    int button;         // 0 Rate Now, 1 Later, 2 Already Done
    double stored;      // nowPressed after, -1 none written
    int frames;         // until Your Scores
    bool store;
  };
  const Case cases[] = {
      {"rate now", 0, 0, 1, 30, true},
      {"later", 0, 1, -1, 0, false},
      {"already done", 1, 2, 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileScenario s;
    s.system.os = "android";
    s.g().now_pressed = c.nowPressed;
    s.g().rateCount = 9;
    s.g().gamesplayed = 1;  // the prompt asks only after a deal
    s.enter("rPhotoMenu");
    EXPECT_EQ(s.count<oButton_Rate_Done>(), c.nowPressed == 1 ? 1 : 0);
    Entity* b = c.button == 0   ? static_cast<Entity*>(s.find<oButton_RateNow>())
                : c.button == 1 ? static_cast<Entity*>(s.find<oButton_RateLater>())
                                : static_cast<Entity*>(s.find<oButton_Rate_Done>());
    ASSERT_NE(b, nullptr);
    s.release(b->x, b->y);  // acts without a press on it
    if (c.stored >= 0)
      EXPECT_EQ(s.stored("records.ini", "Records", "nowPressed"), c.stored);
    else
      EXPECT_FALSE(s.ini.has("records.ini", "Records", "nowPressed"));
    EXPECT_EQ(s.system.opened.size(), c.store ? 1u : 0u);
    if (c.frames) {
      // Counted from the frame after the release.
      s.step(c.frames - 1);
      EXPECT_EQ(s.w().screenName(), "rPhotoMenu");
      s.step();
    }
    EXPECT_EQ(s.w().screenName(), "rYesterdayScore");
    EXPECT_FALSE(s.g().pause1);
  }
}

TEST(RatingPrompt, AlreadyDoneStopsTheCounting) {
  ProfileScenario s;
  s.g().now_pressed = 2;
  s.g().rateCount = 2;
  s.g().gamesplayed = 1;  // the prompt asks only after a deal
  s.enter("rPhotoMenu");
  EXPECT_EQ(s.g().rateCount, 2);
  EXPECT_EQ(s.count<oRateUs>(), 0);
  EXPECT_FALSE(s.ini.has("records.ini", "Records", "rateCount"));
}

TEST(RatingPrompt, LeavingTheWelcomeScreenUnderThePromptFreesTheNextScreen) {
  // The version check may move on while the prompt is open; Your Scores must not stay paused.
  ProfileScenario s;
  s.g().rateCount = 2;
  s.g().gamesplayed = 1;  // the prompt asks only after a deal
  s.ini.files["check.ini"]["data"]["check"] = "4";
  s.enter("rPhotoMenu");
  ASSERT_TRUE(s.g().pause1);
  s.step(120);
  ASSERT_EQ(s.w().screenName(), "rYesterdayScore");
  EXPECT_FALSE(s.g().pause1);
}

// A system without a store page opens nothing, and the rating controls say so; "Rate Now"
// still counts as answered and leaves 30 frames after the note is read.
TEST(RatingPrompt, WithoutAStorePageTheControlsSaySo) {
  const std::string desk = "https://example.org/tamzel";
  struct Case {
    const char* what;
    std::string os, otherStore;
    bool icon;  // the rate icon, else "Rate Now"
    std::vector<std::string> opened;
  } cases[] = {
      {"Rate Now on a phone", "android", "", false, {Settings().storeUrlAndroid}},
      {"Rate Now, a desktop with a store page", "other", desk, false, {desk}},
      {"Rate Now, a desktop without", "other", "", false, {}},
      {"the icon, a desktop with a store page", "other", desk, true, {desk}},
      {"the icon, a desktop without", "other", "", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileScenario s;
    s.system.os = c.os;
    s.g().settings.storeUrlOther = c.otherStore;
    s.g().rateCount = c.icon ? 0 : 2;
    s.g().gamesplayed = 1;  // the prompt asks only after a deal
    s.enter("rPhotoMenu");
    ASSERT_EQ(s.count<oRateUs>(), c.icon ? 0 : 1);
    if (c.icon)
      s.tapOn<oRate>();
    else
      s.tapOn<oButton_RateNow>();
    EXPECT_EQ(s.system.opened, c.opened);
    EXPECT_EQ(s.w().message(), c.opened.empty() ? kNoStore : "");
    if (c.icon) continue;
    EXPECT_EQ(s.stored("records.ini", "Records", "nowPressed"), 1);
    if (c.opened.empty()) {
      s.step(60);
      EXPECT_EQ(s.w().screenName(), "rPhotoMenu") << "the note holds the game";
      s.tap(100, 100);
      EXPECT_EQ(s.w().message(), "");
    }
    EXPECT_TRUE(s.stepUntilScreen("rYesterdayScore", 30));
  }
}

TEST(RatingPrompt, TheRateIconOpensTheStoreWhenNothingIsOpen) {
  ProfileScenario s;
  s.system.os = "android";
  s.enter("rPhotoMenu");
  s.tapOn<oRate>();
  EXPECT_EQ(s.system.opened, std::vector<std::string>{s.g().settings.storeUrlAndroid});
  // With pause1 set by hand, the second tap must be ignored, so the list of opened pages stays at
  // one.
  s.g().pause1 = true;
  s.tapOn<oRate>();
  EXPECT_EQ(s.system.opened.size(), 1u);
}
