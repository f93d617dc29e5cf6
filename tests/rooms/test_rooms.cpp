// Rooms, the lobby and the shared deal on the fake room service.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "rooms/FriendSeat.h"
#include "shell/Menu.h"
#include "table/DealRecord.h"
#include "table/EndOfDeal.h"
#include "table/Seats.h"
#include "tests/rooms/RoomsWorld.h"

using namespace tz;
using namespace tz::test;

namespace {

// Builds one answer body from pairs of row number and room name, each tag ending in its row's
// number, as the client reads them. The map repeats one digit chosen by i % 5, so row 3 holds
// fifty-two '3' and row 200 fifty-two '0'. No second player is given, so the rooms stand open.
std::string rooms_answer(const std::vector<std::pair<int, std::string>>& named) {
  std::string body;
  for (auto& [i, name] : named) {
    std::string n = std::to_string(i);
    body += "<roomname" + n + ">" + name + "</roomname" + n + "><p1name" + n + ">HOST" + n +
            "</p1name" + n + "><p2name" + n + "></p2name" + n + "><map" + n + ">" +
            std::string(52, char('0' + i % 5)) + "</map" + n + "><turn" + n + ">" + n + "</turn" +
            n + ">";
  }
  return body;
}

// The room client's last request, answered with `body`.
void answer_last(Device& d, const std::string& body, int status = 0) {
  // Request ids start at 1 in the order of `urls`, so the size of `urls` is the id of the newest
  // request. The step afterwards gives the room client its frame to read the answer; without it
  // the checks would see the state from before.
  d.http.answer(int(d.http.urls.size()), body, status);
  d.step();
}

// A full deal with nothing played: position i belongs to seat 1 + i % 4, thirteen cards each.
// Later tests count on these places: positions 0, 4 and 8 are seat 1's, 1 is seat 2's, and 39 is
// seat 4's because 39 % 4 is 3.
std::string dealt_map() {
  std::string map(52, '0');
  for (int i = 0; i < 52; ++i) map[size_t(i)] = char('1' + i % 4);
  return map;
}

int count_of(const std::string& map, char d) {
  return int(std::count(map.begin(), map.end(), d));
}

}  // namespace

// ---- the answer rules ----

TEST(RoomAnswer, HostSelectsByItsRoomNameFriendByItsSearchAndNoAtTheLastEntry) {
  struct Case {
    const char* what;
    int yourNumber;
    std::vector<std::pair<int, std::string>> rows;
    std::string selected;  // hiRoomName afterwards
    std::string hiSearch;
    int place;
  };
  // Where two rows carry the searched code, the first one wins: rows 3 and 4 match and `place` is
  // 3. A friend without a match gets "No" in `hiSearch`; a host leaves both `hiSearch` and `place`
  // alone, found or not.
  const Case cases[] = {
      {"friend finds its code",
       2,
       {{0, "AAAAAA"}, {3, "BCDEFG"}, {4, "BCDEFG"}},
       "BCDEFG",
       "BCDEFG",
       3},
      {"friend finds it in the last entry, lim", 2, {{200, "BCDEFG"}}, "BCDEFG", "BCDEFG", 200},
      {"friend without a match", 2, {{0, "AAAAAA"}, {1, "ZZZZZZ"}}, "", "No", -1},
      {"friend, empty answer", 2, {}, "", "No", -1},
      {"host finds its room", 1, {{0, "AAAAAA"}, {2, "HJKLMN"}}, "HJKLMN", "", -1},
      {"host ignores the friend's search", 1, {{0, "BCDEFG"}}, "", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Device d("ASHA");
    // Both the room name and the search code are set in every case, so only the seat number
    // decides which of them the rows are compared with. In the last case row 0 equals the search
    // code, and a host still selects nothing.
    d.g().your_number = c.yourNumber;
    d.g().roomname = "HJKLMN";
    d.g().lobbySearch = "BCDEFG";
    d.enter("rLobbyJoin");
    auto* room = d.find<oSubmit_Room>();
    room->askPost();
    d.step();
    answer_last(d, rooms_answer(c.rows));
    EXPECT_EQ(d.g().hiRoomName, c.selected);
    EXPECT_EQ(d.g().hiSearch, c.hiSearch);
    EXPECT_EQ(room->place, c.place);
    EXPECT_TRUE(room->rq.loaded);
    // `Device` sets `lim` to 200 and the last entry counts too, so the list has 201 places however
    // few rows the answer held.
    EXPECT_EQ(d.g().hiRoomNames.size(), 201u) << "rows 0 to lim";
    // The joined row's own data must arrive with its name: `rooms_answer` gives a "HOST" name and
    // a map of 52 digits.
    if (!c.selected.empty()) {
      EXPECT_EQ(d.g().hiP1name.substr(0, 4), "HOST");
      EXPECT_EQ(d.g().MyMap.size(), 52u);
    }
  }
}

TEST(RoomAnswer, AFailedAnswerChangesNothing) {
  Device d("ASHA");
  d.g().your_number = 2;
  d.g().lobbySearch = "BCDEFG";
  d.g().hiSearch = "BCDEFG";
  d.g().MyMap = dealt_map();
  d.enter("room0_Multi");
  d.step(2);
  // The body names the very room searched for and brings a map of fifty-two '0', so reading it
  // despite the failed status would show at once in `MyMap`.
  answer_last(d, rooms_answer({{0, "BCDEFG"}}), -1);
  EXPECT_EQ(d.g().MyMap, dealt_map());
  EXPECT_EQ(d.g().hiSearch, "BCDEFG");
}

// Runs the same table once in each seat, since the seat decides what a post carries.
TEST(RoomClient, AtTheTableTheFriendPostsEverySixtyFramesTheHostOnlyAfterChanges) {
  for (int seat : {1, 2}) {
    Device d("ASHA");
    d.g().your_number = seat;
    d.g().lobbySearch = "BCDEFG";
    d.g().MyMap = dealt_map();
    d.enter("room0_Multi");
    // Each post answered in the frame after it: the next one waits for that answer.
    FakeRooms rooms;
    // 241 frames are four periods of 60 and one more, enough for at least four posts. Serving
    // comes before the step, so the device reads each answer in the frame after it asked.
    for (int f = 0; f < 241; ++f) {
      rooms.serve(d);
      d.step();
    }
    int pulls = 0, posts = 0;
    for (auto& u : d.http.urls) {
      // `find` compared with npos gives a bool, which adds 0 or 1 to the counter.
      pulls += u.find(kScriptPullRoom) != std::string::npos;
      posts += u.find(kScriptPostRoom) != std::string::npos;
    }
    EXPECT_EQ(pulls, 0);
    EXPECT_GE(posts, 4);
    if (seat == 2) {
      auto q = query_of(d.http.urls.back());
      EXPECT_EQ(q["map"], "") << "the friend's table sends no map";
      EXPECT_EQ(q["p2name"], "") << "no name was given in this test";
      EXPECT_NE(q["p2timer"], "0") << "its timer moves with every post";
    }
  }
}

// ---- the code ----

TEST(LobbyCode, SixOfTheTwentyThreeLettersEveryOneOfThemDrawn) {
  // The seed is fixed, so the same codes come on every run. 400 codes of six letters are 2400
  // draws, about 104 for each of the 23 letters if they fall evenly, so a letter that never shows
  // up points at the drawing and not at chance.
  Random r(true, 7);
  std::set<char> seen;
  for (int n = 0; n < 400; ++n) {
    std::string code = draw_lobby_code(r);
    ASSERT_EQ(code.size(), 6u);
    for (char ch : code) {
      ASSERT_TRUE(ch >= 'A' && ch <= 'Z') << code;
      ASSERT_TRUE(ch != 'I' && ch != 'O' && ch != 'Q') << code;
      seen.insert(ch);
    }
  }
  EXPECT_EQ(seen.size(), 23u);
}

TEST(Invitation, InviteDrawsStoresAndPostsTheCodeThenWaits) {
  Device d("ASHA");
  d.enter("rMenu_multi");
  d.tapOn<oButton_P2>();
  d.tapOn<oButton_P2>();  // a second tap while it runs draws no second code
  d.step(40);
  GameState& g = d.g();
  ASSERT_EQ(g.roomname.size(), 6u);
  EXPECT_EQ(g.your_number, 1);
  EXPECT_EQ(g.Multi_P, 1);
  EXPECT_EQ(g.hiRoomName, g.roomname);
  // The file is read back through the game's own ini object, which shows that the code was stored
  // and not just held in the state.
  d.ini.open("name.ini");
  EXPECT_EQ(d.ini.readString("Name", "roomName", ""), g.roomname);
  d.ini.close();
  // Exactly one request after two taps: the second tap neither drew a code nor posted one. The
  // post is left unanswered here, and the device still reaches the waiting room below.
  ASSERT_EQ(d.http.urls.size(), 1u);
  auto q = query_of(d.http.urls[0]);
  EXPECT_NE(d.http.urls[0].find(kScriptPostRoom), std::string::npos);
  EXPECT_EQ(q["roomname"], g.roomname);
  EXPECT_EQ(q["p1name"], "ASHA");
  EXPECT_EQ(q["p2name"], "");
  EXPECT_EQ(q["p1timer"], "10");
  d.step(60);
  EXPECT_EQ(d.w().screenName(), "rLobbyWait");
}

TEST(Invitation, TwoAndThreeFriendsNeverReactJoinGoesToTheCodeEntry) {
  Device d("ASHA");
  d.enter("rMenu_multi");
  d.tapOn<oButton_P3>();
  d.tapOn<oButton_P4>();
  // A hundred frames is the time in which an invitation reaches the waiting room, so a late
  // reaction to either tap would show as a changed screen or a request.
  d.step(100);
  EXPECT_EQ(d.w().screenName(), "rMenu_multi");
  EXPECT_TRUE(d.http.urls.empty());
  d.tapOn<oButton_PJoin>();
  d.step();
  EXPECT_EQ(d.w().screenName(), "rLobbySearch");
  EXPECT_EQ(d.g().your_number, 2);
  EXPECT_EQ(d.g().p2name, "ASHA");
}

TEST(Menu, PlayWithFriendsLeadsToTheInvitationOrFirstToTheName) {
  // The name is emptied after the device is built, because the state factory fills it in; the menu
  // is then entered again.
  for (bool named : {true, false}) {
    Device d("ASHA");
    if (!named) d.g().name = "";
    d.enter("menu");
    d.tapOn<oButton_Friends>();
    d.step();
    EXPECT_TRUE(d.g().multiplayer_mod);
    EXPECT_EQ(d.w().screenName(), named ? "rMenu_multi" : "rEnterName");
    d.ini.open("save.ini");
    // The default of -1 stands for "nothing written": with a name the key stays absent, without
    // one the menu stores 0.
    EXPECT_EQ(d.ini.readReal("Name", "skip", -1), named ? -1 : 0);
    d.ini.close();
  }
}

TEST(Menu, PlayWithFriendsTexts) {
  Device d("ASHA");
  // Nothing is entered or tapped between the two checks, so the menu has to choose its text from
  // the name whenever it draws.
  EXPECT_TRUE(d.drawn().hasText("Friends"));
  d.g().name = "";
  EXPECT_TRUE(d.drawn().hasText("Please Enter Your Name"));
}

// ---- code entry and search ----

TEST(CodeEntry, JoinIsEnabledExactlyWhileACodeIsTypedAndClearEmptiesIt) {
  Device d("ASHA");
  d.g().your_number = 2;
  d.enter("rLobbySearch");
  // The same button object is kept through the test, so `enabled` is seen to follow the typed code
  // on one instance: off after clearing, on again with new letters.
  auto* s = d.find<obj_searchLobby>();
  d.tapOn<obj_searchLobby>();
  d.step(3);
  EXPECT_EQ(d.w().screenName(), "rLobbySearch") << "JOIN without a code";
  d.type("BCD");
  EXPECT_EQ(d.g().lobbySearch, "BCD");
  EXPECT_TRUE(s->enabled);
  EXPECT_TRUE(d.drawn().hasText("BCD"));
  d.tapOn<obj_clear_Search>();
  EXPECT_EQ(d.g().lobbySearch, "");
  EXPECT_FALSE(s->enabled);
  d.type("HJKLMN");
  d.tapOn<obj_searchLobby>();
  d.step(2);
  EXPECT_EQ(d.w().screenName(), "rLobbyJoin");
  EXPECT_EQ(d.g().lobbySearch, "HJKLMN");
}

// Runs several devices against one shared service, a frame of each in turn. `devices` holds plain
// pointers to objects the test owns, and a device left out of it gets neither frames nor answers
// from `run`.
struct Lobby : ::testing::Test {
  FakeRooms rooms;
  std::vector<Device*> devices;
  void run(int frames) {
    for (int f = 0; f < frames; ++f)
      for (Device* d : devices) {
        // Serving just before the step means that a request is answered at the device's next turn.
        // The order of `devices` also decides whose post reaches the service first when two go out
        // in the same frame.
        rooms.serve(*d);
        d->step();
      }
  }
  // The host invites; returns its code once it waits.
  std::string invite(Device& host) {
    // The host has to be in `devices` already, since `run` is what moves it on and answers its
    // post.
    host.enter("rMenu_multi");
    host.tapOn<oButton_P2>();
    run(100);
    EXPECT_EQ(host.w().screenName(), "rLobbyWait");
    return host.g().roomname;
  }
  // Goes from the menu to the search screen with the code typed. These steps do not pass through
  // `run`, so no request is answered until the test calls it.
  void join(Device& f, const std::string& code) {
    f.enter("rMenu_multi");
    f.tapOn<oButton_PJoin>();
    f.step();
    f.type(code);
    f.tapOn<obj_searchLobby>();
    f.step(2);
  }
  std::string searchText(Device& d) { return lobby_search_text(d.w(), *d.find<oLobbySearching>()); }
};

TEST_F(Lobby, TheFriendJoinsByCodeAndTheHostsWaitingRoomLearnsOfIt) {
  Device host("ASHA"), fr("POPY");
  devices = {&host, &fr};
  std::string code = invite(host);
  EXPECT_TRUE(host.drawn().hasText("###Share The code#with your Friends"));
  EXPECT_TRUE(host.drawn().hasText("P2 "));
  join(fr, code);
  // The search asks every 30 frames and only about 22 have passed here, so no answer can have come
  // yet. The next 60 frames bring the first one.
  run(20);
  EXPECT_EQ(searchText(fr), "Searching...");
  run(60);
  EXPECT_EQ(fr.g().hiSearch, code);
  run(60);
  ASSERT_EQ(fr.w().screenName(), "rLobbyWait");
  EXPECT_EQ(rooms.rooms[code].p2name, "POPY");
  // The guest entered the room through his own post; the host learns of it only from the answers
  // to its own later posts, which takes up to a period or more.
  run(120);
  EXPECT_EQ(host.g().hiP2name, "POPY") << "the host's posts from the waiting room bring the guest";
  EXPECT_TRUE(host.drawn().hasText("P2 POPY"));
  EXPECT_TRUE(fr.drawn().hasText("You have joined###successfully##"));
  EXPECT_TRUE(fr.drawn().hasText("P1 ASHA"));
  ASSERT_TRUE(fr.find<oMulti_play>());
  ASSERT_TRUE(host.find<oMulti_play>());
}

TEST_F(Lobby, AWrongCodeSaysSoAndIsFoundOnceTheRoomIsPosted) {
  Device host("ASHA"), fr("POPY");
  // The host object is never stepped. Its room is put straight into the service further down, so
  // the test controls when the code becomes valid.
  devices = {&fr};
  join(fr, "BBBBBB");
  run(100);
  EXPECT_EQ(searchText(fr), "Wrong Code#Try Again");
  EXPECT_TRUE(fr.drawn().hasText("Wrong Code#Try Again"));
  // Nothing is tapped or typed after this: the search has to go on asking by itself after a wrong
  // code in order to find the room.
  rooms.rooms["BBBBBB"] = {"ASHA", "", std::string(52, '0'), "0"};
  run(100);
  EXPECT_EQ(fr.g().hiSearch, "BBBBBB");
  EXPECT_EQ(fr.w().screenName(), "rLobbyWait");
}

TEST_F(Lobby, AFullRoomCannotBeJoinedAndNothingIsPosted) {
  Device fr("BALLU");
  devices = {&fr};
  rooms.rooms["CCCCCC"] = {"ASHA", "POPY", std::string(52, '0'), "0"};
  join(fr, "CCCCCC");
  run(200);
  EXPECT_EQ(searchText(fr), "You Cann't join#Ask your friend#to invite you again");
  EXPECT_EQ(fr.w().screenName(), "rLobbyJoin");
  // A post would be harmless to this service, which keeps the first guest, so the name check alone
  // would not notice it. The requests themselves are searched.
  for (auto& u : fr.http.urls) EXPECT_EQ(u.find(kScriptPostRoom), std::string::npos);
  EXPECT_EQ(rooms.rooms["CCCCCC"].p2name, "POPY");
}

TEST_F(Lobby, OfTwoFriendsPostingIntoOnePlaceOnlyTheOneKeptGoesOn) {
  Device a("POPY"), b("BALLU");
  devices = {&a, &b};
  // The place is free when both devices look, and both post into it. `run` serves the first device
  // first, so its name fills `p2name`; the service leaves a filled name as it is, and the second
  // device's answer shows the other guest instead of itself.
  rooms.rooms["DDDDDD"] = {"ASHA", "", std::string(52, '0'), "0"};
  join(a, "DDDDDD");
  join(b, "DDDDDD");
  run(200);
  EXPECT_EQ(rooms.rooms["DDDDDD"].p2name, "POPY");
  EXPECT_EQ(a.w().screenName(), "rLobbyWait");
  EXPECT_EQ(b.w().screenName(), "rLobbyJoin");
  EXPECT_EQ(searchText(b), "You Cann't join#Ask your friend#to invite you again");
}

TEST(LobbySearch, NoNetwork) {
  Device d("POPY");
  d.system.network = false;
  d.g().your_number = 2;
  d.g().lobbySearch = "AAAAAA";
  d.enter("rLobbyJoin");
  EXPECT_TRUE(d.drawn().hasText("No Network"));
  d.enter("rLobbyWait");
  EXPECT_TRUE(d.drawn().hasText("Check Network"));
}

// ---- the shared deal ----

struct SharedTable : ::testing::Test {
  Device host{"ASHA"};
  DealRecorder rec;
  std::vector<DealEvent> events;
  // The recorder is lent before the table is entered, as the deal's events start with it and
  // earlier ones could not be fetched later.
  void SetUp() override {
    rec.listener = [this](const DealEvent& e) { events.push_back(e); };
    lend_recorder(host.w(), &rec);
    host.g().multiplayer_mod = true;
    host.g().roomname = "HJKLMN";
    host.enter("room0_Multi");
  }
  // Searches from the newest request back, because other requests may have followed the post. The
  // result is empty when no post was sent or when the newest one carried no map.
  std::string lastPostedMap() {
    for (auto it = host.http.urls.rbegin(); it != host.http.urls.rend(); ++it)
      if (it->find(kScriptPostRoom) != std::string::npos) return query_of(*it)["map"];
    return "";
  }
  // Frames with every post answered as the service would.
  void serve(int frames) {
    // `rooms` lives as long as the fixture, so a second call goes on with the same room and
    // answers only requests not served before.
    for (int f = 0; f < frames; ++f) {
      rooms.serve(host);
      host.step();
    }
  }
  FakeRooms rooms;
  // Counts over all events since `SetUp` and is never reset, so the tests compare totals: 0 while
  // the deal waits, 1 after Start and still 1 after a repeated lead.
  int leads() {
    return int(std::count_if(events.begin(), events.end(), [](const DealEvent& e) {
      return e.kind == DealEvent::Play && e.place == 1;
    }));
  }
};

TEST_F(SharedTable, AWaitingDealPostsThirteenOfEachSeatAndStartLeadsOnce) {
  host.step(3);
  std::string map = lastPostedMap();
  // Thirteen of each seat digit fill all 52 places, so no card may be on the table or played yet.
  ASSERT_EQ(map.size(), 52u);
  for (char d : {'1', '2', '3', '4'}) EXPECT_EQ(count_of(map, d), 13) << d;
  serve(200);
  EXPECT_EQ(leads(), 0) << "the deal waits for Start";
  size_t posts = host.http.urls.size();
  EXPECT_GE(posts, 4u) << "a post every 60 frames";
  oMultiStart* start = host.find<oMultiStart>();
  ASSERT_NE(start, nullptr);
  // The position is copied before the first tap because that tap may remove the button. The second
  // tap then lands on the same spot, as a double click would.
  double sx = start->x, sy = start->y;
  host.tap(sx, sy);
  host.tap(sx, sy);
  serve(3);
  EXPECT_EQ(lastPostedMap()[39], '0') << "the ace of spades is down";
  EXPECT_EQ(leads(), 1);
  // Called directly, past the button: the guard against a second lead has to sit in the table
  // itself and not only in the button's disappearance.
  host.table()->firstLead();
  host.step(2);
  EXPECT_EQ(leads(), 1);
  EXPECT_EQ(host.count<oMultiStart>(), 0);
  EXPECT_EQ(host.count<SeatMarker>(), 5);
}

// The deal's end is the host's last post, so no post sent before it may reach the service after
// it: it waits for their answers, and goes again until an answer shows the room holding it.
TEST_F(SharedTable, TheDealsEndWaitsForThePostsStillOutAndGoesAgainUntilTheRoomHoldsIt) {
  // Plain steps are used in this test and not `serve`, so every request stays open until the test
  // answers it by its id.
  host.step(3);
  host.tapOn<oMultiStart>();
  host.step(130);
  // Collects the ids of the posts that end the deal, told from the table's by a `p1timer` whose
  // last two digits are 20: 320 would count, 10 would not. An id is the index plus one, ready for
  // `http.answer`. `std::stol` throws on an empty value, so each room post must carry a `p1timer`.
  auto endPosts = [&] {
    std::vector<int> ids;
    // The room's posts only: the deal-score screen sends the new total too.
    for (size_t i = 0; i < host.http.urls.size(); ++i)
      if (host.http.urls[i].find(kScriptPostRoom) != std::string::npos &&
          std::stol(query_of(host.http.urls[i])["p1timer"]) % 100 == 20)
        ids.push_back(int(i) + 1);
    return ids;
  };
  // The least an answer needs here: the room's name and the `p1timer` it holds. With "10" the room
  // still shows a table's post, with the end's own value it shows that the end has arrived.
  auto room = [](const std::string& p1timer) {
    return "<success>1</success><roomname0>HJKLMN</roomname0><p1timer0>" + p1timer + "</p1timer0>";
  };
  // The host skips the rest of the deal while they are out.
  open_quit_question(host.w(), "Do you want to#SKIP?");
  host.step();
  host.tapOn<o_Yes3>();
  host.step(3);
  ASSERT_EQ(host.w().screenName(), "rResult");
  // The id of the newest request at this moment. The loop below answers the ids before it and
  // leaves this one open, which must be enough to hold the end back.
  const int out = int(host.http.urls.size());
  ASSERT_GE(out, 1) << "the table's post, not answered yet";
  host.step(30);
  EXPECT_TRUE(endPosts().empty()) << "the end went out with earlier posts still in flight";
  for (int id = 1; id < out; ++id) host.http.answer(id, room("10"));
  host.step(30);
  EXPECT_TRUE(endPosts().empty()) << "the last post out is not answered yet";
  // The last open post fails, and the end goes out all the same: what counts is that no earlier
  // post is still under way, not that it succeeded.
  host.http.answer(out, room("10"), -7);
  host.step(2);
  ASSERT_EQ(endPosts().size(), 1u);
  // Kept as text, since a repeated end has to carry exactly the same value; the room's answer is
  // compared with it to see whether it holds the end.
  const std::string end = query_of(host.http.urls.back())["p1timer"];
  EXPECT_EQ(query_of(host.http.urls.back())["roomname"], "HJKLMN");
  // Its answer shows a prompt again, as if an earlier post had overtaken it: it goes again.
  host.http.answer(endPosts()[0], room("10"));
  // One period of 60 frames and one more, so that a repeat which is due must have gone out.
  host.step(61);
  ASSERT_EQ(endPosts().size(), 2u);
  EXPECT_EQ(query_of(host.http.urls.back())["p1timer"], end);
  // A failed answer: again.
  host.http.answer(endPosts()[1], "", -7);
  host.step(61);
  ASSERT_EQ(endPosts().size(), 3u);
  // Held: no more posts, here or on the next screen.
  host.http.answer(endPosts()[2], room(end));
  host.step(120);
  // The screen changes after the end is held, to show that the next screen does not take up a
  // finished end again.
  host.w().enterScreenNow("rThisDealScores");
  host.step(120);
  EXPECT_EQ(endPosts().size(), 3u);
  EXPECT_EQ(host.g().roomEndTimer, 0);
}

TEST(SharedTableStart, ADealThatLedByItselfOffersNoStartAndDoesNotLeadAgain) {
  Device host("ASHA");
  // Without `multiplayer_mod` the table leads as soon as it opens, so one of the 52 cards has left
  // the hands before the first count and 51 remain. A second lead would make it 50.
  host.g().multiplayer_mod = false;
  host.enter("room0_Multi");
  EXPECT_EQ(host.count<oMultiStart>(), 0);
  controller* t = host.table();
  size_t inHands = 0;
  for (int s = 1; s <= 4; ++s) inHands += hand_of(host.g(), s).size();
  t->firstLead();
  size_t after = 0;
  for (int s = 1; s <= 4; ++s) after += hand_of(host.g(), s).size();
  EXPECT_EQ(inHands, 51u);
  EXPECT_EQ(after, 51u);
}

// The friend's table with its maps put straight into `MyMap`, where an answer would leave them. No
// request is answered, so nothing but the test changes the map.
struct FriendTable : ::testing::Test {
  Device fr{"POPY"};
  // The state is filled before the screen is entered, so the table finds its seat and its first
  // map from the first frame on.
  void open(const std::string& map) {
    fr.g().your_number = 2;
    fr.g().lobbySearch = "HJKLMN";
    fr.g().MyMap = map;
    fr.enter("room0_Multi");
  }
  oMulti_Cont* cont() { return fr.find<oMulti_Cont>(); }
};

TEST_F(FriendTable, TheBootMapDealsNothingAndTheFriendWaitsForADealtMap) {
  open(std::string(52, '0'));
  fr.step(200);
  EXPECT_TRUE(fr.table()->cards().empty());
  // The all-zero map is not even remembered as the current one, which leaves the table free to
  // deal from the first dealt map that comes.
  EXPECT_EQ(fr.g().map, "");
  EXPECT_EQ(fr.count<oMultiStart>(), 0);
  fr.g().MyMap = dealt_map();
  fr.step(40);
  EXPECT_EQ(fr.table()->cards().size(), 52u);
  for (int s = 1; s <= 4; ++s) EXPECT_EQ(hand_of(fr.g(), s).size(), 13u);
  EXPECT_EQ(fr.tableMap(), dealt_map());
}

TEST_F(FriendTable, ATableOpenedAfterTheLeadHoldsAllFiftyTwo) {
  std::string map = dealt_map();
  // In a map '1' to '4' is a seat's hand, '0' the table and '5' the waste pile. This one has 50
  // cards in hands, one on the table and one in the waste, and all 52 must exist though the friend
  // never saw them dealt.
  map[39] = '0';
  map[0] = '5';
  open(map);
  fr.step(40);
  EXPECT_EQ(fr.table()->cards().size(), 52u);
  EXPECT_EQ(fr.tableMap(), map);
  EXPECT_EQ(fr.g().pile_f.size(), 1u);
}

TEST_F(FriendTable, MapsAreAppliedFromTimerOneTheWastePileOncePerCard) {
  open(dealt_map());
  fr.step(40);
  std::string map = dealt_map();
  map[39] = '0';
  // Both cards come from seat 1's hand. They are the two the waste pile must hold, however often
  // the same map is applied.
  map[4] = map[8] = '5';
  fr.g().MyMap = map;
  fr.step(12);
  EXPECT_EQ(fr.tableMap(), map) << "applied within 10 frames";
  EXPECT_EQ(fr.g().pile_f.size(), 2u);
  // Applied twice by hand and then again by the table's own timer. A pile that grew with each
  // application would hold more than two cards; the set shows that the two are different ones.
  EXPECT_TRUE(cont()->apply(map));
  EXPECT_TRUE(cont()->apply(map));
  fr.step(12);
  EXPECT_EQ(fr.g().pile_f.size(), 2u);
  std::set<EntityId> once(fr.g().pile_f.begin(), fr.g().pile_f.end());
  EXPECT_EQ(once.size(), 2u);
  EXPECT_EQ(std::find(fr.g().pile1.begin(), fr.g().pile1.end(), fr.table()->card(card_01d)->id()),
            fr.g().pile1.end())
      << "seat 1's card on the table left its hand";
  // A stray byte in an answer is not a map: nothing changes.
  std::string bad = map;
  bad[7] = '9';
  fr.g().MyMap = bad;
  fr.step(40);
  EXPECT_EQ(fr.tableMap(), map);
}

TEST_F(FriendTable, ACardPickedUpJoinsTheNewHand) {
  open(dealt_map());
  fr.step(40);
  std::string map = dealt_map();
  // Position 1 is seat 2's in the dealt map, so its hand falls from 13 to 12. The frames in
  // between let the card reach the table before the second map moves it on, and seat 3 then holds
  // 13 + 1 = 14.
  map[1] = '0';  // seat 2's card on the table
  fr.g().MyMap = map;
  fr.step(60);
  EXPECT_EQ(hand_of(fr.g(), 2).size(), 12u);
  map[1] = '3';  // and picked up by seat 3
  fr.g().MyMap = map;
  fr.step(60);
  EXPECT_EQ(hand_of(fr.g(), 3).size(), 14u);
  EXPECT_EQ(fr.table()->card(card_02a)->dead, 0);
}

TEST_F(FriendTable, UpFourTimesReturnsTheSeatAndTheDiagnosticLinesShowIt) {
  open(dealt_map());
  fr.step(40);
  std::vector<double> seen;
  for (int k = 0; k < 4; ++k) {
    fr.key(key::Up);
    seen.push_back(fr.g().your_number);
  }
  // The seat starts at 2 and wraps after 4. Down wraps the other way: from 2 to 1, then to 4.
  EXPECT_EQ(seen, (std::vector<double>{3, 4, 1, 2}));
  fr.key(key::Down);
  fr.key(key::Down);
  EXPECT_EQ(fr.g().your_number, 4);
  auto& d = fr.drawn();
  EXPECT_TRUE(d.hasText("YourNumber=4"));
  EXPECT_TRUE(d.hasText("new_pre=" + dealt_map()));
}

TEST(FriendTableKeys, WithoutTheDeveloperSwitchTheArrowsDoNothing) {
  Device fr("POPY");
  // `Device` switches the overlay on for its tests, so it has to be switched off here in the state
  // before the table opens.
  fr.g().settings.debugOverlay = false;
  fr.g().your_number = 2;
  fr.g().MyMap = dealt_map();
  fr.enter("room0_Multi");
  fr.step(40);
  fr.key(key::Up);
  EXPECT_EQ(fr.g().your_number, 2);
  auto& d = fr.drawn();
  for (const auto* t : d.texts()) EXPECT_EQ(t->text.find("YourNumber="), std::string::npos);
}

// ---- slow links ----

namespace {
int requests_of(const Device& d, const char* script) {
  return int(std::count_if(d.http.urls.begin(), d.http.urls.end(), [script](const std::string& u) {
    return u.find(script) != std::string::npos;
  }));
}
// An answer with a single room in entry 0. `extra` adds further tags, such as `rev0` or `seq0`;
// left empty, the answer looks like one from a service that keeps no change count.
std::string room_with(const std::string& name, const std::string& map, const std::string& p1timer,
                      const std::string& extra = "") {
  return "<success>1</success><roomname0>" + name + "</roomname0><p1name0>ASHA</p1name0><map0>" +
         map + "</map0><p1timer0>" + p1timer + "</p1timer0><p2timer0>0</p2timer0>" + extra;
}
}  // namespace

// The search asks every 30 frames; on a link slower than that every answer comes after the next
// request went out. It still counts, and no request goes while one is out.
TEST(SlowLink, TheSearchsAnswerCountsAfterItsPeriodAndNoPullStacksOnOneOut) {
  Device d("POPY");
  d.g().your_number = 2;
  d.g().lobbySearch = "BCDEFG";
  d.enter("rLobbyJoin");
  // 150 frames hold several periods of 30, so more than one pull falls due, yet just the first may
  // be sent.
  d.step(150);  // a round trip of two and a half seconds
  EXPECT_EQ(requests_of(d, kScriptPullRoom), 1) << "one pull in flight at a time";
  d.http.answer(1, rooms_answer({{0, "BCDEFG"}}));
  d.step();
  EXPECT_EQ(d.g().hiSearch, "BCDEFG") << "the answer came after its period and still counts";
  d.step(40);
  EXPECT_GE(int(d.http.urls.size()), 2) << "the request asked for meanwhile goes after the answer";
}

// A pull held by the service and a post are out at once. Their answers count by the room's
// change count where the service keeps one (the held pull, woken by a change, may hold the
// newer room though it went first), else by the order the requests went out.
TEST(SlowLink, OfTwoAnswersOutTheOneShowingTheOlderRoomIsDropped) {
  struct Case {
    const char* what;
    std::string pullTags, postTags;
    bool pullWins;
  };
  // The post is answered first in every case, so the question is whether the pull's answer may
  // replace it. With counts 9 against 8 it may; with 8 against 9 it is dropped; without counts it
  // is dropped as well, because the pull went out before the post.
  const Case cases[] = {
      {"no change count: the later request wins", "", "", false},
      {"the held pull shows a later change", "<rev0>9</rev0>", "<rev0>8</rev0>", true},
      {"the post shows a later change", "<rev0>8</rev0>", "<rev0>9</rev0>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Device d("ASHA");
    d.g().your_number = 1;
    d.g().roomname = "HJKLMN";
    // Set by hand in place of an earlier answer; it makes the waiting room send a pull the service
    // may hold, seen below by "wait=" in its URL.
    d.g().roomKeysRead = true;
    d.enter("rLobbyWait");
    // Long enough for the post due after 60 frames to follow the pull. The comparison of the two
    // ids below relies on this order, as ids grow with each request.
    d.step(70);
    auto* room = d.find<oSubmit_Room>();
    ASSERT_GE(room->pullOut, 0);
    ASSERT_GT(room->postOut, room->pullOut);
    EXPECT_NE(d.http.urls[size_t(room->pullOut - 1)].find("wait="), std::string::npos);
    const std::string fromPull(52, '3'), fromPost(52, '4');
    // Copied now, because a step after the post's answer may change `pullOut`, and the answer must
    // go to this very pull.
    const int pull = room->pullOut;
    d.http.answer(room->postOut, room_with("HJKLMN", fromPost, "10", c.postTags));
    d.step();
    d.http.answer(pull, room_with("HJKLMN", fromPull, "10", c.pullTags));
    d.step();
    EXPECT_EQ(d.g().MyMap, c.pullWins ? fromPull : fromPost);
  }
}

// The host's posts carry a sequence once the service reads it; a friend never takes a map of
// an older one after a newer.
TEST(SlowLink, TheFriendNeverAppliesAnOlderHostMapAfterANewerOne) {
  Device d("POPY");
  d.g().your_number = 2;
  d.g().lobbySearch = "HJKLMN";
  d.g().MyMap = dealt_map();
  d.enter("room0_Multi");
  d.step(40);
  std::string newer = dealt_map(), older = dealt_map();
  newer[39] = '0';
  // Waits up to 120 frames for a new request and answers the newest there is; if none went out,
  // that is the one still open. The 12 frames afterwards cover the table's ten-frame rhythm of
  // taking up maps, so the check sees the result.
  auto answerOut = [&](const std::string& map, const std::string& seq, const std::string& rev) {
    // The answer to the newest request: one just gone out, or the one still waiting.
    const size_t sent = d.http.urls.size();
    for (int f = 0; f < 120 && d.http.urls.size() == sent; ++f) d.step();
    d.http.answer(
        int(d.http.urls.size()),
        room_with("HJKLMN", map, "10", "<seq0>" + seq + "</seq0><rev0>" + rev + "</rev0>"));
    d.step(12);
  };
  // The sequence goes back from 1000005 to 1000004 in the next answer while the change count rises
  // from 7 to 8. Going by the count alone would put the older map on the table.
  answerOut(newer, "1000005", "7");
  EXPECT_EQ(d.tableMap(), newer);
  // A second front end answers from a copy of the room with its own count: only the sequence
  // tells the host's older post.
  answerOut(older, "1000004", "8");
  EXPECT_EQ(d.tableMap(), newer) << "an older map went back on the table";
  EXPECT_EQ(d.g().MyMap, newer);
}

// A click on a card of his fan moves it toward the table at once; the host's map settles it, or
// his refusal puts it back.
TEST(SlowLink, TheFriendsCardLeavesHisFanAtOnceAndComesBackOnARefusal) {
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "played");
    Device d("POPY");
    d.g().your_number = 2;
    d.g().lobbySearch = "HJKLMN";
    d.g().MyMap = dealt_map();
    d.g().hiP1timer = host_timer({2, 0, 1, 0, 5});  // seat 2 asked to lead
    d.enter("room0_Multi");
    d.step(40);
    auto* play = d.find<oFriendPlay>();
    ASSERT_NE(play, nullptr);
    d.step();
    // Taken from the hand itself, so whichever card comes first is one the seat really holds.
    Card* c = d.table()->card(hand_of(d.g(), 2).front());
    ASSERT_TRUE(play->choose(c));
    d.step();
    EXPECT_EQ(c->p, 0) << "it left his fan in the next frame";
    EXPECT_EQ(hand_of(d.g(), 2).size(), 12u);
    // The host's answer is late: a map from before it still shows the card in his hand.
    d.g().MyMap = dealt_map();
    d.g().map_prev = "";
    d.step(12);
    EXPECT_EQ(c->p, 0) << "a map from before the host's answer leaves it on its way";
    std::string after = dealt_map();
    // A card's number is its place in the map, so this puts the chosen card on the table. On a
    // refusal the map stays as dealt, and only the timer tells the friend that the host has
    // answered.
    if (!refused) after[size_t(c->card)] = '0';
    d.g().MyMap = after;
    d.g().hiP1timer = refused ? host_timer({2, 0, 1, 1, 6}) : host_timer({3, 0, 0, 0, 0});
    d.step(12);
    // `p` is the seat whose hand holds the card, and 0 once it has left the fan. A refusal brings
    // back 2 and the thirteenth card; a played card stays at 0 with twelve left.
    EXPECT_EQ(c->p, refused ? 2 : 0);
    EXPECT_EQ(hand_of(d.g(), 2).size(), refused ? 13u : 12u);
    EXPECT_EQ(play->refusalsSeen, refused ? 1 : 0);
  }
}

// Three seconds without a word while a request is overdue: the device says so, and stops once
// an answer comes. A pull the service may hold is not overdue while it may be held.
TEST(SlowLink, ReconnectingShowsOnlyWhileARequestIsOverdue) {
  Device wait("POPY");
  wait.g().your_number = 2;
  wait.g().lobbySearch = "HJKLMN";
  // This makes the pull a held one, which gets the hold time on top before it counts as overdue.
  // The friend's table further down leaves it unset and is judged by its post alone.
  wait.g().roomKeysRead = true;
  wait.enter("rLobbyWait");
  wait.step(2);
  ASSERT_GE(wait.find<oSubmit_Room>()->pullOut, 0);
  // The hold time is in seconds and the game runs 60 frames in each. After exactly that time the
  // silence still has to be taken for a held pull; only `kSilentFrames` more make it overdue.
  wait.step(kHoldSeconds * 60);
  EXPECT_FALSE(wait.drawn().hasText(kReconnecting)) << "a held pull is silent by design";
  wait.step(kSilentFrames);
  EXPECT_TRUE(wait.drawn().hasText(kReconnecting)) << "held past its time";

  Device fr("POPY");
  fr.g().your_number = 2;
  fr.g().lobbySearch = "HJKLMN";
  fr.g().MyMap = dealt_map();
  fr.enter("room0_Multi");
  // Ten frames short of the limit, then twenty more: the two checks lie on either side of it
  // without depending on the exact frame the post went out.
  fr.step(kSilentFrames - 10);
  EXPECT_FALSE(fr.drawn().hasText(kReconnecting));
  fr.step(20);
  EXPECT_TRUE(fr.drawn().hasText(kReconnecting)) << "the friend's post out for three seconds";
  auto* room = fr.find<oSubmit_Room>();
  // One answer to the overdue post is enough; the notice must be gone in the next frame and not
  // fade after a delay.
  fr.http.answer(room->postOut, room_with("HJKLMN", dealt_map(), "10"));
  fr.step();
  EXPECT_FALSE(fr.drawn().hasText(kReconnecting));
}
