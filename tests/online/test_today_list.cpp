// The today list screen on the fake service.
#include <gtest/gtest.h>

#include "profile/Profile.h"
#include "tests/online/ListScreens.h"

using namespace tz;
using namespace tz::test;

TEST(TodayList, ReadingStopsAtTheEndMarker) {
  // rowsUp is how far the list can be pulled up. Seven rows stay in view, so 12 rows move by 5,
  // 200 rows by 193, and 5 rows do not move.
  struct Case {
    const char* what;
    std::string body;
    double maxLim;
    int rowsLeft;
    int rowsUp;
  };
  // With no zero behind them, the twelve rows are followed by absent ones that count as rows,
  // hence the 200 in the third case.
  std::string twelve = answer(ranked_rows(12));
  for (const Case& c :
       {Case{"12 rows, then a 0", twelve + zero_row(12, "todayscore"), 12, 12, 5},
        Case{"5 rows, then a 0", answer(ranked_rows(5)) + zero_row(5, "todayscore"), 5, 5, 0},
        Case{"12 rows, nothing after", twelve, 200, 200, 193}}) {
    SCOPED_TRACE(c.what);
    ListScenario s;
    s.be(40);
    s.open("rTodayRoom", c.body);
    s.step();
    EXPECT_EQ(s.g().today_maxLim, c.maxLim);
    EXPECT_EQ(s.count<oScore_Strip_today>(), c.rowsLeft);
    EXPECT_TRUE(s.g().data_loaded_today);
    auto* first = s.row<oScore_Strip_today>(1);
    double home = first->y1;
    // Pulls up by 300 rows of 89 each, further than any list here is long, so the end stop decides
    // where the rows halt.
    s.drag(600, 600 - 300 * 89);
    EXPECT_EQ(first->y, home - c.rowsUp * 89);
    s.wheel(+2);
    // Two rows back down, but not below the starting place: 12 rows end three above it, and 5 rows
    // stay where they are.
    EXPECT_EQ(first->y, std::min(home, home - c.rowsUp * 89 + 2 * 89));
    RecordingCanvas& seen = s.drawn();
    EXPECT_FALSE(seen.hasText("Loading..."));
    EXPECT_FALSE(seen.hasText(display_name(row_name(12)))) << "no row after the marker";
  }
}

TEST(TodayList, TodaysRankForTheRun) {
  ListScenario s;
  s.be(2);
  auto rows = ranked_rows(8);
  // Absent on the first visit of the run: the rank is the list length.
  s.g().name = "ZED-------ZZZZ9999";
  s.open("rTodayRoom", answer(rows) + zero_row(8, "todayscore"));
  EXPECT_EQ(s.g().myTodayRank, 200);
  // Found at row 2: opponents rows 0, 1, 3; the own strip shows 3 and today's score.
  s.be(2);
  s.g().todayScore = 892;
  s.open("rTodayRoom", answer(rows) + zero_row(8, "todayscore"));
  EXPECT_EQ(s.g().myTodayRank, 2);
  EXPECT_EQ(s.g().n2, display_name(row_name(0)));
  EXPECT_EQ(s.g().n3, display_name(row_name(1)));
  EXPECT_EQ(s.g().n4, display_name(row_name(3)));
  // The seats skip the player's own row, so with the player at row 2 the third opponent is row 3,
  // with that row's photo.
  EXPECT_EQ(s.g().myPhoto4.num(), std::stod(rows[3].photo));
  EXPECT_EQ(s.find<oScore_StripMy>()->rank, 2);
  // Absent again later: the rank found before stays.
  s.g().name = "ZED-------ZZZZ9999";
  s.open("rTodayRoom", answer(rows) + zero_row(8, "todayscore"));
  EXPECT_EQ(s.g().myTodayRank, 2);
}

TEST(TodayList, SendsTheScoreThenOnceMoreWhenLoaded) {
  ListScenario s;
  s.be(1);
  s.g().todayScore = 77;
  s.g().myPhoto = 12;
  s.enter("rTodayRoom");
  s.step(2);
  ASSERT_EQ(s.http.urls.size(), 1u) << "yesterday's champion is asked for on the world screen only";
  // score goes out as 0 from this screen; the points of the day travel in todayscore.
  EXPECT_NE(s.lastUrl().find(std::string(kScriptToday) + "?score=0&name=" + row_name(1) +
                             "&photo=12&todayscore=77&auth="),
            std::string::npos)
      << s.lastUrl();
  s.answerLast(answer(ranked_rows(4)) + zero_row(4, "todayscore"));
  EXPECT_EQ(s.http.urls.size(), 2u);
  // The second answer is not read: row 0 has its name.
  s.answerLast(answer(ranked_rows(2)) + zero_row(2, "todayscore"));
  // Still the 4 rows of the first answer. Reading the second one would have cut the list to 2.
  EXPECT_EQ(s.g().today_maxLim, 4);
}

TEST(TodayList, WaitingAndEmptyAnswers) {
  struct Case {
    const char* what;
    std::string body;
  };
  auto nameless = ranked_rows(3);
  nameless[0].name = "";
  // In the first two cases an answer does arrive but gives no usable first row, and the screen has
  // to treat that like no answer: it waits, then says so.
  for (const Case& c : {Case{"nobody played today", zero_row(0, "todayscore")},
                        Case{"row 0 without a name", answer(nameless) + zero_row(3, "todayscore")},
                        Case{"no answer", ""}}) {
    SCOPED_TRACE(c.what);
    ListScenario s;
    s.be(1);
    s.enter("rTodayRoom");
    s.step(2);
    // An empty body stands for a request that is never answered.
    if (!c.body.empty()) s.answerLast(c.body);
    EXPECT_TRUE(s.drawn().hasText("Loading..."));
    s.step(120);
    EXPECT_FALSE(s.g().data_loaded_today);
    EXPECT_TRUE(s.drawn().hasText("Data not available#Try later"));
  }
  ListScenario off;
  off.system.network = false;
  off.enter("rTodayRoom");
  off.step(2);
  EXPECT_TRUE(off.http.urls.empty());
  // The world list differs here: without a network it has no strips at all.
  EXPECT_EQ(off.count<oScore_Strip_today>(), 200) << "the rows stand, empty";
  EXPECT_TRUE(off.drawn().hasText(kNoNetworkList));
}

TEST(TodayList, ARowWithoutAPhotoStillShowsItsPlayer) {
  ListScenario s;
  s.be(9);
  auto rows = ranked_rows(3);
  rows[1].photo = "";
  s.open("rTodayRoom", answer(rows) + zero_row(3, "todayscore"));
  RecordingCanvas& seen = s.drawn();
  EXPECT_TRUE(seen.hasText(display_name(rows[1].name)));
  EXPECT_TRUE(seen.hasText(rows[1].todayscore));
  // Counts faces within the list's part of the screen only, so that one drawn elsewhere does not
  // hide a missing or an extra one.
  int faces = 0;
  for (auto& i : seen.items)
    faces += i.sprite == s.sprites.find("sUniqFaces") && i.x < 800 && i.y < 500;
  // Three rows less the one without a photo. A face drawn for the empty photo would make it 3.
  EXPECT_EQ(faces, 2);
}
