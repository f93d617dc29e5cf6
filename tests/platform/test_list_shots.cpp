// The list screens as a player sees them, drawn by the real renderer. With TAMZEL_SHOTS set to a
// folder, the pictures are kept there to look at.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "friends/Friends.h"
#include "friends/Search.h"
#include "online/Leaders.h"
#include "online/Today.h"
#include "platform/sdl/SdlApp.h"
#include "tests/support/ListAnswers.h"
#include "tests/support/Scenario.h"

using namespace tz;
using namespace tz::test;

namespace {

bool have_display() {
  return std::getenv("DISPLAY") && *std::getenv("DISPLAY");
}

// Runs the game's screens in a hidden SDL window with scripted HTTP answers. A test sets the
// stored game values, enters a room, lets run() draw enough frames for the answers to arrive and
// show, and then has shot() count the colours of the last frame. A blank frame would have one
// colour, so a count in the hundreds means the screen was really drawn.
class ListShots : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_display()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    SdlOptions o;
    o.hidden = true;
    o.vsync = false;
    // SDL leaves the back buffer undefined once a frame is presented, and shot() reads the frame
    // after endFrame.
    o.keepFrame = true;
    std::string err;
    ASSERT_TRUE(app.open(o, err)) << err;
    app.buildSprites(s.sprites);
    s.boot();
    s.g().name = row_name(3);
    s.g().myName = "DEV";
    s.g().myPhoto = 21;
    s.g().score = 9889;
    s.g().todayScore = 888;
  }
  // Frames drawn by the renderer, answering every request with `body`.
  void run(int frames, const std::string& body = "") {
    for (int i = 0; i < frames; ++i) {
      // answered outlives the call, so requests left open by a run without a body are answered by
      // the next run that has one. nextId is read afresh each time round, so a request sent while
      // answering is served in the same frame.
      for (int id = answered + 1; id < s.http.nextId && !body.empty(); ++id) {
        s.http.answer(id, body);
        answered = id;
      }
      ASSERT_TRUE(app.pump(s.w()));
      app.beginFrame(s.w());
      s.w().frame(&app.canvas());
      app.endFrame();
    }
  }
  // Saves the last frame and counts its colours, a few pixels apart.
  size_t shot(const std::string& name) {
    const char* keep = std::getenv("TAMZEL_SHOTS");
    auto path = keep ? std::filesystem::path(keep) / (name + ".png")
                     : std::filesystem::temp_directory_path() /
                           ("tz_" + name + std::to_string(getpid()) + ".png");
    std::string err;
    EXPECT_TRUE(app.screenshot(path.string(), err)) << err;
    SDL_Surface* raw = IMG_Load(path.string().c_str());
    // 0 is below every threshold the tests use, so an unreadable picture fails them.
    if (!raw) return 0;
    // A fixed four-byte format lets the loop read pixels as uint32_t; pitch is in bytes, hence the
    // division by 4.
    SDL_Surface* px = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    std::set<uint32_t> colours;
    for (int y = 0; y < px->h; y += 5)
      for (int x = 0; x < px->w; x += 5)
        colours.insert(static_cast<uint32_t*>(px->pixels)[y * px->pitch / 4 + x]);
    SDL_FreeSurface(px);
    if (!keep) std::filesystem::remove(path);
    return colours.size();
  }
  SdlApp app;
  Scenario s;
  int answered = 0;
};

}  // namespace

TEST_F(ListShots, WorldListAtTheTopAndInTheMiddle) {
  s.g().prevRank = 3;  // no popup: the rank is the one stored
  s.g().yesterdayChamp = "IRISA";
  s.enter("rChampsRoom");
  run(90, answer(ranked_rows(200)));
  EXPECT_GT(shot("world_top"), 400u);
  auto* list = s.find<submit_World>();
  ASSERT_NE(list, nullptr);
  // A drag up by 95 rows, in steps, as a hand would.
  s.w().pushInput({InputType::Press, list->x, 600});
  run(1);
  // 95 rows of 89 units make 8455, so each of the 40 moves is about 211 units, with a frame run
  // after it.
  for (int k = 1; k <= 40; ++k) {
    s.w().pushInput({InputType::Move, list->x, 600 - k * 95 * 89 / 40.0});
    run(1);
  }
  s.w().pushInput({InputType::Release, list->x, 600 - 95 * 89});
  run(5);
  EXPECT_GT(shot("world_middle"), 400u);
}

TEST_F(ListShots, TodayListAndYesterdaysChampion) {
  s.g().yesterdayChamp = "IRISA";
  s.g().yesterdayChampScore = "1240";
  s.g().yesterdayChampPhoto = "56";
  s.enter("rTodayRoom");
  run(60, answer(ranked_rows(12), zero_row(12, "todayscore")));
  EXPECT_GT(shot("today"), 400u);
}

TEST_F(ListShots, PassedAFriendPopup) {
  // The list puts the player at rank 3, better than the 10 stored here, and that brings the popup.
  s.g().prevRank = 10;
  s.enter("rChampsRoom");
  run(100, answer(ranked_rows(200)));
  ASSERT_NE(s.find<oYoupass>(), nullptr);
  EXPECT_GT(shot("popup"), 400u);
}

TEST_F(ListShots, FriendsScreenEmptyAndWithThreeFriends) {
  s.g().prevRank = 3;
  s.enter("rFriendsRoom");
  run(60, answer(ranked_rows(200)));
  EXPECT_GT(shot("friends_none"), 300u);
  // Three friends found in the world list, then the friend screen again.
  s.g().friend_ = {"", "BORISA", "FELIXA", "KIRAA", "", ""};
  s.enter("rChampsRoom");
  run(30, answer(ranked_rows(200)));
  // The friends are counted during the visit to the world list, so it has to come before the
  // friends screen is entered again.
  ASSERT_EQ(s.g().totalFriends, 3);
  s.enter("rFriendsRoom");
  run(60, answer(ranked_rows(200)));
  EXPECT_GT(shot("friends_three"), 400u);
}

TEST_F(ListShots, TheLimitNotice) {
  s.g().prevRank = 3;
  // All five places from index 1 on are taken, so adding one more must raise the notice.
  s.g().friend_ = {"", "ANNAA", "BORISA", "CLARAA", "EMMAA", "FELIXA"};
  s.enter("rChampsRoom");
  run(30, answer(ranked_rows(200)));
  auto* row = s.w().all<oScore_Strip_World>()[3];  // DEVA, the one not a friend
  s.w().pushInput({InputType::RightPress, row->x + 200, row->y});
  run(1);
  // The frame in between lets the press be handled first, and row->y is read again in case the row
  // moved.
  s.w().pushInput({InputType::RightRelease, row->x + 200, row->y});
  run(10);
  ASSERT_NE(s.w().find<oMaxFriends>(), nullptr);
  EXPECT_GT(shot("friends_limit"), 300u);
}

TEST_F(ListShots, SearchBeforeAndAfter) {
  s.enter("rFriendsSearch");
  run(30, answer(ranked_rows(50)));
  EXPECT_GT(shot("search_before"), 300u);
  s.g().searchName = "MIRAA";
  s.g().searchPin = "K124";
  s.w().find<submit_Search>()->search();
  // No body is passed, so a request made by the search would stay unanswered during these frames.
  run(5);
  EXPECT_GT(shot("search_found"), 300u);
}
