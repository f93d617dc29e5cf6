// The operator's address: /health for the balancer, /metrics for a scraper, and neither on the
// public port.
#include "admin_server.h"
#include "metrics.h"
#include "options.h"
#include "support.h"

#include <sqlite3.h>

#include <regex>
#include <sstream>

using namespace tamzel::server;
using namespace tamzel::server::test;

namespace {

// A metric's value in a scrape, or -1 when the line is absent.
double metric(const std::string& text, const std::string& series) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(series + " ", 0) == 0) return std::stod(line.substr(series.size() + 1));
    return -1;
}

struct Admin : ::testing::TestWithParam<Backend> {
    LocalServer server{GetParam()};
    Metrics metrics;
    AdminServer admin{AdminOptions{"127.0.0.1", 0}, health_and_metrics(server.storage, metrics, server.service)};
    void SetUp() override {
        server.service.set_metrics(&metrics);
        admin.start();
    }
    Reply ask(const std::string& path) { return Client(admin.port()).get(path); }
};

TEST_P(Admin, HealthIsOkAndMetricsMoveWithRequests) {
    Reply h = ask("/health");
    EXPECT_EQ(h.status, 200);
    EXPECT_EQ(h.body, "ok\n");

    const std::string before = ask("/metrics").body;
    EXPECT_EQ(metric(before, "tamzel_players"), 0);
    EXPECT_EQ(metric(before, "tamzel_request_duration_seconds_count"), 0);

    ScoreArgs a;
    a.name = stored("ALICE");
    a.score = "120";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(server.get(world(a)).status, 200);
    EXPECT_EQ(server.get("/Tamzel/nothing.php").status, 404);
    ScoreArgs forged = a;
    EXPECT_EQ(server.get(score_url("Tamzel_Submit_World_200.php", forged, "not-the-salt")).status, 403);

    const std::string after = ask("/metrics").body;
    EXPECT_EQ(metric(after, "tamzel_requests_total{script=\"world\",status=\"200\"}"), 3);
    EXPECT_EQ(metric(after, "tamzel_requests_total{script=\"world\",status=\"403\"}"), 1);
    EXPECT_EQ(metric(after, "tamzel_requests_total{script=\"other\",status=\"404\"}"), 1);
    EXPECT_EQ(metric(after, "tamzel_request_duration_seconds_count"), 5);
    EXPECT_EQ(metric(after, "tamzel_request_duration_seconds_bucket{le=\"+Inf\"}"), 5);
    EXPECT_EQ(metric(after, "tamzel_players"), 1);
    EXPECT_EQ(metric(after, "tamzel_writer_queue_depth"), 0);
    // Three stored writes went through the writer in some number of commits.
    EXPECT_GE(metric(after, "tamzel_commit_batch_size_sum"), 3);
    EXPECT_GE(metric(after, "tamzel_commit_batch_size_count"), 1);
    EXPECT_GT(metric(after, "tamzel_database_bytes"), 0);
    // Every sample line is a name, optional labels and a number, as a scraper reads it.
    std::istringstream in(after);
    const std::regex sample(R"(^[a-z_]+(\{[a-z_]+="[^"]*"(,[a-z_]+="[^"]*")*\})? -?[0-9.e+]+$)");
    for (std::string line; std::getline(in, line);)
        if (line.empty() || line[0] != '#') {
            EXPECT_TRUE(std::regex_match(line, sample)) << line;
        }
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
    sqlite3_busy_timeout(c, 5000);
    EXPECT_EQ(sqlite3_exec(c, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(c);
    sqlite3_close(c);
}

TEST_P(Admin, ADatabaseThatCannotBeReadIs503AndOneThatCanAgain200) {
    ASSERT_EQ(ask("/health").status, 200);
    // Root reads any file whatever its mode, so the players' table is taken out of reach.
    run_sql(GetParam(), server.db->url(), "ALTER TABLE players RENAME TO players_away");
    Reply r = ask("/health");
    EXPECT_EQ(r.status, 503);
    EXPECT_NE(r.body.find("database"), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("players"), std::string::npos) << r.body;

    run_sql(GetParam(), server.db->url(), "ALTER TABLE players_away RENAME TO players");
    r = ask("/health");
    EXPECT_EQ(r.status, 200) << r.body;
}

INSTANTIATE_TEST_SUITE_P(Backends, Admin, ::testing::Values(Backend::Sqlite, Backend::Postgres), backend_name);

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
