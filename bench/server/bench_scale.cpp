// The score service as the player base grows: each list and a submission
// with 10^3, 10^5 and 10^6 stored players. The players are bulk-inserted
// straight into a database of the server's own schema, spread over today,
// yesterday and older days so every list has rows.
#include <benchmark/benchmark.h>

#include "clock.h"
#include "service.h"
#include "sqlite_storage.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

using namespace tamzel::server;

namespace {

constexpr std::int64_t kNow = 1710072000;  // 2024-03-10 12:00 UTC
const std::string kSalt = Settings{}.salt;

// The clock stands still and the same names submit again and again, so the growth bound and the
// rate limits would soon refuse most submissions, the sooner the faster the machine.
Settings unlimited() {
    Settings s;
    s.growth_rate = 0;
    s.name_per_minute = 0;
    s.address_per_minute = 0;
    s.new_names_per_minute = 0;
    return s;
}

std::string player_name(std::int64_t i) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "PLAYER-%011lld", static_cast<long long>(i));
    return buf;
}

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    return x ^ (x >> 33);
}

void must(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
}

// One seeded database per size, made once per run.
class Seeded {
public:
    explicit Seeded(std::int64_t players) {
        dir_ = std::filesystem::temp_directory_path() / ("tamzel-scale-" + std::to_string(players) + "-" +
                                                          std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "scale.db").string();
        { SqliteStorage schema(path_); }  // the server makes its own tables and indexes
        sqlite3* db = nullptr;
        must(sqlite3_open(path_.c_str(), &db), db);
        must(sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), db);
        sqlite3_stmt* st = nullptr;
        must(sqlite3_prepare_v2(db,
                                "INSERT INTO players(name, total, photo, today, day, yesterday, version) "
                                "VALUES(?1, ?2, ?3, ?4, ?5, ?6, '3051a')",
                                -1, &st, nullptr),
             db);
        const std::int64_t today = utc_day(kNow);
        for (std::int64_t i = 0; i < players; ++i) {
            const std::uint64_t h = mix(static_cast<std::uint64_t>(i));
            const std::string name = player_name(i);
            sqlite3_bind_text(st, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, static_cast<std::int64_t>(h % 5'000'000) + 1);
            sqlite3_bind_int64(st, 3, static_cast<std::int64_t>((h >> 24) % 108) * 100);
            sqlite3_bind_int64(st, 4, static_cast<std::int64_t>((h >> 32) % 3000));
            // A quarter each played today, yesterday, two and three days ago.
            sqlite3_bind_int64(st, 5, today - static_cast<std::int64_t>((h >> 48) % 4));
            sqlite3_bind_int64(st, 6, static_cast<std::int64_t>((h >> 40) % 3000));
            must(sqlite3_step(st), db);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        must(sqlite3_exec(db, "COMMIT; ANALYZE", nullptr, nullptr, nullptr), db);
        sqlite3_close(db);
        storage = std::make_unique<SqliteStorage>(path_);
        service = std::make_unique<Service>(*storage, clock, unlimited());
    }
    ~Seeded() {
        service.reset();
        storage.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    ManualClock clock{kNow};
    std::unique_ptr<SqliteStorage> storage;
    std::unique_ptr<Service> service;

private:
    std::filesystem::path dir_;
    std::string path_;
};

Seeded& seeded(std::int64_t players) {
    static std::map<std::int64_t, std::unique_ptr<Seeded>> all;
    auto& s = all[players];
    if (!s) s = std::make_unique<Seeded>(players);
    return *s;
}

const std::int64_t kDayNow = utc_day(kNow);

// What the storage costs, without the service in front.
void BM_WorldListSql(benchmark::State& state) {
    auto& s = seeded(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(s.storage->world_list(kDayNow, kListRows));
}
void BM_TodayListSql(benchmark::State& state) {
    auto& s = seeded(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(s.storage->today_list(kDayNow, kListRows));
}
void BM_YesterdayListSql(benchmark::State& state) {
    auto& s = seeded(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(s.storage->yesterday_list(kDayNow, kListRows - 1));
}

std::string target(const std::string& script, std::int64_t score, const std::string& name, std::int64_t today,
                   bool version) {
    std::string t = "/Tamzel/" + script + "?score=" + std::to_string(score) + "&name=" + name +
                    "&photo=12.5&todayscore=" + std::to_string(today);
    if (version) t += "&yesterdayscore=0&version=3051a";
    return t + "&auth=" + request_digest(name, std::to_string(score), kSalt);
}

// A whole request as the service answers it: the list-only reads the list
// screens send, and a submission (committed, then answered with the list).
void BM_WorldListRequest(benchmark::State& state) {
    auto& s = seeded(state.range(0));
    const std::string t = target("Tamzel_Submit_World_200.php", 0, "", 0, true);
    for (auto _ : state) benchmark::DoNotOptimize(s.service->handle(t));
}
void BM_TodayListRequest(benchmark::State& state) {
    auto& s = seeded(state.range(0));
    const std::string t = target("Tamzel_Submit_Today_200.php", 0, "", 0, false);
    for (auto _ : state) benchmark::DoNotOptimize(s.service->handle(t));
}
void BM_YesterdayListRequest(benchmark::State& state) {
    auto& s = seeded(state.range(0));
    const std::string t = target("Tamzel_Submit_Yesterday_200.php", 0, player_name(7), 0, true);
    for (auto _ : state) benchmark::DoNotOptimize(s.service->handle(t));
}
void submissions(benchmark::State& state, Service& service, std::string_view peer) {
    std::int64_t i = 0;
    for (auto _ : state) {
        const std::int64_t who = static_cast<std::int64_t>(mix(static_cast<std::uint64_t>(++i)) %
                                                           static_cast<std::uint64_t>(state.range(0)));
        auto r = service.handle(target("Tamzel_Submit_World_200.php", 1000 + i, player_name(who), i % 500, true),
                                peer);
        if (r.status != 200) state.SkipWithError("submission refused");
    }
}
void BM_Submission(benchmark::State& state) {
    auto& s = seeded(state.range(0));
    submissions(state, *s.service, {});
}
// The same from one address with the names it makes counted (a limit never reached): a name not
// met yet this minute is looked up before its write, which at 10^5 and more is nearly every one.
void BM_SubmissionNewNamesCounted(benchmark::State& state) {
    auto& s = seeded(state.range(0));
    Settings counted = unlimited();
    counted.new_names_per_minute = 1'000'000'000;
    Service service(*s.storage, s.clock, counted);
    submissions(state, service, "10.1.2.3");
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_WorldListSql)->Apply(sizes);
BENCHMARK(BM_TodayListSql)->Apply(sizes);
BENCHMARK(BM_YesterdayListSql)->Apply(sizes);
BENCHMARK(BM_WorldListRequest)->Apply(sizes);
BENCHMARK(BM_TodayListRequest)->Apply(sizes);
BENCHMARK(BM_YesterdayListRequest)->Apply(sizes);
BENCHMARK(BM_Submission)->Apply(sizes);
BENCHMARK(BM_SubmissionNewNamesCounted)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
