// Clients that break the rules: starved connections, pipelined garbage,
// methods and headers HTTP/1.1 does not allow.
#include "support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace tamzel::server;
using namespace tamzel::server::test;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

const std::string kAnna = stored("ANNA");

// Sends `text` as it is, then reads answers until the service ends the
// connection; `end` tells how it ended (eof, or a reset).
struct Exchange {
    std::vector<http::response<http::string_body>> answers;
    beast::error_code end;
};

// A slow reader: a small receive window, and a pause before reading, so the
// service's answers wait in its send queue.
Exchange send_raw(std::uint16_t port, const std::string& text, bool slow_reader = false) {
    asio::io_context ioc;
    tcp::socket socket(ioc);
    socket.open(tcp::v4());
    if (slow_reader) socket.set_option(asio::socket_base::receive_buffer_size(4096));
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    asio::write(socket, asio::buffer(text));
    if (slow_reader) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Exchange out;
    beast::flat_buffer buffer;
    for (;;) {
        http::response_parser<http::string_body> p;
        p.skip(false);
        http::read(socket, buffer, p, out.end);
        if (out.end) break;
        out.answers.push_back(p.release());
    }
    return out;
}

std::string get_line(const std::string& target, const std::string& headers = "Host: 127.0.0.1\r\n") {
    return "GET " + target + " HTTP/1.1\r\n" + headers + "\r\n";
}

// Connects and sends the start of a request it never finishes.
void starve(asio::io_context& ioc, std::vector<tcp::socket>& held, std::uint16_t port, const std::string& from) {
    held.emplace_back(ioc);
    connect_from(held.back(), port, from);
    beast::error_code ec;
    asio::write(held.back(), asio::buffer(std::string("GET /Tamzel/Tamzel_Submit_World_200.php?sc")), ec);
}

// The status of a list request on a fresh connection from `from`; -1 when refused or cut off.
int list_status(std::uint16_t port, const std::string& from) {
    try {
        Client c(port, from);
        return c.get(world({"0", ""})).status;
    } catch (const std::exception&) {
        return -1;
    }
}

}  // namespace

// Thousands of connections from one address that never finish a request,
// then many addresses filling the service up to its cap: a device that
// arrives afterwards is still answered at once.
TEST(Hostile, StarvedConnectionsDoNotLockOthersOut) {
    HttpOptions o{"127.0.0.1", 0, 2, 120, 2048};
    LocalServer s(Backend::Sqlite, kNoon, o);
    ASSERT_EQ(s.get(world({"300", kAnna, "1", "3"})).status, 200);

    asio::io_context ioc;
    std::vector<tcp::socket> held;
    held.reserve(6000);
    // The kernel completes connections before the service takes them; the
    // measure starts once it has gone through them.
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); };
    for (int i = 0; i < 3000; ++i) starve(ioc, held, s.port(), "127.0.0.1");
    settle();
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(list_status(s.port(), "127.0.0.2"), 200) << "one address, round " << round;
    // Now the others: a dozen addresses with as many as each may hold.
    for (int a = 0; a < 12; ++a)
        for (std::size_t i = 0; i < o.max_per_peer; ++i) starve(ioc, held, s.port(), "127.0.2." + std::to_string(a + 1));
    settle();
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(list_status(s.port(), "127.0.0." + std::to_string(3 + round)), 200)
            << "many addresses, round " << round;
}

// The header has a deadline of its own; a connection idle between requests
// keeps the longer idle deadline.
TEST(Hostile, ARequestTrickledByteByByteIsCutOffAtTheHeaderDeadline) {
    HttpOptions o{"127.0.0.1", 0, 2, 120, 16384};
    o.header_seconds = 1;
    LocalServer s(Backend::Sqlite, kNoon, o);
    Client idle(s.port(), "127.0.0.3");
    ASSERT_EQ(idle.get(world({"0", ""})).status, 200);

    asio::io_context ioc;
    tcp::socket slow(ioc);
    connect_from(slow, s.port());
    // The whole request, trickled over about three header deadlines: a service without the
    // deadline would answer it once the last byte is in.
    const std::string text = get_line(world({"0", ""}));
    const auto gap = std::chrono::milliseconds(3000 / text.size() + 1);
    beast::error_code ec;
    for (char ch : text) {
        asio::write(slow, asio::buffer(&ch, 1), ec);
        if (ec) break;
        std::this_thread::sleep_for(gap);
    }
    char byte = 0;
    slow.read_some(asio::buffer(&byte, 1), ec);  // the service has closed: eof or reset
    EXPECT_TRUE(ec) << "no answer to a header that took too long";

    EXPECT_EQ(idle.get(world({"0", ""})).status, 200) << "the idle kept-alive connection is still open";
}

// Valid requests pipelined ahead of a malformed one get their answers; the
// bad one gets 400 and the connection ends cleanly, even with more input unread.
TEST(Hostile, PipelinedAnswersArriveBeforeTheBadRequestIsRefused) {
    LocalServer s;
    // Long list answers, so they fill the slow reader's window; the players come from devices of
    // their own, as new names from one address are few.
    for (int i = 0; i < 200; ++i) {
        Client device(s.port(), "127.0.3." + std::to_string(1 + i));
        ASSERT_EQ(device.get(world({std::to_string(10 + i), stored("Q" + std::to_string(i)), "1", "2"})).status, 200);
    }
    const std::string list = get_line(world({"0", ""}));
    const std::string bad = "GET /Tamzel/x HTTP/1.1\r\nHost: 127.0.0.1\r\nno colon here\r\n\r\n";
    const std::string rest = list + list + std::string(200 * 1024, 'x');
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        s.clock.advance(60);  // the time a player takes to gain the next thousand
        std::string text;
        const int base = 1000 * (run + 1) + 100;
        for (int i = 0; i < 4; ++i)
            text += get_line(world({std::to_string(base + i), stored("P" + std::to_string(i)), "1", "2"}));
        auto ex = send_raw(s.port(), text + bad + rest, true);
        ASSERT_EQ(ex.answers.size(), 5u) << ex.end.message();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(ex.answers[i].result_int(), 200u);
            EXPECT_EQ(row(ex.answers[i].body(), "score", 0), std::to_string(base + i)) << "in order";
        }
        EXPECT_EQ(ex.answers[4].result_int(), 400u);
        EXPECT_FALSE(ex.answers[4].keep_alive());
        EXPECT_EQ(ex.end, http::error::end_of_stream) << ex.end.message();
    }
}

TEST(Hostile, OnlyGetWithOneHostIsServed) {
    LocalServer s;
    const std::string submit = world({"500", kAnna, "1", "5"});
    struct Case {
        const char* what;
        std::string text;
        unsigned status;
    };
    const std::vector<Case> cases = {
        {"HEAD", "HEAD " + submit + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405},
        {"POST with a body", "POST " + submit + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello", 405},
        {"PUT", "PUT " + submit + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405},
        {"OPTIONS", "OPTIONS " + submit + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405},
        {"no Host", "GET " + submit + " HTTP/1.1\r\n\r\n", 400},
        {"two Hosts", "GET " + submit + " HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: example.com\r\n\r\n", 400},
        {"GET with a body", "GET " + submit + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\nabc", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto ex = send_raw(s.port(), c.text + get_line(world({"0", ""})));
        ASSERT_EQ(ex.answers.size(), 1u) << "the connection ends after the refusal";
        EXPECT_EQ(ex.answers[0].result_int(), c.status);
        if (c.status == 405) {
            EXPECT_EQ(ex.answers[0][http::field::allow], "GET");
        }
        EXPECT_FALSE(ex.answers[0].keep_alive());
        EXPECT_EQ(s.storage.player_count(), 0) << "nothing but GET writes";
    }
    // HTTP/1.0 needs no Host.
    auto ex = send_raw(s.port(), "GET " + submit + " HTTP/1.0\r\n\r\n");
    ASSERT_EQ(ex.answers.size(), 1u);
    EXPECT_EQ(ex.answers[0].result_int(), 200u);
    EXPECT_EQ(s.storage.player_count(), 1);
}
