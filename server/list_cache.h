#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "clock.h"
#include "storage.h"

namespace tamzel::server {

enum class ListKind { World, Today, Yesterday };

// The lists of one front end, kept for the second of the clock they were
// read in, so other front ends' writes show within a second. This front
// end's own writes are folded into the kept lists as they commit, so a
// submission's answer always holds its own row.
class ListCache {
public:
    explicit ListCache(const Clock& clock) : clock_(clock) {}

    // The list from the cache while it is current, else from `load`.
    std::vector<Player> get(ListKind kind, std::int64_t day, int limit,
                            const std::function<std::vector<Player>()>& load);

    // A committed write: `p` is the player's record as seen on `day`.
    void wrote(const Player& p, std::int64_t day);

    // Folds a player's new record into a list ranked for `kind`; false when
    // the list can no longer be trusted to be the top `limit` (a row left
    // the top and whoever follows it is unknown).
    static bool fold(std::vector<Player>& rows, ListKind kind, int limit, const Player& p);

private:
    struct Entry {
        // Copied out of the lock; a write folds into a copy while a reader holds it.
        std::shared_ptr<std::vector<Player>> rows;
        std::int64_t second = 0;
        bool stale = false;
    };
    using Key = std::tuple<ListKind, std::int64_t, int>;
    struct Write {
        std::uint64_t seq;
        std::int64_t day;
        Player player;
    };

    const Clock& clock_;
    std::mutex mu_;
    std::map<Key, Entry> entries_;
    std::uint64_t seq_ = 0;
    std::deque<Write> recent_;  // replayed onto lists whose read overlapped them
};

}  // namespace tamzel::server
