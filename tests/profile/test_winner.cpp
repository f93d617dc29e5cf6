/*
 * Feeds hand-built score lists to the Your Scores screen and checks when the window about a passed
 * friend appears. The list answers the request sent on entry; the player's and friend's names must
 * be set before that. While the window is open, pause1 holds back the Continue button beneath it.
 */
#include <gtest/gtest.h>

#include "online/Version.h"
#include "online/Yesterday.h"
#include "tests/profile/Profile.h"

using namespace tz;
using tz::test::ProfileScenario;

namespace {

const std::string kMe = "ANNA------ABCD1234";

// Builds a service answer with tags numbered from 0 in list order. Only yesterday's score varies;
// the total is always 100.
std::string rows(const std::vector<std::pair<std::string, int>>& list) {
  std::string out = "<success>1</success>";
  for (size_t i = 0; i < list.size(); ++i) {
    std::string n = std::to_string(i);
    out += "<name" + n + ">" + list[i].first + "</name" + n + "><score" + n + ">100</score" + n +
           "><yesterdayscore" + n + ">" + std::to_string(list[i].second) + "</yesterdayscore" + n + ">";
  }
  return out;
}

}  // namespace

TEST(YesterdayWinner, ShownWhenYesterdaysScoreBeatAFriend) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> list;
    bool shown;
  };
  // The friend is stored as "BERT" but listed as BERT------ZZZZ1111, so the part before the dashes
  // must match. A tie at 0 shows nothing.
  const Case cases[] = {
      {"a friend below", {{"CARL------QQQQ1111", 500}, {kMe, 340}, {"BERT------ZZZZ1111", 90}}, true},
      {"the friend above", {{"BERT------ZZZZ1111", 500}, {kMe, 340}}, false},
      {"not a friend", {{kMe, 340}, {"CARL------ZZZZ1111", 90}}, false},
      {"no score yesterday", {{kMe, 0}, {"BERT------ZZZZ1111", 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileScenario s;
    s.g().name = kMe;
    s.g().friend_[1] = "BERT";
    s.enter("rYesterdayScore");
    s.http.answer(s.http.nextId - 1, rows(c.list));
    s.step(3);
    ASSERT_EQ(s.count<oButton_Continue>(), 1);
    EXPECT_EQ(s.count<oYesterdayWinner>(), c.shown ? 1 : 0);
    EXPECT_EQ(s.g().pause1, c.shown);
    if (!c.shown) continue;
    RecordingCanvas& seen = s.drawn();
    EXPECT_TRUE(seen.hasText("CONGRATULATIONS"));
    EXPECT_TRUE(seen.hasText("YOU JUST HAVE PASSED A FRIEND"));
    EXPECT_TRUE(seen.hasText("BERT"));
    // Continue waits under it; a tap puts it away a few frames later.
    auto* cont = s.find<oButton_Continue>();
    s.tap(cont->x, cont->y);
    EXPECT_EQ(s.w().screenName(), "rYesterdayScore");
    s.step(5);
    EXPECT_EQ(s.count<oYesterdayWinner>(), 0);
    EXPECT_FALSE(s.g().pause1);
    // The same tap now reaches Continue.
    s.tap(cont->x, cont->y);
    EXPECT_EQ(s.w().screenName(), "menu");
  }
}
