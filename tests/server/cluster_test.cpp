// Several front ends on one PostgreSQL database.

#include "support.h"

#include "pg_storage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

using namespace tamzel::server;
using namespace tamzel::server::test;

namespace {

// Checks that game servers sharing one PostgreSQL database act as one, even when their requests
// race, one of them is killed or the schema is older or newer than the code. Races run between two
// front ends inside the test process, whose clocks can be set; the kill test needs real server
// processes. State that must hold in the database itself is read through connections of the test's
// own. A front end may answer from a list kept for a second, so tests move both clocks on before
// they expect equal answers.
std::int64_t query_number(const std::string& url, const std::string& sql) {
    pqxx::connection c(url);
    return pqxx::nontransaction(c).exec(sql)[0][0].as<std::int64_t>();
}

// Two in-process front ends on one fresh database, each with its own clock,
// pool and list cache.
struct TwoFrontEnds {
    std::shared_ptr<TestDatabase> db = std::make_shared<TestDatabase>(Backend::Postgres);
    LocalServer a{db};
    LocalServer b{db};

    // Both move together: with one clock behind, the two would be serving different seconds, or
    // different days, of the same data.
    void set_clocks(std::int64_t t) {
        a.clock.set(t);
        b.clock.set(t);
    }
};

std::string submit(LocalServer& s, const std::string& name, int total, int today) {
    auto r = s.get(world({std::to_string(total), name, "3", std::to_string(today)}));
    EXPECT_EQ(r.status, 200) << r.body;
    return r.body;
}

// The row of `name` in a list answer, as "total/today/yesterday", or "".
std::string row_of(const std::string& body, const std::string& name) {
    for (int i = 0; i < kListRows; ++i)
        if (row(body, "name", i) == name)
            return row(body, "score", i) + "/" + row(body, "todayscore", i) + "/" + row(body, "yesterdayscore", i);
    return "";
}

}  // namespace

TEST(PostgresFrontEnds, APlayerThroughBothSeesItsOwnWriteAndOthersWithinASecond) {
    TwoFrontEnds f;
    const auto anna = stored("ANNA"), bert = stored("BERT");
    // A's list is read, and kept, before B's writes.
    submit(f.a, anna, 100, 10);
    EXPECT_EQ(row_of(submit(f.b, anna, 200, 20), anna), "200/20/0") << "the write the request carried";
    submit(f.b, bert, 300, 30);
    EXPECT_EQ(row_of(submit(f.a, anna, 250, 25), anna), "250/25/0") << "the own write, whatever A had kept";

    // Within the second A may still answer its own list for Bert; one
    // second on, both front ends answer the same list.
    f.set_clocks(kNoon + 1);
    const auto from_a = f.a.get(world({"0", ""})).body, from_b = f.b.get(world({"0", ""})).body;
    EXPECT_EQ(row_of(from_a, bert), "300/30/0");
    EXPECT_EQ(row_of(from_a, anna), "250/25/0");
    EXPECT_EQ(from_a, from_b);
    // The today list of the other front end too.
    EXPECT_EQ(row(f.b.get(today({"0", ""})).body, "name", 0), bert);
}

TEST(PostgresFrontEnds, TwoGuestsRacingForOneRoomOnlyOneGetsIt) {
    TwoFrontEnds f;
    constexpr int kRooms = 40;
    for (int round = 0; round < kRooms; ++round) {
        // Each round takes a new room: round 0 is ROOMAA, 25 is ROOMZA, 26 is ROOMAB, 39 is
        // ROOMNB. A repeated code would meet a room whose guest place is taken.
        const std::string code = "ROOM" + std::string(1, static_cast<char>('A' + round % 26)) +
                                 std::string(1, static_cast<char>('A' + round / 26));
        ASSERT_EQ(f.a.get(post({"10", code, "0", "0", "ANNA", ""})).status, 200);
        std::string got_a, got_b;
        // Each thread makes its client first and then waits for the other, so that the two posts
        // leave as close together as possible and really compete for the place.
        std::barrier start(2);
        std::thread guest_a([&] {
            Client c(f.a.port());
            start.arrive_and_wait();
            got_a = row(c.get(post({"10", code, "0", "0", "ANNA", "BERT"})).body, "p2name", 0);
        });
        std::thread guest_b([&] {
            Client c(f.b.port());
            start.arrive_and_wait();
            got_b = row(c.get(post({"10", code, "0", "0", "ANNA", "CARL"})).body, "p2name", 0);
        });
        guest_a.join();
        guest_b.join();
        SCOPED_TRACE(code);
        EXPECT_TRUE(got_a == "BERT" || got_a == "CARL") << got_a;
        EXPECT_EQ(got_a, got_b) << "both guests are told the one who got the place";
        EXPECT_EQ(row(f.b.get(pull_room(code)).body, "p2name", 0), got_a);
        // The host posts with the guest's name empty; that must not free the place again.
        EXPECT_EQ(row(f.a.get(post({"10", code, "0", "1", "ANNA", ""})).body, "p2name", 0), got_a)
            << "the host's next post keeps that guest";
    }
}

TEST(PostgresFrontEnds, MidnightCrossedOnBothAtOnceRollsOverOnce) {
    TwoFrontEnds f;
    const std::int64_t midnight = (utc_day(kNoon) + 1) * kDay;
    // Has to fit within kListRows: row_of looks no further, and a player beyond it would come back
    // as an empty row.
    constexpr int kPlayers = 40;
    auto name = [](int i) { return stored("P", std::to_string(10000000 + i)); };
    for (int i = 0; i < kPlayers; ++i) submit(i % 2 ? f.a : f.b, name(i), 1000 + i, 10 + i);

    for (int crossing = 0; crossing < 2; ++crossing) {
        const std::int64_t t = midnight + crossing * kDay;
        f.set_clocks(t);
        // Both front ends meet the new day with requests at once: list
        // reads and, for half the players, the first game of the day.
        std::barrier start(8);
        std::vector<std::thread> load;
        for (int k = 0; k < 8; ++k)
            load.emplace_back([&, k] {
                LocalServer& s = k % 2 ? f.a : f.b;
                Client c(s.port());
                start.arrive_and_wait();
                // Thread k takes players k, k + 8, k + 16 and so on, so each player has one
                // thread. Those whose i is a multiple of 4 play, ten of the 40; the rest only
                // read, and so keep their old totals.
                for (int i = k; i < kPlayers; i += 8) {
                    if (i % 4 == 0) c.get(world({std::to_string(2000 + i), name(i), "3", "1"}));
                    c.get(yesterday({"0", name(i)}));
                }
            });
        for (auto& th : load) th.join();

        // The roll-over runs beside the requests, which never wait for it.
        const std::string url = f.db->url(), d = std::to_string(utc_day(t));
        // Waits up to about 10 s for the day's row. The count that follows must be exactly 1
        // although two servers crossed midnight together, and by then no scored player may be left
        // on an earlier day.
        for (int i = 0; i < 500 && query_number(url, "SELECT count(*) FROM rollovers WHERE day = " + d) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(query_number(url, "SELECT count(*) FROM rollovers WHERE day = " + d), 1);
        EXPECT_EQ(query_number(url, "SELECT count(*) FROM players WHERE day < " + d + " AND today + yesterday > 0"), 0)
            << "every record with scores moved onto the new day";
        f.set_clocks(t + 1);  // past the second the lists were kept for
        for (LocalServer* s : {&f.a, &f.b}) {
            const auto body = s->get(world({"0", ""})).body;
            for (int i = 0; i < kPlayers; ++i) {
                SCOPED_TRACE(name(i) + " on crossing " + std::to_string(crossing));
                // On the first new day every player's last day is yesterday; on
                // the second only those who played on the first new day.
                const int total = i % 4 == 0 ? 2000 + i : 1000 + i;
                const int today_score = i % 4 == 0 ? 1 : 0;
                // Player 4 reads 2004/1/14 after the first midnight and 2004/1/1 after the second;
                // player 5, who never plays again, reads 1005/0/15 and then 1005/0/0.
                const int yesterday_score = crossing == 0 ? 10 + i : (i % 4 == 0 ? 1 : 0);
                EXPECT_EQ(row_of(body, name(i)), std::to_string(total) + "/" + std::to_string(today_score) + "/" +
                                                     std::to_string(yesterday_score));
            }
        }
    }
}

TEST(PostgresSchema, CreatedWithItsVersionMigratedFromAnOlderOneAndANewerOneRefused) {
    TestDatabase db(Backend::Postgres);
    { PgStorage first(db.url()); }
    PgStorage second(db.url());  // a second front end finds the schema in place
    EXPECT_EQ(query_number(db.url(), "SELECT version FROM schema_version"), PgStorage::schema_version());
    EXPECT_EQ(query_number(db.url(), "SELECT count(*) FROM schema_version"), 1);

    // A database of four versions before gets the steps after it.
    {
        // Undoes the last four schema steps by hand. The drops and the 4 belong together: a step
        // added to the schema shifts which four are the last, and both have to change with it.
        pqxx::connection c(db.url());
        pqxx::nontransaction(c).exec("ALTER TABLE players DROP COLUMN credit_at, DROP COLUMN bounded");
        pqxx::nontransaction(c).exec("ALTER TABLE rooms DROP COLUMN p3name, DROP COLUMN p4name");
        pqxx::nontransaction(c).exec("ALTER TABLE rooms DROP COLUMN p1face, DROP COLUMN p3face, DROP COLUMN p4face");
        // CASCADE also removes the triggers that call these functions; the check for three
        // triggers below shows that migration puts them back.
        pqxx::nontransaction(c).exec("DROP FUNCTION rooms_count_change, rooms_tell CASCADE");
        pqxx::nontransaction(c).exec("ALTER TABLE rooms DROP COLUMN seq, DROP COLUMN rev");
        pqxx::nontransaction(c).exec("UPDATE schema_version SET version = version - 4");
    }
    { PgStorage older(db.url()); }
    EXPECT_EQ(query_number(db.url(), "SELECT version FROM schema_version"), PgStorage::schema_version());
    EXPECT_EQ(query_number(db.url(), "SELECT count(*) FROM information_schema.columns WHERE table_name = 'players' "
                                     "AND column_name IN ('credit_at', 'bounded')"),
              2);
    EXPECT_EQ(query_number(db.url(), "SELECT count(*) FROM information_schema.columns WHERE table_name = 'rooms' "
                                     "AND column_name IN ('p3name', 'p4name', 'p1face', 'p3face', 'p4face', 'seq', 'rev')"),
              7);
    EXPECT_EQ(query_number(db.url(), "SELECT count(*) FROM pg_trigger WHERE tgname LIKE 'rooms_%'"), 3);

    // RETURNING is what lets query_number run an update: it reads the first row of the result, and
    // a plain UPDATE has none.
    query_number(db.url(), "UPDATE schema_version SET version = version + 1 RETURNING version");
    try {
        PgStorage newer(db.url());
        ADD_FAILURE() << "a schema newer than the server's was used";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("newer than this server"), std::string::npos) << e.what();
    }
}

TEST(PostgresFrontEnds, KillingOneOfTwoUnderLoadLosesNoAcknowledgedWrite) {
    TestDatabase db(Backend::Postgres);
    std::mutex mu;
    std::set<int> acknowledged;
    ServerProcess survivor(db.url());
    // Each request takes its own number, so no two threads write the same player and a stored
    // total can be traced to the one reply that acknowledged it.
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::atomic<int> after_kill{0};
    std::atomic<bool> killed{false};
    {
        ServerProcess victim(db.url());
        std::vector<std::thread> load;
        for (int t = 0; t < 8; ++t)
            load.emplace_back([&, t] {
                try {
                    Client c(t % 2 ? victim.port() : survivor.port());
                    while (!stop) {
                        const int i = next++;
                        auto r = c.get(world({std::to_string(1000 + i), load_name(i), "2", "7"}));
                        if (r.status != 200) continue;
                        std::lock_guard lock(mu);
                        acknowledged.insert(i);
                        if (killed) ++after_kill;
                    }
                } catch (const std::exception&) {
                    // The victim's connections die with it.
                }
            });
        // The condition is checked under the lock because the load threads insert into the set;
        // the lock is let go before yielding, or they could not move on.
        auto wait_for = [&](auto done) {
            while (true) {
                {
                    std::lock_guard lock(mu);
                    if (done()) return;
                }
                std::this_thread::yield();
            }
        };
        wait_for([&] { return acknowledged.size() >= 1000; });
        // SIGKILL cannot be caught, so the victim gets no chance to finish pending writes: what it
        // answered with 200 must already be in the database.
        const int status = victim.signal_and_wait(SIGKILL);
        killed = true;
        ASSERT_TRUE(WIFSIGNALED(status));
        wait_for([&] { return after_kill >= 200; });  // the survivor goes on serving
        // All load threads end here, before the victim object goes and before the set is read
        // without the lock.
        stop = true;
        for (auto& th : load) th.join();
    }

    PgStorage reader(db.url());
    // The servers here ran as processes of their own, whose clock the test does not set, so the
    // day comes from the system clock.
    const std::int64_t day = utc_day(SystemClock().now());
    EXPECT_GE(reader.player_count(), static_cast<std::int64_t>(acknowledged.size()));
    for (int i : acknowledged) {
        auto p = reader.find_player(load_name(i), day);
        ASSERT_TRUE(p.has_value()) << load_name(i);
        EXPECT_EQ(p->total, 1000 + i);
    }
}

// A pull held on one front end is answered by a post through another: the database tells every
// front end of the change.
TEST(PostgresFrontEnds, APostOnOneFrontEndAnswersThePullHeldOnTheOther) {
    TwoFrontEnds f;
    std::string map(52, '1');
    // The pull names the revision it has already seen, so it has nothing to answer until the room
    // changes.
    const std::string seen = row(f.a.get(post({"10", "ACROSS", "0", "0", "ANNA", "", map})).body, "rev", 0);
    std::string got;
    std::thread friend_device([&] {
        Client c(f.a.port());
        got = c.get(pull({"0", "ACROSS", "0", "0", "", "BERT", "", "&wait=20&rev=" + seen})).body;
    });
    while (f.a.service.held_pulls() != 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Reached only once A holds the pull; posting earlier would let it be answered at once and the
    // notice through the database would go untested.
    map[0] = '0';
    ASSERT_EQ(f.b.get(post({"10", "ACROSS", "0", "0", "ANNA", "", map})).status, 200);
    friend_device.join();
    EXPECT_EQ(row(got, "map", 0), map);
}
