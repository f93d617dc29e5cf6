// Who the client is behind a balancer, and the flags that say which
// balancers to believe.
#include "forwarded.h"
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tamzel::server;
namespace ip = boost::asio::ip;

namespace {

// Each text must parse: the result is dereferenced without a check, so a malformed entry may not
// be passed here. Texts meant to be refused are tried on Network::parse directly, further down.
std::vector<Network> networks(std::initializer_list<const char*> texts) {
    std::vector<Network> out;
    for (const char* t : texts) out.push_back(*Network::parse(t));
    return out;
}

}  // namespace

TEST(Forwarded, TheClientIsTheRightMostAddressNoTrustedProxyWrote) {
    const auto trusted = networks({"127.0.0.1", "10.1.0.0/16", "fd00::/8"});
    struct Case {
        const char* peer;
        // The views point into string literals, which outlive the table. The case with an embedded
        // NUL gives its length, 13 for twelve characters and the NUL, because a view made from the
        // bare literal would end before the NUL and look like a valid address.
        std::vector<std::string_view> header;  // X-Forwarded-For fields in the order they came
        const char* client;
    } cases[] = {
        // From an address nobody vouches for, the header is the client's own words.
        {"203.0.113.9", {"198.51.100.1"}, "203.0.113.9"},
        {"::ffff:203.0.113.9", {"198.51.100.1"}, "203.0.113.9"},
        {"127.0.0.2", {"198.51.100.1"}, "127.0.0.2"},
        // The balancer appends the address it heard from.
        {"127.0.0.1", {"198.51.100.1"}, "198.51.100.1"},
        {"::ffff:127.0.0.1", {"198.51.100.1"}, "198.51.100.1"},
        {"127.0.0.1", {"2001:db8::7"}, "2001:db8::7"},
        {"127.0.0.1", {"[2001:db8::7]:4711"}, "2001:db8::7"},
        {"127.0.0.1", {"198.51.100.1:4711"}, "198.51.100.1"},
        {"127.0.0.1", {" \t198.51.100.1 "}, "198.51.100.1"},
        // What the client wrote itself stays to the left and is not believed.
        {"127.0.0.1", {"192.0.2.66, 198.51.100.1"}, "198.51.100.1"},
        {"127.0.0.1", {"192.0.2.66", "198.51.100.1"}, "198.51.100.1"},
        {"127.0.0.1", {"192.0.2.66,127.0.0.1, 198.51.100.1"}, "198.51.100.1"},
        // Balancers in a row: every trusted hop is walked past.
        {"127.0.0.1", {"198.51.100.1, 10.1.4.2"}, "198.51.100.1"},
        {"127.0.0.1", {"198.51.100.1", "fd00::3, 10.1.4.2"}, "198.51.100.1"},
        {"127.0.0.1", {"192.0.2.66, 198.51.100.1, , 10.1.4.2,"}, "198.51.100.1"},
        // Only proxies on the way: the left-most of them asked.
        {"127.0.0.1", {"10.1.4.2"}, "10.1.4.2"},
        {"127.0.0.1", {}, "127.0.0.1"},
        {"127.0.0.1", {""}, "127.0.0.1"},
        // Damage never makes up a client: the walk stops at the last proxy heard.
        {"127.0.0.1", {"unknown"}, "127.0.0.1"},
        {"127.0.0.1", {"198.51.100.1, garbage"}, "127.0.0.1"},
        {"127.0.0.1", {"198.51.100.1, garbage, 10.1.4.2"}, "10.1.4.2"},
        {"127.0.0.1", {"198.51.100.1.7"}, "127.0.0.1"},
        {"127.0.0.1", {"198.51.100.1:"}, "127.0.0.1"},
        {"127.0.0.1", {"198.51.100.1:80:80"}, "127.0.0.1"},
        {"127.0.0.1", {"198.51.100.1:999999"}, "127.0.0.1"},
        {"127.0.0.1", {"[198.51.100.1]"}, "127.0.0.1"},
        {"127.0.0.1", {"[2001:db8::7"}, "127.0.0.1"},
        {"127.0.0.1", {"[2001:db8::7]x"}, "127.0.0.1"},
        {"127.0.0.1", {"2001:db8::7:4711:1:2:3:4:5"}, "127.0.0.1"},
        {"127.0.0.1", {"fe80::1%eth0"}, "127.0.0.1"},
        {"127.0.0.1", {std::string_view("198.51.100.1\0", 13)}, "127.0.0.1"},
        {"127.0.0.1", {"for=198.51.100.1"}, "127.0.0.1"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Brackets around each field tell two fields from one field with a comma, and no header
        // from an empty one, when a case fails.
        for (auto v : c.header) shown += "[" + std::string(v) + "]";
        // Compared as text, so an IPv4 peer that arrives in its IPv6-mapped form must come out as
        // plain IPv4.
        EXPECT_EQ(forwarded_client(c.header, trusted, ip::make_address(c.peer)).to_string(), c.client)
            << "from " << c.peer << " with " << shown;
    }
}

TEST(Forwarded, TrustedProxiesAreAddressesOrBlocks) {
    struct Case {
        const char* network;
        const char* address;
        bool inside;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.2", false},
        {"127.0.0.1", "::ffff:127.0.0.1", true},
        {"10.0.0.0/8", "10.255.1.2", true},
        {"10.0.0.0/8", "11.0.0.1", false},
        {"10.9.9.9/8", "10.0.0.1", true},  // the host part of a block is ignored
        {"192.168.4.0/23", "192.168.5.255", true},
        {"192.168.4.0/23", "192.168.6.0", false},
        {"0.0.0.0/0", "203.0.113.9", true},
        {"0.0.0.0/0", "2001:db8::1", false},
        {"fd00::/8", "fd12::1", true},
        {"fd00::/8", "fe00::1", false},
        {"2001:db8::/127", "2001:db8::1", true},
        {"2001:db8::/127", "2001:db8::2", false},
        {"::1", "::1", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Network::parse(c.network)->contains(ip::make_address(c.address)), c.inside)
            << c.address << " in " << c.network;
    // Refusal is an empty result, not an exception. The prefix may not exceed the address width,
    // 32 or 128 bits, and nothing may follow its digits; host names and scoped addresses are
    // refused too.
    for (const char* bad : {"", "/8", "10.0.0.0/", "10.0.0.0/33", "::/129", "10.0.0.0/8x", "10.0.0.0/-1", "10.0.0",
                            "localhost", "fe80::1%eth0", "10.0.0.0/8/8"})
        EXPECT_FALSE(Network::parse(bad)) << bad;
}

// Values may follow the flag as the next argument or after "=". The smallest cap taken is 8.
// Repeated proxy flags add up, and one bad or empty entry in a list refuses the whole command
// line.
TEST(ServerFlags, MaxConnectionsAndTrustedProxies) {
    struct Case {
        std::vector<std::string> args;
        // When this is false, the two expectations after it are fillers that are never compared.
        bool taken;
        std::size_t max_connections;
        std::vector<std::string> trusted;
    } cases[] = {
        {{}, true, 16384, {}},
        {{"--max-connections", "100000"}, true, 100000, {}},
        {{"--max-connections=8"}, true, 8, {}},
        {{"--max-connections", "7"}, false, 0, {}},
        {{"--max-connections", "many"}, false, 0, {}},
        {{"--trusted-proxy", "127.0.0.1"}, true, 16384, {"127.0.0.1/32"}},
        {{"--trusted-proxy", "10.0.0.0/8,::1"}, true, 16384, {"10.0.0.0/8", "::1/128"}},
        {{"--trusted-proxy", "127.0.0.1", "--trusted-proxy=10.2.3.4/16"}, true, 16384, {"127.0.0.1/32", "10.2.0.0/16"}},
        {{"--trusted-proxy", ""}, false, 0, {}},
        {{"--trusted-proxy", "127.0.0.1,"}, false, 0, {}},
        {{"--trusted-proxy", "127.0.0.1 ,10.0.0.1"}, false, 0, {}},
        {{"--trusted-proxy", "nginx"}, false, 0, {}},
    };
    for (const Case& c : cases) {
        std::string error, shown;
        for (const auto& a : c.args) shown += a + " ";
        bool help = false;
        auto config = parse_args(c.args, error, help);
        // A mismatch ends the whole test, so later cases do not run; the parser's own error text
        // is added to the message.
        ASSERT_EQ(config.has_value(), c.taken) << shown << error;
        if (!config) continue;
        EXPECT_EQ(config->http.max_connections, c.max_connections) << shown;
        std::vector<std::string> trusted;
        for (const auto& n : config->http.trusted_proxies)
            trusted.push_back(n.base.to_string() + "/" + std::to_string(n.prefix));
        // Comparing whole vectors also checks the number of networks and that they keep the order
        // of the command line.
        EXPECT_EQ(trusted, c.trusted) << shown;
    }
}
