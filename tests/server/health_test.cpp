// What the balancer's /health says about writes that do not get stored, and
// what the lists answer while the database is away.
#include "admin_server.h"
#include "metrics.h"
#include "sqlite_storage.h"
#include "support.h"

#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>

using namespace tamzel::server;
using namespace tamzel::server::test;

namespace {

const std::string kWorldRead = world({"0", ""});
const std::string kTodayRead = today({"0", ""});
const std::string kYesterdayRead = yesterday({"0", ""});

// Runs the work where it is handed, as the waiting form of handle() does.
void at_once(std::function<void()> f) { f(); }

// Holds the database's write lock from a connection of the test's own, so the service's writer
// waits behind it; reads go on.
class WriteLock {
public:
    WriteLock(Backend b, const std::string& url) {
        if (b == Backend::Postgres) {
            pg_ = std::make_unique<pqxx::connection>(url);
            tx_ = std::make_unique<pqxx::work>(*pg_);
            tx_->exec("LOCK TABLE players IN EXCLUSIVE MODE");
            return;
        }
        EXPECT_EQ(sqlite3_open(url.c_str(), &lite_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(lite_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(lite_);
    }
    ~WriteLock() {
        release();
        sqlite3_close(lite_);
    }
    void release() {
        if (tx_) tx_->commit();
        tx_.reset();
        if (lite_ && sqlite3_get_autocommit(lite_) == 0) sqlite3_exec(lite_, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    std::unique_ptr<pqxx::connection> pg_;
    std::unique_ptr<pqxx::work> tx_;
    sqlite3* lite_ = nullptr;
};

struct Health : ::testing::TestWithParam<Backend> {
    LocalServer server{GetParam()};
    Metrics metrics;
    AdminServer::Handler admin = health_and_metrics(server.storage, metrics, server.service);
    AdminAnswer health() { return admin("/health"); }
};
INSTANTIATE_TEST_SUITE_P(Backends, Health, kBackends, backend_name);

TEST_P(Health, AWriteQueueThatDoesNotMoveIs503UntilItMovesAgain) {
    ASSERT_EQ(server.get(world({"100", stored("FIRST"), "1", "5"})).status, 200);
    ASSERT_EQ(health().status, 200);

    WriteLock lock(GetParam(), server.db->url());
    std::promise<Response> held;
    server.service.handle(world({"500", stored("HELD"), "1", "5"}), at_once,
                          [&held](Response r) { held.set_value(std::move(r)); });
    EXPECT_EQ(health().status, 200) << "a write waiting a moment is no trouble";
    server.clock.advance(kWriteStallSeconds);
    const AdminAnswer stalled = health();
    EXPECT_EQ(stalled.status, 503);
    EXPECT_NE(stalled.body.find("waiting"), std::string::npos) << stalled.body;
    EXPECT_EQ(server.get(kWorldRead).status, 200) << "the lists still answer";

    lock.release();
    EXPECT_EQ(held.get_future().get().status, 200);
    server.service.wait_idle();
    const AdminAnswer moved = health();
    EXPECT_EQ(moved.status, 200) << moved.body;
}

// The file of the database made read-only while its folder stays writable: SQLite then opens it
// read-only and every write fails. Root writes any file whatever its mode, so as root the file is
// covered by a read-only bind mount of itself.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::string path) : path_(std::move(path)) {
        if (geteuid() != 0) {
            done_ = chmod(path_.c_str(), 0444) == 0;
        } else if (::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) == 0) {
            mounted_ = true;
            done_ = ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        }
        if (!done_) why_ = std::strerror(errno);
    }
    ~ReadOnlyFile() { writable(); }
    void writable() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        else if (done_ && geteuid() != 0) chmod(path_.c_str(), 0644);
        mounted_ = done_ = false;
    }
    bool done() const { return done_; }
    const std::string& why() const { return why_; }

private:
    std::string path_, why_;
    bool mounted_ = false, done_ = false;
};

TEST(HealthOfWrites, AReadOnlyDatabaseFileIs503AndWritableAgain200) {
    TempDir dir;
    const std::string db = dir.file("server.db");
    SqliteStorage(db).submit({stored("OLD"), 300, 0, 3, "3051a"}, utc_day(kNoon));
    ReadOnlyFile read_only(db);
    if (!read_only.done()) GTEST_SKIP() << "cannot make the database file read-only here: " << read_only.why();

    ManualClock clock(kNoon);
    SqliteStorage storage(db);
    Service service(storage, clock, Settings{});
    Metrics metrics;
    auto admin = health_and_metrics(storage, metrics, service);
    EXPECT_EQ(admin("/health").status, 200) << "nothing was written yet";

    EXPECT_EQ(service.handle(world({"500", stored("NEW"), "1", "5"})).status, 500);
    AdminAnswer h = admin("/health");
    EXPECT_EQ(h.status, 503);
    EXPECT_NE(h.body.find("writes"), std::string::npos) << h.body;
    EXPECT_NE(h.body.find("readonly"), std::string::npos) << h.body;
    EXPECT_EQ(row(service.handle(kWorldRead).body, "name", 0), stored("OLD")) << "the lists are read as before";

    // A failure of a while ago, with nothing written since, says nothing of now; the next write does.
    clock.advance(kWriteFailureSeconds);
    EXPECT_EQ(admin("/health").status, 200);
    EXPECT_EQ(service.handle(world({"500", stored("NEW"), "1", "5"})).status, 500);
    EXPECT_EQ(admin("/health").status, 503);

    read_only.writable();
    EXPECT_EQ(service.handle(world({"500", stored("NEW"), "1", "5"})).status, 200);
    h = admin("/health");
    EXPECT_EQ(h.status, 200) << h.body;
    EXPECT_TRUE(storage.find_player(stored("NEW"), utc_day(kNoon)));
}

// A storage whose own check does not answer for a while (a lock held on SQLite's log can keep a
// read waiting ten seconds); everything else is the real one's.
class SlowCheck final : public ForwardingStorage {
public:
    using ForwardingStorage::ForwardingStorage;
    void release() {
        std::lock_guard lock(mu_);
        released_ = true;
        cv_.notify_all();
    }
    std::optional<std::string> health(std::chrono::milliseconds deadline) override {
        std::unique_lock lock(mu_);
        cv_.wait_for(lock, std::chrono::seconds(5), [this] { return released_; });
        return inner_.health(deadline);
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool released_ = false;
};

TEST(HealthOfWrites, ADatabaseCheckThatDoesNotAnswerIs503WithinItsDeadline) {
    TempDir dir;
    SqliteStorage real(dir.file("server.db"));
    SlowCheck slow(real);
    ManualClock clock(kNoon);
    Service service(slow, clock, Settings{});
    Metrics metrics;
    auto admin = health_and_metrics(slow, metrics, service);

    AdminAnswer h = admin("/health");
    EXPECT_EQ(h.status, 503);
    EXPECT_NE(h.body.find("no answer"), std::string::npos) << h.body;
    slow.release();
    h = admin("/health");
    EXPECT_EQ(h.status, 200) << h.body;
}

// Takes the test's database away from the service, or gives it back: PostgreSQL refuses its
// connections and ends those it had; SQLite loses the players' table (root reads any file, so
// no file mode would do).
void database_away(Backend b, const std::string& url, bool away) {
    if (b == Backend::Postgres) {
        const std::string name = url.substr(url.rfind('/') + 1);
        pqxx::connection c(test_cluster_url());
        pqxx::nontransaction n(c);
        n.exec("ALTER DATABASE " + name + " ALLOW_CONNECTIONS " + (away ? "false" : "true"));
        if (away)
            n.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name + "'");
        return;
    }
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open(url.c_str(), &c), SQLITE_OK);
    sqlite3_busy_timeout(c, 5000);
    const char* sql = away ? "ALTER TABLE players RENAME TO players_away" : "ALTER TABLE players_away RENAME TO players";
    EXPECT_EQ(sqlite3_exec(c, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(c);
    sqlite3_close(c);
}

struct AwayLists : ::testing::TestWithParam<Backend> {};
INSTANTIATE_TEST_SUITE_P(Backends, AwayLists, kBackends, backend_name);

TEST_P(AwayLists, TheKeptListsAnswerWithTheirAgeWhileTheDatabaseIsAway) {
    LocalServer s(GetParam());
    for (int i = 0; i < 5; ++i) ASSERT_EQ(s.get(world({std::to_string(100 * (i + 1)), load_name(i), "1", "5"})).status, 200);
    s.clock.advance(kDay);  // a yesterday's list
    ASSERT_EQ(s.get(world({"900", load_name(9), "1", "7"})).status, 200);
    const std::string reads[] = {kWorldRead, kTodayRead, kYesterdayRead};
    std::vector<std::string> kept;
    for (const auto& r : reads) {
        Reply reply = s.get(r);
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(reply.age, "") << "a list read from the database says no age";
        kept.push_back(reply.body);
    }

    s.clock.advance(5);
    database_away(GetParam(), s.db->url(), true);
    for (std::int64_t age : {5, 6}) {
        for (std::size_t i = 0; i < std::size(reads); ++i) {
            Reply reply = s.get(reads[i]);
            EXPECT_EQ(reply.status, 200) << reads[i];
            EXPECT_EQ(reply.body, kept[i]) << reads[i];
            EXPECT_EQ(reply.age, std::to_string(age)) << reads[i];
        }
        s.clock.advance(1);  // the database is asked again
    }
    EXPECT_EQ(s.get(yesterday({"0", stored("NOBODY")})).status, 200) << "a player's own row cannot be looked up";
    EXPECT_EQ(s.get(world({"950", load_name(9), "1", "8"})).status, 500) << "a submission fails";

    database_away(GetParam(), s.db->url(), false);
    s.clock.advance(1);
    ASSERT_EQ(s.get(world({"950", load_name(9), "1", "8"})).status, 200);
    Reply back = s.get(kWorldRead);
    EXPECT_EQ(back.status, 200);
    EXPECT_EQ(back.age, "");
    EXPECT_EQ(row(back.body, "score", 0), "950");

    database_away(GetParam(), s.db->url(), true);
    s.clock.advance(kDay);
    EXPECT_EQ(s.get(kWorldRead).status, 500) << "nothing is kept of a new day";
    database_away(GetParam(), s.db->url(), false);
}

}  // namespace
