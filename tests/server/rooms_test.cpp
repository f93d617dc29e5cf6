#include "support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <thread>

using namespace tamzel::server;
using namespace tamzel::server::test;

namespace {

struct RoomRow {
    std::string name, p1name, p2name, map, turn, p1timer, p3name, p4name;
    std::array<std::string, 3> faces;  // p1face, p3face, p4face
};

RoomRow room0(const std::string& body) {
    return {row(body, "roomname", 0), row(body, "p1name", 0), row(body, "p2name", 0),
            row(body, "map", 0),      row(body, "turn", 0),   row(body, "p1timer", 0),
            row(body, "p3name", 0),   row(body, "p4name", 0),
            {row(body, "p1face", 0), row(body, "p3face", 0), row(body, "p4face", 0)}};
}

std::string dealt_map() {
    std::string m;
    for (int i = 0; i < 52; ++i) m += static_cast<char>('1' + i / 13);
    return m;
}

}  // namespace

class Rooms : public ::testing::TestWithParam<Backend> {};
INSTANTIATE_TEST_SUITE_P(Backends, Rooms, kBackends, backend_name);

TEST_P(Rooms, HostAndGuestMeetAndTheGuestStays) {
    LocalServer s(GetParam());
    const std::string boot(52, '0');

    // Another lobby is open at the same time; nobody may see its code.
    ASSERT_EQ(s.get(post({"10", "WXYZUV", "0", "0", "OTHER", ""})).status, 200);

    // The host opens the room.
    auto r = room0(s.get(post({"10", "KJHGFD", "0", "0", "ANNA", "", boot})).body);
    EXPECT_EQ(r.name, "KJHGFD");
    EXPECT_EQ(r.p1name, "ANNA");
    EXPECT_EQ(r.p2name, "");

    // The friend types the code and pulls until the room shows up free.
    auto body = s.get(pull({"0", "KJHGFD", "0", "0", "", "BERT", ""})).body;
    EXPECT_EQ(split(body, "success"), "1");
    EXPECT_EQ(room0(body).name, "KJHGFD");
    EXPECT_EQ(room0(body).p2name, "");
    EXPECT_EQ(row(body, "roomname", 1), "") << "only the room asked for";

    // The friend posts itself in with the host's name as host.
    r = room0(s.get(post({"10", "KJHGFD", "0", "0", "ANNA", "BERT", boot})).body);
    EXPECT_EQ(r.p2name, "BERT");

    // The host keeps posting with an empty guest name: the guest stays, the map moves on.
    r = room0(s.get(post({"10", "KJHGFD", "0", "3", "ANNA", "", dealt_map()})).body);
    EXPECT_EQ(r.p1name, "ANNA");
    EXPECT_EQ(r.p2name, "BERT");
    EXPECT_EQ(r.map, dealt_map());
    EXPECT_EQ(r.turn, "3");

    // A third device cannot take the place, nor change the host's table.
    r = room0(s.get(post({"10", "KJHGFD", "0", "0", "ANNA", "CARL", boot})).body);
    EXPECT_EQ(r.p2name, "BERT");
    EXPECT_EQ(r.map, dealt_map());

    // The friend at the table pulls with an empty map and sees the host's.
    r = room0(s.get(pull({"0", "KJHGFD", "0", "0", "ANNA", "BERT", ""})).body);
    EXPECT_EQ(r.p2name, "BERT");
    EXPECT_EQ(r.map, dealt_map());

    // A code nobody opened answers no room.
    body = s.get(pull({"0", "NOSUCH", "0", "0", "", "BERT", ""})).body;
    EXPECT_EQ(split(body, "success"), "1");
    EXPECT_EQ(row(body, "roomname", 0), "");
}

TEST_P(Rooms, ARoomExpiresThirtyMinutesAfterItsLastPost) {
    LocalServer s(GetParam());
    ASSERT_EQ(s.get(post({"10", "ROOMA", "0", "0", "ANNA", ""})).status, 200);
    ASSERT_EQ(s.get(post({"10", "ROOMB", "0", "0", "BERT", ""})).status, 200);

    s.clock.advance(20 * 60);
    // Pulls do not keep a room alive; posts do.
    EXPECT_EQ(room0(s.get(pull_room("ROOMA")).body).name, "ROOMA");
    ASSERT_EQ(s.get(post({"10", "ROOMB", "0", "0", "BERT", ""})).status, 200);

    s.clock.advance(10 * 60 + 1);
    EXPECT_EQ(room0(s.get(pull_room("ROOMA")).body).name, "") << "silent for 30 minutes";
    EXPECT_EQ(room0(s.get(pull_room("ROOMB")).body).name, "ROOMB");

    // A post under an expired code starts a fresh room, without the old guest.
    ASSERT_EQ(s.get(post({"10", "ROOMC", "0", "0", "CARL", ""})).status, 200);
    ASSERT_EQ(s.get(post({"10", "ROOMC", "0", "0", "CARL", "DORA"})).status, 200);
    s.clock.advance(31 * 60);
    auto r = room0(s.get(post({"10", "ROOMC", "0", "0", "EMIL", ""})).body);
    EXPECT_EQ(r.p1name, "EMIL");
    EXPECT_EQ(r.p2name, "");
    EXPECT_EQ(s.storage.room_count(), 1) << "expired rooms are removed, not only hidden";
}

TEST_P(Rooms, AnEmptyRoomNameAnswersNoRoomAndStoresNothing) {
    LocalServer s(GetParam());
    for (const auto& url : {post({"10", "", "0", "0", "ANNA", ""}), pull_room("")}) {
        auto r = s.get(url);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(split(r.body, "success"), "1");
        EXPECT_EQ(row(r.body, "roomname", 0), "");
    }
    EXPECT_EQ(s.storage.room_count(), 0);
}

TEST_P(Rooms, TheHostsComputerSeatsAndTheDealsEndReachTheGuest) {
    LocalServer s(GetParam());
    const std::string boot(52, '0');
    ASSERT_EQ(s.get(post({"10", "KJHGFD", "0", "0", "ANNA", "", boot})).status, 200);
    ASSERT_EQ(s.get(post({"10", "KJHGFD", "0", "0", "ANNA", "BERT", boot})).status, 200);

    // The host's table names its computer seats and gives its faces; a guest cannot change them,
    // and a host post without them (as from the lobby) keeps them.
    const std::array<std::string, 3> faces = {"0", "30", "108"};
    auto r = room0(s.get(post({"10", "KJHGFD", "0", "2", "ANNA", "", boot,
                               "&p3name=BABBU&p4name=RAJ2&p1face=0&p3face=030&p4face=108"}))
                       .body);
    EXPECT_EQ(r.p3name, "BABBU");
    EXPECT_EQ(r.p4name, "RAJ2");
    EXPECT_EQ(r.faces, faces) << "the faces are answered as plain numbers";
    r = room0(s.get(post({"10", "KJHGFD", "5", "0", "ANNA", "BERT", boot, "&p3name=MALLORY&p1face=5"})).body);
    EXPECT_EQ(r.p3name, "BABBU");
    EXPECT_EQ(r.faces, faces);
    r = room0(s.get(post({"210", "KJHGFD", "0", "2", "ANNA", "", boot})).body);
    EXPECT_EQ(r.p3name, "BABBU");
    EXPECT_EQ(r.p4name, "RAJ2");
    EXPECT_EQ(r.faces, faces);
    r = room0(s.get(pull_room("KJHGFD")).body);
    EXPECT_EQ(r.p3name, "BABBU");
    EXPECT_EQ(r.p4name, "RAJ2");
    EXPECT_EQ(r.faces, faces);
    // A face off the sheet is refused by name and changes nothing.
    auto bad = s.get(post({"10", "KJHGFD", "0", "2", "ANNA", "", boot, "&p1face=7&p3face=109"}));
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(split(bad.body, "error"), "bad p3face");
    EXPECT_EQ(room0(s.get(pull_room("KJHGFD")).body).faces, faces);

    // The deal's end: loser 3, all three others in when seat 2 left, away 2, 1, 4; a thola taken,
    // twelve given.
    r = room0(s.get(post({"14127320", "KJHGFD", "0", "12", "ANNA", "", boot})).body);
    EXPECT_EQ(r.p1timer, "14127320");
    EXPECT_EQ(r.turn, "12");
    r = room0(s.get(pull_room("KJHGFD")).body);
    EXPECT_EQ(r.p1timer, "14127320");
}

TEST(SqliteRooms, ADatabaseFromBeforeTheSeatNamesKeepsItsRoomsAndGainsTheNamesAndFaces) {
    auto db = std::make_shared<TestDatabase>(Backend::Sqlite);
    {
        sqlite3* c = nullptr;
        ASSERT_EQ(sqlite3_open(db->url().c_str(), &c), SQLITE_OK);
        const std::string old = "CREATE TABLE rooms(name TEXT PRIMARY KEY, p1name TEXT NOT NULL, p2name TEXT NOT NULL, "
                          "map TEXT NOT NULL, p1timer INTEGER NOT NULL, p2timer INTEGER NOT NULL, "
                          "turn INTEGER NOT NULL, updated INTEGER NOT NULL) WITHOUT ROWID;"
                                "INSERT INTO rooms VALUES('KJHGFD', 'ANNA', 'BERT', '', 10, 0, 0, " +
                                std::to_string(kNoon) + ");";
        EXPECT_EQ(sqlite3_exec(c, old.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(c);
        sqlite3_close(c);
    }
    LocalServer s(db);
    auto r = room0(s.get(pull_room("KJHGFD")).body);
    EXPECT_EQ(r.p1name, "ANNA");
    EXPECT_EQ(r.p2name, "BERT");
    EXPECT_EQ(r.p3name, "");
    r = room0(s.get(post({"10", "KJHGFD", "0", "0", "ANNA", "", "", "&p3name=BABBU&p4name=BALLU&p4face=17"})).body);
    EXPECT_EQ(r.p2name, "BERT");
    EXPECT_EQ(r.p4name, "BALLU");
    EXPECT_EQ(r.faces[2], "17");
}

namespace {
std::string host_post(const std::string& code, const std::string& map, const std::string& seq, const std::string& turn = "0") {
    RoomArgs a{"10", code, "0", turn, "ANNA", "", map};
    if (!seq.empty()) a.more = "&seq=" + seq;
    return post(a);
}
std::string held_pull(const std::string& code, const std::string& rev, int wait = 20) {
    RoomArgs a{"0", code, "0", "0", "", "BERT", ""};
    a.more = "&wait=" + std::to_string(wait) + "&rev=" + rev;
    return pull(a);
}
std::string played_map(int card) {
    std::string m = dealt_map();
    m[static_cast<std::size_t>(card)] = '0';
    return m;
}
// Steps until the service holds `n` pulls (a state, not a time: the test ends with its timeout
// if it never comes).
void until_held(LocalServer& s, std::size_t n) {
    while (s.service.held_pulls() != n) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
}  // namespace

// The host's posts go out on parallel connections: one overtaken by a later one stores nothing,
// and a device that numbers nothing is stored as before.
TEST_P(Rooms, AHostPostOlderThanTheStoredOneIsNeverStored) {
    LocalServer s(GetParam());
    struct Step {
        const char* what;
        std::string map, seq;
        std::string stored;  // the map answered and then pulled
    };
    // Numbers as a host makes them: seeded from the clock in milliseconds.
    const Step steps[] = {
        {"the first numbered post", played_map(1), "1767355200005", played_map(1)},
        {"an older one, overtaken", played_map(2), "1767355200004", played_map(1)},
        {"the same number again", played_map(3), "1767355200005", played_map(1)},
        {"a newer one", played_map(4), "1767355201000", played_map(4)},
        {"a device that numbers nothing", played_map(5), "", played_map(5)},
        {"and an older number after it still loses", played_map(6), "1767355200999", played_map(5)},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        auto answered = s.get(host_post("SEQSEQ", st.map, st.seq));
        ASSERT_EQ(answered.status, 200) << answered.body;
        EXPECT_EQ(row(answered.body, "map", 0), st.stored);
        EXPECT_EQ(row(s.get(pull_room("SEQSEQ")).body, "map", 0), st.stored);
    }
    EXPECT_EQ(row(s.get(pull_room("SEQSEQ")).body, "seq", 0), "1767355201000");
    // A guest's post carries no number of the host's.
    EXPECT_EQ(s.get(post({"10", "SEQSEQ", "0", "0", "ANNA", "BERT", "", "&seq=9767355201000"})).status, 200);
    EXPECT_EQ(row(s.get(host_post("SEQSEQ", played_map(7), "1767355201001")).body, "map", 0), played_map(7));
    // Past a double's whole numbers is no sequence.
    EXPECT_EQ(s.get(host_post("SEQSEQ", played_map(8), "9007199254740992")).status, 400);
}

// A pull with `wait` is held until its room changes past the change it saw; a post that changes
// nothing leaves it held. Without `wait` (an old device) it is answered at once.
TEST_P(Rooms, AHeldPullIsAnsweredByTheChangeOfItsRoom) {
    LocalServer s(GetParam());
    const std::string seen = row(s.get(host_post("WAITER", dealt_map(), "100")).body, "rev", 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(row(s.get(pull_room("WAITER")).body, "map", 0), dealt_map()) << "the old pull, at once";
    EXPECT_EQ(row(s.get(held_pull("WAITER", "0")).body, "map", 0), dealt_map())
        << "a pull that saw an older change is answered at once";

    std::string got;
    std::thread friend_device([&] {
        Client c(s.port());
        got = c.get(held_pull("WAITER", seen)).body;
    });
    until_held(s, 1);
    // The host's beat: the same table again changes nothing.
    s.get(host_post("WAITER", dealt_map(), "101"));
    EXPECT_EQ(s.service.held_pulls(), 1u) << "a post that changed nothing woke the pull";
    s.get(host_post("WAITER", played_map(9), "102"));
    friend_device.join();
    EXPECT_EQ(row(got, "map", 0), played_map(9));
    EXPECT_NE(row(got, "rev", 0), seen);
    EXPECT_EQ(s.service.held_pulls(), 0u);
}
