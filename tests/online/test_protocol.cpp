/*
 * Pins the online protocol in both directions: answers are cut into tags and rows, and requests
 * are escaped, signed and turned into urls. The parsing and wire tests work on plain strings and
 * need no world. The operation and answer tests build an OnlineWorld, whose fake HttpClient
 * records the urls and delivers an answer when the test supplies one and steps the world. A
 * RequestState links the two halves: sending stores the request's id in it, and handle_answer
 * accepts an answer by that id. The two tests that run through all operations share one table of
 * expected urls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "online/Protocol.h"
#include "tests/online/OnlineWorld.h"

using namespace tz;
using tz::test::OnlineWorld;

namespace {

// An empty `want` stands both for a missing or broken tag and for a tag with nothing in it, since
// the result is the same empty string.
struct SplitCase {
  const char* text;
  const char* tag;
  const char* want;
};

TEST(Split, ReadsFirstTagAndRefusesBrokenOnes) {
  const SplitCase cases[] = {
      {"<a>1</a><a>2</a>", "a", "1"},                    // first occurrence wins
      {"junk<success>1</success>more", "success", "1"},  // text outside tags ignored
      {"<a>1", "a", ""},                                 // no closing tag
      {"1</a>", "a", ""},                                // no opening tag
      {"</x>v<x>", "x", ""},                             // closing before opening
      {"<x></x>", "x", ""},                              // empty value
      {"<score10>5</score10>", "score1", ""},            // no match inside score10
      {"<todayscore1>3</todayscore1><yesterdayscore1>4</yesterdayscore1>", "score1", ""},
      {"<p1name0>BOB</p1name0>", "name0", ""},
      {"<score10>5</score10><score1>7</score1>", "score1", "7"},
      {"<a>x<b>y</b></a>", "a", "x<b>y</b>"},  // inner tags are plain text
      {"<a>1</a></a>", "a", "1"},
      {"<<a>>1</a>", "a", ">1"},
      {"<a<a>2</a>", "a", "2"},
  };
  // Both readers go through the same table, so split and the Tags index cannot come to differ on
  // broken input.
  for (const auto& c : cases) {
    EXPECT_EQ(split(c.text, c.tag), c.want) << c.text << " / " << c.tag;
    EXPECT_EQ(Tags(c.text).get(c.tag), c.want) << "index: " << c.text << " / " << c.tag;
  }
}

// A successful answer with rows 0 to 2. Each field has its own range of numbers, so a mixed-up row
// or field shows: row 1 has score 200, todayscore 29, yesterdayscore 8 and photo 1.5.
std::string rows_0_to_2() {
  std::ostringstream o;
  o << "<success>1</success>";
  for (int i = 0; i < 3; ++i)
    o << "<name" << i << ">P" << i << "</name" << i << "><score" << i << ">" << (300 - i * 100)
      << "</score" << i << "><todayscore" << i << ">" << (30 - i) << "</todayscore" << i
      << "><yesterdayscore" << i << ">" << (9 - i) << "</yesterdayscore" << i << "><photo" << i
      << ">" << i << ".5</photo" << i << ">";
  return o.str();
}

TEST(Rows, ScoreListTakesEveryRowWhoseScoreIsNotZero) {
  Tags t(rows_0_to_2() + "<score5>0</score5>");
  auto rows = read_score_list(t, 7);
  // The result keeps its full length and marks a row as not taken instead of removing it, so an
  // index is still the row's number.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0].name, "P0");
  EXPECT_EQ(rows[0].score, "300");
  EXPECT_EQ(rows[1].todayscore, "29");
  EXPECT_EQ(rows[2].yesterdayscore, "7");
  EXPECT_EQ(rows[2].photo, "2.5");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(rows[size_t(i)].taken) << i;
  // Absent rows are taken, empty; only a "0" score leaves a row out.
  EXPECT_TRUE(rows[3].taken);
  EXPECT_EQ(rows[3].name, "");
  EXPECT_FALSE(rows[5].taken);
  EXPECT_TRUE(rows[6].taken);
}

TEST(Rows, TodayListStopsAtTheFirstZeroTodayScore) {
  // No row here has a todayscore of 0, so the list runs to all 5 rows; the absent rows 3 and 4
  // come back empty and do not end it.
  auto open = read_today_list(Tags(rows_0_to_2()), 5);
  EXPECT_FALSE(open.ended);
  ASSERT_EQ(open.rows.size(), 5u);
  EXPECT_EQ(open.rows[2].todayscore, "28");
  EXPECT_EQ(open.rows[3].name, "");

  // The zero in row 3 cuts the list to rows 0 to 2. Row 4 has a todayscore of 9 but is lost,
  // because it stands behind the end marker.
  auto ended = read_today_list(
      Tags(rows_0_to_2() + "<todayscore3>0</todayscore3><todayscore4>9</todayscore4>"), 5);
  EXPECT_TRUE(ended.ended);
  ASSERT_EQ(ended.rows.size(), 3u);
  EXPECT_EQ(ended.rows[2].name, "P2");
}

TEST(Rows, YesterdayChampionIsRowZeroUnlessItsScoreIsZero) {
  auto champ = read_yesterday_champion(Tags(rows_0_to_2()));
  ASSERT_TRUE(champ);
  EXPECT_EQ(champ->name, "P0");
  EXPECT_EQ(champ->photo, "0.5");
  EXPECT_FALSE(
      read_yesterday_champion(Tags("<name0></name0><yesterdayscore0>0</yesterdayscore0>")));
  // Only a "0" score means no champion. An answer without the row still yields one with an empty
  // name, so a result alone does not prove that a name was sent.
  auto absent = read_yesterday_champion(Tags("<success>1</success>"));
  ASSERT_TRUE(absent);
  EXPECT_EQ(absent->name, "");
}

TEST(Rows, RoomListReadsRowsZeroToLimInclusive) {
  Tags t("<roomname1>ABCDEF</roomname1><p1name1>HOST</p1name1><p2name1></p2name1><map1>" +
         std::string(52, '3') +
         "</map1><p1timer1>12</p1timer1><turn1>2</turn1><roomname4>Z</roomname4>");
  // The 4 is the last row's number, not a count, so five rows come back; the list readers tested
  // above take a count.
  auto rows = read_room_list(t, 4);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1].roomname, "ABCDEF");
  EXPECT_EQ(rows[1].p1name, "HOST");
  EXPECT_EQ(rows[1].map, std::string(52, '3'));
  EXPECT_EQ(rows[1].p1timer, "12");
  EXPECT_EQ(rows[1].p2timer, "");
  EXPECT_EQ(rows[1].turn, "2");
  EXPECT_EQ(rows[0].roomname, "");
  EXPECT_EQ(rows[4].roomname, "Z");
}

TEST(Wire, NumberRuleAndEscaping) {
  // Whole numbers go out without decimals and others with two. Text is passed as it stands, so
  // "007" keeps its zeros.
  const std::pair<Value, const char*> numbers[] = {
      {37.1234, "37.12"},
      {100, "100"},
      {0, "0"},
      {-3, "-3"},
      {0.5, "0.50"},
      {Value("007"), "007"},
      {Value("TAMZEL"), "TAMZEL"},
      {Value(""), ""},
  };
  for (const auto& [v, want] : numbers) EXPECT_EQ(wire_text(v), want) << want;

  // Characters with a meaning in a query become % and two hex digits, a space becomes %20 rather
  // than +, and text beyond ASCII is escaped byte by byte, so a two-byte UTF-8 letter gives two
  // groups.
  const std::pair<const char*, const char*> escapes[] = {
      {"ALICE-----ABCD1234", "ALICE-----ABCD1234"},  // the usual values pass unchanged
      {"37.12", "37.12"},
      {"3051a", "3051a"},
      {"A&score=9", "A%26score%3D9"},
      {"a b+c", "a%20b%2Bc"},
      {"x#y%z?", "x%23y%25z%3F"},
      {"'; DROP", "%27%3B%20DROP"},
      {"\xc3\xa9", "%C3%A9"},
  };
  for (const auto& [raw, want] : escapes) EXPECT_EQ(query_escape(raw), want) << raw;
}

TEST(Wire, DigestIsSecondThenFirstThenSalt) {
  OpenSslMd5 md5;
  // The parts are joined in argument order with nothing between them. Three different letters make
  // a swapped order show.
  EXPECT_EQ(request_digest(md5, "a", "b", "c"), "900150983cd24fb0d6963f7d28e17f72");  // md5("abc")
}

// One operation with fixed arguments and the exact url it must request. `send` passes on the
// operation's result, which is true when a request went out.
struct OpCase {
  const char* name;
  std::function<bool(World&, RequestState&)> send;
  std::string url;
};

// Must equal the default base of OnlineWorld, because the expected urls are built from this copy.
const std::string kBase = "http://127.0.0.1:8088/Tamzel/";
const std::string kAlice = "ALICE-----ABCD1234";
// Handed over by the version check and the room cases; the score cases pass no salt.
const std::string kOwnSalt = "roomsalt1234";

std::vector<OpCase> every_operation() {
  // Three operations get the same arguments and differ only in their script, so they share this
  // query and its digest. The photo 37.1234 appears as 37.12 by the number rule.
  const std::string scoreQuery =
      "?score=100&name=" + kAlice + "&photo=37.12&todayscore=5&yesterdayscore=0&version=3051a";
  // md5(name + score + salt), computed outside the program.
  const std::string scoreAuth = "&auth=cd40b4756817b3be5f3ea9cc7e9ca7fc";
  return {
      {"submit_score",
       [](World& w, RequestState& rq) {
         return submit_score(w, rq, 100, kAlice, 37.1234, 5, 0, "3051a");
       },
       kBase + "Tamzel_Submit_World_200.php" + scoreQuery + scoreAuth},
      {"submit_todayscore",
       [](World& w, RequestState& rq) { return submit_todayscore(w, rq, 0, kAlice, 37.1234, 5); },
       kBase + "Tamzel_Submit_Today_200.php?score=0&name=" + kAlice +
           "&photo=37.12&todayscore=5&auth=43f839062d389e1417e0ff9ef0458f04"},
      {"submit_yesterdayscore",
       [](World& w, RequestState& rq) {
         return submit_yesterdayscore(w, rq, 100, kAlice, 37.1234, 5, 0, "3051a");
       },
       kBase + "Tamzel_Submit_Yesterday_200.php" + scoreQuery + scoreAuth},
      {"reset_today_yesterday",
       [](World& w, RequestState& rq) {
         return reset_today_yesterday(w, rq, 100, kAlice, 37.1234, 5, 0, "3051a");
       },
       kBase + "Tamzel_Reset_Today_Yesterday_200.php" + scoreQuery + scoreAuth},
      {"check_version",
       [](World& w, RequestState& rq) { return check_version(w, rq, kOwnSalt, 0, "TAMZEL"); },
       kBase + "TamzelWorld_VersionCheck.php?score=0&name=TAMZEL&auth="
               "8df7df19d99193cb38258877a6bb63df"},
      {"pull_tamzel_room",
       [](World& w, RequestState& rq) {
         return pull_tamzel_room(w, rq, kOwnSalt, 12, "ABCDEF", 0, 1, "HOST", "GUEST", "");
       },
       kBase + "pull_tamzel_room.php?p1timer=12&roomname=ABCDEF&p2timer=0&turn=1&p1name=HOST"
               "&p2name=GUEST&map=&auth=3576478c21445438e250f32438ae3bcc"},
      {"post_tamzel_room",
       [](World& w, RequestState& rq) {
         // The guest's name is empty here and GUEST in the pull case, yet both expect the same
         // auth: the digest does not depend on p2name.
         return post_tamzel_room(w, rq, kOwnSalt, 12, "ABCDEF", 0, 1, "HOST", "", "");
       },
       kBase + "post_tamzel_room.php?p1timer=12&roomname=ABCDEF&p2timer=0&turn=1&p1name=HOST"
               "&p2name=&map=&auth=3576478c21445438e250f32438ae3bcc"},
  };
}

TEST(Operations, BuildTheirUrlsWithKeysInOrder) {
  for (const auto& op : every_operation()) {
    // A new world for each operation, so that exactly one url is recorded and the request id is 1.
    OnlineWorld ow;
    RequestState rq;
    // Set beforehand so that the check below proves that sending clears it.
    rq.loaded = true;
    ASSERT_TRUE(op.send(ow.w(), rq)) << op.name;
    ASSERT_EQ(ow.fakeHttp.urls.size(), 1u) << op.name;
    EXPECT_EQ(ow.fakeHttp.urls[0], op.url) << op.name;
    EXPECT_EQ(rq.get, 1) << op.name;
    EXPECT_FALSE(rq.loaded) << op.name;
  }
}

// A run without the network, or built without the means to sign or send a request (self-play
// gives no Md5), sends nothing and goes on: a request is never worth a player's game.
TEST(Operations, SendNothingWithoutNetworkOrTheServicesToSendWith) {
  const std::pair<const char*, std::function<void(OnlineWorld&)>> lacks[] = {
      {"network", [](OnlineWorld& ow) { ow.system.network = false; }},
      {"Md5", [](OnlineWorld& ow) { ow.w().services().md5 = nullptr; }},
      {"HttpClient", [](OnlineWorld& ow) { ow.w().services().http = nullptr; }},
  };
  for (const auto& [lack, take] : lacks)
    for (const auto& op : every_operation()) {
      OnlineWorld ow;
      take(ow);
      RequestState rq;
      // An id that a new world would not give to its first request. Together with `loaded` it
      // shows that a refused send leaves the state of an earlier request as it was.
      rq.get = 41;
      rq.loaded = true;
      EXPECT_FALSE(op.send(ow.w(), rq)) << op.name << " without " << lack;
      EXPECT_TRUE(ow.fakeHttp.urls.empty()) << op.name << " without " << lack;
      EXPECT_EQ(rq.get, 41) << op.name << " without " << lack;
      EXPECT_TRUE(rq.loaded) << op.name << " without " << lack;
    }
}

// Splits the url as sent, before any decoding, so an unescaped & inside a value would show up as
// an extra key. Without a '?' the npos plus one wraps to 0 and the whole url is read.
std::vector<std::string> query_keys(const std::string& url) {
  std::vector<std::string> keys;
  std::istringstream q(url.substr(url.find('?') + 1));
  for (std::string kv; std::getline(q, kv, '&');) keys.push_back(kv.substr(0, kv.find('=')));
  return keys;
}

TEST(Operations, AnUnsafeNameCannotAddAKey) {
  OnlineWorld ow;
  RequestState rq;
  ASSERT_TRUE(submit_score(ow.w(), rq, 0, "A&score=9", 1, 0, 0, "3051a"));
  const std::string& url = ow.fakeHttp.urls.at(0);
  // The whole list is compared, in order, so a second "score" after "name" would fail.
  EXPECT_EQ(query_keys(url), (std::vector<std::string>{"score", "name", "photo", "todayscore",
                                                       "yesterdayscore", "version", "auth"}));
  EXPECT_NE(url.find("&name=A%26score%3D9&"), std::string::npos) << url;
  // The digest is over the name as the service decodes it.
  EXPECT_EQ(url.substr(url.size() - 32), "11cdab986da8a5479aa46cfce29f01e4");
}

// A requesting entity as the screens write them.
struct Asker : Entity {
  TZ_ENTITY(Asker)
  RequestState rq;
  // Counts runs of the reader, not rows: it goes up by one per accepted answer.
  int rowsRead = 0;
  bool stopAtMarker = false;
  void onHttp(const HttpEvent& ev) override {
    // The reader returns false to say that the list ended at its marker; handle_answer then does
    // not mark the request as loaded.
    handle_answer(rq, ev, [this](const std::string& r) {
      ++rowsRead;
      return !(stopAtMarker && read_today_list(Tags(r), 200).ended);
    });
  }
  // Each call puts a new id into rq, and from then on the answer to the earlier request no longer
  // matches.
  void ask() { submit_score(world(), rq, 0, "", 1, 0, 0, "3051a"); }
};

TEST(Answers, EachEntityTakesOnlyItsLatestRequest) {
  OnlineWorld ow;
  auto* a = ow.w().create<Asker>(0, 0);
  auto* b = ow.w().create<Asker>(0, 0);
  a->ask();
  b->ask();
  a->ask();  // replaces a's first request
  // Ids count up in sending order across both entities: a got 1, b got 2, then a got 3.
  ASSERT_EQ(a->rq.get, 3);
  ASSERT_EQ(b->rq.get, 2);

  // Both answers arrive in one step and out of order. Id 2 is still b's latest, while 1 stopped
  // being a's when it asked again.
  ow.fakeHttp.answer(2, "<success>B</success>");
  ow.fakeHttp.answer(1, "<success>stale</success>");
  ow.step();
  EXPECT_EQ(b->rq.r_str, "<success>B</success>");
  EXPECT_EQ(b->rq.success, "B");
  EXPECT_TRUE(b->rq.loaded);
  EXPECT_EQ(b->rq.load, "yes");
  // The stale answer must not even reach the reader, as a reader may change more than rq.
  EXPECT_EQ(a->rowsRead, 0);
  EXPECT_FALSE(a->rq.loaded);
  EXPECT_EQ(a->rq.r_str, "");

  ow.fakeHttp.answer(3, "<success>A</success>");
  ow.step();
  EXPECT_EQ(a->rq.success, "A");
  EXPECT_TRUE(a->rq.loaded);
  // Still 1 from its own answer, so the answer to a did not reach b's reader.
  EXPECT_EQ(b->rowsRead, 1);
}

TEST(Answers, FailureAndEndMarker) {
  OnlineWorld ow;
  auto* a = ow.w().create<Asker>(0, 0);
  a->ask();
  // Delivered with -7 the answer counts as failed although its body is well formed: the body is
  // dropped, r_str becomes "null" and the reader is not run.
  ow.fakeHttp.answer(a->rq.get, "<success>0</success>", -7);
  ow.step();
  EXPECT_EQ(a->rq.load, "no");
  EXPECT_EQ(a->rq.r_str, "null");
  EXPECT_FALSE(a->rq.loaded);
  EXPECT_EQ(a->rowsRead, 0);

  // A reader that stops at the today list's end marker leaves loaded and load alone.
  a->stopAtMarker = true;
  a->ask();
  ow.fakeHttp.answer(a->rq.get, "<success>1</success><todayscore0>0</todayscore0>");
  ow.step();
  // The success tag is taken even when the reader stops at the marker.
  EXPECT_EQ(a->rq.success, "1");
  EXPECT_EQ(a->rowsRead, 1);
  EXPECT_FALSE(a->rq.loaded);
  // This "no" is left over from the failed answer above, so this check relies on the first half of
  // the test.
  EXPECT_EQ(a->rq.load, "no");
}

}  // namespace
