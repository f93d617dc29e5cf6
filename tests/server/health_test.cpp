// What the balancer's /health says about writes that do not get stored, and
// what the lists answer while the database is away.
#include "admin_server.h"
#include "metrics.h"
#include "sqlite_storage.h"
#include "support.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

using namespace tamzel::server;
using namespace tamzel::server::test;

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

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

// Holds the locks of the database's WAL index (the -shm file's bytes 120 to 127: the writer's, the
// checkpointer's, recovery's and every reader's mark) from a child process, as another program
// stuck in them would: each read and write of the service then retries for ten seconds and fails.
// Locks of this process would not do: the system's file locks never stop their own process.
class WalLocksHeld {
public:
    explicit WalLocksHeld(const std::string& db) {
        const std::string shm = db + "-shm";  // made before the fork: the child only makes system calls
        int ready[2], hold[2];
        if (pipe(ready) != 0 || pipe(hold) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(hold[1]);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int fd = open(shm.c_str(), O_RDWR);
            struct flock lock = {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = 120;
            lock.l_len = 8;
            const char held = fd >= 0 && fcntl(fd, F_SETLKW, &lock) == 0 ? 1 : 0;
            if (write(ready[1], &held, 1) != 1) _exit(1);
            char c;
            while (read(hold[0], &c, 1) < 0 && errno == EINTR) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(hold[0]);
        hold_ = hold[1];
        char held = 0;
        held_ = read(ready[0], &held, 1) == 1 && held == 1;
        close(ready[0]);
    }
    ~WalLocksHeld() { release(); }
    void release() {
        if (pid_ <= 0) return;
        close(hold_);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    bool held_ = false;
};

// The database away for as long as this lives.
struct Away {
    Away(Backend b, std::string url) : backend(b), url(std::move(url)) { database_away(backend, this->url, true); }
    ~Away() { database_away(backend, url, false); }
    Backend backend;
    std::string url;
};

// An answer from the admin address within the client's deadline, or none. The deadline is
// several seconds, well above the second both answers promise, so a late answer fails without
// the test timing it.
struct Answered {
    bool arrived = false;
    int status = 0;
    std::string body;
    std::string length;  // Content-Length
};

Answered ask_admin(std::uint16_t port, const std::string& path, http::verb verb = http::verb::get) {
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    beast::flat_buffer buffer;
    http::request<http::empty_body> req(verb, path, 11);
    req.set(http::field::host, "127.0.0.1");
    http::response_parser<http::string_body> parser;
    parser.skip(verb == http::verb::head);  // no body follows the headers of a HEAD answer
    Answered out;
    stream.expires_after(std::chrono::seconds(4));
    stream.async_connect({asio::ip::make_address("127.0.0.1"), port}, [&](beast::error_code ec) {
        if (ec) return;
        http::async_write(stream, req, [&](beast::error_code ec, std::size_t) {
            if (ec) return;
            http::async_read(stream, buffer, parser, [&](beast::error_code ec, std::size_t) {
                if (ec) return;
                out.arrived = true;
                out.status = static_cast<int>(parser.get().result_int());
                out.body = parser.get().body();
                out.length = std::string(parser.get()[http::field::content_length]);
            });
        });
    });
    ioc.run();
    return out;
}

// One state of the database, as the operator's address must answer it.
struct DatabaseState {
    const char* name;
    Backend backend;
    // Puts the database in the state for as long as the result lives (nullptr: it stays healthy).
    std::function<std::shared_ptr<void>(const std::string& url)> enter;
    bool write_waits;  // a submission handed in waits behind it, and waits long enough to count
    int health;        // /health's status then
    const char* why;   // in its body
    bool answering;    // whether /metrics says the database answers its samples
};

void PrintTo(const DatabaseState& s, std::ostream* os) { *os << s.name; }

std::string state_name(const ::testing::TestParamInfo<DatabaseState>& info) {
    return std::string(info.param.backend == Backend::Sqlite ? "Sqlite_" : "Postgres_") + info.param.name;
}

const DatabaseState kStates[] = {
    {"Healthy", Backend::Sqlite, nullptr, false, 200, "ok", true},
    {"Healthy", Backend::Postgres, nullptr, false, 200, "ok", true},
    {"WriteLockHeld", Backend::Sqlite,
     [](const std::string& url) { return std::make_shared<WriteLock>(Backend::Sqlite, url); }, true, 503, "waiting",
     true},
    {"WriteLockHeld", Backend::Postgres,
     [](const std::string& url) { return std::make_shared<WriteLock>(Backend::Postgres, url); }, true, 503,
     "waiting", true},
    {"WalLocksHeld", Backend::Sqlite,
     [](const std::string& url) {
         auto held = std::make_shared<WalLocksHeld>(url);
         EXPECT_TRUE(held->held()) << "the WAL index's locks were not taken";
         return held;
     },
     false, 503, "no answer", false},
    {"Unreachable", Backend::Postgres,
     [](const std::string& url) { return std::make_shared<Away>(Backend::Postgres, url); }, false, 503, "database",
     false},
};

struct AdminInEveryState : ::testing::TestWithParam<DatabaseState> {
    LocalServer server{GetParam().backend};
    Metrics metrics;
    AdminServer admin{AdminOptions{"127.0.0.1", 0},
                      health_and_metrics(server.storage, metrics, server.service,
                                         {"3051", std::chrono::milliseconds(50)})};
    void SetUp() override { admin.start(); }

    // Scrapes, every one of which must answer 200, until one says whether the database answers
    // as `answering` says (or gives up after some seconds); the last one.
    std::string scrape_until_answering(bool answering) {
        std::string text;
        for (int i = 0; i < 150; ++i) {
            Answered m = ask_admin(admin.port(), "/metrics");
            if (!m.arrived) {
                ADD_FAILURE() << "no /metrics answer";
                break;
            }
            EXPECT_EQ(m.status, 200) << m.body;
            text = m.body;
            if (metric(text, "tamzel_database_up") == (answering ? 1 : 0) && metric(text, "tamzel_players") == 1)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return text;
    }
};
INSTANTIATE_TEST_SUITE_P(States, AdminInEveryState, ::testing::ValuesIn(kStates), state_name);

TEST_P(AdminInEveryState, HealthAndMetricsAnswerAndSayWhatIsDown) {
    const DatabaseState& state = GetParam();
    ASSERT_EQ(server.get(world({"100", stored("FIRST"), "1", "5"})).status, 200);
    ASSERT_EQ(metric(scrape_until_answering(true), "tamzel_database_up"), 1);

    std::shared_ptr<void> held = state.enter ? state.enter(server.db->url()) : nullptr;
    std::promise<Response> waiting;
    if (state.write_waits) {
        server.service.handle(world({"500", stored("HELD"), "1", "5"}), at_once,
                              [&waiting](Response r) { waiting.set_value(std::move(r)); });
        server.clock.advance(kWriteStallSeconds);
    }

    const std::string text = scrape_until_answering(state.answering);
    EXPECT_EQ(metric(text, "tamzel_database_up"), state.answering ? 1 : 0) << text;
    EXPECT_EQ(metric(text, "tamzel_players"), 1) << "the last sample is shown";
    EXPECT_GE(metric(text, "tamzel_stats_age_seconds"), 0);
    EXPECT_EQ(metric(text, "tamzel_build_info{version=\"3051\"}"), 1);

    const Answered health = ask_admin(admin.port(), "/health");
    ASSERT_TRUE(health.arrived) << "no /health answer";
    EXPECT_EQ(health.status, state.health) << health.body;
    EXPECT_NE(health.body.find(state.why), std::string::npos) << health.body;
    for (const char* path : {"/health", "/metrics"}) {
        const Answered head = ask_admin(admin.port(), path, http::verb::head);
        ASSERT_TRUE(head.arrived) << "no answer to HEAD " << path;
        EXPECT_EQ(head.status, std::string(path) == "/health" ? state.health : 200) << path;
        EXPECT_EQ(head.body, "") << path;
        EXPECT_NE(head.length, "0") << "the length of what GET would answer: " << path;
    }

    held.reset();
    if (state.write_waits) {
        EXPECT_EQ(waiting.get_future().get().status, 200);
    }
    server.service.wait_idle();
    Answered back;
    for (int i = 0; i < 150 && back.status != 200; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        back = ask_admin(admin.port(), "/health");
    }
    EXPECT_EQ(back.status, 200) << back.body;
    EXPECT_EQ(metric(scrape_until_answering(true), "tamzel_database_up"), 1);
}

// The last successful read and write are those the service made, by its clock: a failed one
// moves neither.
struct LastSuccess : ::testing::TestWithParam<Backend> {};
INSTANTIATE_TEST_SUITE_P(Backends, LastSuccess, kBackends, backend_name);

TEST_P(LastSuccess, TheTimesOfTheServicesLastReadAndWriteThatWorked) {
    LocalServer s(GetParam());
    Metrics metrics;
    auto admin = health_and_metrics(s.storage, metrics, s.service);
    // The times as seconds past the clock's start.
    auto at = [](std::int64_t read, std::int64_t wrote) { return std::pair(kNoon + read, kNoon + wrote); };
    auto times = [&] {
        const std::string text = admin("/metrics").body;
        return std::pair{static_cast<std::int64_t>(metric(text, "tamzel_db_last_read_success_timestamp_seconds")),
                         static_cast<std::int64_t>(metric(text, "tamzel_db_last_write_success_timestamp_seconds"))};
    };
    EXPECT_EQ(times(), at(-kNoon, -kNoon)) << "neither yet";

    s.clock.advance(10);
    ASSERT_EQ(s.get(world({"100", stored("FIRST"), "1", "5"})).status, 200);
    EXPECT_EQ(times(), at(10, 10));
    s.clock.advance(10);
    ASSERT_EQ(s.get(pull_room("NOROOM")).status, 200);
    EXPECT_EQ(times(), at(20, 10)) << "a pull reads its room";

    s.clock.advance(10);
    {
        Away away(GetParam(), s.db->url());
        EXPECT_EQ(s.get(world({"0", ""})).status, 200) << "the kept list answers";
        EXPECT_EQ(s.get(world({"200", stored("FIRST"), "1", "6"})).status, 500);
        EXPECT_EQ(times(), at(20, 10)) << "nothing worked";
    }
    s.clock.advance(10);
    ASSERT_EQ(s.get(world({"200", stored("FIRST"), "1", "6"})).status, 200);
    EXPECT_EQ(times().second, kNoon + 40);
    // A pooled PostgreSQL connection from before the outage fails its first read after it.
    Reply read;
    for (int i = 0; i < 10 && (read.status != 200 || !read.age.empty()); ++i) {
        s.clock.advance(1);
        read = s.get(world({"0", ""}));
    }
    EXPECT_EQ(read.age, "") << "no read worked";
    EXPECT_EQ(times().first, s.clock.now());
}

}  // namespace
