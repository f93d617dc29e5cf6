#pragma once

// Test helpers: an in-process service on a free loopback port, a small
// synchronous HTTP client, the request URLs as the game builds them, and the
// game's tag reader.

#include "clock.h"
#include "http_server.h"
#include "open_storage.h"
#include "service.h"
#include "../support/Child.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tamzel::server::test {

// 2024-03-10 12:00:00 UTC.
inline constexpr std::int64_t kNoon = 1710072000;
inline constexpr std::int64_t kDay = 86400;
inline const std::string kSalt = "k7q2m9x4tz1p";

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("tamzel-server-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

enum class Backend { Sqlite, Postgres };

inline std::string backend_name(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}
inline void PrintTo(Backend b, std::ostream* os) { *os << (b == Backend::Sqlite ? "SQLite" : "PostgreSQL"); }
inline const auto kBackends = ::testing::Values(Backend::Sqlite, Backend::Postgres);

// The throwaway PostgreSQL cluster that ctest starts before these tests
// (scripts/cluster.sh, in TAMZEL_TEST_PG_DIR): its database URL, with the
// password file put in place for this process and the servers it starts.
inline std::string test_cluster_url() {
    const char* dir = std::getenv("TAMZEL_TEST_PG_DIR");
    if (!dir || !*dir)
        throw std::runtime_error("TAMZEL_TEST_PG_DIR is not set: run the PostgreSQL cases through ctest, "
                                 "which starts a throwaway cluster with scripts/cluster.sh");
    std::ifstream in(std::string(dir) + "/url");
    std::string url;
    if (!std::getline(in, url) || url.empty())
        throw std::runtime_error(std::string("PostgreSQL did not start for the tests: no database URL in ") + dir +
                                 "/url (see the output of the server_pg_cluster_start test)");
    setenv("PGPASSFILE", (std::string(dir) + "/pgpass").c_str(), 1);
    return url;
}

// A database of its own for one test: a file in a fresh folder, or a fresh
// database in the test cluster, dropped afterwards.
class TestDatabase {
public:
    explicit TestDatabase(Backend b) {
        if (b == Backend::Sqlite) {
            url_ = dir_.file("server.db");
            return;
        }
        const std::string cluster = test_cluster_url();
        std::random_device rd;
        name_ = "t" + std::to_string(rd()) + std::to_string(rd());
        url_ = cluster.substr(0, cluster.rfind('/') + 1) + name_;
        admin_ = cluster;
        pqxx::connection c(admin_);
        pqxx::nontransaction(c).exec("CREATE DATABASE " + name_);
    }
    ~TestDatabase() {
        if (name_.empty()) return;
        try {
            pqxx::connection c(admin_);
            pqxx::nontransaction(c).exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        } catch (const std::exception&) {
        }
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;
    const std::string& url() const { return url_; }

private:
    TempDir dir_;
    std::string url_, name_, admin_;
};

struct Reply {
    int status = 0;
    std::string body;
    std::string age;  // the Age header, "" when absent
};

// Connects to the local service from a loopback address of its own, so a
// test can stand for many devices (every 127.x.y.z reaches the host).
inline void connect_from(boost::asio::ip::tcp::socket& socket, std::uint16_t port,
                         const std::string& source = "127.0.0.1") {
    namespace asio = boost::asio;
    socket.open(asio::ip::tcp::v4());
    socket.bind({asio::ip::make_address(source), 0});
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
}

// One kept-alive connection.
class Client {
public:
    explicit Client(std::uint16_t port, const std::string& source = "127.0.0.1") : socket_(ioc_) {
        connect_from(socket_, port, source);
    }
    // `headers` are added as given, repeated names included.
    Reply get(const std::string& target, const std::vector<std::pair<std::string, std::string>>& headers = {}) {
        namespace http = boost::beast::http;
        http::request<http::empty_body> req(http::verb::get, target, 11);
        req.set(http::field::host, "127.0.0.1");
        for (const auto& [name, value] : headers) req.insert(name, value);
        req.keep_alive(true);
        http::write(socket_, req);
        http::response<http::string_body> res;
        http::read(socket_, buffer_, res);
        return {static_cast<int>(res.result_int()), res.body(), std::string(res[http::field::age])};
    }
    Reply request(boost::beast::http::verb verb, const std::string& target) {
        namespace http = boost::beast::http;
        http::request<http::empty_body> req(verb, target, 11);
        req.set(http::field::host, "127.0.0.1");
        http::write(socket_, req);
        http::response<http::string_body> res;
        http::read(socket_, buffer_, res);
        return {static_cast<int>(res.result_int()), res.body(), {}};
    }

private:
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

// The game's reader: the value of the first <tag>...</tag>, or "".
inline std::string split(const std::string& text, const std::string& tag) {
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    auto a = text.find(open), b = text.find(close);
    if (a == std::string::npos || b == std::string::npos || b < a + open.size()) return "";
    return text.substr(a + open.size(), b - a - open.size());
}
inline std::string row(const std::string& text, const std::string& field, int i) {
    return split(text, field + std::to_string(i));
}

// A stored name as the game makes it: display letters padded with "-" to
// ten, then an eight-character pin.
inline std::string stored(const std::string& display, const std::string& pin = "ABCD1234") {
    return display + std::string(10 - display.size(), '-') + pin;
}

// The players of the load tests, one per number.
inline std::string load_name(int i) {
    char pin[9];
    std::snprintf(pin, sizeof pin, "%08d", i);
    return stored("LOAD", pin);
}

struct ScoreArgs {
    std::string score = "0";
    std::string name;
    std::string photo = "1";
    std::string today = "0";
    std::string yesterday = "0";
    std::string version = "3051a";
};

// Values are put in the URL exactly as given (tests pass hostile ones
// pre-encoded); the digest is over the decoded values, as the server sees them.
inline std::string decoded(const std::string& v) {
    auto q = parse_query("x=" + v);
    return q && !q->empty() ? q->front().second : v;
}

inline std::string score_url(const std::string& script, const ScoreArgs& a, const std::string& salt = kSalt) {
    std::string u = "/Tamzel/" + script + "?score=" + a.score + "&name=" + a.name + "&photo=" + a.photo +
                    "&todayscore=" + a.today;
    if (script != "Tamzel_Submit_Today_200.php")
        u += "&yesterdayscore=" + a.yesterday + "&version=" + a.version;
    return u + "&auth=" + request_digest(decoded(a.name), decoded(a.score), salt);
}

inline std::string world(const ScoreArgs& a) { return score_url("Tamzel_Submit_World_200.php", a); }
inline std::string today(const ScoreArgs& a) { return score_url("Tamzel_Submit_Today_200.php", a); }
inline std::string yesterday(const ScoreArgs& a) { return score_url("Tamzel_Submit_Yesterday_200.php", a); }
inline std::string reset(const ScoreArgs& a) { return score_url("Tamzel_Reset_Today_Yesterday_200.php", a); }

struct RoomArgs {
    std::string p1timer = "10";
    std::string roomname;
    std::string p2timer = "0";
    std::string turn = "0";
    std::string p1name;
    std::string p2name;
    std::string map = std::string(52, '0');
    std::string more = "";  // optional keys, as "&key=value..."
};

inline std::string room_url(const std::string& script, const RoomArgs& a, const std::string& salt = kSalt) {
    return "/Tamzel/" + script + "?p1timer=" + a.p1timer + "&roomname=" + a.roomname + "&p2timer=" + a.p2timer +
           "&turn=" + a.turn + "&p1name=" + a.p1name + "&p2name=" + a.p2name + "&map=" + a.map + a.more +
           "&auth=" + request_digest(decoded(a.roomname), decoded(a.p1timer), salt);
}
inline std::string post(const RoomArgs& a) { return room_url("post_tamzel_room.php", a); }
inline std::string pull(RoomArgs a) {
    a.p1timer = "0";
    return room_url("pull_tamzel_room.php", a);
}
// A friend's pull for a code, with an empty map as on the shared table.
inline std::string pull_room(const std::string& code, const std::string& guest = "BERT") {
    return pull({"0", code, "0", "0", "", guest, ""});
}

// The whole service in this process, on a free loopback port, with a clock
// the test turns. Several on one database are several front ends.
class LocalServer {
public:
    explicit LocalServer(Backend backend = Backend::Sqlite, std::int64_t start = kNoon,
                         HttpOptions options = {"127.0.0.1", 0, 2, 120, 16384}, Settings settings = {})
        : LocalServer(std::make_shared<TestDatabase>(backend), start, std::move(options), std::move(settings)) {}
    explicit LocalServer(std::shared_ptr<TestDatabase> database, std::int64_t start = kNoon,
                         HttpOptions options = {"127.0.0.1", 0, 2, 120, 16384}, Settings settings = {})
        : db(std::move(database)), clock(start), owned_(open_storage(db->url())), storage(*owned_),
          service(storage, clock, std::move(settings)), http(service, std::move(options)) {
        http.start();
    }
    std::uint16_t port() const { return http.port(); }
    Reply get(const std::string& target) { return client().get(target); }
    Client& client() {
        if (!client_) client_ = std::make_unique<Client>(port());
        return *client_;
    }

    std::shared_ptr<TestDatabase> db;
    ManualClock clock;

private:
    std::unique_ptr<Storage> owned_;

public:
    Storage& storage;
    Service service;
    HttpServer http;

private:
    std::unique_ptr<Client> client_;
};

// A storage that hands everything to another; a test's own overrides what it changes.
class ForwardingStorage : public Storage {
public:
    explicit ForwardingStorage(Storage& inner) : inner_(inner) {}
    void submit_then(Submission s, std::int64_t day,
                     std::function<void(std::exception_ptr, std::optional<Player>)> done) override {
        inner_.submit_then(std::move(s), day, std::move(done));
    }
    void post_room_then(Room r, std::int64_t now, std::int64_t expire_before,
                        std::function<void(std::exception_ptr, Room)> done) override {
        inner_.post_room_then(std::move(r), now, expire_before, std::move(done));
    }
    std::optional<Player> find_player(const std::string& name, std::int64_t day) override {
        return inner_.find_player(name, day);
    }
    std::vector<Player> world_list(std::int64_t day, int limit) override { return inner_.world_list(day, limit); }
    std::vector<Player> today_list(std::int64_t day, int limit) override { return inner_.today_list(day, limit); }
    std::vector<Player> yesterday_list(std::int64_t day, int limit) override {
        return inner_.yesterday_list(day, limit);
    }
    std::optional<Room> find_room(const std::string& name, std::int64_t expire_before) override {
        return inner_.find_room(name, expire_before);
    }
    bool remove_player(const std::string& name) override { return inner_.remove_player(name); }
    std::vector<Suspect> suspects(int limit) override { return inner_.suspects(limit); }
    std::int64_t player_count() override { return inner_.player_count(); }
    std::int64_t room_count() override { return inner_.room_count(); }
    std::optional<std::string> health(std::chrono::milliseconds deadline) override {
        return inner_.health(deadline);
    }
    StorageStats stats() override { return inner_.stats(); }

protected:
    Storage& inner_;
};

// A series' value in a scrape of /metrics, or -1 when the line is absent.
inline double metric(const std::string& text, const std::string& series) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(series + " ", 0) == 0) return std::stod(line.substr(series.size() + 1));
    return -1;
}

// The real executable as a child process; its start line gives the port. Its load comes from
// one address making a name for every submission, so new names are not limited.
class ServerProcess {
public:
    // `wrapper` runs the server, e.g. {"prlimit", "--nofile=600", "--"}.
    explicit ServerProcess(const std::string& db, const std::vector<std::string>& flags = {},
                           std::vector<std::string> wrapper = {}) {
        wrapper.insert(wrapper.end(), {TAMZEL_SERVER_BIN, "--port", "0", "--db", db, "--new-names-per-minute", "0"});
        wrapper.insert(wrapper.end(), flags.begin(), flags.end());
        tz::test::Spawned child = tz::test::spawn_tied(wrapper);
        pid_ = child.pid;
        err_ = child.out;
        if (pid_ < 0) throw std::runtime_error("cannot start " TAMZEL_SERVER_BIN);

        std::string text;
        std::smatch m;
        const std::regex started(" port ([0-9]+)");
        if (!tz::test::read_until(err_, text, [&](const std::string& t) { return std::regex_search(t, m, started); }))
            throw std::runtime_error("no start line: " + text);
        start_line_ = text;
        port_ = static_cast<std::uint16_t>(std::stoi(m[1]));
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(err_);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    std::uint16_t port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::string& start_line() const { return start_line_; }
    int signal_and_wait(int sig) {
        kill(pid_, sig);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int err_ = -1;
    std::uint16_t port_ = 0;
    std::string start_line_;
};


}  // namespace tamzel::server::test
