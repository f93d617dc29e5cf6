/*
 * Turns address text into canonical addresses and CIDR blocks, and uses them to decide which
 * address a connection speaks for. Both block parsing and the walk over forwarded values read
 * addresses through the same strict check, which folds IPv4-mapped IPv6 into IPv4, so the two
 * sides compare in one form. Malformed text comes back as an empty optional, not an exception. The
 * functions keep no shared state.
 */
#include "forwarded.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace tamzel::server {

namespace ip = boost::asio::ip;

namespace {

// Digits, dots and colons only: no zone, nothing the parser would stop short at.
std::optional<ip::address> address_of(std::string_view text) {
    // 45 characters is the longest textual IPv6 form, one ending in a dotted IPv4 part.
    if (text.empty() || text.size() > 45 || !std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':';
        }))
        return std::nullopt;
    boost::system::error_code ec;
    auto a = ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    return plain(a);
}

bool all_digits(std::string_view s) {
    return !s.empty() && s.size() <= 5 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One element of the list: an address, IPv6 possibly in brackets, either
// possibly with a port, which says nothing about who the client is.
std::optional<ip::address> hop(std::string_view text) {
    if (text.size() > 64) return std::nullopt;
    // front() needs a non-empty view; forwarded_client skips empty items before calling.
    if (text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        const auto rest = text.substr(close + 1);
        if (!rest.empty() && (rest.front() != ':' || !all_digits(rest.substr(1)))) return std::nullopt;
        auto a = address_of(text.substr(1, close - 1));
        if (!a || !a->is_v6()) return std::nullopt;
        return a;
    }
    // The whole text is tried first, so a bare IPv6 address is not split at one of its own colons.
    if (auto a = address_of(text)) return a;
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos ||
        !all_digits(text.substr(colon + 1)))
        return std::nullopt;
    auto a = address_of(text.substr(0, colon));
    if (!a || !a->is_v4()) return std::nullopt;
    return a;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

template <std::size_t N>
bool same_prefix(const std::array<unsigned char, N>& a, const std::array<unsigned char, N>& b, unsigned prefix) {
    // prefix counts down the bits left to compare: for 12, the first byte is masked with 0xff, the
    // second with 0xf0, and the loop ends. A prefix of 0 matches everything.
    for (std::size_t i = 0; i < N && prefix > 0; ++i, prefix = prefix >= 8 ? prefix - 8 : 0) {
        const unsigned mask = prefix >= 8 ? 0xffu : (0xffu << (8 - prefix)) & 0xffu;
        if ((a[i] & mask) != (b[i] & mask)) return false;
    }
    return true;
}

template <std::size_t N>
std::array<unsigned char, N> masked(std::array<unsigned char, N> a, unsigned prefix) {
    for (std::size_t i = 0; i < N; ++i, prefix = prefix >= 8 ? prefix - 8 : 0)
        a[i] &= prefix >= 8 ? 0xffu : (0xffu << (8 - prefix)) & 0xffu;
    return a;
}

}  // namespace

ip::address plain(const ip::address& a) {
    if (a.is_v6() && a.to_v6().is_v4_mapped()) return ip::make_address_v4(ip::v4_mapped, a.to_v6());
    return a;
}

std::optional<Network> Network::parse(std::string_view text) {
    const auto slash = text.find('/');
    auto a = address_of(text.substr(0, slash));
    if (!a) return std::nullopt;
    const unsigned bits = a->is_v4() ? 32 : 128;
    unsigned prefix = bits;
    if (slash != std::string_view::npos) {
        const auto p = text.substr(slash + 1);
        auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), prefix);
        // The end check refuses trailing text such as "8x".
        if (p.empty() || ec != std::errc() || end != p.data() + p.size() || prefix > bits) return std::nullopt;
    }
    Network n;
    n.prefix = prefix;
    if (a->is_v4())
        n.base = ip::address_v4(masked(a->to_v4().to_bytes(), prefix));
    else
        n.base = ip::address_v6(masked(a->to_v6().to_bytes(), prefix));
    return n;
}

bool Network::contains(const ip::address& raw) const {
    const auto a = plain(raw);
    // Must come before the conversions below, which throw on an address of the other family.
    if (a.is_v4() != base.is_v4()) return false;
    if (a.is_v4()) return same_prefix(a.to_v4().to_bytes(), base.to_v4().to_bytes(), prefix);
    return same_prefix(a.to_v6().to_bytes(), base.to_v6().to_bytes(), prefix);
}

bool any_contains(const std::vector<Network>& networks, const ip::address& a) {
    return std::any_of(networks.begin(), networks.end(), [&](const Network& n) { return n.contains(a); });
}

ip::address forwarded_client(const std::vector<std::string_view>& values, const std::vector<Network>& trusted,
                             const ip::address& peer) {
    ip::address client = plain(peer);
    // A peer outside the trusted blocks has its header ignored; with no blocks configured, that is
    // every peer.
    if (!any_contains(trusted, client)) return client;
    for (auto v = values.rbegin(); v != values.rend(); ++v) {
        std::string_view list = *v;
        while (!list.empty()) {
            const auto comma = list.rfind(',');
            const auto item = trimmed(comma == std::string_view::npos ? list : list.substr(comma + 1));
            list = comma == std::string_view::npos ? std::string_view{} : list.substr(0, comma);
            if (item.empty()) continue;
            const auto a = hop(item);
            if (!a) return client;
            client = *a;
            if (!any_contains(trusted, client)) return client;
        }
    }
    // Every hop was trusted, so the leftmost address read is the answer, or the peer if there was
    // none.
    return client;
}

}  // namespace tamzel::server
