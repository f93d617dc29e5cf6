#include "support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <vector>

using namespace tamzel::server;
using namespace tamzel::server::test;
namespace asio = boost::asio;
namespace http = boost::beast::http;

namespace {

int exchange(asio::ip::tcp::socket& socket, boost::beast::flat_buffer& buffer, const std::string& target) {
    http::request<http::empty_body> req(http::verb::get, target, 11);
    req.set(http::field::host, "127.0.0.1");
    req.keep_alive(true);
    http::write(socket, req);
    http::response<http::string_body> res;
    http::read(socket, buffer, res);
    return res.keep_alive() ? static_cast<int>(res.result_int()) : -1;
}

}  // namespace

// Polling devices keep their connections open; the service runs on two
// threads here, so holding them must not cost a thread each. They come from
// a few addresses, as devices behind a few shared ones would.
TEST(Connections, ThousandIdleKeptAliveConnectionsWhileOthersAreServed) {
    LocalServer s;
    const int kIdle = 1000;
    const std::string list = world({"0", ""});
    ASSERT_EQ(s.get(world({"300", stored("ANNA"), "1", "3"})).status, 200);

    asio::io_context ioc;
    std::vector<asio::ip::tcp::socket> idle;
    std::vector<boost::beast::flat_buffer> buffers(kIdle);
    idle.reserve(kIdle);
    for (int i = 0; i < kIdle; ++i) {
        idle.emplace_back(ioc);
        connect_from(idle.back(), s.port(), "127.0.1." + std::to_string(1 + i % 8));  // eight addresses
        ASSERT_EQ(exchange(idle.back(), buffers[i], list), 200) << "connection " << i;
    }

    Client other(s.port());
    for (int i = 0; i < 50; ++i) {
        auto r = other.get(world({std::to_string(400 + i), stored("BERT"), "1", "3"}));
        ASSERT_EQ(r.status, 200);
        ASSERT_EQ(row(r.body, "score", 0), std::to_string(400 + i));
    }

    // Every idle connection is still open and answered.
    for (int i = 0; i < kIdle; ++i) ASSERT_EQ(exchange(idle[i], buffers[i], list), 200) << "connection " << i;
}

namespace {

// A storage that lets go of the callbacks of finished writes only when it is
// itself destroyed, as a busy writer thread may well after the answers went out.
class LateReleasingStorage : public ForwardingStorage {
public:
    using ForwardingStorage::ForwardingStorage;
    void submit_then(Submission s, std::int64_t day,
                     std::function<void(std::exception_ptr, std::optional<Player>)> done) override {
        auto keep = hold(std::move(done));
        inner_.submit_then(std::move(s), day,
                           [keep](std::exception_ptr e, std::optional<Player> record) { (*keep)(e, std::move(record)); });
    }
    void post_room_then(Room r, std::int64_t now, std::int64_t expire_before,
                        std::function<void(std::exception_ptr, Room)> done) override {
        auto keep = hold(std::move(done));
        inner_.post_room_then(std::move(r), now, expire_before,
                              [keep](std::exception_ptr e, Room out) { (*keep)(e, std::move(out)); });
    }

private:
    template <class F>
    std::shared_ptr<F> hold(F callback) {
        auto keep = std::make_shared<F>(std::move(callback));
        std::lock_guard lock(mu_);
        kept_.push_back(keep);
        return keep;
    }

    std::mutex mu_;
    std::vector<std::shared_ptr<void>> kept_;
};

// Whether the other side closes the connection within a few seconds.
bool closed_by_peer(asio::ip::tcp::socket& socket, int wait_ms = 5000) {
    pollfd p{socket.native_handle(), POLLIN, 0};
    char c;
    return poll(&p, 1, wait_ms) > 0 && recv(socket.native_handle(), &c, 1, MSG_DONTWAIT) == 0;
}

}  // namespace

// A connection whose last request wrote goes with its server, though the
// storage still holds that write's callback: left to the storage, it would
// be closed later, against a server already destroyed.
TEST(Connections, AConnectionWhoseLastRequestWroteClosesWithTheServer) {
    TestDatabase db(Backend::Sqlite);
    ManualClock clock(kNoon);
    auto real = open_storage(db.url());
    LateReleasingStorage storage(*real);
    Service service(storage, clock, Settings{});
    auto server = std::make_unique<HttpServer>(service, HttpOptions{"127.0.0.1", 0, 2, 120, 16384});
    server->start();

    asio::io_context ioc;
    std::vector<asio::ip::tcp::socket> sockets;
    boost::beast::flat_buffer buffer;
    for (const auto& url : {world({"300", stored("ANNA"), "1", "3"}), post({"10", "KJHGFD", "0", "0", "ANNA", ""})}) {
        sockets.emplace_back(ioc);
        connect_from(sockets.back(), server->port());
        ASSERT_EQ(exchange(sockets.back(), buffer, url), 200);
    }

    server.reset();
    for (std::size_t i = 0; i < sockets.size(); ++i)
        EXPECT_TRUE(closed_by_peer(sockets[i])) << "connection " << i << " outlived its server";
}

namespace {

const std::string kList = world({"0", ""});

// Kept-alive connections, each from the address given, that made a request
// and now wait for their next one.
class Crowd {
public:
    // The status of the answer, or -1 when the service refused or closed.
    int add(std::uint16_t port, const std::string& from,
            const std::vector<std::pair<std::string, std::string>>& headers = {}) {
        sockets_.emplace_back(ioc_);
        buffers_.emplace_back();
        connect_from(sockets_.back(), port, from);
        return again(sockets_.size() - 1, headers);
    }
    int again(std::size_t i, const std::vector<std::pair<std::string, std::string>>& headers = {}) {
        http::request<http::empty_body> req(http::verb::get, kList, 11);
        req.set(http::field::host, "127.0.0.1");
        for (const auto& [name, value] : headers) req.insert(name, value);
        req.keep_alive(true);
        boost::beast::error_code ec;
        http::write(sockets_[i], req, ec);
        http::response<http::string_body> res;
        if (!ec) http::read(sockets_[i], buffers_[i], res, ec);
        return ec ? -1 : static_cast<int>(res.result_int());
    }
    asio::ip::tcp::socket& operator[](std::size_t i) { return sockets_[i]; }
    std::size_t size() const { return sockets_.size(); }

private:
    asio::io_context ioc_;
    std::vector<asio::ip::tcp::socket> sockets_;
    std::vector<boost::beast::flat_buffer> buffers_;
};

std::string crowd_address(int i) {
    return "127.0.3." + std::to_string(1 + i);
}

// Fills a service capped at `cap` with idle connections from as many
// addresses, the first used again last; then newcomers arrive, a new address
// and one that holds a connection already. Each is served, and for each the
// connection idle the longest went: the second, then the third.
void newcomers_take_the_longest_idle_places(std::uint16_t port, int cap) {
    Crowd crowd;
    for (int i = 0; i < cap; ++i) ASSERT_EQ(crowd.add(port, crowd_address(i)), 200) << "connection " << i;
    ASSERT_EQ(crowd.again(0), 200);

    Crowd newcomers;
    EXPECT_EQ(newcomers.add(port, "127.0.4.1"), 200) << "a new address";
    EXPECT_TRUE(closed_by_peer(crowd[1])) << "the connection idle the longest made room";
    EXPECT_EQ(newcomers.add(port, crowd_address(5)), 200) << "an address holding one";
    EXPECT_TRUE(closed_by_peer(crowd[2])) << "the next idle the longest made room";
    EXPECT_EQ(crowd.again(0), 200) << "the one used again was kept";
    EXPECT_EQ(crowd.again(cap - 1), 200) << "the newest idle was kept";
}

}  // namespace

// Idle kept-alive connections from many addresses once filled the service,
// and every newcomer was refused until they timed out two minutes later.
TEST(Connections, NewcomersFindingTheServiceFullOfIdleConnectionsAreServed) {
    HttpOptions o{"127.0.0.1", 0, 2, 120, 32};
    o.busy_idle_seconds = 120;  // only the room made by closing is seen here
    LocalServer s(Backend::Sqlite, kNoon, o);
    newcomers_take_the_longest_idle_places(s.port(), 32);
}

TEST(Connections, TheServersConnectionCapIsItsFlag) {
    TestDatabase db(Backend::Sqlite);
    // Only the room made by closing is seen here: near full, idle connections would otherwise
    // go after 5 s, which a slow (sanitized) run of this test outlasts.
    ServerProcess server(db.url(),
                         {"--max-connections", "16", "--max-per-peer", "1000", "--busy-idle-seconds", "120"});
    newcomers_take_the_longest_idle_places(server.port(), 16);
}

// A cap above what the system grants would leave the service unable to
// accept anyone, so making room could not help: the cap comes down instead,
// unless the process may raise its own limit.
TEST(Connections, TheCapFitsTheDescriptorsTheSystemGrants) {
    TestDatabase db(Backend::Sqlite);
    ServerProcess server(db.url(), {"--max-connections", "2000"}, {"prlimit", "--nofile=600:600", "--"});
    std::ifstream limits("/proc/" + std::to_string(server.pid()) + "/limits");
    std::string line;
    long soft = 0;
    while (std::getline(limits, line))
        if (line.rfind("Max open files", 0) == 0) soft = std::stol(line.substr(26));
    ASSERT_GT(soft, 0);
    if (soft >= 2000 + 512)
        EXPECT_EQ(server.start_line().find("at most"), std::string::npos) << server.start_line();
    else
        EXPECT_NE(server.start_line().find("descriptor limit 600: at most 88 connections"), std::string::npos)
            << server.start_line();
}

// Past seven eighths of the cap an idle connection is kept only briefly.
TEST(Connections, NearlyFullAnIdleConnectionIsKeptBriefly) {
    struct Case {
        int held;
        bool closed;
    } cases[] = {{4, false}, {30, true}};
    for (const Case& c : cases) {
        HttpOptions o{"127.0.0.1", 0, 2, 120, 32};
        o.busy_idle_seconds = 1;
        LocalServer s(Backend::Sqlite, kNoon, o);
        Crowd crowd;
        for (int i = 0; i < c.held; ++i) ASSERT_EQ(crowd.add(s.port(), crowd_address(i)), 200);
        EXPECT_EQ(closed_by_peer(crowd[c.held - 1], 3000), c.closed) << c.held << " held";
    }
}

// Behind a balancer every connection comes from its address: the balancer
// holds as many as the service's cap allows, an address it does not vouch
// for holds its own few, whatever it claims.
TEST(Connections, OnlyATrustedBalancerHoldsMoreThanOnePlayersConnections) {
    HttpOptions o{"127.0.0.1", 0, 2, 120, 64};
    o.max_per_peer = 4;
    o.trusted_proxies = {*Network::parse("127.0.0.1")};
    LocalServer s(Backend::Sqlite, kNoon, o);
    struct Case {
        const char* from;
        int served;  // of 20, each naming another client
    } cases[] = {{"127.0.0.1", 20}, {"127.0.0.2", 4}};
    Crowd crowd;
    for (const Case& c : cases) {
        int served = 0;
        for (int i = 0; i < 20; ++i)
            served += crowd.add(s.port(), c.from, {{"X-Forwarded-For", "198.51.100." + std::to_string(i + 1)}}) == 200;
        EXPECT_EQ(served, c.served) << "from " << c.from;
    }
}

// The address limit counts the client the balancer names, each on its own;
// what a client writes in the header itself counts for nothing.
TEST(Connections, TheAddressLimitCountsTheClientBehindATrustedBalancer) {
    HttpOptions o{"127.0.0.1", 0, 2, 120, 64};
    o.trusted_proxies = {*Network::parse("127.0.0.1")};
    Settings settings;
    settings.address_per_minute = 3;
    settings.name_per_minute = 0;
    LocalServer s(Backend::Sqlite, kNoon, o, settings);
    struct Step {
        const char* from;
        const char* forwarded;  // nullptr: no header
        int status;
    } steps[] = {
        // Players behind the balancer, each with an allowance of its own.
        {"127.0.0.1", "203.0.113.5", 200},
        {"127.0.0.1", "203.0.113.5", 200},
        {"127.0.0.1", "203.0.113.5", 200},
        {"127.0.0.1", "203.0.113.5", 429},
        {"127.0.0.1", "203.0.113.6", 200},
        // A client naming another before the balancer's entry is still itself.
        {"127.0.0.1", "198.51.100.1, 203.0.113.5", 429},
        // Straight from an address nobody vouches for, the header is ignored.
        {"127.0.0.2", "198.51.100.1", 200},
        {"127.0.0.2", "198.51.100.2", 200},
        {"127.0.0.2", "198.51.100.3", 200},
        {"127.0.0.2", "198.51.100.4", 429},
        // Damaged or missing, the balancer's header names the balancer: one
        // allowance among all of them.
        {"127.0.0.1", "garbage", 200},
        {"127.0.0.1", "198.51.100.9, [::1", 200},
        {"127.0.0.1", nullptr, 200},
        {"127.0.0.1", "203.0.113.7:99999999", 429},
        {"127.0.0.1", "", 429},
        {"127.0.0.1", "203.0.113.7", 200},
    };
    Client balancer(s.port(), "127.0.0.1"), other(s.port(), "127.0.0.2");
    for (int i = 0; i < static_cast<int>(std::size(steps)); ++i) {
        const Step& st = steps[i];
        std::vector<std::pair<std::string, std::string>> headers;
        if (st.forwarded) headers.emplace_back("X-Forwarded-For", st.forwarded);
        Client& c = std::string(st.from) == "127.0.0.1" ? balancer : other;
        EXPECT_EQ(c.get(world({std::to_string(100 + i), load_name(i), "1", "1"}), headers).status, st.status)
            << "step " << i << " from " << st.from << " naming " << (st.forwarded ? st.forwarded : "nobody");
    }
}
