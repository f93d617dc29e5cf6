#include "service.h"

#include "log.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace tamzel::server {

namespace {

constexpr std::int64_t kMaxScore = 1'000'000'000;
// The timers carry the seat-2 exchange of a table where the friend plays (README, "The friend's
// seat"): the host's is 10 in its last two digits while the deal runs and 20 once it is over, the
// guest's names a card 0 to 52 in its last two.
constexpr std::int64_t kMaxHostTimer = 999'999'999;
constexpr std::int64_t kMaxGuestTimer = 108'999'999;
constexpr std::int64_t kMaxTurn = 1'000;
constexpr int kMaxPhotoCenti = 108 * 100;  // the face sheet's last picture
constexpr std::int64_t kMaxFace = 108;
constexpr std::size_t kStoredNameLength = 18;
constexpr std::size_t kMaxRoomText = 10;
constexpr std::size_t kMapLength = 52;
constexpr std::size_t kMaxVersion = 16;
constexpr std::int64_t kMaxSeq = (std::int64_t{1} << 53) - 1;  // a double's whole numbers
constexpr std::int64_t kMaxWait = 25;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            if (i + 2 >= s.size()) return std::nullopt;
            int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

bool all_of(std::string_view s, bool (*ok)(char)) { return std::all_of(s.begin(), s.end(), ok); }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) { return is_upper(c) || is_digit(c) || c == '-'; }
bool is_alnum(char c) { return is_upper(c) || is_digit(c) || (c >= 'a' && c <= 'z'); }
bool is_map_char(char c) { return c >= '0' && c <= '5'; }
bool is_lower_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

std::optional<std::int64_t> whole(std::string_view s, std::int64_t max) {
    if (s.empty() || s.size() > 10 || !all_of(s, is_digit)) return std::nullopt;
    std::int64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    if (v > max) return std::nullopt;
    return v;
}

// A picture number: whole, or with one or two decimals as the client's
// number rule writes fractions.
std::optional<int> photo_centi(std::string_view s) {
    auto dot = s.find('.');
    std::string_view ip = s.substr(0, dot);
    std::string_view fp = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
    if (ip.empty() || ip.size() > 3 || !all_of(ip, is_digit)) return std::nullopt;
    if (dot != std::string_view::npos && (fp.empty() || fp.size() > 2 || !all_of(fp, is_digit)))
        return std::nullopt;
    int v = 0;
    std::from_chars(ip.data(), ip.data() + ip.size(), v);
    int f = 0;
    if (!fp.empty()) {
        std::from_chars(fp.data(), fp.data() + fp.size(), f);
        if (fp.size() == 1) f *= 10;
    }
    int centi = v * 100 + f;
    if (centi > kMaxPhotoCenti) return std::nullopt;
    return centi;
}

std::string photo_text(int centi) {
    char buf[16];
    char* end = std::to_chars(buf, buf + sizeof buf, centi / 100).ptr;
    if (centi % 100 != 0) {
        *end++ = '.';
        *end++ = static_cast<char>('0' + centi % 100 / 10);
        *end++ = static_cast<char>('0' + centi % 10);
    }
    return std::string(buf, end);
}

bool stored_name(std::string_view s) {
    return s.size() == kStoredNameLength && all_of(s, is_name_char);
}
bool room_text(std::string_view s) { return s.size() <= kMaxRoomText && all_of(s, is_upper); }
// The name of a computer seat at the host's table: a player's display name from a list, or one of
// the game's own.
bool seat_name_text(std::string_view s) {
    return s.size() <= kMaxRoomText && all_of(s, [](char c) { return is_upper(c) || is_digit(c); });
}
bool seat_map(std::string_view s) {
    return s.empty() || (s.size() == kMapLength && all_of(s, is_map_char));
}
// 0 (a pull); 10 plus the digits seat, suit, first round and refused, each in range; or 20 plus
// the deal's end: the loser, the seats still in when seat 2 got away, the order of getting away.
bool host_timer(std::int64_t t) {
    if (t == 0) return true;
    auto digit = [t](std::int64_t at) { return t / at % 10; };
    if (t % 100 == 20)
        return digit(100) <= 4 && digit(1000) <= 7 && digit(10'000) <= 4 && digit(100'000) <= 4 &&
               digit(1'000'000) <= 4;
    return t % 100 == 10 && digit(100) <= 4 && digit(1000) <= 4 && digit(10'000) <= 1 && digit(100'000) <= 1;
}
bool version_text(std::string_view s) {
    return !s.empty() && s.size() <= kMaxVersion && all_of(s, is_alnum);
}

Response failure(int status, std::string_view why) {
    Response r;
    r.status = status;
    r.body = "<success>0</success><error>";
    r.body += why;
    r.body += "</error>";
    return r;
}

struct BadRequest {
    std::string why;
};

enum class Script { World, Today, Yesterday, Reset, Version, Pull, Post };

struct ScriptInfo {
    std::string_view path;
    Script script;
    std::vector<std::string_view> keys;  // in the client's order; digest covers keys[1] + keys[0]
    std::vector<std::string_view> optional = {};  // may follow the keys, before auth
};

const std::array<ScriptInfo, 7>& scripts() {
    static const std::vector<std::string_view> score_keys = {
        "score", "name", "photo", "todayscore", "yesterdayscore", "version", "auth"};
    static const std::vector<std::string_view> room_keys = {
        "p1timer", "roomname", "p2timer", "turn", "p1name", "p2name", "map", "auth"};
    // The names of the host's computer seats and the faces of the host and those seats, for the
    // friend's table.
    static const std::vector<std::string_view> seat_keys = {"p3name", "p4name", "p1face", "p3face",
                                                            "p4face"};
    // A pull may wait for the room to move past the change it saw; the host's posts carry their
    // order.
    static const std::vector<std::string_view> pull_keys = {"p3name", "p4name", "p1face", "p3face",
                                                            "p4face", "wait",   "rev"};
    static const std::vector<std::string_view> post_keys = {"p3name", "p4name", "p1face", "p3face",
                                                            "p4face", "seq"};
    static const std::array<ScriptInfo, 7> all = {{
        {"/Tamzel/Tamzel_Submit_World_200.php", Script::World, score_keys},
        {"/Tamzel/Tamzel_Submit_Today_200.php", Script::Today,
         {"score", "name", "photo", "todayscore", "auth"}},
        {"/Tamzel/Tamzel_Submit_Yesterday_200.php", Script::Yesterday, score_keys},
        {"/Tamzel/Tamzel_Reset_Today_Yesterday_200.php", Script::Reset, score_keys},
        {"/Tamzel/TamzelWorld_VersionCheck.php", Script::Version, {"score", "name", "auth"}},
        {"/Tamzel/pull_tamzel_room.php", Script::Pull, room_keys, pull_keys},
        {"/Tamzel/post_tamzel_room.php", Script::Post, room_keys, post_keys},
    }};
    return all;
}

// The checked values of one request, by key.
class Fields {
public:
    Fields(const ScriptInfo& info, const Query& q) {
        for (const auto& [k, v] : q) {
            if (std::find(info.keys.begin(), info.keys.end(), k) == info.keys.end() &&
                std::find(info.optional.begin(), info.optional.end(), k) == info.optional.end())
                throw BadRequest{"unknown key"};
            if (find(k)) throw BadRequest{"duplicate key"};
            values_.emplace_back(k, v);
        }
        for (auto k : info.keys)
            if (!find(k)) throw BadRequest{"missing " + std::string(k)};
    }

    const std::string& text(std::string_view key) const { return *find(key); }

    const std::string& checked(std::string_view key, bool (*ok)(std::string_view)) const {
        const std::string& v = text(key);
        if (!ok(v)) bad(key);
        return v;
    }
    // An optional key: empty when absent.
    std::string checked_if_given(std::string_view key, bool (*ok)(std::string_view)) const {
        return find(key) ? checked(key, ok) : std::string();
    }
    // An optional whole number up to `max`, as its plain digits; empty when absent.
    std::string number_if_given(std::string_view key, std::int64_t max) const {
        return find(key) ? std::to_string(number(key, max)) : std::string();
    }
    std::int64_t number(std::string_view key, std::int64_t max) const {
        auto v = whole(text(key), max);
        if (!v) bad(key);
        return *v;
    }
    int photo(std::string_view key) const {
        auto v = photo_centi(text(key));
        if (!v) bad(key);
        return *v;
    }

    [[noreturn]] static void bad(std::string_view key) { throw BadRequest{"bad " + std::string(key)}; }

private:
    const std::string* find(std::string_view key) const {
        for (const auto& [k, v] : values_)
            if (k == key) return &v;
        return nullptr;
    }
    std::vector<std::pair<std::string, std::string>> values_;
};

// Answers of one row or none start so, without the room of a list's answer.
constexpr std::string_view kShortAnswer = "<success>1</success>";

class Answer {
public:
    Answer() { body_.reserve(32 * 1024); body_ = kShortAnswer; }
    // Goes on from an answer already made.
    explicit Answer(std::string start) : body_(std::move(start)) {}
    explicit Answer(std::string_view start) : body_(start) {}
    Answer& tag(std::string_view name, int row, std::string_view value) {
        char idx[12];
        auto end = std::to_chars(idx, idx + sizeof idx, row).ptr;
        std::string_view n(idx, static_cast<std::size_t>(end - idx));
        body_ += '<';
        body_ += name;
        body_ += n;
        body_ += '>';
        body_ += value;
        body_ += "</";
        body_ += name;
        body_ += n;
        body_ += '>';
        return *this;
    }
    Answer& tag(std::string_view name, int row, std::int64_t value) {
        char buf[24];
        auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
        return tag(name, row, std::string_view(buf, static_cast<std::size_t>(end - buf)));
    }
    Response done() { return Response{200, std::move(body_)}; }
    std::string text() && { return std::move(body_); }

private:
    std::string body_;
};

void player_row(Answer& a, int i, const Player& p) {
    a.tag("name", i, p.name)
        .tag("score", i, p.total)
        .tag("todayscore", i, p.today)
        .tag("yesterdayscore", i, p.yesterday)
        .tag("photo", i, photo_text(p.photo_centi));
}

void room_row(Answer& a, int i, const Room& r) {
    a.tag("roomname", i, r.name)
        .tag("p1name", i, r.p1name)
        .tag("p2name", i, r.p2name)
        .tag("map", i, r.map)
        .tag("p1timer", i, r.p1timer)
        .tag("p2timer", i, r.p2timer)
        .tag("turn", i, r.turn)
        .tag("p3name", i, r.p3name)
        .tag("p4name", i, r.p4name)
        .tag("p1face", i, r.p1face)
        .tag("p3face", i, r.p3face)
        .tag("p4face", i, r.p4face)
        .tag("seq", i, r.seq)
        .tag("rev", i, r.rev);
}

std::string rows_body(const std::vector<Player>& rows, std::size_t limit) {
    Answer a;
    const int n = static_cast<int>(std::min(rows.size(), limit));
    for (int i = 0; i < n; ++i) player_row(a, i, rows[i]);
    return std::move(a).text();
}

std::string today_body(const std::vector<Player>& rows) {
    Answer a(rows_body(rows, kListRows));
    const int i = static_cast<int>(std::min<std::size_t>(rows.size(), kListRows));
    // The client reads until a todayscore of "0".
    a.tag("name", i, "").tag("score", i, 0).tag("todayscore", i, 0).tag("photo", i, 0);
    return std::move(a).text();
}

bool digest_matches(std::string_view expected, std::string_view given) {
    if (expected.size() != given.size()) return false;
    unsigned diff = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ given[i]);
    return diff == 0;
}

}  // namespace

std::optional<Query> parse_query(std::string_view q) {
    Query out;
    while (!q.empty()) {
        auto amp = q.find('&');
        std::string_view part = q.substr(0, amp);
        q = amp == std::string_view::npos ? std::string_view{} : q.substr(amp + 1);
        if (part.empty()) continue;
        auto eq = part.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        auto k = decode(part.substr(0, eq));
        auto v = decode(part.substr(eq + 1));
        if (!k || !v) return std::nullopt;
        out.emplace_back(std::move(*k), std::move(*v));
    }
    return out;
}

std::string md5_hex(std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), md, &len, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("md5 unavailable");
    static const char* const hex = "0123456789abcdef";
    std::string out(len * 2, '0');
    for (unsigned i = 0; i < len; ++i) {
        out[2 * i] = hex[md[i] >> 4];
        out[2 * i + 1] = hex[md[i] & 15];
    }
    return out;
}

std::string request_digest(std::string_view second, std::string_view first, std::string_view salt) {
    std::string s;
    s.reserve(second.size() + first.size() + salt.size());
    s.append(second).append(first).append(salt);
    return md5_hex(s);
}


std::optional<std::string> Service::write_trouble() const {
    const std::int64_t now = clock_.now();
    std::lock_guard lock(idle_mu_);
    if (writing_ > 0 && now - moved_at_ >= kWriteStallSeconds)
        return "writes: " + std::to_string(writing_) + " waiting, none answered for " +
               std::to_string(now - moved_at_) + " s";
    if (failing_ && now - failed_at_ < kWriteFailureSeconds) return "writes: failing: " + failure_;
    return std::nullopt;
}

void Service::wait_idle() {
    std::unique_lock lock(idle_mu_);
    idle_cv_.wait(lock, [this] { return writing_ == 0; });
}

// A request whose every value has been checked.
struct Service::Checked {
    Script script = Script::World;
    Submission sub;
    Room rm;
    std::int64_t now = 0;
    std::int64_t day = 0;
    std::int64_t wait = 0;   // seconds a pull may be held for a change
    std::int64_t seen = 0;   // the room's change the pull saw
};

// The three lists of the day, kept in memory with their answers. Every
// player write through this service puts the player's record as stored into
// the kept rows before its answer is made, so no answer lags a write made
// here. A list is read from the storage again on a new day, when too many
// of the rows kept beyond an answer have dropped out, and once it is older
// than the maximum age, for the writes of other front ends.
class Service::Lists {
public:
    enum Which : std::size_t { World, Today, Yesterday };
    struct View {
        std::shared_ptr<const std::string> body;  // yesterday: without the asking player's own row
        std::size_t rows = 0;                     // rows answered
        bool listed = false;                      // the name asked for is among them
        std::int64_t age = -1;                    // see Response::age
    };

    // `read_ok_at` is set to the clock's time after every read that answers.
    Lists(Storage& storage, const Clock& clock, std::int64_t max_age, std::atomic<std::int64_t>& read_ok_at)
        : storage_(storage), clock_(clock), max_age_(max_age), read_ok_at_(read_ok_at) {}

    // Counts a committed player write; the number orders the records put.
    std::uint64_t committed() { return writes_.fetch_add(1) + 1; }

    // The player's record as read after its write number `write`.
    void put(const std::string& name, std::int64_t day, std::uint64_t write, const std::optional<Player>& record) {
        const std::size_t id = name_id(name);
        for (std::size_t w = 0; w < slots_.size(); ++w) {
            Slot& s = slots_[w];
            std::lock_guard lock(s.mu);
            auto& last = s.recent[name];
            if (last.write > write) continue;  // a later write's record is in already
            last = Recent{write, day, record};
            if (s.recent.size() > kMaxRecent) s.stale = true;  // read again and start over
            if (s.valid && s.day == day) place(s, static_cast<Which>(w), name, id, record);
        }
    }

    // Something failed between a write and its record: read everything again.
    void forget() {
        for (Slot& s : slots_) {
            std::lock_guard lock(s.mu);
            s.stale = true;
        }
    }

    View view(Which w, std::int64_t day, const std::string& name) {
        Slot& s = slots_[w];
        std::unique_lock reading(s.reading, std::defer_lock);  // one storage read of a list at a time
        {
            std::lock_guard lock(s.mu);
            if (usable(s, w, day)) return show(s, w, name);
            // While the database is away one request a second tries it; the others, and those
            // that would wait for that one (a connection that hangs), answer the kept rows.
            if (s.valid && s.day == day && s.away_until != 0 &&
                (clock_.now() < s.away_until || !reading.try_lock()))
                return aged(s, w, name);
        }
        if (!reading.owns_lock()) reading.lock();
        {
            std::lock_guard lock(s.mu);
            if (usable(s, w, day)) return show(s, w, name);
        }
        const std::uint64_t before = writes_.load();
        const std::int64_t at = clock_.now();
        const std::size_t want = answered(w) + kSpare;
        std::vector<Player> rows;
        try {
            rows = w == World   ? storage_.world_list(day, static_cast<int>(want))
                   : w == Today ? storage_.today_list(day, static_cast<int>(want))
                                : storage_.yesterday_list(day, static_cast<int>(want));
            read_ok_at_.store(clock_.now(), std::memory_order_relaxed);
        } catch (const std::exception& e) {
            // The database is away: the rows kept for the day are still the best answer there
            // is, said to be old. The next second tries the database again.
            std::lock_guard lock(s.mu);
            if (!s.valid || s.day != day) throw;
            if (s.away_until == 0) log_line(std::string("error: lists answered from memory: ") + e.what());
            s.away_until = at + 1;
            return aged(s, w, name);
        }
        std::lock_guard lock(s.mu);
        s.away_until = 0;
        s.valid = true;
        s.stale = false;
        s.day = day;
        s.read_at = at;
        s.complete = rows.size() < want;
        s.rows = std::move(rows);
        s.ids.clear();
        for (const Player& p : s.rows) s.ids.push_back(name_id(p.name));
        s.body.reset();
        // Writes counted before the read are in it; the later ones go in again.
        for (auto it = s.recent.begin(); it != s.recent.end();) {
            if (it->second.write <= before) {
                it = s.recent.erase(it);
            } else {
                if (it->second.day == day) place(s, w, it->first, name_id(it->first), it->second.record);
                ++it;
            }
        }
        return show(s, w, name);
    }

private:
    // Rows kept beyond an answer, so players dropping out leave it full.
    static constexpr std::size_t kSpare = 50;
    static constexpr std::size_t kMaxRecent = 4096;

    struct Recent {
        std::uint64_t write = 0;
        std::int64_t day = 0;
        std::optional<Player> record;
    };
    struct Slot {
        std::mutex mu;  // guards the rest
        std::mutex reading;
        bool valid = false;
        bool stale = false;
        bool complete = false;  // every player with a score is in `rows`
        std::int64_t day = 0;
        std::int64_t read_at = 0;  // by the service's clock
        std::int64_t away_until = 0;  // the database failed a read: answer the rows kept till then (0: it did not)
        std::vector<Player> rows;
        std::vector<std::size_t> ids;             // name_id of each row's name
        std::shared_ptr<const std::string> body;  // made when first asked for
        std::unordered_map<std::string, Recent> recent;
    };

    // Finding a player among the rows compares these first: a write looks through every list's
    // rows, and comparing names was much of what a submission cost.
    static std::size_t name_id(std::string_view name) { return std::hash<std::string_view>()(name); }

    static std::size_t answered(Which w) { return w == Yesterday ? kListRows - 1 : kListRows; }
    static std::int64_t Player::*key(Which w) {
        return w == World ? &Player::total : w == Today ? &Player::today : &Player::yesterday;
    }

    bool usable(const Slot& s, Which w, std::int64_t day) const {
        if (!s.valid || s.stale || s.day != day) return false;
        if (!s.complete && s.rows.size() < answered(w)) return false;  // too many dropped out
        return max_age_ <= 0 || clock_.now() < s.read_at + max_age_;
    }

    // Moves the player to where the storage ranks it now (best first, ties
    // by name; only a score above 0 is listed). Below the last row kept of
    // an incomplete list its place is unknown: it leaves the rows.
    static void place(Slot& s, Which w, const std::string& name, std::size_t id,
                      const std::optional<Player>& record) {
        auto k = key(w);
        std::size_t i = 0;
        while (i < s.ids.size() && (s.ids[i] != id || s.rows[i].name != name)) ++i;
        if (i < s.rows.size()) {
            const Player& old = s.rows[i];
            if (record && (*record).*k > 0 && old.total == record->total && old.today == record->today &&
                old.yesterday == record->yesterday && old.photo_centi == record->photo_centi)
                return;  // nothing answered changes
            s.rows.erase(s.rows.begin() + static_cast<std::ptrdiff_t>(i));
            s.ids.erase(s.ids.begin() + static_cast<std::ptrdiff_t>(i));
            s.body.reset();
        }
        if (!record || (*record).*k <= 0) return;
        auto at = std::find_if(s.rows.begin(), s.rows.end(), [&](const Player& p) {
            return p.*k < (*record).*k || (p.*k == (*record).*k && p.name > record->name);
        });
        if (at == s.rows.end() && !s.complete) return;
        if (static_cast<std::size_t>(at - s.rows.begin()) >= answered(w) + kSpare) return;
        s.ids.insert(s.ids.begin() + (at - s.rows.begin()), id);
        s.rows.insert(at, *record);
        s.body.reset();
        if (s.rows.size() > answered(w) + kSpare) {
            s.rows.pop_back();
            s.ids.pop_back();
            s.complete = false;
        }
    }

    View aged(Slot& s, Which w, const std::string& name) {
        View v = show(s, w, name);
        v.age = std::max<std::int64_t>(0, clock_.now() - s.read_at);
        return v;
    }

    View show(Slot& s, Which w, const std::string& name) {
        const std::size_t n = std::min(s.rows.size(), answered(w));
        if (!s.body) {
            // Row 0 of yesterday's list is the champion; "0" there says nobody scored.
            s.body = std::make_shared<const std::string>(w == Today       ? today_body(s.rows)
                                                         : n == 0 && w == Yesterday ? rows_body({Player{}}, 1)
                                                                                    : rows_body(s.rows, n));
        }
        View v{s.body, n, false};
        if (!name.empty())
            v.listed = std::any_of(s.rows.begin(), s.rows.begin() + static_cast<std::ptrdiff_t>(n),
                                   [&](const Player& p) { return p.name == name; });
        return v;
    }

    Storage& storage_;
    const Clock& clock_;
    const std::int64_t max_age_;
    std::atomic<std::int64_t>& read_ok_at_;
    std::atomic<std::uint64_t> writes_{0};
    std::array<Slot, 3> slots_;
};

// Submissions counted per clock minute, by name and by client address, and
// apart from them the names each address makes.
class Service::Limits {
public:
    Limits(std::int64_t per_name, std::int64_t per_address, std::int64_t new_per_address)
        : per_name_(per_name), per_address_(per_address), new_per_address_(new_per_address) {}

    // Counts one submission; false when it is over a limit of this minute.
    bool take(const std::string& name, std::string_view peer, std::int64_t now) {
        if (per_name_ <= 0 && (per_address_ <= 0 || peer.empty())) return true;
        std::lock_guard lock(mu_);
        turn(now);
        if (per_address_ > 0 && !peer.empty() && ++addresses_[std::string(peer)] > per_address_) return false;
        return per_name_ <= 0 || ++names_[name] <= per_name_;
    }

    // Whether a submission that may make a record must first ask the storage
    // if the name is new: not when new names are not limited, nor for a name
    // that passed that question this minute.
    bool must_ask(const std::string& name, std::string_view peer, std::int64_t now) {
        if (new_per_address_ <= 0 || peer.empty()) return false;
        std::lock_guard lock(mu_);
        turn(now);
        return !known_.contains(name);
    }
    // Counts the name as the storage answered; false when it is new and the
    // address has made its names of this minute.
    bool take_name(const std::string& name, std::string_view peer, std::int64_t now, bool exists) {
        std::lock_guard lock(mu_);
        turn(now);
        if (!exists && ++made_[std::string(peer)] > new_per_address_) return false;
        known_.insert(name);
        return true;
    }

private:
    void turn(std::int64_t now) {
        const std::int64_t minute = now / 60;
        if (minute == minute_) return;
        minute_ = minute;
        names_.clear();
        addresses_.clear();
        made_.clear();
        known_.clear();
    }

    const std::int64_t per_name_, per_address_, new_per_address_;
    std::mutex mu_;
    std::int64_t minute_ = 0;
    std::unordered_map<std::string, std::int64_t> names_, addresses_, made_;
    std::unordered_set<std::string> known_;
};

Service::Service(Storage& storage, const Clock& clock, Settings settings)
    : storage_(storage), clock_(clock), settings_(std::move(settings)),
      lists_(std::make_unique<Lists>(storage_, clock_, settings_.list_max_age, read_ok_at_)),
      limits_(std::make_unique<Limits>(settings_.name_per_minute, settings_.address_per_minute,
                                       settings_.new_names_per_minute)),
      waits_(std::make_shared<RoomWaits>()) {
    // Posts through other front ends on the same database: the pulls that saw another change
    // than the room's go ("": every room held, after the channel was lost for a while).
    storage_.watch_rooms([this](const std::string& room) {
        const std::vector<std::string> rooms = room.empty() ? waits_->rooms() : std::vector<std::string>{room};
        for (const std::string& name : rooms) {
            std::optional<Room> r;
            try {
                r = storage_.find_room(name, clock_.now() - kRoomLifetime);
            } catch (const std::exception&) {
            }
            waits_->changed(name, r ? r->rev : -1);
        }
    });
}

Service::~Service() {
    storage_.watch_rooms({});  // waits for a telling in progress
    wait_idle();
}

// A pull that waits for its room to move past the change it saw: held with a timer, answered
// at once when the room already has, and answered as the room stands when the time is up.
void Service::hold_pull(std::shared_ptr<const Checked> c, Resume resume, std::function<void(Response)> done) {
    auto fire = [this, c, resume, done]() mutable {
        resume([this, c, done = std::move(done)] {
            Checked now = *c;
            now.now = clock_.now();
            done(answer(now, std::nullopt, std::nullopt, 0));
        });
    };
    waits_->hold(c->rm.name, c->seen, std::chrono::seconds(c->wait), std::move(fire));
    // Looked at after the hold is in place, so a post between the two still wakes it.
    std::optional<Room> r;
    try {
        r = storage_.find_room(c->rm.name, c->now - kRoomLifetime);
    } catch (const std::exception&) {
    }
    if (!r || r->rev != c->seen) waits_->changed(c->rm.name, r ? r->rev : -1);
}

void Service::handle(std::string_view target, std::string_view peer, Resume resume,
                     std::function<void(Response)> done) {
    if (metrics_) {
        done = [m = metrics_, script = Metrics::script_of(target), start = std::chrono::steady_clock::now(),
                done = std::move(done)](Response r) {
            m->count(script, r.status, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            done(std::move(r));
        };
    }
    auto qpos = target.find('?');
    std::string_view path = target.substr(0, qpos);
    std::string_view query = qpos == std::string_view::npos ? std::string_view{} : target.substr(qpos + 1);

    const ScriptInfo* info = nullptr;
    for (const auto& s : scripts())
        if (s.path == path) info = &s;
    if (!info) return done(failure(404, "not found"));

    Checked c;
    c.script = info->script;
    try {
        auto q = parse_query(query);
        if (!q) return done(failure(400, "bad query"));
        Fields f(*info, *q);

        // Check every value first, then the digest, then touch the data.
        const bool room = info->script == Script::Pull || info->script == Script::Post;
        Submission& sub = c.sub;
        Room& rm = c.rm;
        if (room) {
            rm.p1timer = f.number("p1timer", kMaxHostTimer);
            if (!host_timer(rm.p1timer)) Fields::bad("p1timer");
            rm.name = f.checked("roomname", room_text);
            rm.p2timer = f.number("p2timer", kMaxGuestTimer);
            if (rm.p2timer % 100 > 52) Fields::bad("p2timer");
            rm.turn = f.number("turn", kMaxTurn);
            rm.p1name = f.checked("p1name", room_text);
            rm.p2name = f.checked("p2name", room_text);
            rm.map = f.checked("map", seat_map);
            rm.p3name = f.checked_if_given("p3name", seat_name_text);
            rm.p4name = f.checked_if_given("p4name", seat_name_text);
            rm.p1face = f.number_if_given("p1face", kMaxFace);
            rm.p3face = f.number_if_given("p3face", kMaxFace);
            rm.p4face = f.number_if_given("p4face", kMaxFace);
            // The host's table is the host's: a guest's post says nothing of its seats.
            if (!rm.p2name.empty()) rm.p3name = rm.p4name = rm.p1face = rm.p3face = rm.p4face = "";
            // Longer than the other numbers: a host seeds its sequence from the clock in ms.
            auto given = [&f](std::string_view key, std::int64_t max) {
                const std::string v = f.checked_if_given(key, [](std::string_view t) {
                    return !t.empty() && t.size() <= 16 && all_of(t, is_digit);
                });
                const std::int64_t n = v.empty() ? 0 : std::stoll(v);
                if (n > max) Fields::bad(key);
                return n;
            };
            if (info->script == Script::Post) {
                rm.seq = rm.p2name.empty() ? given("seq", kMaxSeq) : 0;
            } else {
                c.wait = given("wait", kMaxWait);
                c.seen = given("rev", kMaxSeq);
            }
        } else {
            sub.total = f.number("score", kMaxScore);
            if (info->script == Script::Version) {
                f.checked("name", [](std::string_view s) {
                    return !s.empty() && s.size() <= kStoredNameLength && all_of(s, is_name_char);
                });
            } else {
                // A player without a name may still look at the lists.
                sub.name = f.checked("name", [](std::string_view s) { return s.empty() || stored_name(s); });
                sub.photo_centi = f.photo("photo");
                sub.today = f.number("todayscore", kMaxScore);
                if (info->script != Script::Today) {
                    f.number("yesterdayscore", kMaxScore);
                    sub.version = f.checked("version", version_text);
                }
            }
        }
        const std::string& first = f.text(info->keys[0]);
        const std::string& second = f.text(info->keys[1]);
        const std::string& auth = f.text("auth");
        if (auth.size() != 32 || !all_of(auth, is_lower_hex)) return done(failure(400, "bad auth"));
        if (!digest_matches(request_digest(second, first, settings_.salt), auth))
            return done(failure(403, "bad digest"));
    } catch (const BadRequest& e) {
        return done(failure(400, e.why));
    } catch (const std::exception& e) {
        log_line(std::string("error: ") + e.what());
        return done(failure(500, "storage"));
    }

    c.now = clock_.now();
    c.day = utc_day(c.now);
    const bool submits = (c.script == Script::World || c.script == Script::Today || c.script == Script::Reset) &&
                         !c.sub.name.empty();
    const bool posts = c.script == Script::Post && !c.rm.name.empty();
    if (c.script == Script::Pull && c.wait > 0 && !c.rm.name.empty())
        return hold_pull(std::make_shared<const Checked>(std::move(c)), std::move(resume), std::move(done));
    if (!submits && !posts) return done(answer(c, std::nullopt, std::nullopt, 0));
    if (submits) {
        bool taken = limits_->take(c.sub.name, peer, c.now);
        // Only a score makes a record, so only then can the name be a new one.
        if (taken && (c.sub.total > 0 || c.sub.today > 0) && limits_->must_ask(c.sub.name, peer, c.now)) {
            try {
                const bool exists = storage_.find_player(c.sub.name, c.day).has_value();
                read_ok_at_.store(clock_.now(), std::memory_order_relaxed);
                taken = limits_->take_name(c.sub.name, peer, c.now, exists);
            } catch (const std::exception& e) {
                log_line(std::string("error: ") + e.what());
                return done(failure(500, "storage"));
            }
        }
        if (!taken) {
            if (metrics_) metrics_->count_limited();
            return done(failure(429, "too many"));
        }
        c.sub.growth = Growth{c.now, settings_.growth_rate, settings_.growth_first_seconds,
                              settings_.growth_carry_seconds};
    }

    {
        std::lock_guard lock(idle_mu_);
        if (writing_++ == 0) moved_at_ = c.now;  // the wait for the writer starts now
    }
    // Runs on the writer thread: hand the rest back, then count the write out.
    auto then = [this, resume = std::move(resume), done = std::move(done), submits](
                    std::shared_ptr<const Checked> c, std::exception_ptr e, std::optional<Player> record,
                    std::optional<Room> room) mutable {
        const std::uint64_t wrote = submits && !e ? lists_->committed() : 0;
        std::string why;
        const std::int64_t now = clock_.now();
        if (e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                why = ex.what();
            } catch (...) {
                why = "unknown";
            }
            std::lock_guard lock(idle_mu_);
            failed_at_ = now;
            failure_ = why;
        } else {
            wrote_ok_at_.store(now, std::memory_order_relaxed);
        }
        // Before the answer, so a client told of the outcome finds the health saying it too.
        moved_at_ = now;
        failing_ = e != nullptr;
        {
            // What holds the connection goes before the write counts out, so
            // once wait_idle() returns the storage holds nothing of the server.
            auto hand_back = std::move(resume);
            try {
                hand_back([this, c, why, record = std::move(record), room = std::move(room), done = std::move(done),
                           wrote, failed = e != nullptr] {
                    if (failed) {
                        log_line("error: " + why);
                        return done(failure(500, "storage"));
                    }
                    done(answer(*c, record, room, wrote));
                });
            } catch (...) {
            }
        }
        std::lock_guard lock(idle_mu_);
        if (--writing_ == 0) idle_cv_.notify_all();
    };
    auto shared = std::make_shared<const Checked>(std::move(c));
    if (submits) {
        storage_.submit_then(shared->sub, shared->day,
                             [shared, then](std::exception_ptr e, std::optional<Player> record) mutable {
                                 then(shared, e, std::move(record), std::nullopt);
                             });
    } else {
        const std::int64_t expire_before = shared->now - kRoomLifetime;
        storage_.post_room_then(shared->rm, shared->now, expire_before,
                                [shared, then, waits = waits_](std::exception_ptr e, Room r) mutable {
                                    if (!e) waits->changed(r.name, r.rev);
                                    then(shared, e, std::nullopt, e ? std::nullopt : std::optional<Room>(std::move(r)));
                                });
    }
}

Response Service::handle(std::string_view target, std::string_view peer) {
    std::promise<Response> p;
    handle(
        target, peer, [](std::function<void()> f) { f(); },
        [&p](Response r) {
            if (r.shared) r.body = *std::exchange(r.shared, nullptr);
            p.set_value(std::move(r));
        });
    return p.get_future().get();
}

// The answer once any write is done: `me` is the player's record as the
// write left it (nullopt: none), `posted` the room as posted, `wrote` numbers
// the player write this answer must show (0: none).
Response Service::answer(const Checked& c, const std::optional<Player>& me, const std::optional<Room>& posted,
                         std::uint64_t wrote) {
    const Submission& sub = c.sub;
    const std::int64_t day = c.day;
    try {
        if (wrote) {
            lists_->put(sub.name, day, wrote, me);
            if (me && (sub.total > me->total || sub.today > me->today)) {
                if (metrics_) metrics_->count_bounded();
                log_line("bounded " + loggable_name(sub.name) + ": sent total " + std::to_string(sub.total) + " today " +
                         std::to_string(sub.today) + ", stored " + std::to_string(me->total) + " " +
                         std::to_string(me->today));
            }
        }
        switch (c.script) {
        case Script::World:
        case Script::Today:
        case Script::Yesterday: {
            const auto which = c.script == Script::World   ? Lists::World
                               : c.script == Script::Today ? Lists::Today
                                                           : Lists::Yesterday;
            // Only the yesterday answer asks whether the player is among its rows.
            static const std::string nobody;
            auto v = lists_->view(which, day, which == Lists::Yesterday ? sub.name : nobody);
            // The yesterday values are the service's own roll-over; what the
            // client sends there is only its echo of an earlier answer. The
            // client looks for its own row among the rows it reads.
            if (which == Lists::Yesterday && !sub.name.empty() && !v.listed) {
                std::optional<Player> mine;
                try {
                    mine = storage_.find_player(sub.name, day);
                    read_ok_at_.store(clock_.now(), std::memory_order_relaxed);
                } catch (const std::exception& e) {
                    // The database is away: the list still answers, without the own row.
                    log_line(std::string("error: ") + e.what());
                }
                if (mine) {
                    Response r;
                    if (v.rows == 0) {
                        r = Response{200, rows_body({*mine}, 1)};
                    } else {
                        Answer own(*v.body);
                        player_row(own, static_cast<int>(v.rows), *mine);
                        r = own.done();
                    }
                    r.age = v.age;
                    return r;
                }
            }
            return Response{200, {}, std::move(v.body), v.age};
        }
        case Script::Reset: {
            Answer a(kShortAnswer);
            if (me) player_row(a, 0, *me);
            return a.done();
        }
        case Script::Version: {
            Answer a(kShortAnswer);
            a.tag("score", 0, 1)
                .tag("verand", 0, settings_.verand)
                .tag("verios", 0, settings_.verios)
                .tag("vertest", 0, settings_.vertest);
            return a.done();
        }
        case Script::Post:
        case Script::Pull: {
            Answer a(kShortAnswer);
            if (c.rm.name.empty()) return a.done();  // a table opened without an invitation
            std::optional<Room> r = posted;
            if (c.script == Script::Pull) {
                r = storage_.find_room(c.rm.name, c.now - kRoomLifetime);
                read_ok_at_.store(clock_.now(), std::memory_order_relaxed);
            }
            if (r) room_row(a, 0, *r);
            return a.done();
        }
        }
        return Answer(kShortAnswer).done();
    } catch (const std::exception& e) {
        log_line(std::string("error: ") + e.what());
        return failure(500, "storage");
    }
}

}  // namespace tamzel::server
