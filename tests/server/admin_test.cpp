// The operator's address: /health for the balancer, /metrics for a scraper, and neither on the
// public port.
#include "admin_server.h"
#include "metrics.h"
#include "options.h"
#include "support.h"

#include <sqlite3.h>

#include <unistd.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

using namespace tamzel::server;
using namespace tamzel::server::test;

namespace {

// Runs a game server and the operator's HTTP server in one process and checks what the second
// reports about the first, once for each storage back end. One Metrics object joins them: the
// service writes to it and the admin handler renders it, so requests sent through `server` come
// back as numbers in a scrape made with `ask`. Figures sampled from the storage lag behind, so
// tests poll with scrape_until before they compare. Process figures and command-line flags are
// tested without the fixture.
struct Admin : ::testing::TestWithParam<Backend> {
    // Members are built in this order and destroyed in reverse: the admin handler takes the
    // storage, the metrics and the service in its initialiser, so `admin` has to stay last.
    LocalServer server{GetParam()};
    Metrics metrics;
    // The storage's figures sampled often, so a test sees its writes there soon.
    AdminServer admin{AdminOptions{"127.0.0.1", 0},
                      health_and_metrics(server.storage, metrics, server.service,
                                         {"3051-test", std::chrono::milliseconds(20)})};
    void SetUp() override {
        server.service.set_metrics(&metrics);
        admin.start();
    }
    // The admin server is given port 0 and the system picks a free one, so the number can only be
    // read from admin.port() once SetUp has started it.
    Reply ask(const std::string& path) { return Client(admin.port()).get(path); }
    // The first scrape whose sampled figures show `series` at `value`, or the last tried.
    std::string scrape_until(const std::string& series, double value) {
        std::string text;
        // Gives up after 500 tries 10 ms apart, about 5 s plus the time of the requests. Running
        // out is not reported here; the caller's own comparisons fail on the returned text.
        for (int i = 0; i < 500; ++i) {
            text = ask("/metrics").body;
            if (metric(text, series) == value) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return text;
    }
};

TEST_P(Admin, HealthIsOkAndMetricsMoveWithRequests) {
    Reply h = ask("/health");
    EXPECT_EQ(h.status, 200);
    EXPECT_EQ(h.body, "ok\n");

    const std::string before = scrape_until("tamzel_players", 0);
    EXPECT_EQ(metric(before, "tamzel_players"), 0);
    EXPECT_EQ(metric(before, "tamzel_request_duration_seconds_count"), 0);
    EXPECT_EQ(metric(before, "tamzel_build_info{version=\"3051-test\"}"), 1);
    EXPECT_EQ(metric(before, "tamzel_database_up"), 1);
    EXPECT_EQ(metric(before, "tamzel_db_last_write_success_timestamp_seconds"), 0) << "nothing written yet";

    ScoreArgs a;
    a.name = stored("ALICE");
    a.score = "120";
    // One name sent three times makes three requests and three writes but one player: 3 in the
    // batch sum, 1 in tamzel_players.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(server.get(world(a)).status, 200);
    EXPECT_EQ(server.get("/Tamzel/nothing.php").status, 404);
    ScoreArgs forged = a;
    EXPECT_EQ(server.get(score_url("Tamzel_Submit_World_200.php", forged, "not-the-salt")).status, 403);

    // The three stored writes went through the writer in some number of commits.
    const std::string after = scrape_until("tamzel_commit_batch_size_sum", 3);
    EXPECT_EQ(metric(after, "tamzel_requests_total{script=\"world\",status=\"200\"}"), 3);
    EXPECT_EQ(metric(after, "tamzel_requests_total{script=\"world\",status=\"403\"}"), 1);
    EXPECT_EQ(metric(after, "tamzel_requests_total{script=\"other\",status=\"404\"}"), 1);
    // 3 stored + 1 unknown path + 1 refused = 5: failures are timed too. Buckets are cumulative,
    // so the +Inf one must equal the count.
    EXPECT_EQ(metric(after, "tamzel_request_duration_seconds_count"), 5);
    EXPECT_EQ(metric(after, "tamzel_request_duration_seconds_bucket{le=\"+Inf\"}"), 5);
    EXPECT_EQ(metric(after, "tamzel_players"), 1);
    EXPECT_EQ(metric(after, "tamzel_writer_queue_depth"), 0);
    EXPECT_EQ(metric(after, "tamzel_commit_batch_size_sum"), 3);
    EXPECT_GE(metric(after, "tamzel_commit_batch_size_count"), 1);
    EXPECT_GT(metric(after, "tamzel_database_bytes"), 0);
    EXPECT_GE(metric(after, "tamzel_stats_age_seconds"), 0);
    // The stamp follows the server's settable clock, not the machine's, so it can be compared
    // exactly.
    EXPECT_EQ(metric(after, "tamzel_db_last_write_success_timestamp_seconds"), kNoon);
    EXPECT_EQ(metric(after, "tamzel_db_last_read_success_timestamp_seconds"), kNoon) << "the world list was read";
    EXPECT_GT(metric(after, "process_resident_memory_bytes"), 0);
    EXPECT_GT(metric(after, "process_open_fds"), 0);
    // Every sample line is a name, optional labels and a number, as a scraper reads it.
    std::istringstream in(after);
    // Letters and underscores, an optional label set, one space, a number. The +Inf bound passes
    // because it stands inside quotes; a value of NaN or Inf would not match.
    const std::regex sample(R"(^[a-z_]+(\{[a-z_]+="[^"]*"(,[a-z_]+="[^"]*")*\})? -?[0-9.e+]+$)");
    for (std::string line; std::getline(in, line);)
        if (line.empty() || line[0] != '#') {
            EXPECT_TRUE(std::regex_match(line, sample)) << line;
        }
}

// The text format as a scraper reads it: each family's HELP and TYPE once and before its samples,
// which come together, a histogram's as _bucket, _sum and _count.
TEST_P(Admin, EveryFamilyIsDeclaredOnceBeforeItsSamples) {
    ScoreArgs a;
    a.name = stored("ALICE");
    a.score = "120";
    ASSERT_EQ(server.get(world(a)).status, 200);
    const std::string text = scrape_until("tamzel_players", 1);
    std::map<std::string, std::string> types;
    // `current` is the family whose TYPE line came last and `finished` holds those already left
    // behind, so a sample for one of them shows that its family was split.
    std::set<std::string> helped, finished;
    std::string current;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string hash, kind, name, type;
        if (line.rfind("# HELP ", 0) == 0) {
            words >> hash >> kind >> name;
            EXPECT_TRUE(helped.insert(name).second) << "HELP twice: " << name;
        } else if (line.rfind("# TYPE ", 0) == 0) {
            words >> hash >> kind >> name >> type;
            EXPECT_TRUE(helped.count(name)) << "TYPE before HELP: " << name;
            EXPECT_TRUE(types.emplace(name, type).second) << "TYPE twice: " << name;
            if (!current.empty()) finished.insert(current);
            current = name;
        } else {
            std::string series = line.substr(0, line.find_first_of("{ "));
            // Only a histogram's suffix is folded back: tamzel_commit_batch_size_sum becomes
            // tamzel_commit_batch_size, while a gauge or counter must match its family's name in
            // full.
            if (types[current] == "histogram")
                for (const char* suffix : {"_bucket", "_sum", "_count"})
                    if (series == current + suffix) series = current;
            EXPECT_EQ(series, current) << "a sample outside its family: " << line;
            EXPECT_FALSE(finished.count(series)) << "a family's samples apart: " << line;
        }
    }
    const std::map<std::string, std::string> expected = {
        {"tamzel_build_info", "gauge"},
        {"tamzel_requests_total", "counter"},
        {"tamzel_request_duration_seconds", "histogram"},
        {"tamzel_database_up", "gauge"},
        {"tamzel_stats_age_seconds", "gauge"},
        {"tamzel_db_last_read_success_timestamp_seconds", "gauge"},
        {"tamzel_db_last_write_success_timestamp_seconds", "gauge"},
        {"tamzel_players", "gauge"},
        {"tamzel_commit_batch_size", "histogram"},
        {"process_cpu_seconds_total", "counter"},
        {"process_resident_memory_bytes", "gauge"},
        {"process_open_fds", "gauge"},
        {"process_start_time_seconds", "gauge"},
    };
    // A family that is absent reads as an empty type here and fails under its own name; further
    // families in the scrape are allowed.
    for (const auto& [name, type] : expected) EXPECT_EQ(types[name], type) << name;
}

TEST_P(Admin, ThePublicPortAnswersNeither) {
    for (const char* path : {"/health", "/metrics", "/Tamzel/health", "/Tamzel/metrics"}) {
        Reply r = server.get(path);
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_EQ(r.body.find("tamzel_"), std::string::npos) << path;
    }
    EXPECT_EQ(ask("/other").status, 404);
    EXPECT_EQ(Client(admin.port()).request(boost::beast::http::verb::post, "/health").status, 405);
}

// Runs one statement on the test's database from a connection of the test's own.
void run_sql(Backend b, const std::string& url, const std::string& sql) {
    if (b == Backend::Postgres) {
        pqxx::connection c(url);
        pqxx::nontransaction(c).exec(sql);
        return;
    }
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open(url.c_str(), &c), SQLITE_OK);
    // The server has this file open as well, so a lock it holds is waited out for up to 5 s
    // instead of failing the statement at once.
    sqlite3_busy_timeout(c, 5000);
    EXPECT_EQ(sqlite3_exec(c, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(c);
    sqlite3_close(c);
}

TEST_P(Admin, ADatabaseThatCannotBeReadIs503AndOneThatCanAgain200) {
    ASSERT_EQ(ask("/health").status, 200);
    // Root reads any file whatever its mode, so the players' table is taken out of reach.
    run_sql(GetParam(), server.db->url(), "ALTER TABLE players RENAME TO players_away");
    // No wait after the rename: /health has to notice on this very request, and its body has to
    // name what went wrong. Renaming back must restore 200 without a restart.
    Reply r = ask("/health");
    EXPECT_EQ(r.status, 503);
    EXPECT_NE(r.body.find("database"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("players"), std::string::npos) << r.body;

    run_sql(GetParam(), server.db->url(), "ALTER TABLE players_away RENAME TO players");
    r = ask("/health");
    EXPECT_EQ(r.status, 200) << r.body;
}

INSTANTIATE_TEST_SUITE_P(Backends, Admin, ::testing::Values(Backend::Sqlite, Backend::Postgres), backend_name);

// The process's figures follow what it does: descriptors it opens, memory it touches, CPU it
// spends; it started before now and after the machine did.
TEST(ProcessFigures, FollowWhatTheProcessDoes) {
    const auto before = read_process_figures();
    ASSERT_TRUE(before);
    std::vector<int> fds;
    for (int i = 0; i < 5; ++i) fds.push_back(dup(0));
    // 64 MiB, 67108864 bytes, filled with 1 so that its pages are really written: memory that is
    // only reserved would not count as resident.
    constexpr std::size_t kTouched = 64 << 20;
    std::vector<char> memory(kTouched, 1);
    volatile unsigned spin = 0;
    for (auto start = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300);)
        spin = spin + 1;
    const auto after = read_process_figures();
    for (int fd : fds) close(fd);
    ASSERT_TRUE(after);

    EXPECT_EQ(after->open_fds, before->open_fds + 5);
    EXPECT_GE(after->resident_bytes - before->resident_bytes, static_cast<std::int64_t>(kTouched * 9 / 10));
    EXPECT_GE(after->virtual_bytes, after->resident_bytes);
    // The loop spins for 300 ms of wall time; 0.2 s of CPU still passes when the process was kept
    // waiting for up to a third of it.
    EXPECT_GE(after->cpu_seconds - before->cpu_seconds, 0.2);
    EXPECT_GE(after->max_fds, after->open_fds);
    EXPECT_NEAR(after->start_time, before->start_time, 0.05);

    // The boot's time as /proc/stat counts it (whole seconds), plus the ticks of /proc/self/stat.
    std::ifstream stat("/proc/stat");
    double booted = 0;
    for (std::string key; stat >> key;)
        if (key == "btime") stat >> booted;
    ASSERT_GT(booted, 0);
    std::ifstream self("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
    // The second field is the command name in parentheses and may itself hold spaces or brackets,
    // so splitting starts after the last ')'; skipping two characters lands on field 3.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22; ++i) fields >> field;  // the 22nd: the start, in ticks since the boot
    const double started = booted + std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
    // btime is cut to whole seconds, so the sum can be off by up to a second, hence the wide
    // tolerance.
    EXPECT_NEAR(after->start_time, started, 1.5);
    EXPECT_LE(after->start_time, static_cast<double>(std::time(nullptr)) + 1);
    EXPECT_GT(memory[kTouched / 2] + spin, 0);
}

// Without --admin-port the port is the public one plus 1000: 8088 gives 9088. Port 0 stays 0, and
// 65000 would give 66000, above 65535, so it is refused unless an admin port is given.
TEST(AdminOptionsFlags, TheAdminPortFollowsThePublicOneUnlessGiven) {
    struct Case {
        std::vector<std::string> args;
        int admin_port;  // -1: refused
        std::string bind;
    } cases[] = {
        {{"--port", "8088"}, 9088, "127.0.0.1"},
        {{"--port", "0"}, 0, "127.0.0.1"},
        {{"--port", "8088", "--admin-port", "7000", "--admin-bind", "0.0.0.0"}, 7000, "0.0.0.0"},
        {{"--port", "65000"}, -1, ""},
        {{"--port", "65000", "--admin-port", "0"}, 0, "127.0.0.1"},
        {{"--admin-port", "x"}, -1, ""},
        {{"--admin-bind", ""}, -1, ""},
    };
    for (const Case& c : cases) {
        std::string error;
        bool help = false;
        auto config = parse_args(c.args, error, help);
        if (c.admin_port < 0) {
            EXPECT_FALSE(config) << c.args[0] << " " << c.args[1];
            continue;
        }
        ASSERT_TRUE(config) << error;
        EXPECT_EQ(config->admin.port, c.admin_port);
        EXPECT_EQ(config->admin.bind, c.bind);
    }
}

}  // namespace
