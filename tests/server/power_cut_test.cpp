// Power cuts under the SQLite storage: its files go through a VFS that keeps only what was
// synced, and after each acknowledgement and each sync the files as a cut would leave them are
// set aside with what had been acknowledged by then. Each is opened afterwards as the server
// would open it after the power came back.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "power_cut_vfs.h"
#include "sqlite_storage.h"
#include "support.h"

using namespace tamzel::server;
using namespace tamzel::server::test;

namespace {

constexpr std::int64_t kToday = kNoon / kDay;
constexpr int kRounds = 6;
constexpr int kNewPerRound = 10;

// What the storage had acknowledged at one instant.
struct Acked {
  std::map<std::string, std::int64_t> totals;  // each player's highest acknowledged total
  std::map<std::string, std::int64_t> turns;   // each room's highest acknowledged turn
  std::set<std::string> removing;              // removals asked for: these may be gone
  std::set<std::string> removed;
  int count = 0;
};

enum class CutAt { Acknowledgement, LogSync, DatabaseSync };

struct Cut {
  CutAt at;
  std::string label;
  PowerCutVfs::Image image;
  Acked acked;
};

const struct {
  CutAt at;
  const char* name;
} kCutPoints[] = {
    {CutAt::Acknowledgement, "right after an acknowledgement"},
    {CutAt::LogSync, "right after a sync of the write-ahead log"},
    {CutAt::DatabaseSync, "right after a sync of the database file"},
};

std::string player(int round, int i) {
  return "P" + std::to_string(round) + "-" + std::to_string(i);
}
std::string room(int round) {
  return "room-" + std::to_string(round % 2);
}

// The one integer `sql` selects for `key`; nullopt when there is no row (or no table).
std::optional<std::int64_t> lookup(sqlite3* db, const char* sql, const std::string& key) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return std::nullopt;
  sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  std::optional<std::int64_t> out;
  if (sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return out;
}

std::string integrity(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
    return sqlite3_errmsg(db);
  std::string out;
  while (sqlite3_step(st) == SQLITE_ROW)
    out += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  return out;
}

// What is wrong with the database a cut left in `dir`: damage, and each acknowledged write
// missing from it.
std::vector<std::string> faults(const Cut& cut, const std::filesystem::path& dir, const char* vfs) {
  PowerCutVfs::lay_out(cut.image, dir);
  sqlite3* db = nullptr;
  std::vector<std::string> out;
  if (sqlite3_open_v2((dir / "scores.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      vfs) != SQLITE_OK) {
    out.push_back(std::string("cannot open: ") + sqlite3_errmsg(db));
    sqlite3_close(db);
    return out;
  }
  if (const auto check = integrity(db); check != "ok") out.push_back("integrity_check: " + check);
  for (const auto& [name, total] : cut.acked.totals) {
    if (cut.acked.removing.count(name)) continue;
    const auto stored = lookup(db, "SELECT total FROM players WHERE name = ?1", name);
    if (!stored || *stored < total)
      out.push_back(name + " total " + std::to_string(total) + " stored as " +
                    (stored ? std::to_string(*stored) : "nothing"));
  }
  for (const auto& name : cut.acked.removed)
    if (lookup(db, "SELECT total FROM players WHERE name = ?1", name))
      out.push_back(name + " removed but there");
  for (const auto& [name, turn] : cut.acked.turns) {
    const auto stored = lookup(db, "SELECT turn FROM rooms WHERE name = ?1", name);
    if (!stored || *stored < turn)
      out.push_back(name + " turn " + std::to_string(turn) + " stored as " +
                    (stored ? std::to_string(*stored) : "nothing"));
  }
  sqlite3_close(db);
  return out;
}

// The storage's writes in rounds, each queued at once so that the writer commits them in a
// few batches: new players, raised totals of the last round's, a room and a removal.
class PowerCutRun {
 public:
  explicit PowerCutRun(const std::string& db) : db_(db) {
    vfs_.after_sync([this](const std::string& path, const PowerCutVfs::Image& image) {
      const bool log = path.ends_with("-wal");
      cuts_.push_back({log ? CutAt::LogSync : CutAt::DatabaseSync,
                       "after sync " + std::to_string(++syncs_) + " (" +
                           std::filesystem::path(path).filename().string() + ")",
                       image, acked_});
    });
  }

  void run() {
    // Another connection copies the log into the database meanwhile, so that some cuts fall
    // between a checkpoint's syncs and the writes around it.
    sqlite3* side = nullptr;
    {
      SqliteStorage storage(db_);
      ASSERT_EQ(sqlite3_open_v2(db_.c_str(), &side, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
      for (int r = 0; r < kRounds; ++r) {
        for (int i = 0; i < kNewPerRound; ++i) submit(storage, player(r, i), 100 + 10 * r + i);
        if (r > 0)
          for (int i = 0; i < 2; ++i) submit(storage, player(r - 1, i), 1000 * r + i);
        post(storage, r);
        sqlite3_exec(side, "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr);
        if (r > 0) {
          const std::string gone = player(r - 1, kNewPerRound - 1);
          vfs_.with_image([&](const PowerCutVfs::Image&) { acked_.removing.insert(gone); });
          ASSERT_TRUE(storage.remove_player(gone));
          acknowledged("removal of " + gone, [&](Acked& a) { a.removed.insert(gone); });
        }
        std::unique_lock lock(mu_);
        answered_.wait(lock, [this] { return outstanding_ == 0; });
      }
      sqlite3_close(side);
    }
  }

  const std::vector<Cut>& cuts() const { return cuts_; }
  const std::vector<std::string>& errors() const { return errors_; }
  const char* plain_vfs() const { return vfs_.real_name(); }
  PowerCutVfs::Counts counts(const std::string& path) { return vfs_.counts(path); }

 private:
  void acknowledged(const std::string& what, const std::function<void(Acked&)>& note) {
    vfs_.with_image([&](const PowerCutVfs::Image& image) {
      note(acked_);
      ++acked_.count;
      cuts_.push_back({CutAt::Acknowledgement,
                       "after acknowledgement " + std::to_string(acked_.count) + " (" + what + ")",
                       image, acked_});
    });
  }
  void answered(std::exception_ptr e, const std::string& what) {
    std::lock_guard lock(mu_);
    if (e) errors_.push_back(what);
    if (--outstanding_ == 0) answered_.notify_all();
  }
  void expect_answer() {
    std::lock_guard lock(mu_);
    ++outstanding_;
  }

  void submit(SqliteStorage& storage, const std::string& name, std::int64_t total) {
    expect_answer();
    Submission s;
    s.name = name;
    s.total = total;
    s.photo_centi = 100;
    storage.submit_then(
        s, kToday, [this, name, total](std::exception_ptr e, std::optional<Player>) {
          if (!e)
            acknowledged("submission " + name,
                         [&](Acked& a) { a.totals[name] = std::max(a.totals[name], total); });
          answered(e, name);
        });
  }

  void post(SqliteStorage& storage, int round) {
    expect_answer();
    Room r;
    r.name = room(round);
    r.p1name = "host" + std::to_string(round % 2);
    r.map = "map" + std::to_string(round);
    r.turn = round;
    storage.post_room_then(r, kNoon, 0, [this, r](std::exception_ptr e, Room) {
      if (!e)
        acknowledged("room " + r.name,
                     [&](Acked& a) { a.turns[r.name] = std::max(a.turns[r.name], r.turn); });
      answered(e, r.name);
    });
  }

  std::string db_;
  PowerCutVfs vfs_;
  // Both below are changed only under the VFS's exclusion (with_image, after_sync).
  Acked acked_;
  std::vector<Cut> cuts_;
  int syncs_ = 0;
  std::mutex mu_;
  std::condition_variable answered_;
  int outstanding_ = 0;
  std::vector<std::string> errors_;
};

}  // namespace

TEST(PowerCut, EveryAcknowledgedWriteOutlivesACutAtAnyPoint) {
  TempDir dir;
  const std::string db = dir.file("scores.db");
  PowerCutRun run(db);
  run.run();
  ASSERT_TRUE(run.errors().empty()) << run.errors().front();

  const auto log = run.counts(db + "-wal");
  const auto file = run.counts(db);
  std::cout << "log: " << log.writes << " writes, " << log.syncs
            << " syncs; database file: " << file.writes << " writes, " << file.syncs << " syncs; "
            << run.cuts().size() << " cuts\n";

  std::map<CutAt, std::vector<std::string>> failed;
  std::map<CutAt, int> taken;
  for (std::size_t i = 0; i < run.cuts().size(); ++i) {
    const Cut& cut = run.cuts()[i];
    ++taken[cut.at];
    const auto found = faults(cut, dir.file("cut-" + std::to_string(i)), run.plain_vfs());
    if (found.empty()) continue;
    std::string what = cut.label + ": " + std::to_string(found.size()) + " faults, e.g.";
    for (std::size_t k = 0; k < found.size() && k < 3; ++k) what += " [" + found[k] + "]";
    failed[cut.at].push_back(what);
  }
  for (const auto& point : kCutPoints) {
    SCOPED_TRACE(point.name);
    EXPECT_GT(taken[point.at], 0) << "no cut was taken here";
    const auto& f = failed[point.at];
    EXPECT_TRUE(f.empty()) << f.size() << " of " << taken[point.at]
                           << " cuts lost acknowledged writes or left damage; first: " << f.front()
                           << (f.size() > 1 ? "\nlast: " + f.back() : "");
  }
}
