#pragma once

#include <boost/asio/ip/address.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamzel::server {

// An address or a CIDR block: "10.0.0.5", "10.0.0.0/8", "::1", "fd00::/8".
struct Network {
    boost::asio::ip::address base;  // masked to its prefix
    unsigned prefix = 0;

    static std::optional<Network> parse(std::string_view text);
    bool contains(const boost::asio::ip::address& a) const;
    bool operator==(const Network&) const = default;
};

bool any_contains(const std::vector<Network>& networks, const boost::asio::ip::address& a);

// An IPv4 address seen through an IPv6 socket counts as the IPv4 one.
boost::asio::ip::address plain(const boost::asio::ip::address& a);

// The client behind a balancer, from the X-Forwarded-For values in the order
// they came: every hop appends the address it heard from, so walking from the
// right past our own proxies, the first other address is the one nobody we
// trust can vouch beyond. Anything to its left was written by the client and
// is ignored. A value that does not read as an address ends the walk at the
// last proxy heard, so a malformed header never makes up a client.
boost::asio::ip::address forwarded_client(const std::vector<std::string_view>& values,
                                          const std::vector<Network>& trusted, const boost::asio::ip::address& peer);

}  // namespace tamzel::server
