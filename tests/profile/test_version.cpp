/*
 * Drives the welcome screen rPhotoMenu through its version check with a simulated network, files,
 * clock and store. A visit counter kept in check.ini decides on entry whether a request goes out.
 * The answer, or its absence, then decides between an update prompt and moving on to
 * rYesterdayScore. State that entering reads, such as the counter, must be set before the screen
 * is entered, and the frame counts in the steps are part of what is tested.
 */
#include <gtest/gtest.h>

#include "online/Version.h"
#include "shell/Rating.h"
#include "tests/profile/Profile.h"

using namespace tz;
using tz::test::ProfileScenario;

namespace {

// Sets the network, system and counter first and enters the screen last, because entering already
// counts the visit and may send the request. A negative counter writes no key, which stands for a
// first visit.
struct Welcome : ProfileScenario {
  Welcome(double counter, bool network, const std::string& os = "other") {
    system.network = network;
    system.os = os;
    if (counter >= 0) ini.files["check.ini"]["data"]["check"] = fmt_number(counter);
    enter("rPhotoMenu");
  }
  double counter() { return stored("check.ini", "data", "check"); }
  // nextId is the id the next request will get, so one less is the latest request sent; call it
  // only after a check has started.
  void answer(const std::string& body) { http.answer(http.nextId - 1, body); }
};

std::string version_answer(const std::string& a, const std::string& i, const std::string& t) {
  return "<success>1</success><score0>1</score0><verand0>" + a + "</verand0><verios0>" + i +
         "</verios0><vertest0>" + t + "</vertest0>";
}

}  // namespace

TEST(VersionCheck, EveryFourthVisitWithANetworkChecks) {
  struct Case {
    double stored;
    bool network;
    bool checks;
    double after;
  };
  // The counter goes 1, 2, 3, 4 and the visit that finds 4 checks and restarts it at 1. Offline
  // visits keep counting past that (7 becomes 8), so the first visit with a network then checks at
  // once, as the row with 9 shows.
  const Case cases[] = {
      {-1, true, false, 1}, {3, true, false, 4}, {4, true, true, 1},
      {7, false, false, 8}, {9, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Welcome s(c.stored, c.network);
    EXPECT_EQ(s.counter(), c.after);
    EXPECT_EQ(s.count<oCheckVersion>(), c.checks ? 1 : 0);
    EXPECT_EQ(s.count<oButton_Continue>(), c.checks ? 0 : 1);
    // Must stop the test on a mismatch, since urls[0] is read next.
    ASSERT_EQ(s.http.urls.size(), c.checks ? 1u : 0u);
    if (c.checks) {
      EXPECT_NE(s.http.urls[0].find("TamzelWorld_VersionCheck.php?score=0&name=TAMZEL&auth="),
                std::string::npos);
    }
    RecordingCanvas& seen = s.drawn();
    EXPECT_TRUE(seen.hasText(fmt_number(c.after) + "version : 3051"));
    if (!c.network) {
      auto* cont = s.find<oButton_Continue>();
      EXPECT_EQ(cont->y, 416 + 160);
      s.tap(cont->x, cont->y);
      EXPECT_EQ(s.w().screenName(), "rYesterdayScore");
    }
  }
}

TEST(VersionCheck, TheAnswerDecidesBetweenTheUpdatePromptAndGoingOn) {
  struct Case {
    std::string os;
    std::string answer;
    bool offered;
    std::string otherStore = "https://example.org/tamzel";
  };
  // Each system compares its own field: the ios row stays quiet although verand is newer. "305" is
  // no update because it is a mere prefix of "3051", and an answer without version fields offers
  // nothing.
  const Case cases[] = {
      {"android", version_answer("3052", "3051", "3051"), true},
      {"ios", version_answer("3052", "3051", "3051"), false},
      {"other", version_answer("3051", "3051", "3060"), true},
      {"other", version_answer("3051", "3051", "3060"), false, ""},  // no store page to open
      {"other", version_answer("3051", "3051", "305"), false},
      {"android", "<success>1</success><score0>1</score0>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.os + " " + c.answer + " " + c.otherStore);
    Welcome s(4, true, c.os);
    // Set after entering but before the answer, which is early enough because the offer is decided
    // once the answer is in.
    s.g().settings.storeUrlOther = c.otherStore;
    s.step(10);
    s.answer(c.answer);
    s.step(2);
    EXPECT_EQ(s.find<oCheckVersion>()->check, 2);
    s.step(2);
    // Checked for every row: the versions are stored whether or not an update is offered.
    EXPECT_EQ(s.ini.get("newver.ini", "Data", "verand"), split(c.answer, "verand0"));
    EXPECT_EQ(s.ini.get("newver.ini", "Data", "vertest"), split(c.answer, "vertest0"));
    // The steps since the answer add up to 2 + 2 + 58 = 62 with the screen still up; by 64 the
    // choice has been made.
    s.step(58);
    EXPECT_EQ(s.w().screenName(), "rPhotoMenu") << "about 61 frames after the answer";
    s.step(2);
    if (c.offered) {
      EXPECT_EQ(s.w().screenName(), "rPhotoMenu");
      EXPECT_EQ(s.count<oButton_Update>(), 1);
      EXPECT_EQ(s.count<oButton_UpdateLater>(), 1);
      EXPECT_TRUE(
          s.drawn().hasText("New version available : " + s.find<oCheckVersion>()->newVersion));
      s.tapOn<oButton_UpdateLater>();
      EXPECT_EQ(s.w().screenName(), "rYesterdayScore");
    } else {
      EXPECT_EQ(s.w().screenName(), "rYesterdayScore");
    }
  }
}

TEST(VersionCheck, NoAnswerWithin120FramesGoesOn) {
  Welcome s(4, true);
  // Pins the exact limit: after 118 steps the screen still waits, and the 119th leaves it.
  s.step(118);
  EXPECT_EQ(s.w().screenName(), "rPhotoMenu");
  EXPECT_TRUE(s.drawn().hasText("Loading..."));
  s.step();
  EXPECT_EQ(s.w().screenName(), "rYesterdayScore");
  // The late answer finds nobody to take it.
  s.http.answer(1, version_answer("3099", "3099", "3099"));
  // Longer than the 64 steps within which an answer takes effect, so a late reaction would show
  // here.
  s.step(80);
  EXPECT_EQ(s.w().screenName(), "rYesterdayScore");
  EXPECT_FALSE(s.ini.has("newver.ini", "Data", "verand"));
}

TEST(VersionCheck, AnEarlierNewerVersionIsAnnouncedWhileWaiting) {
  ProfileScenario s;
  s.ini.files["check.ini"]["data"]["check"] = "5";
  s.ini.files["newver.ini"]["Data"]["vertest"] = "3070";
  s.enter("rPhotoMenu");
  EXPECT_TRUE(s.drawn().hasText("New version available : 3070"));
  // Cutting the network after entering changes the very next drawing, so the text follows the
  // current network state.
  s.system.network = false;
  RecordingCanvas& off = s.drawn();
  EXPECT_TRUE(off.hasText("No Network"));
  EXPECT_FALSE(off.hasText("New version available : 3070"));
}

TEST(VersionCheck, UpdateOpensTheStorePageOfTheSystemThenTheMenu) {
  struct Case {
    std::string os;
    std::vector<std::string> opened;
  };
  Settings st;
  const std::string desk = "https://example.org/tamzel";
  const Case cases[] = {
      {"android", {st.storeUrlAndroid}}, {"ios", {st.storeUrlIos}}, {"other", {desk}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.os);
    Welcome s(4, true, c.os);
    s.g().settings.storeUrlOther = desk;
    s.answer(version_answer("3099", "3099", "3099"));
    // Past the 64 steps an answer needs, so the update prompt is up.
    s.step(70);
    auto* up = s.find<oButton_Update>();
    ASSERT_NE(up, nullptr);
    // A release without a press does not count.
    s.release(up->x, up->y);
    EXPECT_TRUE(s.system.opened.empty());
    s.tap(up->x, up->y);
    EXPECT_EQ(s.system.opened, c.opened);
    // The screen changes on the 30th step after the tap, not the 29th.
    s.step(29);
    EXPECT_EQ(s.w().screenName(), "rPhotoMenu");
    s.step();
    EXPECT_EQ(s.w().screenName(), "menu");
  }
}

TEST(VersionCheck, AlreadyDoneStopsTheRatingAndGoesToTheMenu) {
  ProfileScenario s;
  s.enter("rPhotoMenu");
  // Created directly, as nothing else in this test brings the button up. Its tap stores 2, the
  // value at which the welcome screen stops counting starts for the rating prompt.
  auto* done = s.w().create<oButton_Update_Done>(512, 700);
  s.tap(done->x, done->y);
  EXPECT_EQ(s.g().now_pressed, 2);
  EXPECT_EQ(s.stored("records.ini", "Records", "nowPressed"), 2);
  EXPECT_EQ(s.w().screenName(), "menu");
}

// Comparison runs character by character: "4" beats "3051" because '4' is above '3'. It matches
// numeric order only while both versions have the same number of digits.
TEST(VersionCheck, VersionsCompareAsTexts) {
  EXPECT_TRUE(version_greater("3052", "3051"));
  EXPECT_TRUE(version_greater("3051a", "3051"));
  EXPECT_FALSE(version_greater("", "3051"));
  EXPECT_FALSE(version_greater("3051", "3051"));
  EXPECT_TRUE(version_greater("4", "3051"));
}

// The 25th visit with a newer version announced: the rating prompt stands over the update
// prompt, and one tap on "Rate Now" reaches nothing behind the board.
TEST(VersionCheck, TheRatingPromptHoldsThePointerOverTheUpdatePrompt) {
  ProfileScenario s;
  s.system.network = true;
  s.system.os = "android";
  s.ini.files["check.ini"]["data"]["check"] = "4";
  // Entering raises this to 25, a count that opens the rating prompt, while the 4 in check.ini
  // starts a version check on the same visit.
  s.g().rateCount = 24;
  s.g().gamesplayed = 1;  // the prompt asks only after a deal
  s.enter("rPhotoMenu");
  ASSERT_EQ(s.count<oRateUs>(), 1);
  s.http.answer(s.http.nextId - 1, version_answer("3099", "3099", "3099"));
  s.step(70);
  auto* up = s.find<oButton_Update>();
  auto* now = s.find<oButton_RateNow>();
  ASSERT_TRUE(up && now);
  // Searches a grid around "Rate Now" in steps of 2 for the first point both buttons claim; px
  // stays -1 until one is found, which also ends both loops.
  double px = -1, py = -1;
  for (double x = now->x - 150; x <= now->x + 150 && px < 0; x += 2)
    for (double y = now->y - 60; y <= now->y + 60 && px < 0; y += 2)
      if (up->hit(x, y) && now->hit(x, y)) px = x, py = y;
  ASSERT_GE(px, 0) << "the two buttons overlap";
  s.tap(px, py);
  EXPECT_EQ(s.g().now_pressed, 1);
  EXPECT_TRUE(s.stepUntilScreen("rYesterdayScore", 40));
  // Outlasts the 30 steps after which a tap on Update goes to the menu, so a tap that leaked
  // through would be seen. Both buttons open the same page, hence the check below for exactly one
  // opening.
  s.step(40);
  EXPECT_EQ(s.w().screenName(), "rYesterdayScore");
  EXPECT_EQ(s.system.opened, std::vector<std::string>{Settings().storeUrlAndroid});
}
