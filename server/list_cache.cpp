/*
 * Keeps ranked lists for the clock second they were read in and folds this process's writes into
 * them. get() notes the write sequence number, loads without the lock, then replays the writes
 * numbered after it; wrote() records each write and updates the kept lists. Entries, recent writes
 * and sequence number share one mutex. A list that cannot be brought fully up to date is still
 * returned, but not kept.
 */
#include "list_cache.h"

#include <algorithm>
#include <memory>

namespace tamzel::server {

namespace {

// If 4097 writes land during one load, the first has already left the queue, so that list is not
// kept.
constexpr std::size_t kRecentWrites = 4096;

std::int64_t ranked(const Player& p, ListKind kind) {
    switch (kind) {
    case ListKind::World: return p.total;
    case ListKind::Today: return p.today;
    case ListKind::Yesterday: return p.yesterday;
    }
    return 0;
}

}  // namespace

// rows must be sorted by rank, then name. With limit 3 and totals 90, 80, 70, a player falling
// from 80 to 60 lands last, yet an unseen 65 may belong there, so the result is false.
bool ListCache::fold(std::vector<Player>& rows, ListKind kind, int limit, const Player& p) {
    if (limit <= 0) return true;
    const auto n = static_cast<std::size_t>(limit);
    const bool full = rows.size() >= n;
    auto old = std::find_if(rows.begin(), rows.end(), [&](const Player& r) { return r.name == p.name; });
    const bool left = old != rows.end();
    if (left) rows.erase(old);
    const std::int64_t v = ranked(p, kind);
    if (v <= 0) return !(full && left);
    auto pos = std::lower_bound(rows.begin(), rows.end(), p, [kind](const Player& a, const Player& b) {
        const std::int64_t x = ranked(a, kind), y = ranked(b, kind);
        return x != y ? x > y : a.name < b.name;
    });
    const auto at = static_cast<std::size_t>(pos - rows.begin());
    rows.insert(pos, p);
    if (rows.size() > n) rows.pop_back();
    // Moved down to the last place: a row below the kept ones may rank higher.
    return !(full && left && at + 1 == n);
}

std::vector<Player> ListCache::get(ListKind kind, std::int64_t day, int limit,
                                   const std::function<std::vector<Player>()>& load) {
    const Key key{kind, day, limit};
    const std::int64_t now = clock_.now();
    std::uint64_t since = 0;
    std::shared_ptr<const std::vector<Player>> kept;
    {
        std::lock_guard lock(mu_);
        auto it = entries_.find(key);
        if (it != entries_.end() && it->second.second == now && !it->second.stale) kept = it->second.rows;
        since = seq_;
    }
    if (kept) return *kept;
    auto rows = load();

    std::lock_guard lock(mu_);
    // Writes committed while the list was read may be missing from it.
    bool whole = recent_.empty() ? seq_ == since : recent_.front().seq <= since + 1;
    // Replaying a write the load already saw does no harm: fold removes the player's row before
    // inserting it again.
    for (const auto& w : recent_) {
        if (w.seq <= since) continue;
        whole = whole && w.day == day;
        if (w.day == day) whole = fold(rows, kind, limit, w.player) && whole;
    }
    std::erase_if(entries_, [&](const auto& e) { return std::get<1>(e.first) < day - 1; });
    if (whole) entries_[key] = Entry{std::make_shared<std::vector<Player>>(rows), now, false};
    return rows;
}

void ListCache::wrote(const Player& p, std::int64_t day) {
    std::lock_guard lock(mu_);
    recent_.push_back({++seq_, day, p});
    if (recent_.size() > kRecentWrites) recent_.pop_front();
    for (auto& [key, e] : entries_) {
        const auto& [kind, d, limit] = key;
        // A write on another day moves that day's lists in ways a fold cannot follow.
        if (d != day || e.stale) {
            e.stale = true;
            continue;
        }
        // A reader copies the rows after leaving the lock, so rows it still holds must not change.
        if (e.rows.use_count() > 1) e.rows = std::make_shared<std::vector<Player>>(*e.rows);
        if (!fold(*e.rows, kind, limit, p)) e.stale = true;
    }
}

}  // namespace tamzel::server
