#include "support.h"

#include <gtest/gtest.h>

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
