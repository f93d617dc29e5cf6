#pragma once

#include "clock.h"
#include "storage.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamzel::server {

struct Settings {
    // The shared digest key of the protocol: every client mixes the same
    // 12 characters into its request digest, so this must match the game's
    // compiled-in salt. It is a setting so a deployment can change both
    // together; it is never logged.
    std::string salt = "k7q2m9x4tz1p";
    // Newest version texts, answered by the version check.
    std::string verand = "3051";
    std::string verios = "3051";
    std::string vertest = "3051";
};

struct Response {
    int status = 200;
    std::string body;
};

// Rows per list answer: the client reads up to 200.
inline constexpr int kListRows = 200;
// A room nobody posted to for this long is gone.
inline constexpr std::int64_t kRoomLifetime = 30 * 60;

// Turns one GET target ("/Tamzel/script.php?k=v&...") into an answer. Every
// value is checked before anything touches the storage.
class Service {
public:
    Service(Storage& storage, const Clock& clock, Settings settings);
    Response handle(std::string_view target);

private:
    Storage& storage_;
    const Clock& clock_;
    Settings settings_;
};

using Query = std::vector<std::pair<std::string, std::string>>;

// Splits and percent-decodes a query string ('+' is a space); nullopt when
// an escape is malformed or a part has no "=".
std::optional<Query> parse_query(std::string_view q);

std::string md5_hex(std::string_view data);

// The request digest: MD5 of the second query value, the first and the salt.
std::string request_digest(std::string_view second, std::string_view first, std::string_view salt);

}  // namespace tamzel::server
