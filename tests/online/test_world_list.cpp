// The world list screen on the fake service.
#include <gtest/gtest.h>

#include "profile/Profile.h"
#include "tests/online/ListScreens.h"

using namespace tz;
using namespace tz::test;

namespace {

// Returns the text of the score value, from behind the 7 characters of the marker up to the next
// ampersand. The URL must contain the marker, since a failed search is not handled.
std::string url_score(const std::string& url) {
  size_t a = url.find("?score=") + 7;
  return url.substr(a, url.find('&', a) - a);
}

}  // namespace

TEST(WorldList, RowsTakenFromTheAnswer) {
  // maxLim is the number of rows the screen keeps, and drawnRows is how many of the first ten
  // names are in view. A list of 200 rows shows 7 of them.
  struct Case {
    const char* what;
    std::string body;
    double maxLim;
    int drawnRows;
  };
  // Absent rows end this list just as zero scores do, so both short answers give 3. The today list
  // instead counts absent rows and reports 200.
  std::string three = answer(ranked_rows(3));
  std::string zeros = three;
  for (int i = 3; i < 200; ++i) zeros += zero_row(i, "score");
  for (const Case& c : {Case{"three rows, nothing after", three, 3, 3},
                        Case{"three rows, then rows with score 0", zeros, 3, 3},
                        Case{"two hundred rows", answer(ranked_rows(200)), 200, 7}}) {
    SCOPED_TRACE(c.what);
    ListScenario s;
    // Row 100 is the player, whose name is not among the ten looked for below, so the player's own
    // strip cannot add to the count.
    s.be(100);
    s.open("rChampsRoom", c.body);
    EXPECT_EQ(s.g().maxLim, c.maxLim);
    EXPECT_TRUE(s.g().data_loaded_Champs);
    RecordingCanvas& seen = s.drawn();
    int rows = 0;
    for (int i = 0; i < 10; ++i) rows += seen.hasText(display_name(row_name(i)));
    EXPECT_EQ(rows, c.drawnRows);
    EXPECT_FALSE(seen.hasText("Loading..."));
  }
}

TEST(WorldList, ThePlayersRankNamesTheOpponents) {
  // The seats are the first three rows other than the player's own: row 1 gives 0, 2 and 3, and
  // row 5 gives 0, 1 and 2. The strip's frame is the place counted from 1 but at most 4, so row 5
  // and an absent player both use frame 4.
  struct Case {
    int me;  // the player's row, -1 when absent
    int seats[3];
    double strip;  // the own strip's frame
    const char* shown;
  };
  for (const Case& c :
       {Case{0, {1, 2, 3}, 1, "1"}, Case{1, {0, 2, 3}, 2, "2"}, Case{2, {0, 1, 3}, 3, "3"},
        Case{5, {0, 1, 2}, 4, "6"}, Case{-1, {0, 1, 2}, 4, "201"}}) {
    SCOPED_TRACE(c.me);
    ListScenario s;
    if (c.me >= 0)
      s.be(c.me);
    else
      s.g().name = "ZED-------ZZZZ9999";
    s.g().prevRank = c.me;  // no rank change
    auto rows = ranked_rows(30);
    s.open("rChampsRoom", answer(rows));
    // Rows count from 0, so 200 is one past the last possible row and stands for "not listed". It
    // is shown as 201.
    EXPECT_EQ(s.g().myRank, c.me >= 0 ? c.me : 200);
    const std::string* seat[3] = {&s.g().n2, &s.g().n3, &s.g().n4};
    const Value* face[3] = {&s.g().myPhoto2, &s.g().myPhoto3, &s.g().myPhoto4};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(*seat[k], display_name(row_name(c.seats[k])));
      EXPECT_EQ(face[k]->num(), std::stod(rows[size_t(c.seats[k])].photo));
    }
    auto* strip = s.find<oScore_StripMy>();
    EXPECT_EQ(strip->frame, c.strip);
    EXPECT_EQ(strip->rank + 1, std::stod(c.shown));
    EXPECT_EQ(s.find<oYoupass>(), nullptr);
  }
}

TEST(WorldList, SeatsWithoutARowTakeTheDefaults) {
  ListScenario s;
  s.g().name = "ZED-------ZZZZ9999";
  auto rows = ranked_rows(3);
  // The player is absent, so the seats are rows 0, 1 and 2, and the nameless row 1 falls to the
  // second seat. That seat takes its default name and face, while the first keeps its row's.
  rows[1].name = "";  // row 1 has no name
  s.open("rChampsRoom", answer(rows));
  EXPECT_EQ(s.g().n2, display_name(rows[0].name));
  EXPECT_EQ(s.g().n3, "BABBU");
  EXPECT_EQ(s.g().myPhoto3.num(), 30);
  // Without the list at all, every seat has its default.
  ListScenario offline;
  offline.system.network = false;
  // Blanked first, so that the defaults found below must have been written by the screen and are
  // not left from the start.
  offline.g().n2 = offline.g().n3 = offline.g().n4 = "";
  offline.enter("rChampsRoom");
  offline.step();
  EXPECT_EQ(offline.g().n2, "POPY");
  EXPECT_EQ(offline.g().myPhoto2.num(), 50);
  EXPECT_EQ(offline.g().n4, "BALLU");
  EXPECT_EQ(offline.g().myPhoto4.num(), 17);
}

TEST(WorldList, RankChangePopupAndStoredRank) {
  struct Case {
    double prev;
    int now;
    int rows;  // players on the list
    bool popup;
    double stored;  // NaN: not written
  };
  const double none = std::nan("");
  for (const Case& c :
       {Case{10, 4, 200, true, 4}, Case{4, 7, 200, false, 7}, Case{5, 0, 200, false, none},
        Case{4, 4, 200, false, none},
        // New on the list at its first or last row: stored, so Your Scores
        // does not show 201 for a listed player.
        Case{200, 0, 200, false, 0}, Case{200, 199, 200, false, 199},
        // New on the list anywhere else: nobody was passed, but it is stored.
        Case{200, 1, 3, false, 1}, Case{200, 2, 3, false, 2}, Case{200, 4, 200, false, 4},
        // Up to the last row: nobody below him to have passed.
        Case{10, 2, 3, false, 2}, Case{10, 2, 4, true, 2}}) {
    SCOPED_TRACE(std::to_string(c.prev) + " -> " + std::to_string(c.now) + " of " +
                 std::to_string(c.rows));
    ListScenario s;
    s.be(c.now);
    s.g().prevRank = c.prev;
    s.open("rChampsRoom", answer(ranked_rows(c.rows)));
    EXPECT_EQ(s.find<oYoupass>() != nullptr, c.popup);
    EXPECT_EQ(s.g().pause1, c.popup);
    double got = stored(s, "records.ini", "Records", "prevrank");
    if (std::isnan(c.stored))
      EXPECT_TRUE(std::isnan(got)) << got;
    else
      EXPECT_EQ(got, c.stored);
  }
}

// The rank shown is the player's place on the world list, and none before it is known or off
// the list: never the "not ranked" place 201.
TEST(WorldList, TheRankShownIsAPlaceOnTheListOrNone) {
  struct Case {
    const char* what;
    const char* screen;
    int me;  // the player's row; -1 for a guest
    int rows;
    const char* shown;  // the rank drawn, "" for none
  };
  const Case cases[] = {
      // Its rows are yesterday's order: the world rank is known once the world list was seen.
      {"Your Scores, 2nd of 3, the world list never seen", "rYesterdayScore", 1, 3, "-"},
      {"Your Scores, a guest", "rYesterdayScore", -1, 3, "-"},
      {"the world list, a guest", "rChampsRoom", -1, 3, ""},
      {"the world list, 2nd of 3", "rChampsRoom", 1, 3, "2"},
      {"today's list, a guest", "rTodayRoom", -1, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListScenario s;
    if (c.me >= 0) s.be(c.me);
    ASSERT_EQ(s.g().prevRank, 200) << "no rank stored yet";
    s.enter(c.screen);
    s.step(2);
    if (s.http.nextId > 0) s.answerLast(answer(ranked_rows(c.rows)));
    s.step(5);
    RecordingCanvas& seen = s.drawn();
    EXPECT_FALSE(seen.hasText("201"));
    if (*c.shown) {
      EXPECT_TRUE(seen.hasText(c.shown));
    }
  }
}

TEST(WorldList, YourScoresShowsTheStoredRank) {
  ListScenario s;
  s.be(6);
  s.open("rChampsRoom", answer(ranked_rows(50)));
  ASSERT_EQ(s.g().prevRank, 6);
  s.enter("rYesterdayScore");
  s.step();
  // The stored 6 counts from 0 and is shown as 7. Had it not been stored, the screen would show
  // the unlisted rank of 200 as 201.
  EXPECT_TRUE(s.drawn().hasText("7"));
  EXPECT_FALSE(s.drawn().hasText("201"));
}

TEST(WorldList, PopupFiguresAndItsClose) {
  ListScenario s;
  s.be(4);
  s.g().prevRank = 10;
  s.open("rChampsRoom", answer(ranked_rows(20)));
  ASSERT_NE(s.find<oYoupass>(), nullptr);
  RecordingCanvas& seen = s.drawn();
  // The 5 and 6 are places counted from 1: the player is now at row 4, and the friend just passed
  // is at row 5.
  for (const char* t : {"CONGRATULATIONS", "YOU JUST HAVE PASSED A FRIEND", "YOU", "5", "6"})
    EXPECT_TRUE(seen.hasText(t)) << t;
  EXPECT_TRUE(seen.hasText(display_name(row_name(5)))) << "the player just passed";
  s.step(120);
  // y grows downwards, so the smaller value is the higher place on the screen.
  EXPECT_LT(s.find<oMyself>()->y, s.find<oMyFriend>()->y) << "the player rose past the other";
  // A tab under the popup does nothing; the cross closes it five frames after the release.
  s.tapOn<oV_Today>();
  EXPECT_EQ(s.w().screenName(), "rChampsRoom");
  s.tapOn<o_exitYoupass>();
  // The tap alone must not remove the popup yet; it is still there until the five frames have run.
  EXPECT_NE(s.find<oYoupass>(), nullptr);
  s.step(5);
  EXPECT_EQ(s.find<oYoupass>(), nullptr);
  EXPECT_EQ(s.find<oMyself>(), nullptr);
  EXPECT_FALSE(s.g().pause1);
}

TEST(WorldList, SubmissionRule) {
  // Together the cases give the rule for sending the total: the player needs a name, and either no
  // rank is stored, which is 200, or the service found the player yesterday. In other cases a 0
  // goes out, which asks for the list without changing the total.
  struct Case {
    const char* what;
    bool named;
    double prevRank;
    bool yesterdayFound;
    const char* sent;
  };
  for (const Case& c :
       {Case{"no name", false, 200, true, "0"}, Case{"no rank stored", true, 200, false, "4321"},
        Case{"found on the service yesterday", true, 12, true, "4321"},
        Case{"otherwise only the list", true, 12, false, "0"}}) {
    SCOPED_TRACE(c.what);
    ListScenario s;
    if (c.named) s.be(3);
    s.g().score = 4321;
    s.g().prevRank = c.prevRank;
    s.g().data_loaded_yesterdayScore = c.yesterdayFound;
    s.enter("rChampsRoom");
    EXPECT_EQ(world_score_to_send(s.g()), std::stod(c.sent));
    s.step(2);
    ASSERT_EQ(s.http.urls.size(), 2u) << "the list and yesterday's champion";
    // Finds the world request by its script name, so the check does not depend on which of the two
    // went out first.
    bool sentWorld = false;
    for (auto& u : s.http.urls)
      if (u.find(kScriptWorld) != std::string::npos) {
        sentWorld = true;
        EXPECT_EQ(url_score(u), c.sent);
      }
    EXPECT_TRUE(sentWorld);
    // The total is saved locally in each case, even when the request carried 0.
    EXPECT_EQ(stored(s, "records.ini", "Records", "scores"), 4321);
  }
}

TEST(WorldList, DragAndWheelStopAtTheEnds) {
  // One row more can be pulled up here than in the today list: 200 rows move by 194 and 7 rows by
  // 1, so six are left in view at the end.
  struct Case {
    int rows;
    int rowsUp;
  };
  for (const Case& c : {Case{200, 194}, Case{7, 1}}) {
    SCOPED_TRACE(c.rows);
    ListScenario s;
    s.be(0);
    // Equal to the player's row, so no rank popup opens over the list and blocks the drag.
    s.g().prevRank = 0;
    std::string body = answer(ranked_rows(c.rows));
    for (int i = c.rows; i < 200; ++i) body += zero_row(i, "score");
    s.open("rChampsRoom", body);
    // Strips are numbered from 1 while answer rows start at 0, so this strip shows row 0.
    auto* first = s.row<oScore_Strip_World>(1);
    double home = first->y1;
    s.drag(600, 600 - 300 * 89);
    EXPECT_EQ(first->y, home - c.rowsUp * 89);
    // The rows move as one block: the second strip stays exactly 89 below the first, even at the
    // stop.
    EXPECT_EQ(s.row<oScore_Strip_World>(2)->y, home - (c.rowsUp - 1) * 89);
    s.drag(300, 700 + 300 * 89);
    EXPECT_EQ(first->y, home) << "never down past the first row";
    s.wheel(-3);
    // Three rows up where the list allows it. With 7 rows the stop comes after one.
    EXPECT_EQ(first->y, home - std::min(3, c.rowsUp) * 89);
    s.wheel(-500);
    EXPECT_EQ(first->y, home - c.rowsUp * 89);
    s.wheel(+500);
    EXPECT_EQ(first->y, home);
  }
}

TEST(WorldList, WaitingOfflineAndLateAnswers) {
  ListScenario s;
  s.be(2);
  s.enter("rChampsRoom");
  s.step(2);
  EXPECT_TRUE(s.drawn().hasText("Loading..."));
  EXPECT_TRUE(s.g().pause);
  s.step(120);
  EXPECT_TRUE(s.drawn().hasText("World Data Not Loaded#Try later"));
  // The tabs wait for the list.
  s.tapOn<oV_Today>();
  EXPECT_EQ(s.w().screenName(), "rChampsRoom");
  // A late answer still counts: the message about missing data is a state of waiting, not an end
  // to the request.
  s.answerLast(answer(ranked_rows(10)));
  EXPECT_FALSE(s.drawn().hasText("World Data Not Loaded#Try later"));
  EXPECT_EQ(s.g().maxLim, 10);
  // Space sends again; that answer is not read.
  s.key(key::Space);
  s.step();
  s.answerLast(answer(ranked_rows(3)));
  // The list was already read from the first answer, so the 3 rows of this one do not replace its
  // 10.
  EXPECT_EQ(s.g().maxLim, 10);

  ListScenario off;
  off.system.network = false;
  off.enter("rChampsRoom");
  off.step(2);
  EXPECT_TRUE(off.http.urls.empty());
  // Without a network no strips are made, so only the message is drawn. The today list keeps 200
  // empty strips in the same situation.
  EXPECT_EQ(off.count<oScore_Strip_World>(), 0);
  EXPECT_TRUE(off.drawn().hasText(kNoNetworkList));
}

TEST(WorldList, GarbageInTheAnswerIsNeitherDrawnNorStored) {
  auto rows = ranked_rows(8);
  rows[1].photo = "250";        // outside the face set
  rows[2].photo = "face";       // unreadable
  rows[3].score = "lots";       // not a number
  rows[4].name = "SHORT";       // shorter than a stored name
  rows[5].name = rows[6].name;  // the same name twice
  // The rows stand in the text last first: their numbers decide.
  std::string body = "<success>1</success>";
  for (int i = 7; i >= 0; --i) {
    // answer numbers a single row 0, so the loop cuts off the success tag, which is 10 characters
    // at its end, and renumbers the tags to i. For row 5, name0 becomes name5 in the opening and
    // the closing tag alike.
    std::string one = answer({rows[size_t(i)]});
    one = one.substr(one.find("</success>") + 10);
    for (const char* f : {"name", "score", "todayscore", "yesterdayscore", "photo"})
      for (std::string t : {std::string("<") + f + "0>", std::string("</") + f + "0>"}) {
        // The search text starts with the bracket, so looking for score0 does not hit the end of
        // todayscore0.
        size_t at = one.find(t);
        one.replace(at, t.size(), t.substr(0, t.size() - 2) + std::to_string(i) + ">");
      }
    body += one;
  }
  ListScenario s;
  s.be(6);
  // Rows 5 and 6 carry the player's name, and the first of them decides the rank. With 5 stored as
  // well there is no rank change, so no popup opens and no new rank is written.
  s.g().prevRank = 5;
  // A copy taken before the answer arrives, to compare the files with afterwards.
  auto before = s.ini.files;
  s.open("rChampsRoom", body);
  // Rows with a bad photo or score still count towards the length; they are left out only when
  // drawing.
  EXPECT_EQ(s.g().maxLim, 8);
  EXPECT_EQ(s.g().myRank, 5) << "the first of two rows with the player's name";
  RecordingCanvas& seen = s.drawn();
  int faces = 0;
  SpriteId faceSet = s.sprites.find("sUniqFaces");
  for (auto& i : seen.items)
    faces += (i.op == RecordingCanvas::Op::Sprite || i.op == RecordingCanvas::Op::SpritePart) &&
             i.sprite == faceSet && i.x < 800;
  // Rows 2 and 3 (unreadable faces) show no face, row 4 (no number for a score) is not drawn.
  EXPECT_EQ(faces, 4);
  EXPECT_FALSE(seen.hasText("lots"));
  EXPECT_TRUE(seen.hasText("SHORT"));
  // Of the records and friends, only the total was written.
  auto after = s.ini.files;
  EXPECT_EQ(after["records.ini"]["Records"]["scores"], fmt_number(s.g().score));
  // The total is expected to change, so it is taken out of both copies. What is left must be
  // equal, which also shows that no rank was written.
  after["records.ini"]["Records"].erase("scores");
  before["records.ini"]["Records"].erase("scores");
  EXPECT_EQ(after["records.ini"], before["records.ini"]);
  EXPECT_EQ(after["Friends.ini"], before["Friends.ini"]);
}

TEST(WorldList, TabsSwitchTheListScreens) {
  ListScenario s;
  s.be(1);
  s.g().prevRank = 1;
  s.open("rChampsRoom", answer(ranked_rows(10)));
  auto* world = s.find<oV_World>();
  // Frame 0 marks the tab of the screen that is open, and frame 1 a tab that can be chosen.
  EXPECT_EQ(world->frame, 0);
  EXPECT_EQ(s.find<oV_Today>()->frame, 1);
  s.tapOn<oV_Today>();
  EXPECT_EQ(s.w().screenName(), "rTodayRoom");
  // The today request has not been answered at this point, so that screen's tabs do not wait for
  // its list as the world screen's do.
  s.tapOn<oV_Friend>();
  EXPECT_EQ(s.w().screenName(), "rFriendsRoom");
  s.tapOn<oV_World>();
  EXPECT_EQ(s.w().screenName(), "rChampsRoom");
}

TEST(WorldList, ChampionsOnEachListScreen) {
  ListScenario s;
  s.be(3);
  s.g().prevRank = 3;
  s.open("rChampsRoom", answer(ranked_rows(10)));
  // The yesterday request went out with the list; its answer names yesterday's champion.
  auto y = ranked_rows(1);
  y[0].name = "IRIS------ABCD1234";
  y[0].yesterdayscore = "640";
  y[0].photo = "56";
  // The yesterday request goes out just before the list request, so its number is two below the
  // next free one: with 1 and 2 sent, nextId is 3 and the answer goes to 1.
  s.http.answer(s.http.nextId - 2, answer(y));
  s.step(2);
  EXPECT_EQ(s.g().yesterdayChamp, "IRIS");
  RecordingCanvas& seen = s.drawn();
  EXPECT_TRUE(seen.hasText(display_name(row_name(0)))) << "the world champion here";
  EXPECT_TRUE(seen.hasText("10000"));
  s.tapOn<oV_Today>();
  s.step();
  RecordingCanvas& today = s.drawn();
  // The name was kept when the world screen read it. The today screen shows it without an answer
  // of its own.
  EXPECT_TRUE(today.hasText("IRIS"));
  EXPECT_TRUE(today.hasText("640"));
  SpriteId gold = s.sprites.find("sGoldChamp");
  // The gold sprite has to appear with frame 1 on this screen, so the recorded items are searched
  // for that pair; finding the sprite alone would not be enough.
  bool frame1 = false;
  for (auto& i : today.items) frame1 |= i.sprite == gold && i.frame == 1;
  EXPECT_TRUE(frame1);
}
