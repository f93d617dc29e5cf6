// The PostgreSQL writer: submissions committed together leave the records
// exactly as the same submissions one at a time do.

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pg_storage.h"
#include "support.h"

using namespace tamzel::server;
using namespace tamzel::server::test;

namespace {

constexpr std::int64_t kToday = kNoon / kDay;

struct Step {
  std::string name;
  std::int64_t total;
  std::int64_t today;
  std::int64_t day_offset;  // from kToday
  std::optional<std::string> version = "3051a";
  std::int64_t seconds = 0;  // after kNoon
  std::int64_t rate = 0;     // growth bound, 0: none
};

Submission submission(const Step& s) {
  Submission out;
  out.name = s.name;
  out.total = s.total;
  out.today = s.today;
  out.photo_centi = static_cast<int>(s.total % 5000);
  out.version = s.version;
  out.growth = {kNoon + s.seconds, s.rate, 60, 600};
  return out;
}

// What a write answered, as text so that a difference reads plainly.
std::string answer(const std::optional<Player>& p) {
  if (!p) return "none";
  return p->name + " " + std::to_string(p->total) + " " + std::to_string(p->photo_centi) + " " +
         std::to_string(p->today) + " " + std::to_string(p->yesterday) + " " + p->version;
}

std::future<std::string> submit(PgStorage& s, const Step& step) {
  auto p = std::make_shared<std::promise<std::string>>();
  auto f = p->get_future();
  s.submit_then(submission(step), kToday + step.day_offset,
                [p](std::exception_ptr e, std::optional<Player> record) {
                  if (e)
                    p->set_exception(e);
                  else
                    p->set_value(answer(record));
                });
  return f;
}

// Every column of every record, the growth bookkeeping included.
std::vector<std::string> stored_rows(const std::string& url) {
  pqxx::connection c(url);
  std::vector<std::string> out;
  for (const auto& r :
       pqxx::nontransaction(c).exec("SELECT concat_ws(' ', name, total, photo, today, day, "
                                    "yesterday, version, credit_at, bounded) "
                                    "FROM players ORDER BY name"))
    out.push_back(r[0].c_str());
  return out;
}

// Records there before the batch: of yesterday, of three days ago, bounded ones.
const std::vector<Step> kBefore = {
    {"ANNA", 500, 40, -1},
    {"DORA", 300, 20, -3},
    {"EMIL", 50, 50, 0, "3051a", 0, 2},
    {"NULL", 70, 7, 0},
    {"FINN", 900, 90, 0, std::nullopt},
};

// One player several times over (the day rolling over between), new players
// made and written again, a write of nothing to a record that does not exist
// yet, growth bounds met, names an array literal has to quote.
const std::vector<Step> kBatch = {
    {"ANNA", 600, 10, 0},
    {"BERT", 100, 25, 0},
    {"ANNA", 650, 30, 0, std::nullopt},
    {"CARL", 0, 0, 0},
    {"DORA", 310, 15, 0},
    {"ANNA", 0, 0, 0, "3052"},
    {"EMIL", 5000, 400, 0, "3051a", 30, 2},
    {"BERT", 0, 0, 0},
    {"CARL", 80, 8, 0},
    {"ANNA", 700, 5, 1},
    {"EMIL", 5000, 400, 0, "3051a", 200, 2},
    {"NULL", 60, 9, 0, std::nullopt},
    {"Q\"u\\o,t{e} x", 40, 4, 0, "a\"b"},
    {"FINN", 0, 95, 0},
    {"BERT", 120, 200, 2},
    {"Q\"u\\o,t{e} x", 45, 6, 1},
    {"FINN", 950, 0, 0, ""},
    {"EMIL", 90, 0, 1, "3051a", 90000, 2},
    {"CARL", 0, 12, 0},
    {"ANNA", 710, 6, 1},
};

// Each player once: the batch is one statement and commits on its own.
const std::vector<Step> kDistinct = {
    {"ANNA", 600, 10, 0},
    {"BERT", 100, 25, 1},
    {"CARL", 0, 0, 0},
    {"DORA", 0, 5, 0, std::nullopt},
    {"EMIL", 5000, 400, 0, "3051a", 30, 2},
    {"FINN", 950, 0, 0, ""},
    {"NULL", 60, 9, 2, std::nullopt},
    {"Q\"u\\o,t{e} x", 40, 4, 0, "a\"b"},
};

struct Batch {
  const char* name;
  const std::vector<Step>* steps;
};
void PrintTo(const Batch& b, std::ostream* os) {
  *os << b.name;
}

// Holds the day's roll-over back (it moves records of earlier days onto the
// newest day a request met, whenever it gets round to it), so that the records
// show what the writes alone made of them.
class RollOverHeld {
 public:
  explicit RollOverHeld(const std::string& url) : c_(url), w_(c_) {
    w_.exec("LOCK TABLE rollovers IN EXCLUSIVE MODE");
  }
  ~RollOverHeld() { w_.abort(); }

 private:
  pqxx::connection c_;
  pqxx::work w_;
};

}  // namespace

class PostgresBatchedWrites : public ::testing::TestWithParam<Batch> {};

TEST_P(PostgresBatchedWrites, ABatchLeavesTheRecordsAndAnswersOfOneWriteAtATime) {
  const auto& steps = *GetParam().steps;
  TestDatabase alone_db(Backend::Postgres), batched_db(Backend::Postgres);
  std::vector<std::string> alone_answers, batched_answers, alone_rows, batched_rows;
  {
    PgStorage alone(alone_db.url(), {.readers = 1, .writers = 1});
    RollOverHeld held(alone_db.url());
    for (const auto& s : kBefore) submit(alone, s).get();
    for (const auto& s : steps) alone_answers.push_back(submit(alone, s).get());
    alone_rows = stored_rows(alone_db.url());
  }
  {
    PgStorage batched(batched_db.url(), {.readers = 1, .writers = 1});
    RollOverHeld held(batched_db.url());
    for (const auto& s : kBefore) submit(batched, s).get();
    // The writer is held on a first write while the others queue up
    // behind it, so they all go in the next commit.
    pqxx::connection gate(batched_db.url());
    pqxx::work hold(gate);
    hold.exec("LOCK TABLE players IN SHARE MODE");
    auto first = submit(batched, {"GATE", 1, 1, 0});
    pqxx::connection watch(batched_db.url());
    while (pqxx::nontransaction(watch)
               .exec("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                     "wait_event_type = 'Lock'")[0][0]
               .as<int>() == 0)
      std::this_thread::yield();
    std::vector<std::future<std::string>> answers;
    for (const auto& s : steps) answers.push_back(submit(batched, s));
    hold.commit();
    first.get();
    for (auto& a : answers) batched_answers.push_back(a.get());
    // One commit for the seeds each, one for the gate, one for the whole batch:
    // the batch was written together, not again one write at a time.
    const auto stats = batched.stats();
    EXPECT_EQ(stats.batches, kBefore.size() + 2);
    EXPECT_EQ(stats.batched_writes, kBefore.size() + 1 + steps.size());
    batched_rows = stored_rows(batched_db.url());
  }
  EXPECT_EQ(batched_answers, alone_answers);
  std::erase_if(batched_rows, [](const std::string& r) { return r.starts_with("GATE "); });
  EXPECT_EQ(batched_rows, alone_rows);
}

INSTANTIATE_TEST_SUITE_P(Batches, PostgresBatchedWrites,
                         ::testing::Values(Batch{"RepeatsAndNewDays", &kBatch},
                                           Batch{"DistinctPlayers", &kDistinct}),
                         [](const auto& info) { return std::string(info.param.name); });

// Many writes of a few players queued at once, more than a commit takes and
// spread over four writers: each record ends as its player's last write left it.
TEST(PostgresWriters, APlayersQueuedWritesApplyInTheOrderTheyCame) {
  TestDatabase db(Backend::Postgres);
  PgStorage storage(db.url(), {.readers = 1, .writers = 4});
  const std::vector<std::string> names = {"ANNA", "BERT", "CARL"};
  constexpr int kWrites = 300;
  std::vector<std::future<std::string>> answers;
  for (int k = 1; k <= kWrites; ++k)
    for (const auto& n : names) answers.push_back(submit(storage, {n, 1000 + k, k, 0}));
  std::vector<std::string> all;
  for (auto& a : answers) all.push_back(a.get());
  const std::vector<std::string> last(all.end() - static_cast<std::ptrdiff_t>(names.size()),
                                      all.end());
  std::vector<std::string> stored;
  for (const auto& n : names) stored.push_back(answer(storage.find_player(n, kToday)));
  EXPECT_EQ(stored, last);
  EXPECT_EQ(last[0], "ANNA 1300 1300 300 0 3051a") << "the last write's own answer";
}
