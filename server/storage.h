#pragma once

#include <cstdint>
#include <exception>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "metrics.h"

namespace tamzel::server {

// A player's record as seen on a given UTC day: today's and yesterday's
// scores are already rolled over to that day.
struct Player {
    std::string name;
    std::int64_t total = 0;
    int photo_centi = 0;  // picture number in hundredths; the client may send 37.12
    std::int64_t today = 0;
    std::int64_t yesterday = 0;
    std::string version;
};

// How far a write may raise a record: `rate` points for every second of the
// record's credit, which runs from its credit time to `now`. A new record
// starts `first_seconds` back; a write spends the credit its growth uses and
// keeps at most `carry_seconds` of what is left. rate 0: not bounded.
struct Growth {
    std::int64_t now = 0;
    std::int64_t rate = 0;
    std::int64_t first_seconds = 0;
    std::int64_t carry_seconds = 0;
};

struct Submission {
    std::string name;
    std::int64_t total = 0;  // 0 means "no total given": it never replaces a stored one
    int photo_centi = 0;
    std::int64_t today = 0;
    std::optional<std::string> version;  // kept as stored when absent
    Growth growth = {};  // a total or today's score beyond it is stored at its bound
};

struct Suspect {
    std::string name;
    std::int64_t total = 0;
    std::int64_t bounded = 0;  // writes stored at their bound
};

struct Room {
    std::string name;
    std::string p1name;
    std::string p2name;
    std::string map;
    std::int64_t p1timer = 0;
    std::int64_t p2timer = 0;
    std::int64_t turn = 0;
    std::string p3name;  // the host's computer seats, as the host posts them
    std::string p4name;
    std::string p1face;  // the host's face and its computer seats', a face number or empty
    std::string p3face;
    std::string p4face;
    // The host's post sequence (0: none given): a host post older than the stored one stores
    // nothing. `rev` counts the changes of the stored room, for the pulls that wait for one.
    std::int64_t seq = 0;
    std::int64_t rev = 0;
};

// What the request handling needs from a database: SQLite for one front
// end, PostgreSQL for several sharing one database (open_storage picks by
// the database argument). Implementations must be safe to call from several
// threads.
class Storage {
public:
    virtual ~Storage() = default;

    // Stores the values for the player on `day`, first moving a today's
    // score of an earlier day to yesterday's (or dropping it when older).
    // Creates no record when both total and today are 0. `done` gets the
    // record as this write left it on `day` (nullopt: there is none), once
    // the write is committed, or the error.
    // Writes may run on a thread of the storage's own and `done` is called
    // there, so it should only hand the result on.
    virtual void submit_then(Submission s, std::int64_t day,
                             std::function<void(std::exception_ptr, std::optional<Player>)> done) = 0;
    // The same, waiting; whether a record exists afterwards.
    bool submit(const Submission& s, std::int64_t day) {
        std::promise<bool> p;
        submit_then(s, day, [&p](std::exception_ptr e, std::optional<Player> record) {
            if (e) p.set_exception(e);
            else p.set_value(record.has_value());
        });
        return p.get_future().get();
    }

    virtual std::optional<Player> find_player(const std::string& name, std::int64_t day) = 0;

    // Rankings on `day`, best first, ties by name. Only players with a score
    // above 0 in the ranked field are listed.
    virtual std::vector<Player> world_list(std::int64_t day, int limit) = 0;
    virtual std::vector<Player> today_list(std::int64_t day, int limit) = 0;
    virtual std::vector<Player> yesterday_list(std::int64_t day, int limit) = 0;

    // Enters or updates a room. Empty p1name, p2name or map keep the stored
    // value; a guest name, once set, is not replaced by another guest. The
    // guest timer is written by the guest's posts only.
    // Rooms last posted to before `expire_before` are gone first. `done`
    // gets the room as stored, as with submit_then.
    virtual void post_room_then(Room r, std::int64_t now, std::int64_t expire_before,
                                std::function<void(std::exception_ptr, Room)> done) = 0;
    Room post_room(const Room& r, std::int64_t now, std::int64_t expire_before) {
        std::promise<Room> p;
        post_room_then(r, now, expire_before, [&p](std::exception_ptr e, Room out) {
            if (e) p.set_exception(e);
            else p.set_value(std::move(out));
        });
        return p.get_future().get();
    }
    virtual std::optional<Room> find_room(const std::string& name, std::int64_t expire_before) = 0;
    // Calls `changed` with a room's name whenever a post through any front end on the same
    // database changed it. Only a storage shared by several front ends has to: the service
    // itself tells of the posts it stored.
    virtual void watch_rooms(std::function<void(const std::string&)> changed) { (void)changed; }

    // Takes the player out of every list; false when there was no record.
    virtual bool remove_player(const std::string& name) = 0;
    // Records with a write stored at its bound, most such writes first, at most `limit`.
    virtual std::vector<Suspect> suspects(int limit) = 0;

    virtual std::int64_t player_count() = 0;
    virtual std::int64_t room_count() = 0;

    // Whether the database answers a trivial read within `deadline`: nullopt when it does,
    // else what went wrong. For the balancer's health check.
    virtual std::optional<std::string> health(std::chrono::milliseconds deadline) = 0;
    // Sizes, counts and the writer's figures, for an operator.
    virtual StorageStats stats() = 0;
};

}  // namespace tamzel::server
