/*
 * Exercises the score scripts' ranking, day change and stored records, with the TEST_P cases run
 * once on SQLite and once on PostgreSQL. A typical test submits players through signed URLs,
 * requests a list and reads the answer back through its numbered tags; large player sets are
 * written straight to storage instead. Each of those tests builds its own database, so none sees
 * another's players. Time moves only when a test sets the manual clock, which is how one day's
 * scores become the next day's yesterday.
 */
#include "support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace tamzel::server;
using namespace tamzel::server::test;

namespace {

struct Row {
    std::string name, score, today, yesterday, photo;
};

// Reads rows from index 0 until both name and score are empty. A row with just one of them still
// counts, so a nameless row shows up in the size instead of ending the list early.
std::vector<Row> rows(const std::string& body) {
    std::vector<Row> out;
    for (int i = 0; !row(body, "name", i).empty() || !row(body, "score", i).empty(); ++i)
        out.push_back({row(body, "name", i), row(body, "score", i), row(body, "todayscore", i),
                       row(body, "yesterdayscore", i), row(body, "photo", i)});
    return out;
}

// Submits a total and today's score as the world screen does.
void play(LocalServer& s, const std::string& name, int total, int today, const std::string& photo = "3") {
    // Filled by position as score, name, photo, today; yesterday and version keep their defaults.
    auto r = s.get(world({std::to_string(total), name, photo, std::to_string(today)}));
    // A failed ASSERT leaves only this helper. The calling test is marked failed but carries on
    // with its next line.
    ASSERT_EQ(r.status, 200) << r.body;
    ASSERT_EQ(split(r.body, "success"), "1");
}

}  // namespace

class Scores : public ::testing::TestWithParam<Backend> {};
INSTANTIATE_TEST_SUITE_P(Backends, Scores, kBackends, backend_name);

TEST(Digest, IsMd5HexOfSecondThenFirstValueThenSalt) {
    EXPECT_EQ(md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    // The URL helpers sign with request_digest themselves, so the expected digest is written out
    // here instead of being computed the same way.
    EXPECT_EQ(request_digest("ABCD------ABCD1234", "100", "k7q2m9x4tz1p"), "2c94b8f86cfabfe0ef692683126f9019");
}

TEST_P(Scores, WorldListRanksByTotalThenNameWithAllFields) {
    LocalServer s(GetParam());
    // CARL is stored before BERT and has more points today (20 against 10), so neither storing
    // order nor today's score can explain BERT coming first at 700.
    play(s, stored("CARL"), 700, 20, "37.12");
    play(s, stored("ANNA"), 900, 50, "108");
    play(s, stored("BERT"), 700, 10, "0");
    auto body = s.get(world({"0", stored("DORA")})).body;
    auto got = rows(body);
    // Must stop the test on a mismatch, because the lines below index got[0] to got[2].
    ASSERT_EQ(got.size(), 3u) << body;
    EXPECT_EQ(got[0].name, stored("ANNA"));
    EXPECT_EQ(got[0].score, "900");
    EXPECT_EQ(got[0].today, "50");
    EXPECT_EQ(got[0].yesterday, "0");
    EXPECT_EQ(got[0].photo, "108");
    // Equal totals keep one order: by name.
    EXPECT_EQ(got[1].name, stored("BERT"));
    EXPECT_EQ(got[2].name, stored("CARL"));
    EXPECT_EQ(got[2].photo, "37.12");
    // Asking for the list with score 0 stored nobody.
    EXPECT_EQ(s.storage.player_count(), 3);
}

TEST_P(Scores, WorldListStopsAt200Rows) {
    LocalServer s(GetParam());
    // Totals run from 1000 to 1204. Row 0 is therefore 1204 and row 199 is 1204 - 199 = 1005; the
    // five lowest, 1000 to 1004, fall off.
    for (int i = 0; i < 205; ++i)
        s.storage.submit({stored("P", std::to_string(10000000 + i)), 1000 + i, 0, 0, "3051a"}, utc_day(kNoon));
    auto body = s.get(world({"0", ""})).body;
    EXPECT_EQ(row(body, "score", 0), "1204");
    EXPECT_EQ(row(body, "score", 199), "1005");
    EXPECT_EQ(row(body, "name", 200), "");
}

TEST_P(Scores, ZeroNeverReplacesAStoredTotal) {
    LocalServer s(GetParam());
    const auto me = stored("EVE");
    play(s, me, 500, 40);
    // The list-only request still carries today's score and the picture.
    auto r = s.get(world({"0", me, "12.5", "45"}));
    EXPECT_EQ(row(r.body, "score", 0), "500");
    EXPECT_EQ(row(r.body, "todayscore", 0), "45");
    EXPECT_EQ(row(r.body, "photo", 0), "12.50");
    r = s.get(today({"0", me, "2", "60"}));
    EXPECT_EQ(row(r.body, "score", 0), "500");
    EXPECT_EQ(row(r.body, "todayscore", 0), "60");
    // A lower total that isn't zero does replace the stored one: 500 becomes 350. The total is the
    // last one sent, not a maximum.
    play(s, me, 350, 60);
    EXPECT_EQ(row(s.get(world({"0", ""})).body, "score", 0), "350");
}

TEST_P(Scores, TodayListIsRankedAndEndsWithAZeroRow) {
    LocalServer s(GetParam());
    play(s, stored("ANNA"), 100, 30);
    play(s, stored("BERT"), 100, 50);
    // With the highest total but no points today, CARL would lead if this list were ranked by
    // total.
    play(s, stored("CARL"), 900, 0);
    auto body = s.get(today({"0", stored("ANNA"), "1", "30"})).body;
    EXPECT_EQ(split(body, "success"), "1");
    EXPECT_EQ(row(body, "name", 0), stored("BERT"));
    EXPECT_EQ(row(body, "todayscore", 0), "50");
    EXPECT_EQ(row(body, "score", 0), "100");
    EXPECT_EQ(row(body, "name", 1), stored("ANNA"));
    // Row 2 follows the two players with points. Only its zero is checked, not whose name it
    // carries.
    EXPECT_EQ(row(body, "todayscore", 2), "0");
    EXPECT_EQ(row(body, "name", 3), "");
}

TEST_P(Scores, APlayerKnownOnlyByTodaysScoreIsListedEverywhere) {
    LocalServer s(GetParam());
  const auto anna = stored("ANNA"), bert = stored("BERT");
  play(s, bert, 500, 20);
  // The today list sends no total: Anna's record starts from today's score alone.
  ASSERT_EQ(split(s.get(today({"0", anna, "4", "35"})).body, "success"), "1");
  auto w = s.get(world({"0", ""})).body;
  EXPECT_EQ(row(w, "name", 1), anna);
  EXPECT_EQ(row(w, "score", 1), "35") << "a total is never below today's score";
  s.clock.set((utc_day(kNoon) + 1) * kDay + 60);
  auto y = s.get(yesterday({"0", anna})).body;
  EXPECT_EQ(row(y, "name", 0), anna);
  EXPECT_NE(row(y, "score", 0), "0") << "the client takes a row by its total";
  EXPECT_EQ(row(y, "yesterdayscore", 0), "35");
}

TEST_P(Scores, MidnightTurnsTodayIntoYesterday) {
    LocalServer s(GetParam());
    const auto anna = stored("ANNA"), bert = stored("BERT");
    // kNoon / kDay is 19792.5, so the day number is 19792 and the next day starts at 19793 * 86400
    // = 1710115200, twelve hours after kNoon.
    const std::int64_t midnight = (utc_day(kNoon) + 1) * kDay;
    play(s, anna, 400, 40);
    play(s, bert, 700, 70);
    EXPECT_EQ(row(s.get(yesterday({"0", anna})).body, "yesterdayscore", 0), "0") << "nobody played the day before";

    s.clock.set(midnight - 1);
    EXPECT_EQ(row(s.get(today({"0", ""})).body, "todayscore", 0), "70") << "still the same UTC day";

    // The exact second of midnight already belongs to the new day. Only the clock moves here; no
    // points are submitted between the two checks.
    s.clock.set(midnight);
    EXPECT_EQ(row(s.get(today({"0", ""})).body, "todayscore", 0), "0") << "a new day starts empty";
    auto y = s.get(yesterday({"0", anna})).body;
    EXPECT_EQ(row(y, "name", 0), bert);
    EXPECT_EQ(row(y, "yesterdayscore", 0), "70");
    EXPECT_EQ(row(y, "name", 1), anna);
    EXPECT_EQ(row(y, "yesterdayscore", 1), "40");
    auto w = s.get(world({"0", ""})).body;
    EXPECT_EQ(row(w, "todayscore", 0), "0");
    EXPECT_EQ(row(w, "yesterdayscore", 0), "70");

    // Anna plays on the new day, Bert does not.
    play(s, anna, 420, 15);
    // Now two days after the first scores: Anna's 15 is yesterday's, while Bert's 70 is too old to
    // count and reads 0.
    s.clock.set(midnight + kDay + 60);
    y = s.get(yesterday({"0", bert})).body;
    EXPECT_EQ(row(y, "name", 0), anna);
    EXPECT_EQ(row(y, "yesterdayscore", 0), "15");
    EXPECT_EQ(row(y, "name", 1), bert) << "the requesting player's own row is always listed";
    EXPECT_EQ(row(y, "yesterdayscore", 1), "0");

    // Three days past that midnight, the latest points (Anna's 15) are older than yesterday, so
    // row 0 shows 0.
    s.clock.set(midnight + 3 * kDay);
    EXPECT_EQ(row(s.get(yesterday({"0", ""})).body, "yesterdayscore", 0), "0");
}

TEST_P(Scores, YesterdayListKeepsTheRequesterAmongTheRowsRead) {
    LocalServer s(GetParam());
    const auto day = utc_day(kNoon);
    for (int i = 0; i < 230; ++i)
        s.storage.submit({stored("P", std::to_string(10000000 + i)), 100, 0, 10 + i, "3051a"}, day - 1);
    const auto me = stored("LATE");
    // One point is below the others' 10 to 239, so by rank alone this player would come 231st.
    s.storage.submit({me, 50, 0, 1, "3051a"}, day - 1);
    auto body = s.get(yesterday({"0", me})).body;
    EXPECT_EQ(row(body, "yesterdayscore", 0), "239") << "row 0 is yesterday's champion";
    bool found = false;
    for (int i = 0; i < kListRows; ++i) found |= row(body, "name", i) == me;
    EXPECT_TRUE(found);
    // The requester's row takes up one of the kListRows places; it isn't added as an extra row.
    EXPECT_EQ(row(body, "name", kListRows), "");
}

TEST_P(Scores, ResetNamesThePlayerOnlyWhenItHasARecord) {
    LocalServer s(GetParam());
    const auto me = stored("FRED");
    // Total and today's score are both zero, so this request leaves no record behind. The next one
    // brings 800 and 25, and its answer names the player.
    auto r = s.get(reset({"0", me, "4", "0"}));
    EXPECT_EQ(split(r.body, "success"), "1");
    EXPECT_EQ(row(r.body, "name", 0), "") << "nothing to reset for an unknown player";

    r = s.get(reset({"800", me, "4", "25"}));
    EXPECT_EQ(row(r.body, "name", 0), me);
    EXPECT_EQ(row(r.body, "score", 0), "800");
    EXPECT_EQ(row(r.body, "todayscore", 0), "25");
}

TEST_P(Scores, VersionCheckAnswersTheConfiguredVersions) {
    // Declared first so that it is destroyed last: the storage closes before its database is
    // dropped, and the service goes before the storage and clock handed to it.
    TestDatabase db(GetParam());
    ManualClock clock(kNoon);
    auto storage = open_storage(db.url());
    Settings settings;
    // Three different values, so an answer that swapped two of them would fail.
    settings.verand = "3052a";
    settings.verios = "3049i";
    settings.vertest = "9";
    Service service(*storage, clock, settings);
    auto name = std::string("TAMZEL");
    auto r = service.handle("/Tamzel/TamzelWorld_VersionCheck.php?score=0&name=TAMZEL&auth=" +
                            request_digest(name, "0", kSalt));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(split(r.body, "success"), "1");
    EXPECT_NE(split(r.body, "score0"), "");
    EXPECT_EQ(split(r.body, "verand0"), "3052a");
    EXPECT_EQ(split(r.body, "verios0"), "3049i");
    EXPECT_EQ(split(r.body, "vertest0"), "9");
}

// Writes arriving together are committed together; each answer must still
// be read after its own write, so it lists the player it stored.
TEST_P(Scores, EveryConcurrentSubmissionIsInItsOwnAnswer) {
    LocalServer s(GetParam());
    constexpr int kClients = 8, kEach = 20;  // 160 players: all fit in the 200 rows
    // Threads only count problems; the checks run on the main thread after the joins.
    std::atomic<int> missing{0}, failed{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        // c is captured by value because the loop goes on changing it. The rest can be by
        // reference, since the threads are joined before those variables go away.
        clients.emplace_back([&, c] {
            // s.get would share one lazily created connection among the threads, so each opens its
            // own.
            Client client(s.port(), "127.0.2." + std::to_string(c + 1));  // a device each
            for (int i = 0; i < kEach; ++i) {
                // Unique across threads: client 3, round 5 gives 65, hence pin 10000065 and total
                // 1065.
                const int n = c * kEach + i;
                const std::string name = stored("C", std::to_string(10000000 + n));
                auto r = client.get(world({std::to_string(1000 + n), name, "2", "1"}));
                if (r.status != 200) ++failed;
                else if (r.body.find(name) == std::string::npos) ++missing;
            }
        });
    }
    for (auto& t : clients) t.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(missing.load(), 0);
    EXPECT_EQ(s.storage.player_count(), kClients * kEach);
}
