/*
 * Eight client threads submit scores to a server process until it is killed outright, noting each
 * submission it answered. The database left behind is then checked for damage, and a second server
 * starts on the same file. Each noted score must be found there, the list must answer, and that
 * server must stop normally on SIGTERM.
 */
#include "support.h"

#include "sqlite_storage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

using namespace tamzel::server;
using namespace tamzel::server::test;

namespace {

// Rows are joined without a separator; if the query can't be prepared the result stays empty, so
// it fails a comparison with "ok" too.
std::string integrity(const std::string& db) {
    sqlite3* h = nullptr;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) out += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

}  // namespace

TEST(Crash, EveryAnsweredSubmissionSurvivesSigkillUnderLoad) {
    TempDir dir;
    const std::string db = dir.file("server.db");
    std::mutex mu;
    std::set<int> acknowledged;  // submissions the server answered with 200
    {
        ServerProcess server(db);
        EXPECT_EQ(server.start_line().find(kSalt), std::string::npos) << "the salt is never logged";
        std::atomic<int> next{0};
        std::atomic<bool> dead{false};
        std::vector<std::thread> load;
        for (int t = 0; t < 8; ++t)
            load.emplace_back([&] {
                try {
                    Client c(server.port());
                    while (!dead) {
                        // The shared counter gives each submission its own number, which fixes
                        // both name and score: 7 is sent with 1007.
                        int i = next++;
                        auto r = c.get(world({std::to_string(1000 + i), load_name(i), "2", "7"}));
                        if (r.status == 200) {
                            std::lock_guard lock(mu);
                            acknowledged.insert(i);
                        }
                    }
                } catch (const std::exception&) {
                    // The connection died with the server.
                }
            });
        // The threads have no quota of their own, so the kill lands while they are still
        // submitting.
        while (true) {
            {
                std::lock_guard lock(mu);
                if (acknowledged.size() >= 500) break;
            }
            std::this_thread::yield();
        }
        const int status = server.signal_and_wait(SIGKILL);
        dead = true;
        // After the joins, `acknowledged` can be read without the lock.
        for (auto& t : load) t.join();
        ASSERT_TRUE(WIFSIGNALED(status));
    }

    // Runs before the restart, so it judges the file as the kill left it.
    EXPECT_EQ(integrity(db), "ok");
    ServerProcess again(db);
    SqliteStorage reader(db);
    for (int i : acknowledged) {
        auto p = reader.find_player(load_name(i), utc_day(SystemClock().now()));
        ASSERT_TRUE(p.has_value()) << load_name(i);
        EXPECT_EQ(p->total, 1000 + i);
    }
    Client c(again.port());
    // The set is ordered, so its last element is the highest: 512 asks for a top score of at least
    // 1512.
    auto r = c.get(world({"0", ""}));
    EXPECT_EQ(r.status, 200);
    // Submissions in flight at the kill may have been stored without an answer.
    EXPECT_GE(std::stoll(row(r.body, "score", 0)), 1000 + *acknowledged.rbegin());
    int status = again.signal_and_wait(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
