// The list answers kept in memory must be the answers the database gives:
// after every kind of write, across midnight, as players move through and
// out of the kept rows; writes made elsewhere show after the maximum age.
#include "support.h"

#include <gtest/gtest.h>

#include <functional>

namespace tamzel::server::test {
namespace {

const std::string kWorldRead = world({"0", ""});
const std::string kTodayRead = today({"0", ""});
const std::string kYesterdayRead = yesterday({"0", ""});

struct Lists {
    explicit Lists(Backend backend, Settings settings = {})
        : db(backend), owned(open_storage(db.url())), storage(*owned),
          service(storage, clock, std::move(settings)) {
        // More players than a list holds, over today and yesterday, so rows
        // fall out of and into the 200 answered.
        const auto day = utc_day(kNoon);
        for (int i = 0; i < 300; ++i)
            storage.submit({stored("P", std::to_string(10000000 + i)), 1000 + 7 * (i % 40), 0, i % 50, "3051a"},
                           day - i % 2);
    }
    std::string ask(const std::string& target) {
        auto r = service.handle(target);
        EXPECT_EQ(r.status, 200) << r.body;
        return r.body;
    }
    // The same request to a service that has kept nothing yet, so it reads
    // every list from the database now.
    std::string from_db(const std::string& target) {
        Service fresh(storage, clock, Settings{});
        return fresh.handle(target).body;
    }

    TestDatabase db;
    ManualClock clock{kNoon};
    std::unique_ptr<Storage> owned;
    Storage& storage;
    Service service;
};

class KeptLists : public ::testing::TestWithParam<Backend> {};
INSTANTIATE_TEST_SUITE_P(Backends, KeptLists, kBackends, backend_name);

struct Step {
    const char* what;
    std::function<std::string(Lists&)> act;  // the answer to compare, or "" when it is no list
    std::string list;                        // the read that gives the same list
};

const std::string kMe = stored("ME");

std::vector<Step> every_kind_of_write() {
    const std::string carl = stored("CARL"), dora = stored("DORA");
    auto ask = [](std::string t) { return [t](Lists& l) { return l.ask(t); }; };
    auto none = [](std::string t) {
        return [t](Lists& l) {
            l.ask(t);
            return std::string();
        };
    };
    return {
        {"a new player from the world screen", ask(world({"5000", kMe, "3", "40"})), kWorldRead},
        {"a new player from the today screen", ask(today({"1200", carl, "2", "60"})), kTodayRead},
        {"a total raised to the top", ask(world({"9000", kMe, "3", "45"})), kWorldRead},
        {"a total lowered out of the 200", ask(world({"10", kMe, "3", "45"})), kWorldRead},
        {"no total: today's score and the picture", ask(world({"0", carl, "12.5", "70"})), kWorldRead},
        {"today's score down to 0", ask(today({"0", carl, "12.5", "0"})), kTodayRead},
        {"a list read by a player without a record", ask(world({"0", dora, "4", "0"})), kWorldRead},
        {"a reset", none(reset({"800", dora, "4", "25"})), ""},
        {"a room", none(post({"10", "ROOMA", "0", "0", "HOST", "", std::string(52, '1')})), ""},
        {"midnight",
         [](Lists& l) {
             l.clock.advance(kDay);
             return std::string();
         },
         ""},
        {"the first score of a new day", ask(world({"9100", kMe, "3", "5"})), kWorldRead},
        {"a player's yesterday read", ask(yesterday({"0", dora})), yesterday({"0", dora})},
        {"two days on",
         [](Lists& l) {
             l.clock.advance(2 * kDay);
             return std::string();
         },
         ""},
        {"a score after a gap", ask(today({"9200", carl, "2", "15"})), kTodayRead},
    };
}

void expect_lists_as_stored(Lists& l, const std::string& after) {
    for (const auto& read : {kWorldRead, kTodayRead, kYesterdayRead, yesterday({"0", kMe})})
    {
        const std::string answer = l.ask(read);
        EXPECT_EQ(answer, l.from_db(read)) << "after " << after << ": " << read;
    }
}

TEST_P(KeptLists, EveryKindOfWriteIsInEveryListAfterIt) {
    Lists l(GetParam());
    expect_lists_as_stored(l, "the start");
    for (const Step& s : every_kind_of_write()) {
        const std::string answer = s.act(l);
        if (!s.list.empty()) {
            EXPECT_EQ(answer, l.from_db(s.list)) << s.what;
        }
        expect_lists_as_stored(l, s.what);
    }
}

TEST_P(KeptLists, APlayerMovingThroughTheRanksIsWhereTheDatabaseHasIt) {
    Lists l(GetParam());
    expect_lists_as_stored(l, "the start");
    auto step = [&](const char* what, const std::string& target, const std::string& list) {
        const std::string answer = l.ask(target);
        EXPECT_EQ(answer, l.from_db(list)) << what;
        expect_lists_as_stored(l, what);
    };
    step("into the top", world({"9000", kMe, "3", "45"}), kWorldRead);
    step("the same again", world({"9000", kMe, "3", "45"}), kWorldRead);
    step("another picture", world({"9000", kMe, "7", "45"}), kWorldRead);
    step("down to the last listed", world({"1001", kMe, "7", "45"}), kWorldRead);
    step("out of the 200", world({"10", kMe, "7", "45"}), kWorldRead);
    step("back in by total", world({"1190", kMe, "7", "45"}), kWorldRead);
    step("today's best", today({"1190", kMe, "7", "99"}), kTodayRead);
    step("today's score gone", today({"0", kMe, "7", "0"}), kTodayRead);
    l.clock.advance(kDay);
    step("a new day's score", today({"1200", kMe, "7", "30"}), kTodayRead);
}

// More players leave the top than the rows kept beyond an answer: the list
// is read again and still answers 200 rows as stored.
TEST_P(KeptLists, TheTopDroppingOutLeavesAFullList) {
    Lists l(GetParam());
    const std::string before = l.ask(kWorldRead);
    for (int i = 0; i < 80; ++i) {
        const std::string name = stored("P", std::to_string(10000000 + 39 - i % 40 + 40 * (i / 40)));
        const std::string answer = l.ask(world({"1", name, "0", "0"}));
        ASSERT_EQ(answer, l.from_db(kWorldRead)) << "after " << i + 1 << " dropped out";
    }
    EXPECT_NE(l.ask(kWorldRead), before);
    EXPECT_NE(row(l.ask(kWorldRead), "name", kListRows - 1), "");
}

// A write straight into the storage, as another front end makes it, shows
// once the kept list is older than the maximum age, and with none only on a
// new day.
TEST_P(KeptLists, WritesMadeElsewhereShowAfterTheMaximumAge) {
    for (std::int64_t max_age : {0, 1, 3}) {
        Settings settings;
        settings.list_max_age = max_age;
        Lists l(GetParam(), settings);
        const std::string before = l.ask(kWorldRead);
        l.storage.submit({stored("ELSEWHERE"), 99999, 0, 5, "3051a"}, utc_day(kNoon));
        for (std::int64_t waited = 0; waited < 5; ++waited) {
            const std::string now = l.ask(kWorldRead);
            if (max_age == 0 || waited < max_age) {
                EXPECT_EQ(now, before) << "max age " << max_age << ", " << waited << " s later";
            } else {
                EXPECT_EQ(now, l.from_db(kWorldRead)) << "max age " << max_age << ", " << waited << " s later";
            }
            l.clock.advance(1);
        }
        l.clock.advance(kDay);
        EXPECT_EQ(l.ask(kWorldRead), l.from_db(kWorldRead)) << "a new day";
    }
}

}  // namespace
}  // namespace tamzel::server::test
