/*
 * Sends requests to a LocalServer, built anew for each test and backend, and checks that the ones
 * it should refuse leave no trace. A case starts from a well-formed score or room request, changes
 * one argument before the URL is built or edits the finished URL, and carries the status it must
 * get. The main test stores one player and one room, takes the server's answers for them as
 * snapshots, and compares fresh answers with the snapshots after each case. The other tests cover
 * names with escaped characters, unknown paths and a method the script does not take.
 */
#include "support.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tamzel::server;
using namespace tamzel::server::test;

namespace {

// The stored form is "ANNA", six dashes and "ABCD1234", 18 characters in all. Several bad names
// below swap one dash for another character and so keep that length, which leaves the character
// itself as the only thing to reject.
const std::string kAnna = stored("ANNA");

// The text in what goes into the failure trace only; status is the exact HTTP code expected, so a
// refusal for the wrong reason fails too when the codes differ.
struct Case {
    std::string what;
    std::string url;
    int status;
};

// The change is applied before world() builds the URL, so the bad value is part of the request
// from the start and is not an edit made under a finished digest. The score of 999999 differs from
// the 500 stored by the test, so an accepted request could not pass for the stored row.
std::string score_case(const std::function<void(ScoreArgs&)>& change) {
    ScoreArgs a{"999999", kAnna, "5", "77", "66", "3051a"};
    change(a);
    return world(a);
}

// Works like score_case, for the room script. The room name is that of the stored room but the
// host is MALLORY, not ANNA, so a post that overwrote the room would show in its p1name.
std::string room_case(const std::function<void(RoomArgs&)>& change) {
    RoomArgs a{"10", "KJHGFD", "0", "0", "MALLORY", ""};
    change(a);
    return post(a);
}

// Edits the first match only and leaves the digest at the end of the URL as it was. The part must
// occur in the URL: otherwise find() gives npos and std::string::replace throws std::out_of_range,
// so a changed URL layout stops the test instead of sending an unedited request.
std::string replace(std::string url, const std::string& part, const std::string& by) {
    return url.replace(url.find(part), part.size(), by);
}
std::string without(const std::string& url, const std::string& part) { return replace(url, part, ""); }

// 400 stands for a request whose form is wrong, 403 for a well-formed one whose digest does not
// fit its values or salt. Replacing score=999999 by 999998 keeps the form valid and so must give
// 403, while a digest cut by one character is already a matter of form and gives 400.
std::vector<Case> hostile_cases() {
    // The digest is the last 32 characters of this URL, which is why the digest cases cut or
    // replace the tail by length. A new parameter appended to the URL therefore lands behind the
    // digest.
    const std::string good = score_case([](ScoreArgs&) {});
    const std::string good_room = room_case([](RoomArgs&) {});
    // Many values sit right at a limit, so keep them there when a limit moves. A map has 52
    // digits: 51 and 53 fail on length, while 51 ones and a "6" have the right length and fail on
    // the digit. A photo of 108.01 is just over the highest face, 108, and a today of
    // 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer holds.
    return {
        // Names
        {"quote in name", score_case([](ScoreArgs& a) { a.name = "ANNA'-----ABCD1234"; }), 400},
        {"encoded quote in name", score_case([](ScoreArgs& a) { a.name = "ANNA%27-----ABCD1234"; }), 400},
        {"sql in name",
         score_case([](ScoreArgs& a) { a.name = kAnna + "%27%3B%20DROP%20TABLE%20players%3B--"; }), 400},
        {"encoded & and = in name", score_case([](ScoreArgs& a) { a.name = "ANNA-%26score%3D1ABCD1234"; }), 400},
        {"plus is a space in name", score_case([](ScoreArgs& a) { a.name = "ANNA+-----ABCD1234"; }), 400},
        {"lowercase name", score_case([](ScoreArgs& a) { a.name = "anna------abcd1234"; }), 400},
        {"name one short", score_case([](ScoreArgs& a) { a.name = kAnna.substr(1); }), 400},
        {"name one long", score_case([](ScoreArgs& a) { a.name = kAnna + "X"; }), 400},
        {"overlong name", score_case([](ScoreArgs& a) { a.name = std::string(2000, 'A'); }), 400},
        {"nul in name", score_case([](ScoreArgs& a) { a.name = "ANNA%00-----ABCD1234"; }), 400},
        {"non-ascii name", score_case([](ScoreArgs& a) { a.name = "ANN%C3%84-----ABCD1234"; }), 400},
        // Numbers
        {"word as score", score_case([](ScoreArgs& a) { a.score = "abc"; }), 400},
        {"negative score", score_case([](ScoreArgs& a) { a.score = "-5"; }), 400},
        {"huge score", score_case([](ScoreArgs& a) { a.score = "99999999999999999999"; }), 400},
        {"score above bound", score_case([](ScoreArgs& a) { a.score = "1000000001"; }), 400},
        {"fraction score", score_case([](ScoreArgs& a) { a.score = "12.5"; }), 400},
        {"exponent score", score_case([](ScoreArgs& a) { a.score = "1e9"; }), 400},
        {"hex score", score_case([](ScoreArgs& a) { a.score = "0x10"; }), 400},
        {"empty score", score_case([](ScoreArgs& a) { a.score = ""; }), 400},
        {"negative today", score_case([](ScoreArgs& a) { a.today = "-1"; }), 400},
        {"huge today", score_case([](ScoreArgs& a) { a.today = "18446744073709551616"; }), 400},
        {"word as yesterday", score_case([](ScoreArgs& a) { a.yesterday = "x"; }), 400},
        {"photo past the faces", score_case([](ScoreArgs& a) { a.photo = "109"; }), 400},
        {"photo just past the faces", score_case([](ScoreArgs& a) { a.photo = "108.01"; }), 400},
        {"negative photo", score_case([](ScoreArgs& a) { a.photo = "-1"; }), 400},
        {"photo with three decimals", score_case([](ScoreArgs& a) { a.photo = "1.234"; }), 400},
        {"photo NaN", score_case([](ScoreArgs& a) { a.photo = "NaN"; }), 400},
        // Versions
        {"sql in version", score_case([](ScoreArgs& a) { a.version = "3051a%27--"; }), 400},
        {"markup in version", score_case([](ScoreArgs& a) { a.version = "%3Cb%3E"; }), 400},
        {"overlong version", score_case([](ScoreArgs& a) { a.version = std::string(17, '3'); }), 400},
        {"empty version", score_case([](ScoreArgs& a) { a.version = ""; }), 400},
        // Query shape
        {"duplicate score key", good + "&score=5", 400},
        {"unknown key", good + "&admin=1", 400},
        {"missing photo", without(good, "&photo=5"), 400},
        {"bad escape", score_case([](ScoreArgs& a) { a.photo = "%G5"; }), 400},
        {"cut escape", score_case([](ScoreArgs& a) { a.version = "3051%4"; }), 400},
        {"no query", "/Tamzel/Tamzel_Submit_World_200.php", 400},
        // Digest
        {"uppercase digest", good.substr(0, good.size() - 32) + "ABCDEF0123456789ABCDEF0123456789", 400},
        {"short digest", good.substr(0, good.size() - 1), 400},
        {"score changed under its digest", replace(good, "score=999999", "score=999998"), 403},
        {"digest with another salt",
         score_url("Tamzel_Submit_World_200.php", {"999999", kAnna, "5", "77", "66", "3051a"}, "otherotherot"), 403},
        {"digest of other values", good.substr(0, good.size() - 32) + request_digest(kAnna, "1", kSalt), 403},
        {"room digest with another salt",
         room_url("post_tamzel_room.php", {"10", "KJHGFD", "0", "0", "MALLORY", ""}, "otherotherot"), 403},
        // Rooms
        {"lowercase room", room_case([](RoomArgs& a) { a.roomname = "kjhgfd"; }), 400},
        {"room too long", room_case([](RoomArgs& a) { a.roomname = "ABCDEFGHIJK"; }), 400},
        {"digit in room", room_case([](RoomArgs& a) { a.roomname = "KJHGF1"; }), 400},
        {"sql in room", room_case([](RoomArgs& a) { a.roomname = "KJHGFD%27%20OR%201%3D1--"; }), 400},
        {"host name too long", room_case([](RoomArgs& a) { a.p1name = "ABCDEFGHIJK"; }), 400},
        {"pin in host name", room_case([](RoomArgs& a) { a.p1name = "ANNA-ABCD1234"; }), 400},
        {"encoded & and = in guest", room_case([](RoomArgs& a) { a.p2name = "BERT%26map%3D1"; }), 400},
        {"short map", room_case([](RoomArgs& a) { a.map = std::string(51, '1'); }), 400},
        {"long map", room_case([](RoomArgs& a) { a.map = std::string(53, '1'); }), 400},
        {"map with a 6", room_case([](RoomArgs& a) { a.map = std::string(51, '1') + "6"; }), 400},
        {"map with letters", room_case([](RoomArgs& a) { a.map = std::string(51, '1') + "a"; }), 400},
        {"negative timer", room_case([](RoomArgs& a) { a.p1timer = "-10"; }), 400},
        {"word as timer", room_case([](RoomArgs& a) { a.p2timer = "ten"; }), 400},
        {"huge turn", room_case([](RoomArgs& a) { a.turn = "9999999999"; }), 400},
        // The seat-2 exchange and the host's computer seats
        {"host timer of no form", room_case([](RoomArgs& a) { a.p1timer = "130"; }), 400},
        {"host timer with seat 5", room_case([](RoomArgs& a) { a.p1timer = "510"; }), 400},
        {"deal end with loser 5", room_case([](RoomArgs& a) { a.p1timer = "520"; }), 400},
        {"deal end with others 8", room_case([](RoomArgs& a) { a.p1timer = "8120"; }), 400},
        {"deal end with away seat 6", room_case([](RoomArgs& a) { a.p1timer = "6004120"; }), 400},
        {"guest timer with card 53", room_case([](RoomArgs& a) { a.p2timer = "53"; }), 400},
        {"lowercase seat name", room_case([](RoomArgs& a) { a.more = "&p3name=babbu"; }), 400},
        {"seat name too long", room_case([](RoomArgs& a) { a.more = "&p4name=ABCDEFGHIJK"; }), 400},
        {"sql in seat name", room_case([](RoomArgs& a) { a.more = "&p3name=A%27--"; }), 400},
        {"duplicate seat name", room_case([](RoomArgs& a) { a.more = "&p3name=A&p3name=B"; }), 400},
        // The faces of the host and its computer seats: whole numbers 0 to 108
        {"face past the sheet", room_case([](RoomArgs& a) { a.more = "&p3face=30&p1face=109"; }), 400},
        {"negative face", room_case([](RoomArgs& a) { a.more = "&p3face=-1"; }), 400},
        {"fraction face", room_case([](RoomArgs& a) { a.more = "&p4face=12.5"; }), 400},
        {"word as face", room_case([](RoomArgs& a) { a.more = "&p4face=BABBU"; }), 400},
        {"empty face", room_case([](RoomArgs& a) { a.more = "&p1face="; }), 400},
        {"sql in face", room_case([](RoomArgs& a) { a.more = "&p1face=1%27--"; }), 400},
        {"duplicate face", room_case([](RoomArgs& a) { a.more = "&p1face=1&p1face=2"; }), 400},
        {"face of seat 2", room_case([](RoomArgs& a) { a.more = "&p2face=5"; }), 400},
        {"duplicate room key", good_room + "&roomname=KJHGFD", 400},
    };
}

}  // namespace

// The parameter picks the backend that LocalServer is built with, so each test body runs once per
// entry of kBackends and must hold for all of them alike.
class Validation : public ::testing::TestWithParam<Backend> {};
INSTANTIATE_TEST_SUITE_P(Backends, Validation, kBackends, backend_name);

TEST_P(Validation, HostileRequestsAreRejectedAndChangeNothing) {
    LocalServer s(GetParam());
    // One player and one room exist; every case aims at them.
    ASSERT_EQ(s.get(world({"500", kAnna, "3", "20"})).status, 200);
    ASSERT_EQ(s.get(post({"10", "KJHGFD", "0", "0", "ANNA", ""})).status, 200);
    // A score of 0 with an empty name serves as a plain read. It is repeated after each case, and
    // the player count of 1 at the end confirms that it adds nobody.
    const std::string world_before = s.get(world({"0", ""})).body;
    const std::string room_before = s.get(pull_room("KJHGFD")).body;
    // Proves that the snapshots really hold the two rows. Without this, two equal error answers
    // would satisfy the comparisons in the loop.
    ASSERT_EQ(row(world_before, "name", 0), kAnna);
    ASSERT_EQ(row(room_before, "p1name", 0), "ANNA");

    for (const auto& c : hostile_cases()) {
        SCOPED_TRACE(c.what + ": " + c.url);
        // The bad request and both reads after it go through this one client, and the next case
        // starts with a new one.
        Client fresh(s.port());  // a rejected request must not cost the next one its connection
        auto r = fresh.get(c.url);
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_EQ(split(r.body, "success"), "0");
        EXPECT_NE(split(r.body, "error"), "");
        // Comparing inside the loop, not once at the end, lets the trace name the case that
        // changed something.
        EXPECT_EQ(fresh.get(world({"0", ""})).body, world_before);
        EXPECT_EQ(fresh.get(pull_room("KJHGFD")).body, room_before);
    }
    // The counts come straight from storage and catch what the two reads cannot show. If the room
    // "ABCDEFGHIJK" were accepted, the answer for KJHGFD would stay the same, but the room count
    // would be 2.
    EXPECT_EQ(s.storage.player_count(), 1);
    EXPECT_EQ(s.storage.room_count(), 1);
}

// Counterpart to the encoded quote above: %27 is refused and %2D accepted, so what matters is the
// decoded character and not the use of an escape.
TEST_P(Validation, EscapedSafeCharactersAreDecodedAndAccepted) {
    LocalServer s(GetParam());
    // The client escapes anything unusual; an escaped "-" is still a "-".
    auto r = s.get(world({"250", "ANNA%2D%2D%2D%2D%2D%2DABCD1234", "3", "20"}));
    ASSERT_EQ(r.status, 200) << r.body;
    // The name comes back in its decoded form, equal to the plain spelling.
    EXPECT_EQ(row(r.body, "name", 0), kAnna);
    EXPECT_EQ(row(r.body, "score", 0), "250");
}

TEST_P(Validation, UnknownPathsAndMethods) {
    LocalServer s(GetParam());
    // Takes everything from the "?" on out of a well-formed request. With a valid query behind
    // them, the wrong paths can only fail because of the path.
    const std::string query = world({"1", kAnna}).substr(world({"1", kAnna}).find('?'));
    // Paths are matched literally. The dot segments would lead to the real script if they were
    // resolved, and the lowercase base would match if case were ignored; both must give 404.
    const std::vector<Case> cases = {
        {"root", "/", 404},
        {"base only", "/Tamzel/", 404},
        {"unknown script", "/Tamzel/other.php" + query, 404},
        {"other case", "/tamzel/Tamzel_Submit_World_200.php" + query, 404},
        {"trailing path", "/Tamzel/Tamzel_Submit_World_200.php/x" + query, 404},
        {"dot segments", "/Tamzel/../Tamzel/Tamzel_Submit_World_200.php" + query, 404},
    };
    Client c(s.port());
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto r = c.get(k.url);
        EXPECT_EQ(r.status, k.status);
        EXPECT_EQ(split(r.body, "success"), "0");
    }
    // The URL is one that a GET would be answered for, so the 405 depends on the method alone.
    auto r = c.request(boost::beast::http::verb::delete_, world({"1", kAnna}));
    EXPECT_EQ(r.status, 405);
    // The queries carry a valid score for ANNA, so a path matched too loosely, or a DELETE handled
    // like a GET, would leave a player here.
    EXPECT_EQ(s.storage.player_count(), 0);
}
