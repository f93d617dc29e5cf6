#include "sqlite_storage.h"

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>

namespace tamzel::server {

namespace {

const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players(
  name      TEXT PRIMARY KEY,
  total     INTEGER NOT NULL DEFAULT 0,
  photo     INTEGER NOT NULL DEFAULT 0,
  today     INTEGER NOT NULL DEFAULT 0,
  day       INTEGER NOT NULL DEFAULT 0,
  yesterday INTEGER NOT NULL DEFAULT 0,
  version   TEXT NOT NULL DEFAULT '',
  credit_at INTEGER NOT NULL DEFAULT 0,
  bounded   INTEGER NOT NULL DEFAULT 0
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS players_by_total ON players(total DESC, name);
CREATE INDEX IF NOT EXISTS players_by_today ON players(day, today DESC, name);
CREATE INDEX IF NOT EXISTS players_by_yesterday ON players(day, yesterday DESC, name);
CREATE TABLE IF NOT EXISTS rooms(
  name    TEXT PRIMARY KEY,
  p1name  TEXT NOT NULL,
  p2name  TEXT NOT NULL,
  map     TEXT NOT NULL,
  p1timer INTEGER NOT NULL,
  p2timer INTEGER NOT NULL,
  turn    INTEGER NOT NULL,
  updated INTEGER NOT NULL,
  p3name  TEXT NOT NULL DEFAULT '',
  p4name  TEXT NOT NULL DEFAULT '',
  p1face  TEXT NOT NULL DEFAULT '',
  p3face  TEXT NOT NULL DEFAULT '',
  p4face  TEXT NOT NULL DEFAULT '',
  seq     INTEGER NOT NULL DEFAULT 0,
  rev     INTEGER NOT NULL DEFAULT 0
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS rooms_by_updated ON rooms(updated);
)sql";

// A record holds today's score of its `day` and yesterday's score relative
// to that day; these turn it into the values of the day ?1.
#define TODAY_ON(d) "(CASE WHEN day = " d " THEN today ELSE 0 END)"
#define YESTERDAY_ON(d) \
    "(CASE WHEN day = " d " THEN yesterday WHEN day = " d " - 1 THEN today ELSE 0 END)"

const char* const kPlayerColumns =
    "name, total, photo, " TODAY_ON("?1") ", " YESTERDAY_ON("?1") ", version";

const std::string kSelectPlayers = std::string("SELECT ") + kPlayerColumns + " FROM players ";

const std::string kWorld = kSelectPlayers + "WHERE total > 0 ORDER BY total DESC, name LIMIT ?2";
const std::string kToday =
    kSelectPlayers + "WHERE day = ?1 AND today > 0 ORDER BY today DESC, name LIMIT ?2";
// Yesterday's score of day ?1 is the yesterday of a record stamped ?1 or the
// today of one stamped the day before: the best of each, from its index,
// merged.
const std::string kYesterday = "SELECT * FROM (SELECT * FROM (" + kSelectPlayers +
                               "WHERE day = ?1 AND yesterday > 0 ORDER BY yesterday DESC, name LIMIT ?2) "
                               "UNION ALL SELECT * FROM (" +
                               kSelectPlayers +
                               "WHERE day = ?1 - 1 AND today > 0 ORDER BY today DESC, name LIMIT ?2)) "
                               "ORDER BY 5 DESC, 1 LIMIT ?2";
const std::string kFindPlayer = kSelectPlayers + "WHERE name = ?2";
// After a write the record is on its day, so its columns are the day's values. Read back by a
// lookup of its own on the writer: RETURNING made and dropped a table for each write, a fifth of
// what a write cost.
const char* const kStoredPlayer = "SELECT name, total, photo, today, yesterday, version FROM players WHERE name = ?1";

// ?1 day, ?2 name, ?3 total, ?4 photo, ?5 today, ?6 version or NULL, ?7 now, ?8 growth
// rate, ?9 a new record's credit seconds, ?10 credit seconds carried (see Growth).
// A total holds today's score, so it is never below it: a record made by a today's score alone
// (the today list sends no total) would otherwise carry a total of 0, and the lists that take a
// row by its total would pass over a real player.
#define UNBOUNDED "2000000000"
// The credit time of the record; one from before credit was kept counts as new.
#define ANCHOR "(CASE WHEN credit_at = 0 THEN ?7 - ?9 ELSE credit_at END)"
#define ALLOW "(CASE WHEN ?8 = 0 THEN " UNBOUNDED " ELSE min(" UNBOUNDED ", ?8 * max(0, ?7 - " ANCHOR ")) END)"
#define NEW_TODAY "min(?5, " TODAY_ON("?1") " + " ALLOW ")"
#define NEW_TOTAL "max(min(CASE WHEN ?3 > 0 THEN ?3 ELSE total END, total + " ALLOW "), " NEW_TODAY ")"
#define GROWTH "max(0, " NEW_TOTAL " - total, " NEW_TODAY " - " TODAY_ON("?1") ")"
#define FIRST_ALLOW "(CASE WHEN ?8 = 0 THEN " UNBOUNDED " ELSE min(" UNBOUNDED ", ?8 * ?9) END)"
// What a write sets on a record of any day but its day and yesterday.
#define SAME_DAY_SET                                                                                  \
    "total = " NEW_TOTAL ", photo = ?4, today = " NEW_TODAY ", version = coalesce(?6, version), "     \
    "credit_at = CASE WHEN ?8 = 0 THEN credit_at ELSE max(" ANCHOR " + (" GROWTH " + ?8 - 1) / ?8, ?7 - ?10) END, " \
    "bounded = bounded + (?3 > total + " ALLOW " OR ?5 > " TODAY_ON("?1") " + " ALLOW ")"
const char* const kUpsert =
    "INSERT INTO players(name, total, photo, today, day, yesterday, version, credit_at, bounded) "
    "VALUES(?2, max(min(?3, " FIRST_ALLOW "), min(?5, " FIRST_ALLOW ")), ?4, min(?5, " FIRST_ALLOW
    "), ?1, 0, coalesce(?6, ''), "
    "CASE WHEN ?8 = 0 THEN 0 ELSE max(?7 - ?9 + (min(max(?3, ?5), " FIRST_ALLOW ") + ?8 - 1) / ?8, ?7 - ?10) END, "
    "?3 > " FIRST_ALLOW " OR ?5 > " FIRST_ALLOW ") "
    "ON CONFLICT(name) DO UPDATE SET " SAME_DAY_SET ", yesterday = " YESTERDAY_ON("?1") ", day = ?1";
// The write of a record already on the day ?1, with the same parameters. It leaves day and
// yesterday out, so SQLite leaves the yesterday index alone.
const char* const kSameDay = "UPDATE players SET " SAME_DAY_SET " WHERE name = ?2 AND day = ?1";

const char* const kUpdateOnly = "UPDATE players SET photo = ?4, yesterday = " YESTERDAY_ON(
    "?1") ", today = ?5, day = ?1, version = coalesce(?6, version) WHERE name = ?2";

const char* const kDeleteExpiredRooms = "DELETE FROM rooms WHERE updated < ?1";
const char* const kFindRoom =
    "SELECT name, p1name, p2name, map, p1timer, p2timer, turn, p3name, p4name, p1face, p3face, "
    "p4face, seq, rev FROM rooms "
    "WHERE name = ?1 AND updated >= ?2";
const char* const kPutRoom = R"sql(
INSERT INTO rooms(name, p1name, p2name, map, p1timer, p2timer, turn, updated, p3name, p4name,
                  p1face, p3face, p4face, seq, rev)
VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)
ON CONFLICT(name) DO UPDATE SET
  p1name = excluded.p1name, p2name = excluded.p2name, map = excluded.map,
  p1timer = excluded.p1timer, p2timer = excluded.p2timer, turn = excluded.turn,
  updated = excluded.updated, p3name = excluded.p3name, p4name = excluded.p4name,
  p1face = excluded.p1face, p3face = excluded.p3face, p4face = excluded.p4face,
  seq = excluded.seq, rev = excluded.rev
)sql";
// A post that changes nothing of the room still keeps it from expiring.
const char* const kTouchRoom = "UPDATE rooms SET updated = ?2 WHERE name = ?1";

}  // namespace

class SqliteConnection {
public:
    explicit SqliteConnection(const std::string& path) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot open database " + path + ": " + msg);
        }
        sqlite3_busy_timeout(db_, 5000);
        // FULL syncs the log at every commit, so an acknowledged write outlives a power cut
        // too (NORMAL only outlives the process); the writer's batches share that sync.
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
        // Pages are read from the system's file cache in place, shared by every connection:
        // a list over a large table touches more pages than each connection's own cache holds.
        exec("PRAGMA mmap_size=1073741824;");
    }
    ~SqliteConnection() {
        for (auto& [sql, st] : cache_) sqlite3_finalize(st);
        sqlite3_close(db_);
    }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "unknown";
            sqlite3_free(err);
            throw std::runtime_error("sqlite: " + msg);
        }
    }

    // The statements are constant texts, so a text's address finds its statement without
    // copying and hashing the whole text (the upsert's is 1.5 KB) on every write. The text is
    // still compared, so one made at run time at a reused address gets its own.
    sqlite3_stmt* prepare(const char* sql) {
        auto at = by_address_.find(sql);
        if (at != by_address_.end() && std::strcmp(sqlite3_sql(at->second), sql) == 0) return at->second;
        sqlite3_stmt* st = prepare(std::string(sql));
        by_address_[sql] = st;
        return st;
    }

    sqlite3_stmt* prepare(const std::string& sql) {
        auto it = cache_.find(sql);
        if (it != cache_.end()) return it->second;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
            SQLITE_OK)
            fail();
        cache_.emplace(sql, st);
        return st;
    }

    // SQLite's own busy timeout sleeps 1, 2, 5, 10 ms and more between tries, so a writer held
    // back by a checkpoint of a few milliseconds slept 18; short steps take the lock soon after
    // it is free.
    void wait_when_busy(std::chrono::milliseconds limit) {
        busy_limit_ = limit;
        sqlite3_busy_handler(
            db_,
            [](void* self, int tries) -> int {
                auto& c = *static_cast<SqliteConnection*>(self);
                const auto now = std::chrono::steady_clock::now();
                if (tries == 0) c.busy_since_ = now;
                if (now - c.busy_since_ >= c.busy_limit_) return 0;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                return 1;
            },
            this);
    }

    int changes() const { return sqlite3_changes(db_); }
    sqlite3* handle() const { return db_; }

    [[noreturn]] void fail() { throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_)); }

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
    std::unordered_map<const char*, sqlite3_stmt*> by_address_;
    std::chrono::milliseconds busy_limit_{0};
    std::chrono::steady_clock::time_point busy_since_;
};

namespace {

// One use of a cached prepared statement; resets it on every way out.
class Stmt {
public:
    Stmt(SqliteConnection& c, const char* sql) : c_(c), st_(c.prepare(sql)) {}
    Stmt(SqliteConnection& c, const std::string& sql) : c_(c), st_(c.prepare(sql.c_str())) {}
    ~Stmt() {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int i, std::int64_t v) {
        check(sqlite3_bind_int64(st_, i, v));
        return *this;
    }
    Stmt& bind(int i, const std::string& v) {
        check(sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Stmt& bind(int i, const std::optional<std::string>& v) {
        if (v) return bind(i, *v);
        check(sqlite3_bind_null(st_, i));
        return *this;
    }
    // True while a row is available.
    bool step() {
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        c_.fail();
    }
    std::int64_t i64(int col) const { return sqlite3_column_int64(st_, col); }
    std::string text(int col) const {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, col)))
                 : std::string();
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) c_.fail();
    }
    SqliteConnection& c_;
    sqlite3_stmt* st_;
};

Player read_player(const Stmt& s) {
    Player p;
    p.name = s.text(0);
    p.total = s.i64(1);
    p.photo_centi = static_cast<int>(s.i64(2));
    p.today = s.i64(3);
    p.yesterday = s.i64(4);
    p.version = s.text(5);
    return p;
}

Room read_room(const Stmt& s) {
    Room r;
    r.name = s.text(0);
    r.p1name = s.text(1);
    r.p2name = s.text(2);
    r.map = s.text(3);
    r.p1timer = s.i64(4);
    r.p2timer = s.i64(5);
    r.turn = s.i64(6);
    r.p3name = s.text(7);
    r.p4name = s.text(8);
    r.p1face = s.text(9);
    r.p3face = s.text(10);
    r.p4face = s.text(11);
    r.seq = s.i64(12);
    r.rev = s.i64(13);
    return r;
}

// BEGIN IMMEDIATE ... COMMIT, rolled back when an exception leaves the scope.
class Transaction {
public:
    explicit Transaction(SqliteConnection& c) : c_(c) { Stmt(c_, "BEGIN IMMEDIATE").step(); }
    ~Transaction() {
        if (!done_) {
            try {
                Stmt(c_, "ROLLBACK").step();
            } catch (...) {
            }
        }
    }
    void commit() {
        Stmt(c_, "COMMIT").step();
        done_ = true;
    }

private:
    SqliteConnection& c_;
    bool done_ = false;
};

}  // namespace

class SqliteStorage::Reader {
public:
    Reader(SqliteStorage& owner, std::unique_ptr<SqliteConnection> c)
        : owner_(owner), c_(std::move(c)) {}
    ~Reader() { owner_.give_back(std::move(c_)); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    SqliteConnection& operator*() { return *c_; }

private:
    SqliteStorage& owner_;
    std::unique_ptr<SqliteConnection> c_;
};

namespace {
// Writes queued at once go into one transaction, up to this many.
constexpr std::size_t kMaxBatch = 256;
// The checkpointer copies the log into the database as it grows, which never holds the writer
// back. Starting the log over does (it syncs what was written since the last copy), so it
// waits until the log holds a sixteenth of the disk's free space, at least 64 frames (pages)
// and at most 16384: on a small disk the log must not take the space the database needs, and
// under a stream of writes on a large one the writer is held back about once a second rather
// than after every commit. Once the writer is idle the log is truncated, giving the space back.
constexpr int kMinLogFrames = 64;
constexpr int kMaxLogFrames = 16384;
// The checkpointer copies again once the log has grown by this many frames.
constexpr int kCopyFrames = 256;
// Past this many times the bound the checkpointer has fallen behind (readers kept it busy) and
// the writer starts the log over itself.
constexpr int kWriterCheckpointTimes = 2;
// No batch for this long: the writer is idle.
constexpr auto kIdle = std::chrono::milliseconds(100);

int log_bound(const std::string& db_path, std::int64_t page_bytes) {
    auto dir = std::filesystem::path(db_path).parent_path();
    if (dir.empty()) dir = ".";
    struct statvfs fs {};
    if (page_bytes <= 0 || statvfs(dir.c_str(), &fs) != 0) return kMinLogFrames;
    const auto free_bytes = static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
    return static_cast<int>(std::clamp<std::int64_t>(free_bytes / 16 / page_bytes, kMinLogFrames, kMaxLogFrames));
}

// TRUNCATE waits for the readers of the old log, which are short; when
// they do not finish in time, a passive checkpoint still copies what it can.
int end_log(sqlite3* db, int mode) {
    int rc = sqlite3_wal_checkpoint_v2(db, nullptr, mode, nullptr, nullptr);
    if (rc == SQLITE_BUSY) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return rc;
}
int truncate_log(sqlite3* db) { return end_log(db, SQLITE_CHECKPOINT_TRUNCATE); }
// The next write starts the log over in the same file: shrinking a large file and growing it
// again held the writer back as long as the checkpoint itself.
int restart_log(sqlite3* db) { return end_log(db, SQLITE_CHECKPOINT_RESTART); }

// A database made before a column was kept gets it (with the others added beside it), once:
// `marker` is the first of `alters`' columns.
void add_columns(SqliteConnection& c, const char* table, const char* marker, const char* alters) {
    Transaction t(c);  // another process may be opening the same file
    {
        Stmt st(c, "SELECT count(*) FROM pragma_table_info(?) WHERE name = ?");
        st.bind(1, std::string(table)).bind(2, std::string(marker));
        if (st.step() && st.i64(0) > 0) return;
    }
    c.exec(alters);
    t.commit();
}

void add_missing_columns(SqliteConnection& c) {
    // Growth bounds: the old records count as new.
    add_columns(c, "players", "credit_at",
                "ALTER TABLE players ADD COLUMN credit_at INTEGER NOT NULL DEFAULT 0;"
                "ALTER TABLE players ADD COLUMN bounded INTEGER NOT NULL DEFAULT 0;");
    // The host's computer seats' names and the seats' faces.
    add_columns(c, "rooms", "p3name",
                "ALTER TABLE rooms ADD COLUMN p3name TEXT NOT NULL DEFAULT '';"
                "ALTER TABLE rooms ADD COLUMN p4name TEXT NOT NULL DEFAULT '';");
    add_columns(c, "rooms", "p1face",
                "ALTER TABLE rooms ADD COLUMN p1face TEXT NOT NULL DEFAULT '';"
                "ALTER TABLE rooms ADD COLUMN p3face TEXT NOT NULL DEFAULT '';"
                "ALTER TABLE rooms ADD COLUMN p4face TEXT NOT NULL DEFAULT '';");
    // The host's post order and the room's change count.
    add_columns(c, "rooms", "seq",
                "ALTER TABLE rooms ADD COLUMN seq INTEGER NOT NULL DEFAULT 0;"
                "ALTER TABLE rooms ADD COLUMN rev INTEGER NOT NULL DEFAULT 0;");
}

int count_frames(void* frames, sqlite3*, const char*, int n) {
    static_cast<std::atomic<int>*>(frames)->store(n);
    return SQLITE_OK;
}
}  // namespace

SqliteStorage::SqliteStorage(const std::string& path)
    : path_(path), writer_(std::make_unique<SqliteConnection>(path)) {
    writer_->wait_when_busy(std::chrono::milliseconds(5000));
    writer_->exec(kSchema);
    add_missing_columns(*writer_);
    writer_->exec("PRAGMA wal_autocheckpoint=0;");
    sqlite3_wal_hook(writer_->handle(), count_frames, &wal_frames_);
    answerer_ = std::thread([this] { answer_loop(); });
    writer_thread_ = std::thread([this] { write_loop(); });
    checkpointer_ = std::thread([this] { checkpoint_loop(); });
}

SqliteStorage::~SqliteStorage() {
    {
        std::lock_guard lock(queue_mu_);
        closing_ = true;
    }
    queue_cv_.notify_all();
    writer_thread_.join();  // after the queued writes are done
    {
        std::lock_guard lock(answers_mu_);
        writer_done_ = true;
    }
    answers_cv_.notify_all();
    answerer_.join();  // after their answers
    {
        std::lock_guard lock(stop_mu_);
        stopping_ = true;
    }
    stop_cv_.notify_all();
    checkpointer_.join();
}

// SQLite opens a file it may not write read-only, and the connection stays so: once the file may
// be written again, a new connection stores the writes.
void SqliteStorage::reopen_writer() {
    try {
        auto c = std::make_unique<SqliteConnection>(path_);
        if (sqlite3_db_readonly(c->handle(), "main") != 0) return;
        c->wait_when_busy(std::chrono::milliseconds(5000));
        c->exec("PRAGMA wal_autocheckpoint=0;");
        sqlite3_wal_hook(c->handle(), count_frames, &wal_frames_);
        writer_ = std::move(c);
    } catch (const std::exception&) {
    }
}

void SqliteStorage::enqueue(Job job) {
    {
        std::lock_guard lock(queue_mu_);
        queue_.push_back(std::move(job));
    }
    queue_cv_.notify_one();
}

void SqliteStorage::write_loop() {
    std::vector<Job> batch;
    std::vector<std::exception_ptr> errors;
    for (;;) {
        {
            std::unique_lock lock(queue_mu_);
            queue_cv_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            if (queue_.empty()) return;
            const std::size_t n = std::min(queue_.size(), kMaxBatch);
            std::move(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n),
                      std::back_inserter(batch));
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
        }
        errors.assign(batch.size(), nullptr);
        if (sqlite3_db_readonly(writer_->handle(), "main") == 1) reopen_writer();
        if (checkpoint_first_) {
            // The last write failed, perhaps on a full disk: free the log's
            // space first, or this write fails the same way.
            writer_->wait_when_busy(std::chrono::milliseconds(50));
            if (truncate_log(writer_->handle()) == SQLITE_OK) {
                checkpoint_first_ = false;
                wal_frames_ = 0;
            }
            writer_->wait_when_busy(std::chrono::milliseconds(5000));
        }
        try {
            Transaction tx(*writer_);
            for (auto& j : batch) j.run(*writer_);
            tx.commit();
            batch_sizes_.add(batch.size());
        } catch (...) {
            // One failing write must not fail the others: each again alone.
            for (std::size_t i = 0; i < batch.size(); ++i) {
                try {
                    Transaction tx(*writer_);
                    batch[i].run(*writer_);
                    tx.commit();
                } catch (...) {
                    errors[i] = std::current_exception();
                }
            }
        }
        // Answers go out only now, after the commit.
        const bool failed = std::any_of(errors.begin(), errors.end(), [](const auto& e) { return e != nullptr; });
        {
            std::lock_guard lock(answers_mu_);
            answers_.push_back({std::move(batch), std::move(errors)});
        }
        answers_cv_.notify_one();
        batch.clear();
        errors.clear();
        checkpoint_after(failed);
    }
}

void SqliteStorage::answer_loop() {
    for (;;) {
        Committed c;
        {
            std::unique_lock lock(answers_mu_);
            answers_cv_.wait(lock, [this] { return writer_done_ || !answers_.empty(); });
            if (answers_.empty()) return;
            c = std::move(answers_.front());
            answers_.pop_front();
        }
        for (std::size_t i = 0; i < c.batch.size(); ++i) {
            try {
                c.batch[i].done(c.errors[i]);
            } catch (...) {
            }
        }
    }
}

void SqliteStorage::checkpoint_after(bool failed) {
    if (failed) checkpoint_first_ = true;
    last_batch_ = std::chrono::steady_clock::now().time_since_epoch().count();
    const int frames = wal_frames_;
    const int bound = log_bound_;
    if (frames >= kWriterCheckpointTimes * bound) {
        writer_->wait_when_busy(std::chrono::milliseconds(50));
        if (restart_log(writer_->handle()) == SQLITE_OK) wal_frames_ = 0;
        writer_->wait_when_busy(std::chrono::milliseconds(5000));
    } else {
        if (frames < asked_at_) asked_at_ = 0;  // the log started over meanwhile
        if (frames < bound && frames < asked_at_ + kCopyFrames) return;
        asked_at_ = frames;
        {
            std::lock_guard lock(stop_mu_);
            checkpoint_wanted_ = true;
        }
        stop_cv_.notify_all();
    }
}

void SqliteStorage::checkpoint_loop() {
    SqliteConnection c(path_);
    c.wait_when_busy(std::chrono::milliseconds(100));
    std::int64_t page_bytes = 0;
    {
        Stmt st(c, "PRAGMA page_size");
        if (st.step()) page_bytes = st.i64(0);
    }
    std::unique_lock lock(stop_mu_);
    for (;;) {
        stop_cv_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_ || checkpoint_wanted_; });
        if (stopping_) break;
        checkpoint_wanted_ = false;
        lock.unlock();
        log_bound_ = log_bound(path_, page_bytes);
        int frames = 0, copied = 0;
        auto copy = [&] {
            sqlite3_wal_checkpoint_v2(c.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
        };
        if (wal_frames_ > 0) copy();
        const auto since_batch = std::chrono::steady_clock::now().time_since_epoch() -
                                 std::chrono::steady_clock::duration(last_batch_.load());
        if (wal_frames_ > 0 && since_batch >= kIdle) {
            if (truncate_log(c.handle()) == SQLITE_OK) wal_frames_ = 0;
        } else if (wal_frames_ >= log_bound_) {
            // Starting the log over syncs what was written since the last copy while it holds
            // the writer back: copy again while that is much.
            for (int i = 0; i < 4 && wal_frames_ - copied > kCopyFrames; ++i) copy();
            if (restart_log(c.handle()) == SQLITE_OK) wal_frames_ = 0;
        }
        lock.lock();
    }
    lock.unlock();
    sqlite3_wal_checkpoint_v2(c.handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

SqliteStorage::Reader SqliteStorage::borrow() {
    {
        std::lock_guard lock(pool_mu_);
        if (!pool_.empty()) {
            auto c = std::move(pool_.back());
            pool_.pop_back();
            return Reader(*this, std::move(c));
        }
    }
    return Reader(*this, std::make_unique<SqliteConnection>(path_));
}

void SqliteStorage::give_back(std::unique_ptr<SqliteConnection> c) {
    if (!c) return;
    std::lock_guard lock(pool_mu_);
    pool_.push_back(std::move(c));
}

void SqliteStorage::submit_then(Submission s, std::int64_t day,
                                std::function<void(std::exception_ptr, std::optional<Player>)> done) {
    auto stored = std::make_shared<std::optional<Player>>();
    enqueue({[s = std::move(s), day, stored](SqliteConnection& c) {
                 const bool create = s.total > 0 || s.today > 0;
                 // True when a record was written.
                 auto write = [&](const char* sql) {
                     Stmt st(c, sql);
                     st.bind(1, day).bind(2, s.name).bind(4, std::int64_t{s.photo_centi}).bind(5, s.today);
                     st.bind(6, s.version);
                     if (create) {
                         const Growth& g = s.growth;
                         st.bind(3, s.total).bind(7, g.now).bind(8, g.rate).bind(9, g.first_seconds);
                         st.bind(10, g.carry_seconds);
                     }
                     st.step();
                     return c.changes() > 0;
                 };
                 const bool wrote = create ? write(kSameDay) || write(kUpsert) : write(kUpdateOnly);
                 stored->reset();
                 if (!wrote) return;
                 Stmt st(c, kStoredPlayer);
                 st.bind(1, s.name);
                 if (st.step()) *stored = read_player(st);
             },
             [stored, done = std::move(done)](std::exception_ptr e) {
                 done(e, e ? std::nullopt : std::move(*stored));
             }});
}

bool SqliteStorage::remove_player(const std::string& name) {
    auto removed = std::make_shared<bool>(false);
    std::promise<void> p;
    enqueue({[&name, removed](SqliteConnection& c) {
                 Stmt st(c, "DELETE FROM players WHERE name = ?1");
                 st.bind(1, name);
                 st.step();
                 *removed = c.changes() > 0;
             },
             [&p](std::exception_ptr e) {
                 if (e) p.set_exception(e);
                 else p.set_value();
             }});
    p.get_future().get();
    return *removed;
}

std::vector<Suspect> SqliteStorage::suspects(int limit) {
    auto r = borrow();
    Stmt st(*r, "SELECT name, total, bounded FROM players WHERE bounded > 0 ORDER BY bounded DESC, total DESC, name LIMIT ?1");
    st.bind(1, std::int64_t{limit});
    std::vector<Suspect> out;
    while (st.step()) out.push_back(Suspect{st.text(0), st.i64(1), st.i64(2)});
    return out;
}

std::optional<Player> SqliteStorage::find_player(const std::string& name, std::int64_t day) {
    auto r = borrow();
    Stmt st(*r, kFindPlayer);
    st.bind(1, day).bind(2, name);
    if (!st.step()) return std::nullopt;
    return read_player(st);
}

namespace {
std::vector<Player> list(SqliteConnection& c, const std::string& sql, std::int64_t day, int limit) {
    Stmt st(c, sql);
    st.bind(1, day).bind(2, std::int64_t{limit});
    std::vector<Player> out;
    out.reserve(static_cast<std::size_t>(limit > 0 ? limit : 0));
    while (st.step()) out.push_back(read_player(st));
    return out;
}
}  // namespace

std::vector<Player> SqliteStorage::world_list(std::int64_t day, int limit) {
    auto r = borrow();
    return list(*r, kWorld, day, limit);
}

std::vector<Player> SqliteStorage::today_list(std::int64_t day, int limit) {
    auto r = borrow();
    return list(*r, kToday, day, limit);
}

std::vector<Player> SqliteStorage::yesterday_list(std::int64_t day, int limit) {
    auto r = borrow();
    return list(*r, kYesterday, day, limit);
}

namespace {
bool same_room(const Room& a, const Room& b) {
    return a.p1name == b.p1name && a.p2name == b.p2name && a.map == b.map && a.p1timer == b.p1timer &&
           a.p2timer == b.p2timer && a.turn == b.turn && a.p3name == b.p3name && a.p4name == b.p4name &&
           a.p1face == b.p1face && a.p3face == b.p3face && a.p4face == b.p4face;
}

Room put_room(SqliteConnection& c, const Room& in, std::int64_t now, std::int64_t expire_before) {
    Stmt(c, kDeleteExpiredRooms).bind(1, expire_before).step();

    Room out = in;
    out.rev = 1;
    std::optional<Room> old;
    {
        Stmt st(c, kFindRoom);
        st.bind(1, in.name).bind(2, expire_before);
        if (st.step()) old = read_room(st);
    }
    if (old) {
        if (!in.p2name.empty()) {
            // The guest's post only takes the free guest place; the host's
            // table state stays the host's, since maps flow host to guest.
            out = *old;
            if (old->p2name.empty()) out.p2name = in.p2name;
            else if (old->p2name != in.p2name) return *old;  // place taken: no change
            out.p2timer = in.p2timer;  // the guest timer is the guest's own
        } else if (in.seq > 0 && in.seq <= old->seq) {
            // A host post overtaken by a later one: the room keeps the later one.
            out = *old;
        } else {
            if (out.p1name.empty()) out.p1name = old->p1name;
            out.p2name = old->p2name;
            out.p2timer = old->p2timer;
            if (out.map.empty()) out.map = old->map;
            if (out.p3name.empty()) out.p3name = old->p3name;
            if (out.p4name.empty()) out.p4name = old->p4name;
            if (out.p1face.empty()) out.p1face = old->p1face;
            if (out.p3face.empty()) out.p3face = old->p3face;
            if (out.p4face.empty()) out.p4face = old->p4face;
            out.seq = std::max(old->seq, in.seq);
        }
        out.rev = old->rev + (same_room(out, *old) ? 0 : 1);
        if (out.rev == old->rev) {
            Stmt(c, kTouchRoom).bind(1, out.name).bind(2, now).step();
            return out;
        }
    }
    Stmt st(c, kPutRoom);
    st.bind(1, out.name).bind(2, out.p1name).bind(3, out.p2name).bind(4, out.map);
    st.bind(5, out.p1timer).bind(6, out.p2timer).bind(7, out.turn).bind(8, now);
    st.bind(9, out.p3name).bind(10, out.p4name);
    st.bind(11, out.p1face).bind(12, out.p3face).bind(13, out.p4face);
    st.bind(14, out.seq).bind(15, out.rev);
    st.step();
    return out;
}
}  // namespace

void SqliteStorage::post_room_then(Room r, std::int64_t now, std::int64_t expire_before,
                                   std::function<void(std::exception_ptr, Room)> done) {
    auto out = std::make_shared<Room>();
    enqueue({[r = std::move(r), now, expire_before, out](SqliteConnection& c) {
                 *out = put_room(c, r, now, expire_before);
             },
             [out, done = std::move(done)](std::exception_ptr e) { done(e, std::move(*out)); }});
}

std::optional<Room> SqliteStorage::find_room(const std::string& name, std::int64_t expire_before) {
    auto r = borrow();
    Stmt st(*r, kFindRoom);
    st.bind(1, name).bind(2, expire_before);
    if (!st.step()) return std::nullopt;
    return read_room(st);
}

std::int64_t SqliteStorage::player_count() {
    auto r = borrow();
    Stmt st(*r, "SELECT count(*) FROM players");
    return st.step() ? st.i64(0) : 0;
}

std::int64_t SqliteStorage::room_count() {
    auto r = borrow();
    Stmt st(*r, "SELECT count(*) FROM rooms");
    return st.step() ? st.i64(0) : 0;
}

namespace {
std::int64_t file_bytes(const std::string& path) {
    std::error_code ec;
    auto n = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<std::int64_t>(n);
}
}  // namespace

std::optional<std::string> SqliteStorage::health(std::chrono::milliseconds deadline) {
    // A connection of its own, opened for the check: the pooled ones could keep answering from
    // what they hold while the file itself has become unreadable.
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE: a database that is gone is not made anew here.
    int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::optional<std::string> why;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, static_cast<int>(deadline.count()));
        auto until = std::chrono::steady_clock::now() + deadline;
        sqlite3_progress_handler(
            db, 1000,
            [](void* p) { return std::chrono::steady_clock::now() > *static_cast<decltype(until)*>(p) ? 1 : 0; },
            &until);
        rc = sqlite3_exec(db, "SELECT 1 FROM players LIMIT 1", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) why = std::string("database: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    return why;
}

StorageStats SqliteStorage::stats() {
    StorageStats s;
    s.players = player_count();
    s.rooms = room_count();
    s.database_bytes = file_bytes(path_);
    s.log_bytes = std::max<std::int64_t>(0, file_bytes(path_ + "-wal"));
    {
        std::lock_guard lock(queue_mu_);
        s.queue_depth = static_cast<std::int64_t>(queue_.size());
    }
    batch_sizes_.copy_to(s);
    return s;
}

}  // namespace tamzel::server
