#include "support.h"

#include <gtest/gtest.h>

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
bool closed_by_peer(asio::ip::tcp::socket& socket) {
    pollfd p{socket.native_handle(), POLLIN, 0};
    char c;
    return poll(&p, 1, 5000) > 0 && recv(socket.native_handle(), &c, 1, MSG_DONTWAIT) == 0;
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
