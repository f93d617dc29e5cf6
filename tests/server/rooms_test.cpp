#include "support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tamzel::server;
using namespace tamzel::server::test;

namespace {

struct RoomRow {
    std::string name, p1name, p2name, map, turn, p1timer, p3name, p4name;
};

RoomRow room0(const std::string& body) {
    return {row(body, "roomname", 0), row(body, "p1name", 0), row(body, "p2name", 0),
            row(body, "map", 0),      row(body, "turn", 0),   row(body, "p1timer", 0),
            row(body, "p3name", 0),   row(body, "p4name", 0)};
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

    // The host's table names its computer seats; a guest cannot rename them, and a host post
    // without them (as from the lobby) keeps them.
    auto r = room0(s.get(post({"10", "KJHGFD", "0", "2", "ANNA", "", boot, "&p3name=BABBU&p4name=RAJ2"})).body);
    EXPECT_EQ(r.p3name, "BABBU");
    EXPECT_EQ(r.p4name, "RAJ2");
    r = room0(s.get(post({"10", "KJHGFD", "5", "0", "ANNA", "BERT", boot, "&p3name=MALLORY"})).body);
    EXPECT_EQ(r.p3name, "BABBU");
    r = room0(s.get(post({"210", "KJHGFD", "0", "2", "ANNA", "", boot})).body);
    EXPECT_EQ(r.p3name, "BABBU");
    EXPECT_EQ(r.p4name, "RAJ2");
    r = room0(s.get(pull_room("KJHGFD")).body);
    EXPECT_EQ(r.p3name, "BABBU");
    EXPECT_EQ(r.p4name, "RAJ2");

    // The deal's end: loser 3, all three others in when seat 2 left, away 2, 1, 4; a thola taken,
    // twelve given.
    r = room0(s.get(post({"14127320", "KJHGFD", "0", "12", "ANNA", "", boot})).body);
    EXPECT_EQ(r.p1timer, "14127320");
    EXPECT_EQ(r.turn, "12");
    r = room0(s.get(pull_room("KJHGFD")).body);
    EXPECT_EQ(r.p1timer, "14127320");
}

TEST(SqliteRooms, ADatabaseFromBeforeTheSeatNamesKeepsItsRoomsAndGainsTheNames) {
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
    r = room0(s.get(post({"10", "KJHGFD", "0", "0", "ANNA", "", "", "&p3name=BABBU&p4name=BALLU"})).body);
    EXPECT_EQ(r.p2name, "BERT");
    EXPECT_EQ(r.p4name, "BALLU");
}
