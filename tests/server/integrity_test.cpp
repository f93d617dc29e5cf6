// What the lists may show: a score grows no faster than a player can play, a flood is refused
// unstored, and a name taken out by the operator leaves the lists while they are being read.
#include "metrics.h"
#include "options.h"
#include "support.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <sstream>
#include <thread>

#include <sys/wait.h>

using namespace tamzel::server;
using namespace tamzel::server::test;

namespace {

// Ten digits long, while busy_day() adds up to 475,200 (2,160 deals averaging 220), so these
// digits in a list's text show a score that went in unbounded.
constexpr std::int64_t kBig = 1'000'000'000;

// Matches the start of a rendered line. The added space keeps a series from matching a longer name
// that begins the same way. An absent series gives -1, which differs from an expected count of 0.
std::int64_t counter(const Metrics& m, const std::string& series) {
    std::istringstream in(m.render());
    for (std::string line; std::getline(in, line);)
        if (line.rfind(series + " ", 0) == 0) return std::stoll(line.substr(series.size() + 1));
    return -1;
}

// One submission `wait` seconds after the one before, and what must be stored.
struct Step {
    // total and today are what is sent; the stored_ pair is what the record must hold afterwards.
    std::int64_t wait, total, today, stored_total, stored_today;
};

// The most a record may gain in `seconds` past its last write, by the default settings.
std::int64_t credit(std::int64_t seconds) {
    // The carry is a fixed allowance on top of the elapsed time, so credit(0) is not nothing when
    // the carry is positive, and one more second adds exactly growth_rate.
    const Settings s;
    return s.growth_rate * (s.growth_carry_seconds + seconds);
}

// A player at the pace of the fastest real play: a deal every 40 s worth up to 300 and its
// tholas, a submission after each, over a whole day and its midnight.
std::vector<Step> busy_day() {
    std::vector<Step> steps;
    std::int64_t total = 0, today = 0, at = kNoon;
    for (int deal = 0; deal < 24 * 3600 / 40; ++deal) {
        // Deal 0 is worth 100, deal 5 is 300 + 25 = 325, and the highest, deal 8, is 300 + 40 =
        // 340.
        const std::int64_t score = 100 * (1 + deal % 3) + 5 * (deal % 9);
        // The submission is made at at + 40, after the test has advanced its clock, so the day is
        // compared before at moves. The first deal past midnight then starts today's score from
        // its own worth.
        if (utc_day(at + 40) != utc_day(at)) today = 0;
        at += 40;
        total += score;
        today += score;
        // Sent and stored are the same, so a bound that cuts even one point fails the step.
        steps.push_back({40, total, today, total, today});
    }
    return steps;
}

struct Case {
    const char* what;
    std::vector<Step> steps;
    // Counts submissions, not numbers: the case with a today's score of 10^9 has both its total
    // and its today's score held to the bound, yet counts 1.
    int bounded;  // writes counted as stored at their bound
};

// In the case of writes a second apart, the second write asks for one point more than credit(1),
// loses that point and uses the credit up. The next two ask for 10^9 and gain one growth_rate
// each, for the single second since the write before. That makes three bounded writes.
std::vector<Case> growth_cases() {
    const Settings s;
    // A name without a record has no last write to measure from, so its allowance is a fixed
    // number of seconds at the same rate.
    const std::int64_t first = s.growth_rate * s.growth_first_seconds;
    return {
        {"a normal player over a day is never bounded", busy_day(), 0},
        {"a new name with 10^9 gets the credit of a new name", {{0, kBig, kBig, first, first}}, 1},
        {"a jump of 10^9 on a record gets the credit of its time",
         {{0, 5000, 5000, 5000, 5000}, {600, kBig, 6000, 5000 + credit(600), 6000}},
         1},
        {"a today's score of 10^9 alone is bounded the same",
         {{0, 5000, 5000, 5000, 5000}, {60, 0, kBig, 5000 + credit(60), 5000 + credit(60)}},
         1},
        // Many small writes spend the credit: each does not bring a fresh allowance.
        {"writes a second apart share one credit",
         {{0, 5000, 0, 5000, 0},
          {1, 5000 + credit(1) + 1, 0, 5000 + credit(1), 0},
          {1, kBig, 0, 5000 + credit(1) + s.growth_rate, 0},
          {1, kBig, 0, 5000 + credit(1) + 2 * s.growth_rate, 0}},
         3},
        {"a lower total is taken as sent", {{0, 5000, 0, 5000, 0}, {10, 100, 0, 100, 0}}, 0},
    };
}

struct Growth : ::testing::TestWithParam<Backend> {};

// Each case gets its own server and metrics, so the counter and the suspects at its end come from
// its steps alone.
TEST_P(Growth, ScoresAreStoredWithinWhatPlayCanReach) {
    for (const Case& c : growth_cases()) {
        SCOPED_TRACE(c.what);
        LocalServer s(GetParam());
        Metrics metrics;
        s.service.set_metrics(&metrics);
        const std::string name = stored("GROW");
        int n = 0;
        for (const Step& st : c.steps) {
            SCOPED_TRACE("step " + std::to_string(n++));
            // The clock moves before the write, because the credit is measured from the last write
            // to this one.
            s.clock.advance(st.wait);
            Response r = s.service.handle(world({std::to_string(st.total), name, "1", std::to_string(st.today)}));
            ASSERT_EQ(r.status, 200) << r.body;
            // The list answers the stored value, never the one sent.
            EXPECT_EQ(row(r.body, "name", 0), name);
            EXPECT_EQ(row(r.body, "score", 0), std::to_string(st.stored_total));
            EXPECT_EQ(row(r.body, "todayscore", 0), std::to_string(st.stored_today));
            // Read from the storage as well as from the answer, so a list that shows the bounded
            // value over a different stored one is caught.
            auto p = s.storage.find_player(name, utc_day(s.clock.now()));
            ASSERT_TRUE(p);
            EXPECT_EQ(p->total, st.stored_total);
            EXPECT_EQ(p->today, st.stored_today);
            // Every step builds on the record the last one left, so after a failure the rest would
            // only repeat it. HasFailure() covers the whole test: once a case has failed, later
            // cases stop after their first step.
            if (::testing::Test::HasFailure()) break;
        }
        EXPECT_EQ(counter(metrics, "tamzel_bounded_writes_total"), c.bounded);
        const auto suspects = s.storage.suspects(10);
        if (c.bounded == 0) {
            EXPECT_TRUE(suspects.empty());
        } else {
            ASSERT_EQ(suspects.size(), 1u);
            EXPECT_EQ(suspects[0].name, name);
            EXPECT_EQ(suspects[0].bounded, c.bounded);
        }
        const Response lists[] = {s.service.handle(world({"0", ""})), s.service.handle(today({"0", ""}))};
        for (const Response& l : lists) EXPECT_EQ(l.text().find(std::to_string(kBig)), std::string::npos);
    }
}

// 1,000 submissions within a minute, over HTTP, each from one address or under one name.
struct Flood {
    const char* what;
    bool one_name;      // else a name each
    bool one_address;   // else an address each
    int taken;          // of the 1,000
};

struct Limits : ::testing::TestWithParam<Backend> {};

TEST_P(Limits, AFloodIsRefusedUnstoredAndReadsGoOn) {
    Settings settings;
    settings.name_per_minute = 20;
    settings.address_per_minute = 100;
    // The first flood brings a new name with each request; a limit on new names below 100 would
    // stop it before the address limit does.
    settings.new_names_per_minute = 0;  // the address limit alone
    const Flood floods[] = {
        {"one address, a name each", false, true, 100},
        {"one name from many addresses", true, false, 20},
    };
    for (const Flood& f : floods) {
        SCOPED_TRACE(f.what);
        LocalServer s(GetParam(), kNoon, {"127.0.0.1", 0, 2, 120, 16384}, settings);
        Metrics metrics;
        s.service.set_metrics(&metrics);
        // Also makes the reads during both floods. In the first flood its address has used up its
        // submissions from i = 100 on, so those reads show that the limit leaves reads alone.
        Client one(s.port());
        int taken = 0, refused = 0;
        for (int i = 0; i < 1000; ++i) {
            const std::string name = f.one_name ? stored("FLOOD") : load_name(i);
            const std::string url = world({std::to_string(100 + i), name, "1", "1"});
            Reply r = f.one_address ? one.get(url) : Client(s.port(), "127.0.1." + std::to_string(1 + i % 250)).get(url);
            if (r.status == 200) {
                ++taken;
            } else {
                ++refused;
                EXPECT_EQ(r.status, 429);
                EXPECT_EQ(split(r.body, "success"), "0");
            }
            if (i % 100 == 0) {
                EXPECT_EQ(one.get(world({"0", ""})).status, 200) << "a read is never limited";
            }
        }
        EXPECT_EQ(taken, f.taken);
        // 900 refusals in the first flood and 980 in the second; the reads in between must not be
        // counted.
        EXPECT_EQ(counter(metrics, "tamzel_limited_requests_total"), refused);
        EXPECT_EQ(s.storage.player_count(), f.one_name ? 1 : f.taken) << "nothing refused is stored";
        // Scores climb by one from 100, so with 20 taken the last is i = 19 and the stored total
        // 119.
        if (f.one_name) {
            // The last one taken is stored, none after it.
            EXPECT_EQ(s.storage.find_player(stored("FLOOD"), utc_day(kNoon))->total, 100 + f.taken - 1);
        }
        s.clock.advance(60);
        EXPECT_EQ(one.get(world({"5000", stored("LATER"), "1", "1"})).status, 200) << "a new minute takes again";
    }
}

// A script making names from one address gets a few a minute; the players already known submit
// from that address as before, however many they are, as a carrier's players do.
TEST_P(Limits, NewNamesFromOneAddressAreFewAMinuteWhileKnownNamesGoOn) {
    Settings settings;
    settings.new_names_per_minute = 5;
    LocalServer s(GetParam(), kNoon, {"127.0.0.1", 0, 2, 120, 16384}, settings);
    Metrics metrics;
    s.service.set_metrics(&metrics);
    constexpr int kKnown = 40;
    // Each known name comes from its own address, as a single one could bring in only five of the
    // forty.
    for (int i = 0; i < kKnown; ++i)
        ASSERT_EQ(Client(s.port(), "127.0.4." + std::to_string(1 + i)).get(world({"100", load_name(i), "1", "1"})).status,
                  200);
    // Numbers used once give new names: the loop takes 0 to 99, and the later checks take 500 and
    // up, or 0 again for a name already made.
    auto fresh = [](int i) { return stored("NEW", std::to_string(10000000 + i)); };

    Client carrier(s.port(), "127.0.5.1");
    int made = 0;
    // New and known names alternate, so from the sixth round on the known ones are sent while the
    // address has no new names left. Each known name comes up two or three times.
    for (int i = 0; i < 100; ++i) {
        Reply r = carrier.get(world({"50", fresh(i), "1", "1"}));
        if (r.status == 200) {
            ++made;
        } else {
            EXPECT_EQ(r.status, 429);
            EXPECT_EQ(split(r.body, "success"), "0");
        }
        EXPECT_EQ(carrier.get(world({std::to_string(200 + i), load_name(i % kKnown), "1", "1"})).status, 200)
            << "a known name from the same address, after " << i + 1 << " new ones";
    }
    EXPECT_EQ(made, 5);
    EXPECT_EQ(counter(metrics, "tamzel_limited_requests_total"), 100 - made);
    EXPECT_EQ(s.storage.player_count(), kKnown + made) << "nothing refused is stored";
    // fresh(0) was taken in the first round, so it passes although the address's allowance is
    // spent.
    EXPECT_EQ(carrier.get(world({"50", fresh(0), "1", "1"})).status, 200) << "a name it made is known now";
    // A name sent with both scores at 0 is a read, so it passes too and uses no allowance.
    EXPECT_EQ(carrier.get(world({"0", fresh(500), "1", "0"})).status, 200) << "a list read makes no name";
    EXPECT_EQ(Client(s.port(), "127.0.5.2").get(world({"50", fresh(501), "1", "1"})).status, 200)
        << "another address makes its own";
    s.clock.advance(60);
    EXPECT_EQ(carrier.get(world({"50", fresh(502), "1", "1"})).status, 200) << "a new minute makes again";
}

TEST(LimitFlags, NewNamesPerMinuteIsThirtyUnlessGiven) {
    const struct {
        std::vector<std::string> args;
        std::int64_t limit;  // -1: refused
    } cases[] = {
        {{}, 30},
        {{"--new-names-per-minute", "0"}, 0},
        {{"--new-names-per-minute=7"}, 7},
        {{"--new-names-per-minute", "-1"}, -1},
        {{"--new-names-per-minute", "many"}, -1},
    };
    for (const auto& c : cases) {
        std::string error;
        bool help = false;
        auto config = parse_args(c.args, error, help);
        // A refused case needs at least one argument, since the message reads args.back(). The
        // continue keeps the empty config from being dereferenced below.
        if (c.limit < 0) {
            EXPECT_FALSE(config) << c.args.back();
            continue;
        }
        ASSERT_TRUE(config) << error;
        EXPECT_EQ(config->settings.new_names_per_minute, c.limit);
    }
}

// The real executable's admin command: its exit code and standard output.
std::pair<int, std::string> admin(const std::string& args) {
    std::string out;
    FILE* p = popen((std::string(TAMZEL_SERVER_BIN) + " admin " + args + " 2>/dev/null").c_str(), "r");
    if (!p) return {-1, ""};
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    // A command ended by a signal gives -1, which keeps it apart from exit code 1, the answer for
    // a name that does not exist.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

struct Moderation : ::testing::TestWithParam<Backend> {};

TEST_P(Moderation, ANameRemovedWhileTheListsAreReadLeavesThemAll) {
    LocalServer s(GetParam());
    const std::string cheat = stored("CHEAT"), fair = stored("FAIR");
    // The jump is bounded when stored, and that is what puts the name on the suspects' list; 900
    // stays within a new name's allowance, so the other name must not appear there.
    ASSERT_EQ(s.get(world({std::to_string(kBig), cheat, "1", std::to_string(kBig)})).status, 200);
    ASSERT_EQ(s.get(world({"900", fair, "1", "900"})).status, 200);
    s.clock.advance(kDay);  // yesterday's list holds them too
    // The new day's list starts without either name. This write puts the fair one in it, which the
    // last loop looks for in all three lists.
    ASSERT_EQ(s.get(world({"950", fair, "1", "50"})).status, 200);

    auto suspect = admin("list-suspect --db '" + s.db->url() + "'");
    EXPECT_EQ(suspect.first, 0);
    EXPECT_EQ(suspect.second.rfind(cheat + " ", 0), 0u) << suspect.second;
    EXPECT_EQ(suspect.second.find(fair), std::string::npos) << suspect.second;

    const std::string reads[] = {world({"0", ""}), today({"0", ""}), yesterday({"0", ""})};
    std::atomic<bool> stop{false};
    std::atomic<int> failed{0}, done{0};
    // Until the join below, checks must be EXPECT: an ASSERT would return with the thread still
    // joinable, and its destructor would end the program.
    std::thread reader([&] {
        Client c(s.port());
        while (!stop) {
            for (const auto& r : reads) {
                if (c.get(r).status != 200) ++failed;
                ++done;
            }
        }
    });
    while (done < 30) std::this_thread::yield();
    // By now the reader has made 30 reads, ten rounds of the three lists, so the removal from
    // another process falls among running reads.
    auto removed = admin("remove " + cheat + " --db '" + s.db->url() + "'");
    EXPECT_EQ(removed.first, 0);
    // The test's clock moves only when told to; without this step the service could go on
    // answering from the lists it kept before the removal.
    s.clock.advance(Settings{}.list_max_age);  // the lists show another process's writes within this
    // Thirty more reads from here make the reader go through every list after the clock has moved.
    const int seen = done;
    while (done < seen + 30) std::this_thread::yield();
    stop = true;
    reader.join();
    EXPECT_EQ(failed, 0);
    for (const auto& r : reads) {
        const std::string body = s.get(r).body;
        EXPECT_EQ(body.find(cheat), std::string::npos) << r;
        EXPECT_NE(body.find(fair), std::string::npos) << r;
    }
    EXPECT_FALSE(s.storage.find_player(cheat, utc_day(s.clock.now())));
    EXPECT_EQ(admin("remove " + cheat + " --db '" + s.db->url() + "'").first, 1) << "no such name any more";
    // Removing the name clears its suspect entry too, so the command prints nothing.
    EXPECT_EQ(admin("list-suspect --db '" + s.db->url() + "'").second, "");
}

INSTANTIATE_TEST_SUITE_P(Backends, Growth, kBackends, backend_name);
INSTANTIATE_TEST_SUITE_P(Backends, Limits, kBackends, backend_name);
INSTANTIATE_TEST_SUITE_P(Backends, Moderation, kBackends, backend_name);

}  // namespace
