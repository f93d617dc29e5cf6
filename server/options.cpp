/*
 * Turns the command line into a Config. parse_args() walks the arguments once, splits each into a
 * flag and its value, checks the value and stores it in the part of the Config it belongs to. The
 * first bad argument ends the walk with a message in error. Defaults that hang on other settings,
 * the database path and the admin port, are filled in after the loop, so the order of the flags
 * does not matter to them. The usage text is also data: known_flag() searches it to word one of
 * the errors.
 */
#include "options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace tamzel::server {

// A new flag must be listed here as well as in parse_args(); otherwise known_flag() misses it, and
// the flag given last without a value is reported as unknown.
const char* const kUsage =
    "usage: tamzel-server [--port N] [--bind ADDR] [--db FILE] [--salt TEXT]\n"
    "                     [--verand V] [--verios V] [--vertest V] [--threads N]\n"
    "                     [--max-per-peer N] [--header-seconds N] [--max-connections N]\n"
    "                     [--busy-idle-seconds N]\n"
    "                     [--trusted-proxy ADDR[,ADDR...]]\n"
    "                     [--growth-rate N] [--name-per-minute N] [--address-per-minute N]\n"
    "                     [--new-names-per-minute N]\n"
    "       tamzel-server admin remove NAME [--db FILE]\n"
    "       tamzel-server admin list-suspect [--db FILE]\n"
    "       tamzel-server --help | --version\n"
    "  --port     TCP port, 0 picks a free one (default 8088)\n"
    "  --bind     address to listen on (default 127.0.0.1)\n"
    "  --db       SQLite file (default $XDG_DATA_HOME/tamzel/server.db), or a\n"
    "             PostgreSQL database as postgresql://user@host:port/dbname\n"
    "  --salt     request digest key shared with the game (default: the game's)\n"
    "  --verand, --verios, --vertest  newest version texts (default 3051, this build)\n"
    "  --max-per-peer  connections one client address may hold (default 256)\n"
    "  --max-connections  connections held at once, all addresses (default 16384)\n"
    "  --busy-idle-seconds  how long an idle connection is kept once the service is nearly full\n"
    "             (default 5)\n"
    "  --trusted-proxy  balancers (addresses or CIDR blocks, repeatable) whose\n"
    "             X-Forwarded-For names the client the address limits apply to\n"
    "  --header-seconds  time a request's header may take to arrive (default 5)\n"
    "  --admin-bind  address of /health and /metrics (default 127.0.0.1)\n"
    "  --admin-port  their port (default the public port + 1000; 0 picks a free one)\n"
    "  --growth-rate  points a second a record may grow by (default 30; 0: no bound)\n"
    "  --name-per-minute  score submissions taken from one name a minute (default 60; 0: no limit)\n"
    "  --address-per-minute  the same from one client address (default 6000; 0: no limit)\n"
    "  --new-names-per-minute  names one client address may make a minute (default 30; 0: no limit)\n"
    "  admin remove  takes a name out of every list, also while the service runs\n"
    "  admin list-suspect  names with writes stored at their growth bound\n";

// An empty variable counts as unset. With neither one set the path is relative:
// ./.local/share/tamzel/server.db.
std::string default_db_path() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return base + "/tamzel/server.db";
}

namespace {
// Every flag that takes a value, as the usage text names them.
bool known_flag(const std::string& key) {
    const std::string usage = kUsage;
    for (auto at = usage.find(key); at != std::string::npos; at = usage.find(key, at + 1)) {
        // The key must end where the match ends. "--admin" is found inside "--admin-bind", but the
        // '-' after it rules that match out and the search goes on.
        const char after = at + key.size() < usage.size() ? usage[at + key.size()] : ' ';
        if (after == ' ' || after == ',' || after == ']' || after == '\n') return true;
    }
    return false;
}
// The whole text must be a number from 0 to max: "80x" stops before the end, "" and "+5" do not
// parse, and "-1" parses but is below 0. When only the range fails, out has already been written,
// so callers must check the result first.
bool number(const std::string& s, long max, long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= 0 && out <= max;
}
// One to 16 letters or digits. The cast is needed because isalnum() is undefined for a negative
// char.
bool version_text(const std::string& s) {
    return !s.empty() && s.size() <= 16 &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}
}  // namespace

// A flag given twice keeps its last value, except --trusted-proxy, which adds to the list. error
// is set only when nullopt is returned.
std::optional<Config> parse_args(const std::vector<std::string>& args, std::string& error, bool& help) {
    Config c;
    help = false;
    auto fail = [&error](std::string why) -> std::optional<Config> {
        error = std::move(why);
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string key = args[i], value;
        // Returns at once: later arguments are not looked at, and the defaults after the loop are
        // not filled in, so db may still be empty. An error in an earlier argument has already
        // won. The same goes for --version.
        if (key == "--help" || key == "-h") {
            help = true;
            return c;
        }
        if (key == "--version") {
            c.show_version = true;
            return c;
        }
        // Accepted only as the last argument, since the program takes no positional ones here.
        if (key == "--") {
            if (i + 1 < args.size()) return fail("unexpected argument '" + args[i + 1] + "'");
            break;
        }
        if (!key.starts_with("--")) return fail("unexpected argument '" + key + "'");
        // Both --port=80 and --port 80 work. The split is at the first '=', so a value may hold
        // more of them.
        if (auto eq = key.find('='); eq != std::string::npos) {
            value = key.substr(eq + 1);
            key.resize(eq);
        } else if (i + 1 < args.size()) {
            // The next argument is taken as the value whatever it looks like, even when it begins
            // with "--"; moving i on keeps it from being read as a flag.
            value = args[++i];
        } else {
            // A flag at the end without its value: an unknown one is still named as unknown.
            return fail((known_flag(key) ? "missing value for " : "unknown flag ") + key);
        }
        long n = 0;
        if (key == "--port") {
            // The upper limit also makes the cast to 16 bits exact.
            if (!number(value, 65535, n)) return fail("bad --port");
            c.http.port = static_cast<std::uint16_t>(n);
        } else if (key == "--threads") {
            if (!number(value, 256, n)) return fail("bad --threads");
            c.http.threads = static_cast<int>(n);
        } else if (key == "--admin-port") {
            if (!number(value, 65535, n)) return fail("bad --admin-port");
            c.admin.port = static_cast<std::uint16_t>(n);
            c.admin_port_given = true;
        } else if (key == "--admin-bind") {
            if (value.empty()) return fail("empty --admin-bind");
            c.admin.bind = value;
        } else if (key == "--max-per-peer") {
            if (!number(value, 1 << 20, n) || n == 0) return fail("bad --max-per-peer");
            c.http.max_per_peer = static_cast<std::size_t>(n);
        } else if (key == "--max-connections") {
            // Below 8 the room kept for new addresses would be none.
            if (!number(value, 1 << 24, n) || n < 8) return fail("bad --max-connections");
            c.http.max_connections = static_cast<std::size_t>(n);
        } else if (key == "--busy-idle-seconds") {
            if (!number(value, 3600, n) || n == 0) return fail("bad --busy-idle-seconds");
            c.http.busy_idle_seconds = static_cast<int>(n);
        } else if (key == "--trusted-proxy") {
            // For "a,b" at goes 0, 2, 4 and stops past the size of 3. The <= gives an empty value,
            // or the end after a trailing comma, one turn of its own, so the empty entry reaches
            // Network::parse() instead of being skipped.
            for (std::size_t at = 0; at <= value.size();) {
                // With no comma left find() gives npos, which min() turns into the end of the
                // text.
                const auto comma = std::min(value.find(',', at), value.size());
                auto net = Network::parse(std::string_view(value).substr(at, comma - at));
                if (!net) return fail("bad --trusted-proxy " + value);
                c.http.trusted_proxies.push_back(*net);
                at = comma + 1;
            }
        } else if (key == "--header-seconds") {
            if (!number(value, 3600, n) || n == 0) return fail("bad --header-seconds");
            c.http.header_seconds = static_cast<int>(n);
        } else if (key == "--growth-rate") {
            if (!number(value, 1'000'000, n)) return fail("bad --growth-rate");
            c.settings.growth_rate = n;
        } else if (key == "--name-per-minute" || key == "--address-per-minute") {
            // The two flags share the check, so the message takes its name from the key.
            if (!number(value, 1'000'000'000, n)) return fail("bad " + key);
            (key == "--name-per-minute" ? c.settings.name_per_minute : c.settings.address_per_minute) = n;
        } else if (key == "--new-names-per-minute") {
            if (!number(value, 1'000'000'000, n)) return fail("bad " + key);
            c.settings.new_names_per_minute = n;
        } else if (key == "--bind") {
            c.http.bind = value;
        } else if (key == "--db") {
            c.db = value;
        } else if (key == "--salt") {
            if (value.empty()) return fail("empty --salt");
            c.settings.salt = value;
        } else if (key == "--verand" || key == "--verios" || key == "--vertest") {
            if (!version_text(value)) return fail("bad " + key);
            (key == "--verand" ? c.settings.verand : key == "--verios" ? c.settings.verios : c.settings.vertest) = value;
        } else {
            return fail("unknown flag " + key);
        }
    }
    // An empty value, as from --db=, also ends up at the default path.
    if (c.db.empty()) c.db = default_db_path();
    // Port 8088 gives 9088. Above 64535 the sum would pass 65535 and wrap in 16 bits, so the
    // caller must choose a port. 0 stays 0, so that a free port is picked here too instead of port
    // 1000.
    if (!c.admin_port_given) {
        if (c.http.port != 0 && c.http.port > 65535 - 1000) return fail("give --admin-port for a port above 64535");
        c.admin.port = c.http.port == 0 ? 0 : static_cast<std::uint16_t>(c.http.port + 1000);
    }
    return c;
}

}  // namespace tamzel::server
