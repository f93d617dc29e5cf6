#include "list_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

using namespace tamzel::server;

namespace {

constexpr std::int64_t kDay = 19792;

// The lists as the database would answer them, from every record.
std::vector<Player> ranked(const std::map<std::string, Player>& all, ListKind kind, int limit) {
    auto value = [kind](const Player& p) {
        return kind == ListKind::World ? p.total : kind == ListKind::Today ? p.today : p.yesterday;
    };
    std::vector<Player> out;
    for (const auto& [name, p] : all)
        if (value(p) > 0) out.push_back(p);
    std::sort(out.begin(), out.end(), [&](const Player& a, const Player& b) {
        return value(a) != value(b) ? value(a) > value(b) : a.name < b.name;
    });
    if (out.size() > static_cast<std::size_t>(limit)) out.resize(static_cast<std::size_t>(limit));
    return out;
}

std::vector<std::string> names(const std::vector<Player>& rows) {
    std::vector<std::string> out;
    for (const auto& p : rows) out.push_back(p.name + ":" + std::to_string(p.total) + "/" + std::to_string(p.today));
    return out;
}

}  // namespace

// Within one second every list comes from the cache with this front end's
// writes folded in; whatever the writes do to the ranks (up, down, out of
// the list, into the last place), the answer equals the database's.
TEST(ListCache, FoldedWritesAnswerAsTheDatabaseWould) {
    ManualClock clock(kDay * 86400 + 100);
    ListCache cache(clock);
    std::map<std::string, Player> db;
    std::mt19937 rng(17);
    for (int i = 0; i < 30; ++i) {
        Player p{"P" + std::to_string(100 + i), 1 + static_cast<std::int64_t>(rng() % 50), 0,
                 static_cast<std::int64_t>(rng() % 5), 0, ""};
        db[p.name] = p;
    }
    int loads = 0;
    const int kLimit = 10;
    for (int step = 0; step < 2000; ++step) {
        // Totals and today's scores go up, down, to 0, and stay.
        Player p = db["P" + std::to_string(100 + rng() % 34)];
        p.name = p.name.empty() ? "P" + std::to_string(130 + step % 4) : p.name;
        switch (rng() % 4) {
        case 0: p.total += 1 + rng() % 20; break;
        case 1: p.total = rng() % 60; break;
        case 2: p.today = rng() % 6; break;
        default: break;
        }
        db[p.name] = p;
        cache.wrote(p, kDay);
        for (auto kind : {ListKind::World, ListKind::Today}) {
            auto truth = ranked(db, kind, kLimit);
            auto got = cache.get(kind, kDay, kLimit, [&] {
                ++loads;
                return truth;
            });
            ASSERT_EQ(names(got), names(truth)) << "step " << step;
        }
    }
    // The folds carried most of it; only a row left at the bottom needs a read.
    EXPECT_LT(loads, 2000);
}

TEST(ListCache, ListsAreReadAgainOnTheNextSecondAndForANewDay) {
    ManualClock clock(kDay * 86400 + 100);
    ListCache cache(clock);
    int loads = 0;
    auto load = [&] {
        ++loads;
        return std::vector<Player>{{"ANNA", 5, 0, 0, 0, ""}};
    };
    cache.get(ListKind::World, kDay, 200, load);
    cache.get(ListKind::World, kDay, 200, load);
    EXPECT_EQ(loads, 1) << "kept within the second";
    clock.advance(1);
    cache.get(ListKind::World, kDay, 200, load);
    EXPECT_EQ(loads, 2) << "another front end's write shows a second later at most";
    cache.get(ListKind::World, kDay + 1, 200, load);
    EXPECT_EQ(loads, 3);
    // A write of an earlier day moves this day's yesterday list in ways a
    // fold cannot follow.
    cache.wrote({"BERT", 9, 0, 3, 0, ""}, kDay);
    cache.get(ListKind::World, kDay + 1, 200, load);
    EXPECT_EQ(loads, 4);
}

// A list read while a write commits may or may not hold it; the write is
// folded into what the read returns either way.
TEST(ListCache, AWriteDuringTheReadIsInTheAnswer) {
    ManualClock clock(kDay * 86400 + 100);
    ListCache cache(clock);
    const Player before{"ANNA", 5, 0, 0, 0, ""}, after{"ANNA", 7, 0, 0, 0, ""};
    auto got = cache.get(ListKind::World, kDay, 200, [&] {
        cache.wrote(after, kDay);                 // committed while the read ran,
        return std::vector<Player>{before};  // which saw the row before it
    });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].total, 7);
    EXPECT_EQ(cache.get(ListKind::World, kDay, 200, [] { return std::vector<Player>{}; })[0].total, 7);
}
