#pragma once

#include "clock.h"
#include "room_waits.h"
#include "storage.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <functional>
#include <mutex>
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
    // The list answers are kept in memory and follow every write made
    // through the service at once. A list is read from the storage again in
    // the first request this many seconds of the clock after its reading, so
    // the writes of other front ends on the same database show within that
    // time (0: only on a new day).
    std::int64_t list_max_age = 1;
    // How far a record may grow between writes (see the README): points a
    // second of credit (0: no bound), the credit of a name never seen and
    // the most credit a write leaves.
    std::int64_t growth_rate = 30;
    std::int64_t growth_first_seconds = 1800;
    std::int64_t growth_carry_seconds = 300;
    // Score submissions taken per clock minute from one name and from one
    // client address; the rest are refused unstored (0: no limit). Lists read
    // without a name are never limited.
    std::int64_t name_per_minute = 60;
    std::int64_t address_per_minute = 6000;
    // Names a client address may make a minute, apart from the above: behind
    // one carrier address players make a few, a script thousands (0: no limit).
    std::int64_t new_names_per_minute = 30;
};

struct Response {
    int status = 200;
    std::string body;
    // A kept list answer, shared rather than copied; `body` is then empty.
    std::shared_ptr<const std::string> shared = nullptr;
    // Seconds since a list answered from memory was read, when the database
    // could not be read for it now (-1: the list is as fresh as it should be).
    std::int64_t age = -1;
    const std::string& text() const { return shared ? *shared : body; }
};

// Rows per list answer: the client reads up to 200.
inline constexpr int kListRows = 200;
// A room nobody posted to for this long is gone.
inline constexpr std::int64_t kRoomLifetime = 30 * 60;
// Writes waiting this many seconds with none answered, or a write failed by
// the storage less than this long ago with none stored since, make the
// service unhealthy: a balancer should send its players elsewhere.
inline constexpr std::int64_t kWriteStallSeconds = 3;
inline constexpr std::int64_t kWriteFailureSeconds = 5;

// Turns one GET target ("/Tamzel/script.php?k=v&...") into an answer. Every
// value is checked before anything touches the storage.
class Service {
public:
    // Runs a piece of work where the caller wants it (its own threads).
    using Resume = std::function<void(std::function<void()>)>;

    Service(Storage& storage, const Clock& clock, Settings settings);
    ~Service();

    // Answers through `done`: at once when nothing is written, otherwise
    // after the write is committed, from work handed to `resume` so the
    // answer is not built on the storage's writer thread.
    // `peer` is the client's address, for its rate limit ("": none).
    void handle(std::string_view target, std::string_view peer, Resume resume, std::function<void(Response)> done);
    void handle(std::string_view target, Resume resume, std::function<void(Response)> done) {
        handle(target, {}, std::move(resume), std::move(done));
    }
    // The same, waiting for the answer.
    Response handle(std::string_view target, std::string_view peer = {});

    // Waits until every write handed to the storage has been answered.
    void wait_idle();

    // Room pulls held for a change of their room right now.
    std::size_t held_pulls() const { return waits_->held(); }

    // Counts every answer from now on (by script, status and time taken).
    void set_metrics(Metrics* m) { metrics_ = m; }

    // What is wrong with the writes of late (see kWriteStallSeconds), or
    // nullopt. Touches no database, so it answers at once.
    std::optional<std::string> write_trouble() const;

    // When the service last read from the database and last had a write stored there, by its
    // clock (0: not yet).
    std::int64_t last_read_success() const { return read_ok_at_.load(std::memory_order_relaxed); }
    std::int64_t last_write_success() const { return wrote_ok_at_.load(std::memory_order_relaxed); }

private:
    struct Checked;
    class Lists;
    class Limits;
    Response answer(const Checked& c, const std::optional<Player>& me, const std::optional<Room>& room,
                    std::uint64_t wrote);
    void hold_pull(std::shared_ptr<const Checked> c, Resume resume, std::function<void(Response)> done);

    Storage& storage_;
    const Clock& clock_;
    Settings settings_;
    mutable std::mutex idle_mu_;  // guards writing_ and the last failure
    std::condition_variable idle_cv_;
    int writing_ = 0;
    std::atomic<std::int64_t> moved_at_{0};  // a write last answered, or writes began waiting
    std::atomic<bool> failing_{false};       // the last write answered had failed
    std::int64_t failed_at_ = 0;
    std::string failure_;
    std::atomic<std::int64_t> read_ok_at_{0}, wrote_ok_at_{0};

    std::unique_ptr<Lists> lists_;
    std::unique_ptr<Limits> limits_;
    Metrics* metrics_ = nullptr;
    std::shared_ptr<RoomWaits> waits_;  // shared with the storage's watch of other front ends
};

using Query = std::vector<std::pair<std::string, std::string>>;

// Splits and percent-decodes a query string ('+' is a space); nullopt when
// an escape is malformed or a part has no "=".
std::optional<Query> parse_query(std::string_view q);

std::string md5_hex(std::string_view data);

// The request digest: MD5 of the second query value, the first and the salt.
std::string request_digest(std::string_view second, std::string_view first, std::string_view salt);

}  // namespace tamzel::server
