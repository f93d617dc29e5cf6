#pragma once

// Test helpers: an in-process service on a free loopback port, a small
// synchronous HTTP client, the request URLs as the game builds them, and the
// game's tag reader.

#include "clock.h"
#include "http_server.h"
#include "service.h"
#include "sqlite_storage.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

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

struct Reply {
    int status = 0;
    std::string body;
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
    Reply get(const std::string& target) {
        namespace http = boost::beast::http;
        http::request<http::empty_body> req(http::verb::get, target, 11);
        req.set(http::field::host, "127.0.0.1");
        req.keep_alive(true);
        http::write(socket_, req);
        http::response<http::string_body> res;
        http::read(socket_, buffer_, res);
        return {static_cast<int>(res.result_int()), res.body()};
    }
    Reply request(boost::beast::http::verb verb, const std::string& target) {
        namespace http = boost::beast::http;
        http::request<http::empty_body> req(verb, target, 11);
        req.set(http::field::host, "127.0.0.1");
        http::write(socket_, req);
        http::response<http::string_body> res;
        http::read(socket_, buffer_, res);
        return {static_cast<int>(res.result_int()), res.body()};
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
};

inline std::string room_url(const std::string& script, const RoomArgs& a, const std::string& salt = kSalt) {
    return "/Tamzel/" + script + "?p1timer=" + a.p1timer + "&roomname=" + a.roomname + "&p2timer=" + a.p2timer +
           "&turn=" + a.turn + "&p1name=" + a.p1name + "&p2name=" + a.p2name + "&map=" + a.map +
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
// the test turns.
class LocalServer {
public:
    explicit LocalServer(std::int64_t start = kNoon, HttpOptions options = {"127.0.0.1", 0, 2, 120, 16384})
        : clock(start), storage(dir.file("server.db")), service(storage, clock, Settings{}),
          http(service, std::move(options)) {
        http.start();
    }
    std::uint16_t port() const { return http.port(); }
    Reply get(const std::string& target) { return client().get(target); }
    Client& client() {
        if (!client_) client_ = std::make_unique<Client>(port());
        return *client_;
    }

    TempDir dir;
    ManualClock clock;
    SqliteStorage storage;
    Service service;
    HttpServer http;

private:
    std::unique_ptr<Client> client_;
};

}  // namespace tamzel::server::test
