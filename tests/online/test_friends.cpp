// The friend list and the friend search on the fake service.
#include <gtest/gtest.h>

#include "friends/Friends.h"
#include "friends/Search.h"
#include "profile/Keyboard.h"
#include "profile/Profile.h"
#include "tests/online/ListScreens.h"

using namespace tz;
using namespace tz::test;

namespace {

// Reads the stored file, not the game state, so it shows what was really written. Slots 0 to 5 are
// the keys F00 to F05.
std::string slot(ListScenario& s, int k) {
  return s.ini.get("Friends.ini", "Friends", "F0" + std::to_string(k));
}

// A double tap on world row `num`: the right button, as the phone's double tap arrives.
void double_tap(ListScenario& s, int num) {
  auto* r = s.row<oScore_Strip_World>(num);
  ASSERT_NE(r, nullptr);
  s.w().pushInput({InputType::RightPress, r->x + 200, r->y});
  s.step();
  s.w().pushInput({InputType::RightRelease, r->x + 200, r->y});
  s.step();
}

// The world list of `rows` opened with the stored friend slots given.
void world_with(ListScenario& s, const std::vector<ListRowText>& rows,
                std::array<std::string, 6> slots = {}) {
  // The slots and the old rank must be in place before the screen opens, because the stored names
  // are matched against the list when the answer is read.
  s.g().friend_ = slots;
  s.g().prevRank = 150;
  s.open("rChampsRoom", answer(rows));
  s.step(2);  // the rows' timer 3
  // A player who passed another is congratulated first; the cross puts that away.
  if (s.count<oYoupass>() > 0) {
    s.tapOn<o_exitYoupass>();
    s.step(6);
  }
}

}  // namespace

TEST(Friends, StoredFriendsAreFoundInTheWorldList) {
  ListScenario s;
  // Row 100 lies outside the ten rows answered, so the player is not in the list and no row is the
  // player's own.
  s.be(100);
  auto rows = ranked_rows(10);
  world_with(s, rows, {"ANNAA", "CLARAA", "", "EMMAA", "", ""});
  // F00 is never matched; slots 1 and 3 are found, with their scores and faces.
  EXPECT_EQ(s.g().totalFriends, 2);
  // The three vectors run in parallel: index 0 is CLARAA's name, score and photo, index 1 is
  // EMMAA's. ANNAA is in the list too, but stands in F00, so row 1 gets no mark.
  EXPECT_EQ(s.g().F_Names, (std::vector<std::string>{"CLARAA", "EMMAA"}));
  EXPECT_EQ(s.g().F_Scores, (std::vector<std::string>{rows[2].score, rows[4].score}));
  EXPECT_EQ(s.g().F_Photos, (std::vector<std::string>{rows[2].photo, rows[4].photo}));
  EXPECT_FALSE(s.row<oScore_Strip_World>(1)->friend_);
  EXPECT_TRUE(s.row<oScore_Strip_World>(3)->friend_);
  int badges = 0;
  for (auto& i : s.drawn().items) badges += i.sprite == s.sprites.find("sFRIEND");
  EXPECT_EQ(badges, 2);
  // A second visit finds them again without counting them twice.
  world_with(s, rows, s.g().friend_);
  EXPECT_EQ(s.g().totalFriends, 2);
}

TEST(Friends, ADoubleTapAddsAFriendInTheFirstEmptySlot) {
  struct Case {
    const char* what;
    std::array<std::string, 6> slots;
    int slotTaken;
  };
  // The search for a free slot starts at 1. In the last two cases F00 is empty, yet BORISA goes to
  // slot 2, the first free one after ZORRO.
  for (const Case& c : {Case{"no friends", {"OLD", "", "", "", "", ""}, 1},
                        // A stored friend absent from the list keeps its slot.
                        Case{"slot 1 holds one not listed", {"", "ZORRO", "", "", "", ""}, 2},
                        Case{"a gap", {"", "ZORRO", "", "KIM", "", ""}, 2}}) {
    SCOPED_TRACE(c.what);
    ListScenario s;
    s.be(100);
    world_with(s, ranked_rows(10), c.slots);
    double_tap(s, 2);
    // The total counts friends found in the list, not filled slots: ZORRO and KIM are stored but
    // not listed, so adding BORISA gives 1.
    EXPECT_EQ(s.g().totalFriends, 1);
    EXPECT_EQ(s.g().friend_[size_t(c.slotTaken)], "BORISA");
    EXPECT_TRUE(s.g().friendAdded[size_t(c.slotTaken)]);
    // Adding writes one slot, and the other five must read back as they were.
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(slot(s, k), k == c.slotTaken ? "BORISA" : c.slots[size_t(k)]) << k;
    EXPECT_TRUE(s.row<oScore_Strip_World>(2)->friend_);
    // Not added twice.
    double_tap(s, 2);
    EXPECT_EQ(s.g().totalFriends, 1);
  }
}

TEST(Friends, ADoubleClickOfTheLeftButtonAddsToo) {
  struct Case {
    const char* what;
    int gap;  // frames between the clicks
    bool added;
  };
  // Half a second is 30 frames at 60 a second and still counts as a double click; 45 frames make
  // two single ones.
  for (const Case& c :
       {Case{"quick", 10, true}, Case{"half a second", 30, true}, Case{"too slow", 45, false}}) {
    SCOPED_TRACE(c.what);
    ListScenario s;
    s.be(100);
    world_with(s, ranked_rows(10));
    auto* r = s.row<oScore_Strip_World>(3);
    double x = r->x + 200, y = r->y;
    s.tap(x, y);
    s.step(c.gap - 2);
    s.tap(x, y);
    EXPECT_EQ(s.g().totalFriends, c.added ? 1 : 0);
  }
}

TEST(Friends, TheSixthFriendIsRefusedWithTheNotice) {
  ListScenario s;
  s.be(100);
  world_with(s, ranked_rows(10), {"", "ANNAA", "BORISA", "CLARAA", "DEVA", "EMMAA"});
  // All five usable slots are filled with listed players, so row 6, FELIXA, is a valid pick with
  // nowhere to go.
  ASSERT_EQ(s.g().totalFriends, 5);
  auto before = s.g().friend_;
  double_tap(s, 6);
  EXPECT_EQ(s.g().totalFriends, 5);
  EXPECT_EQ(s.g().friend_, before);
  ASSERT_NE(s.find<oMaxFriends>(), nullptr);
  EXPECT_TRUE(s.drawn().hasText("Maximum#5 Friends"));
  // The file was rewritten, unchanged.
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(slot(s, k), before[size_t(k)]);
  // The notice goes away by itself, without a tap, within these 120 steps.
  s.step(120);
  EXPECT_EQ(s.find<oMaxFriends>(), nullptr);
}

TEST(Friends, TheFriendScreenRanksFriendsByScore) {
  ListScenario s;
  s.be(100);
  auto rows = ranked_rows(10);
  // These are EMMAA and FELIXA, so the order of the two rests on the tie rule alone.
  rows[4].score = rows[5].score = "777";  // equal scores
  world_with(s, rows, {"", "EMMAA", "FELIXA", "BORISA", "", ""});
  // Names are gathered in the order of the list, not of the slots, where EMMAA comes first.
  ASSERT_EQ(s.g().F_Names, (std::vector<std::string>{"BORISA", "EMMAA", "FELIXA"}));
  s.tapOn<oV_Friend>();
  ASSERT_EQ(s.w().screenName(), "rFriendsRoom");
  s.step(2);
  s.answerLast(answer(rows));
  s.step(3);
  auto strips = s.w().all<oScore_Strip_Friends>();
  ASSERT_EQ(strips.size(), 3u);
  std::map<std::string, int> pos;
  for (auto* f : strips) pos[f->f_Name] = f->pos;
  EXPECT_EQ(pos["BORISA"], 0);
  EXPECT_EQ(pos["FELIXA"], 1) << "of equal scores the one found later ranks first";
  EXPECT_EQ(pos["EMMAA"], 2);
  // The seats follow the order of F_Names, not the ranking: EMMAA sits before FELIXA although she
  // is ranked below. The photo of the first seat goes with the name n2.
  EXPECT_EQ(s.g().n2, "BORISA");
  EXPECT_EQ(s.g().n3, "EMMAA");
  EXPECT_EQ(s.g().n4, "FELIXA");
  EXPECT_EQ(s.g().myPhoto2.num(), std::stod(rows[1].photo));
}

TEST(Friends, OpponentsFromFriendsPassOverThePlayer) {
  struct Case {
    int friends;  // how many friends, the player's own row among them at `me`
    int me;
    std::vector<std::string> seats;
  };
  // Friends are added from the top of the list, so four are ANNAA, BORISA, CLARAA and DEVA. With
  // `me` 1 BORISA is passed over and the other three sit down. Too few friends leave the last
  // seats to fixed names, each tied to its seat: two friends fill two seats and the third is
  // BALLU.
  for (const Case& c :
       {Case{4, 0, {"BORISA", "CLARAA", "DEVA"}}, Case{4, 1, {"ANNAA", "CLARAA", "DEVA"}},
        Case{4, 2, {"ANNAA", "BORISA", "DEVA"}}, Case{2, 5, {"ANNAA", "BORISA", "BALLU"}},
        Case{0, 5, {"POPY", "BABBU", "BALLU"}}}) {
    SCOPED_TRACE(std::to_string(c.friends) + " friends, me " + std::to_string(c.me));
    ListScenario s;
    s.be(c.me);
    s.g().prevRank = c.me;
    world_with(s, ranked_rows(10));
    // This may include the player's own row, which can be added like any other and counts in the
    // total; it is left out only when the seats are filled.
    for (int k = 1; k <= c.friends; ++k) double_tap(s, k);
    ASSERT_EQ(s.g().totalFriends, c.friends);
    s.enter("rFriendsRoom");
    s.step(2);
    s.answerLast(answer(ranked_rows(10)));
    EXPECT_EQ((std::vector<std::string>{s.g().n2, s.g().n3, s.g().n4}), c.seats);
    if (c.friends == 0) {
      // The fixed names bring fixed photos of their own, one for each seat.
      EXPECT_EQ(s.g().myPhoto2.num(), 50);
      EXPECT_EQ(s.g().myPhoto3.num(), 30);
      EXPECT_EQ(s.g().myPhoto4.num(), 17);
      EXPECT_TRUE(s.drawn().hasText("No Friends"));
    }
  }
}

TEST(Friends, ClearNeedsTwoReleasesAndKeepsF00) {
  ListScenario s;
  s.be(100);
  world_with(s, ranked_rows(10), {"KEEP", "ANNAA", "BORISA", "", "", ""});
  s.enter("rFriendsRoom");
  s.step(2);
  s.answerLast(answer(ranked_rows(10)));
  auto* clear = s.find<oClear>();
  EXPECT_EQ(clear->txt, "Clear");
  // The first release only arms the button: the text changes and both friends are still there. The
  // second one clears.
  s.tapOn<oClear>();
  EXPECT_EQ(clear->txt, "Click again#to Clear");
  EXPECT_EQ(s.g().totalFriends, 2);
  s.tapOn<oClear>();
  s.step();
  EXPECT_EQ(s.g().totalFriends, 0);
  EXPECT_EQ(s.count<oScore_Strip_Friends>(), 0);
  // The clearing reaches the file as well, or the friends would be back at the next load: the
  // total becomes 0 and F01 to F05 are blanked.
  EXPECT_EQ(s.ini.get("Friends.ini", "Friends", "Total"), "0");
  EXPECT_EQ(slot(s, 0), "KEEP");
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(slot(s, k), "");
  EXPECT_EQ(clear->txt, "No Friends");
  // With no friends it cannot even be armed.
  s.tapOn<oClear>();
  EXPECT_EQ(clear->txt, "No Friends");
}

TEST(Friends, SearchByNameAndPin) {
  struct Case {
    const char* what;
    std::string name, pin;
    int found;
  };
  auto rows = ranked_rows(30);
  // Row 12 is the player looked for: MIRAA, pin head K124.
  for (const Case& c : {Case{"found", "MIRAA", "K124", 12}, Case{"wrong pin", "MIRAA", "K125", -1},
                        Case{"wrong name", "MIRA", "K124", -1},
                        Case{"typed with padding", "MIRAA-----", "K124", 12}}) {
    SCOPED_TRACE(c.what);
    ListScenario s;
    s.be(2);
    s.enter("rFriendsSearch");
    EXPECT_EQ(s.g().lim, 50);
    s.step(2);
    s.answerLast(answer(rows));
    s.g().searchName = display_name(c.name);
    s.g().searchPin = c.pin;
    s.tapOn<oSearchFriend>();
    // `found` is an index from 0, or -1 for nobody. The rank drawn is one more, so index 12 shows
    // as 13.
    EXPECT_EQ(s.find<submit_Search>()->found, c.found);
    RecordingCanvas& seen = s.drawn();
    if (c.found >= 0) {
      EXPECT_TRUE(seen.hasText("MIRAA"));
      EXPECT_TRUE(seen.hasText("13"));
    } else {
      EXPECT_TRUE(seen.hasText("Not found"));
    }
  }
}

TEST(Friends, AFoundPlayerIsAddedByADoubleTap) {
  ListScenario s;
  s.be(2);
  s.enter("rFriendsSearch");
  s.step(2);
  s.answerLast(answer(ranked_rows(30)));
  s.g().searchName = "MIRAA";
  s.g().searchPin = "K124";
  s.tapOn<oSearchFriend>();
  // The result is a strip of another type than the world rows, which double_tap looks up, so the
  // right button is sent by hand.
  auto* r = s.find<oScore_Strip_Search>();
  s.w().pushInput({InputType::RightPress, r->x + 200, r->y});
  s.step();
  s.w().pushInput({InputType::RightRelease, r->x + 200, r->y});
  s.step();
  EXPECT_EQ(s.g().totalFriends, 1);
  // The friend goes to slot 1 here too, as F00 is not used, and both the name and the total are
  // stored.
  EXPECT_EQ(s.g().friend_[1], "MIRAA");
  EXPECT_EQ(slot(s, 1), "MIRAA");
  EXPECT_EQ(s.ini.get("Friends.ini", "Friends", "Total"), "1");
}

TEST(Friends, TheSearchScreenTypesNameAndPin) {
  ListScenario s;
  s.be(2);
  s.enter("rFriendsSearch");
  s.step(2);
  s.tapOn<oSearchNameBox>();
  s.step();
  ASSERT_EQ(s.w().screenName(), "rSearchUser");
  // SAVE without a letter does nothing.
  s.tapOn<obj_SearchName>();
  EXPECT_EQ(s.w().screenName(), "rSearchUser");
  // Taps the first key that carries each letter, then stops looking, so a letter is typed once. A
  // character without a key is skipped silently.
  auto type = [&](const std::string& t) {
    for (char ch : t)
      for (obj_button* k : s.w().all<obj_button>())
        if (k->letter == ch) {
          s.tap(k->x, k->y);
          break;
        }
  };
  type("MIRA");
  EXPECT_EQ(s.g().searchName, "MIRA");
  s.tapOn<obj_SearchName>();
  s.step();
  ASSERT_EQ(s.w().screenName(), "rFriendsSearch");
  EXPECT_EQ(s.g().searchName, "MIRA");
  s.step(2);
  s.tapOn<oSearchPinBox>();
  s.step();
  // Name and pin are typed on the same screen; the box tapped decides which of the two the keys
  // fill.
  ASSERT_EQ(s.w().screenName(), "rSearchUser");
  type("K1249");
  // Five keys were tapped, and the 9 is dropped.
  EXPECT_EQ(s.g().searchPin, "K124") << "four symbols at most";
  s.tapOn<obj_SearchName>();
  s.step();
  EXPECT_EQ(s.w().screenName(), "rFriendsSearch");
  EXPECT_EQ(s.g().searchPin, "K124");
  EXPECT_TRUE(s.drawn().hasText("K124"));
}

TEST(Friends, AfterTheSearchEveryListReadsFifty) {
  ListScenario s;
  s.be(120);
  s.g().prevRank = 120;  // stored when the list was 200 long
  // Entering the search sets the list length to 50, and the setting outlives the screen. No answer
  // is needed for that.
  s.enter("rFriendsSearch");
  s.step(2);
  s.enter("rChampsRoom");
  s.step(2);
  EXPECT_EQ(s.count<oScore_Strip_World>(), 50);
  // Rank 120 is not below the length of 50, so the player's own score is sent and not one tied to
  // a rank.
  EXPECT_EQ(world_score_to_send(s.g()), s.g().score) << "a rank past the list is none";
  s.answerLast(answer(ranked_rows(200)));
  EXPECT_EQ(s.g().maxLim, 50);
  // The answer has 200 rows but only 50 are read, so the player at row 120 is not met. A rank
  // equal to the list length means not ranked.
  EXPECT_EQ(s.g().myRank, 50);
  EXPECT_EQ(s.g().prevRank, 120) << "not ranked is not stored as a rank";
  s.enter("rTodayRoom");
  s.step(2);
  EXPECT_EQ(s.count<oScore_Strip_today>(), 50);
  s.enter("rYesterdayScore");
  s.step(2);
  s.answerLast(answer(ranked_rows(200)));
  // Forty more steps with the long answer read must not take the game off this screen.
  s.step(40);
  EXPECT_EQ(s.w().screenName(), "rYesterdayScore");
}
