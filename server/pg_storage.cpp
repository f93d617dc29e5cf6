#include "pg_storage.h"

#include "log.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace tamzel::server {

namespace {

// Each step takes the schema from the version before it to its own number
// (its place in the list, from 1). Steps are never edited once released;
// a change of schema is a new step.
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE players(
  name      text COLLATE "C" PRIMARY KEY,
  total     bigint NOT NULL DEFAULT 0,
  photo     integer NOT NULL DEFAULT 0,
  today     bigint NOT NULL DEFAULT 0,
  day       bigint NOT NULL DEFAULT 0,
  yesterday bigint NOT NULL DEFAULT 0,
  version   text NOT NULL DEFAULT ''
);
CREATE INDEX players_by_total ON players(total DESC, name);
CREATE INDEX players_by_today ON players(day, today DESC, name);
CREATE TABLE rooms(
  name    text COLLATE "C" PRIMARY KEY,
  p1name  text NOT NULL,
  p2name  text NOT NULL,
  map     text NOT NULL,
  p1timer bigint NOT NULL,
  p2timer bigint NOT NULL,
  turn    bigint NOT NULL,
  updated bigint NOT NULL
);
CREATE INDEX rooms_by_updated ON rooms(updated);
-- One row per UTC day rolled over; its key makes the roll-over happen once.
CREATE TABLE rollovers(
  day bigint PRIMARY KEY,
  at  timestamptz NOT NULL DEFAULT now()
);
)sql",
    R"sql(
CREATE INDEX players_by_yesterday ON players(day, yesterday DESC, name);
CREATE INDEX players_to_roll ON players(day) WHERE today <> 0 OR yesterday <> 0;
)sql",
    // Growth bounds; the records from before count as new.
    R"sql(
ALTER TABLE players ADD COLUMN credit_at bigint NOT NULL DEFAULT 0,
                    ADD COLUMN bounded bigint NOT NULL DEFAULT 0;
)sql",
    // The names of the host's computer seats, for the friend's table.
    R"sql(
ALTER TABLE rooms ADD COLUMN p3name text NOT NULL DEFAULT '',
                  ADD COLUMN p4name text NOT NULL DEFAULT '';
)sql",
    // The faces of the host and its computer seats, for the friend's table.
    R"sql(
ALTER TABLE rooms ADD COLUMN p1face text NOT NULL DEFAULT '',
                  ADD COLUMN p3face text NOT NULL DEFAULT '',
                  ADD COLUMN p4face text NOT NULL DEFAULT '';
)sql",
    // The host's post order and the room's change count. Every change is told on the channel
    // at commit, so a front end wakes the pulls it holds for a room posted to on another.
    R"sql(
ALTER TABLE rooms ADD COLUMN seq bigint NOT NULL DEFAULT 0,
                  ADD COLUMN rev bigint NOT NULL DEFAULT 1;
CREATE FUNCTION rooms_count_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF (NEW.p1name, NEW.p2name, NEW.map, NEW.p1timer, NEW.p2timer, NEW.turn, NEW.p3name, NEW.p4name,
      NEW.p1face, NEW.p3face, NEW.p4face) IS DISTINCT FROM
     (OLD.p1name, OLD.p2name, OLD.map, OLD.p1timer, OLD.p2timer, OLD.turn, OLD.p3name, OLD.p4name,
      OLD.p1face, OLD.p3face, OLD.p4face) THEN
    NEW.rev := OLD.rev + 1;
  ELSE
    NEW.rev := OLD.rev;
  END IF;
  RETURN NEW;
END $$;
CREATE FUNCTION rooms_tell() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM pg_notify('tamzel_rooms', NEW.name);
  RETURN NULL;
END $$;
CREATE TRIGGER rooms_count_change BEFORE UPDATE ON rooms FOR EACH ROW
  EXECUTE FUNCTION rooms_count_change();
CREATE TRIGGER rooms_opened AFTER INSERT ON rooms FOR EACH ROW EXECUTE FUNCTION rooms_tell();
CREATE TRIGGER rooms_changed AFTER UPDATE ON rooms FOR EACH ROW
  WHEN (OLD.rev IS DISTINCT FROM NEW.rev) EXECUTE FUNCTION rooms_tell();
)sql",
};

constexpr int kSchemaVersion = static_cast<int>(std::size(kMigrations));
// Serialises the schema step of front ends starting together.
constexpr long long kMigrationLock = 0x54616d7a656cLL;

// A record holds today's score of its `day` and yesterday's relative to that
// day; these give the values on the day $1.
#define TODAY_ON "(CASE WHEN day = $1 THEN today ELSE 0 END)"
#define YESTERDAY_ON "(CASE WHEN day = $1 THEN yesterday WHEN day = $1 - 1 THEN today ELSE 0 END)"
#define PLAYER_COLUMNS "name, total, photo, " TODAY_ON ", " YESTERDAY_ON ", version"
#define SELECT_PLAYERS "SELECT " PLAYER_COLUMNS " FROM players "
// After a write the record is on its day, so its columns are the day's values.
#define RETURNING_PLAYER " RETURNING name, total, photo, today, yesterday, version"
#define ROOM_COLUMNS \
    "name, p1name, p2name, map, p1timer, p2timer, turn, p3name, p4name, p1face, p3face, p4face, seq, rev"

// The growth bound of an upsert, as in the SQLite storage.
#define PG_UNBOUNDED "2000000000::bigint"
#define PG_ANCHOR "(CASE WHEN p.credit_at = 0 THEN $7::bigint - $9::bigint ELSE p.credit_at END)"
#define PG_ALLOW                                                                                      \
    "(CASE WHEN $8::bigint = 0 THEN " PG_UNBOUNDED " ELSE LEAST(" PG_UNBOUNDED ", $8::bigint * GREATEST(0, " \
    "$7::bigint - " PG_ANCHOR ")) END)"
#define PG_FIRST_ALLOW \
    "(CASE WHEN $8::bigint = 0 THEN " PG_UNBOUNDED " ELSE LEAST(" PG_UNBOUNDED ", $8::bigint * $9::bigint) END)"
#define PG_TODAY_OLD "(CASE WHEN p.day = $1 THEN p.today ELSE 0 END)"
#define PG_NEW_TODAY "LEAST($5::bigint, " PG_TODAY_OLD " + " PG_ALLOW ")"
#define PG_NEW_TOTAL \
    "GREATEST(LEAST(CASE WHEN $3::bigint > 0 THEN $3::bigint ELSE p.total END, p.total + " PG_ALLOW "), " PG_NEW_TODAY ")"
#define PG_GROWTH "GREATEST(0, " PG_NEW_TOTAL " - p.total, " PG_NEW_TODAY " - " PG_TODAY_OLD ")"

struct Statement {
    const char* name;
    const char* sql;
};

const Statement kStatements[] = {
    {"world", SELECT_PLAYERS "WHERE total > 0 ORDER BY total DESC, name LIMIT $2"},
    {"today", SELECT_PLAYERS "WHERE day = $1 AND today > 0 ORDER BY today DESC, name LIMIT $2"},
    // Yesterday's scores are on records of today or of yesterday; each part
    // reads its own index in rank order, so the cost stays flat with the players.
    {"yesterday", "(" SELECT_PLAYERS "WHERE day = $1 AND yesterday > 0 ORDER BY yesterday DESC, name LIMIT $2) "
                  "UNION ALL (" SELECT_PLAYERS "WHERE day = $1 - 1 AND today > 0 ORDER BY today DESC, name LIMIT $2) "
                  "ORDER BY 5 DESC, 1 LIMIT $2"},
    {"find_player", SELECT_PLAYERS "WHERE name = $2"},
    // $1 day, $2 name, $3 total, $4 photo, $5 today, $6 version or NULL, $7 now, $8 growth rate,
    // $9 a new record's credit seconds, $10 credit seconds carried (see Growth).
    // A total is never below today's score (see the SQLite storage).
    {"upsert",
     "INSERT INTO players AS p(name, total, photo, today, day, yesterday, version, credit_at, bounded) "
     "VALUES($2, GREATEST(LEAST($3::bigint, " PG_FIRST_ALLOW "), LEAST($5::bigint, " PG_FIRST_ALLOW
     ")), $4, LEAST($5::bigint, " PG_FIRST_ALLOW "), $1, 0, coalesce($6::text, ''), "
     "CASE WHEN $8::bigint = 0 THEN 0 ELSE GREATEST($7::bigint - $9::bigint + (LEAST(GREATEST($3::bigint, "
     "$5::bigint), " PG_FIRST_ALLOW ") + $8::bigint - 1) / $8::bigint, $7::bigint - $10::bigint) END, "
     "CASE WHEN $3::bigint > " PG_FIRST_ALLOW " OR $5::bigint > " PG_FIRST_ALLOW " THEN 1 ELSE 0 END) "
     "ON CONFLICT(name) DO UPDATE SET "
     "total = " PG_NEW_TOTAL ", photo = excluded.photo, "
     "yesterday = CASE WHEN p.day = $1 THEN p.yesterday WHEN p.day = $1 - 1 THEN p.today ELSE 0 END, "
     "today = " PG_NEW_TODAY ", day = excluded.day, version = coalesce($6::text, p.version), "
     "credit_at = CASE WHEN $8::bigint = 0 THEN p.credit_at ELSE GREATEST(" PG_ANCHOR " + (" PG_GROWTH
     " + $8::bigint - 1) / $8::bigint, $7::bigint - $10::bigint) END, "
     "bounded = p.bounded + CASE WHEN $3::bigint > p.total + " PG_ALLOW " OR $5::bigint > " PG_TODAY_OLD
     " + " PG_ALLOW " THEN 1 ELSE 0 END" RETURNING_PLAYER},
    // $1 day, $2 name, $3 photo, $4 today, $5 version or NULL
    {"update_only", R"sql(
UPDATE players AS p SET
  photo = $3,
  yesterday = CASE WHEN p.day = $1 THEN p.yesterday WHEN p.day = $1 - 1 THEN p.today ELSE 0 END,
  today = $4,
  day = $1,
  version = coalesce($5::text, p.version)
WHERE name = $2)sql" RETURNING_PLAYER},
    // Several submissions of distinct players in one statement: the records
    // are locked in name order, the new values worked out from the locked
    // ones as "upsert" or, for a row whose `creates` is false, as
    // "update_only" would, then written. A record another writer inserted
    // meanwhile is not in `cur`: it is left alone and not returned, so that
    // its write runs on its own. Arrays: $1 day, $2 name, $3 total, $4 photo,
    // $5 today, $6 version or NULL, $7 now, $8 growth rate, $9 a new record's
    // credit seconds, $10 credit seconds carried, $11 creates.
    {"upsert_many", R"sql(
WITH v AS (
  SELECT * FROM unnest($1::bigint[], $2::text[], $3::bigint[], $4::int[], $5::bigint[], $6::text[],
                       $7::bigint[], $8::bigint[], $9::bigint[], $10::bigint[], $11::bool[])
    AS v(day, name, total, photo, today, version, now, rate, first, carry, creates)),
cur AS (
  SELECT name, total, today, day, yesterday, version, credit_at, bounded FROM players
  WHERE name = ANY($2::text[]) ORDER BY name FOR UPDATE),
a AS (
  SELECT v.*, c.name IS NOT NULL AS found, c.total AS o_total, c.today AS o_today, c.day AS o_day,
         c.yesterday AS o_yesterday, c.version AS o_version, c.credit_at AS o_credit_at,
         c.bounded AS o_bounded,
         CASE WHEN v.rate = 0 THEN )sql" PG_UNBOUNDED R"sql( ELSE LEAST()sql" PG_UNBOUNDED R"sql(, v.rate * v.first) END
           AS first_allow,
         CASE WHEN c.credit_at = 0 THEN v.now - v.first ELSE c.credit_at END AS anchor,
         CASE WHEN c.day = v.day THEN c.today ELSE 0 END AS today_old
  FROM v LEFT JOIN cur c ON c.name = v.name),
b AS (
  SELECT a.*, CASE WHEN rate = 0 THEN )sql" PG_UNBOUNDED R"sql(
                   ELSE LEAST()sql" PG_UNBOUNDED R"sql(, rate * GREATEST(0, now - anchor)) END AS allow
  FROM a),
n AS (SELECT b.*, LEAST(today, today_old + allow) AS new_today FROM b),
m AS (
  SELECT n.*, GREATEST(LEAST(CASE WHEN total > 0 THEN total ELSE o_total END, o_total + allow), new_today)
                AS new_total
  FROM n)
INSERT INTO players AS p(name, total, photo, today, day, yesterday, version, credit_at, bounded)
SELECT name,
  CASE WHEN NOT found THEN GREATEST(LEAST(total, first_allow), LEAST(today, first_allow))
       WHEN creates THEN new_total ELSE o_total END,
  photo,
  CASE WHEN NOT found THEN LEAST(today, first_allow) WHEN creates THEN new_today ELSE today END,
  day,
  CASE WHEN NOT found THEN 0 WHEN o_day = day THEN o_yesterday WHEN o_day = day - 1 THEN o_today ELSE 0 END,
  CASE WHEN NOT found THEN coalesce(version, '') ELSE coalesce(version, o_version) END,
  CASE WHEN NOT found THEN
         CASE WHEN rate = 0 THEN 0
              ELSE GREATEST(now - first + (LEAST(GREATEST(total, today), first_allow) + rate - 1) / rate,
                            now - carry) END
       WHEN NOT creates OR rate = 0 THEN o_credit_at
       ELSE GREATEST(anchor + (GREATEST(0, new_total - o_total, new_today - today_old) + rate - 1) / rate,
                     now - carry) END,
  CASE WHEN NOT found THEN CASE WHEN total > first_allow OR today > first_allow THEN 1 ELSE 0 END
       WHEN NOT creates THEN o_bounded
       ELSE o_bounded + CASE WHEN total > o_total + allow OR today > today_old + allow THEN 1 ELSE 0 END END
FROM m WHERE found OR creates
ORDER BY name
ON CONFLICT(name) DO UPDATE SET
  total = excluded.total, photo = excluded.photo, today = excluded.today, day = excluded.day,
  yesterday = excluded.yesterday, version = excluded.version, credit_at = excluded.credit_at,
  bounded = excluded.bounded
WHERE p.name IN (SELECT name FROM cur))sql" RETURNING_PLAYER},
    {"roll_claim", "INSERT INTO rollovers(day) VALUES($1) ON CONFLICT DO NOTHING"},
    // Up to $2 records of earlier days onto the day $1. A record a writer
    // holds is skipped: its write rolls it over itself. Never waiting for a
    // lock, this takes part in no deadlock.
    {"roll_players", R"sql(
UPDATE players AS p SET
  yesterday = CASE WHEN p.day = $1 - 1 THEN p.today ELSE 0 END,
  today = 0,
  day = $1
WHERE p.name IN (SELECT name FROM players WHERE day < $1 AND (today <> 0 OR yesterday <> 0)
                 LIMIT $2 FOR UPDATE SKIP LOCKED))sql"},
    {"roll_latest", "SELECT coalesce(max(day), 0) FROM rollovers"},
    {"room_expire",
     "DELETE FROM rooms WHERE name IN (SELECT name FROM rooms WHERE updated < $1 FOR UPDATE SKIP "
     "LOCKED)"},
    {"room_find", "SELECT " ROOM_COLUMNS " FROM rooms WHERE name = $1 AND updated >= $2"},
    // A room gone quiet ($8: expire before) counts as none: the post opens it afresh.
    // $1 name, $2 p1name, $3 map, $4 p1timer, $5 p2timer, $6 turn, $7 now, $8 expire before,
    // $9 p3name, $10 p4name, $11 p1face, $12 p3face, $13 p4face, $14 seq (0: none given).
    // A post of an older sequence than the stored one changes nothing: no row comes back.
    {"room_host", R"sql(
INSERT INTO rooms AS r(name, p1name, p2name, map, p1timer, p2timer, turn, updated, p3name, p4name,
                       p1face, p3face, p4face, seq)
VALUES($1, $2, '', $3, $4, $5, $6, $7, $9, $10, $11, $12, $13, $14)
ON CONFLICT(name) DO UPDATE SET
  seq = CASE WHEN r.updated < $8 THEN excluded.seq ELSE GREATEST(r.seq, excluded.seq) END,
  p1face = CASE WHEN excluded.p1face <> '' OR r.updated < $8 THEN excluded.p1face ELSE r.p1face END,
  p3face = CASE WHEN excluded.p3face <> '' OR r.updated < $8 THEN excluded.p3face ELSE r.p3face END,
  p4face = CASE WHEN excluded.p4face <> '' OR r.updated < $8 THEN excluded.p4face ELSE r.p4face END,
  p1name = CASE WHEN excluded.p1name <> '' OR r.updated < $8 THEN excluded.p1name ELSE r.p1name END,
  p3name = CASE WHEN excluded.p3name <> '' OR r.updated < $8 THEN excluded.p3name ELSE r.p3name END,
  p4name = CASE WHEN excluded.p4name <> '' OR r.updated < $8 THEN excluded.p4name ELSE r.p4name END,
  p2name = CASE WHEN r.updated < $8 THEN '' ELSE r.p2name END,
  map = CASE WHEN excluded.map <> '' OR r.updated < $8 THEN excluded.map ELSE r.map END,
  p1timer = excluded.p1timer, turn = excluded.turn,
  p2timer = CASE WHEN r.updated < $8 THEN excluded.p2timer ELSE r.p2timer END,
  updated = excluded.updated
WHERE $14::bigint = 0 OR r.seq < $14::bigint OR r.updated < $8
RETURNING )sql" ROOM_COLUMNS},
    // The guest's post only takes a free guest place, decided on the row as
    // locked: of two guests at once, the second finds the place taken. The
    // host's table state stays the host's, since maps flow host to guest.
    // $1 name, $2 p1name, $3 p2name, $4 map, $5 p1timer, $6 p2timer, $7 turn, $8 now, $9 expire
    // before, $10 p3name, $11 p4name
    {"room_guest", R"sql(
INSERT INTO rooms AS r(name, p1name, p2name, map, p1timer, p2timer, turn, updated, p3name, p4name)
VALUES($1, $2, $3, $4, $5, $6, $7, $8, $10, $11)
ON CONFLICT(name) DO UPDATE SET
  p1name = CASE WHEN r.updated < $9 THEN excluded.p1name ELSE r.p1name END,
  p3name = CASE WHEN r.updated < $9 THEN excluded.p3name ELSE r.p3name END,
  p4name = CASE WHEN r.updated < $9 THEN excluded.p4name ELSE r.p4name END,
  p1face = CASE WHEN r.updated < $9 THEN '' ELSE r.p1face END,
  p3face = CASE WHEN r.updated < $9 THEN '' ELSE r.p3face END,
  p4face = CASE WHEN r.updated < $9 THEN '' ELSE r.p4face END,
  map = CASE WHEN r.updated < $9 THEN excluded.map ELSE r.map END,
  p1timer = CASE WHEN r.updated < $9 THEN excluded.p1timer ELSE r.p1timer END,
  seq = CASE WHEN r.updated < $9 THEN 0 ELSE r.seq END,
  p2timer = excluded.p2timer,
  turn = CASE WHEN r.updated < $9 THEN excluded.turn ELSE r.turn END,
  p2name = excluded.p2name,
  updated = excluded.updated
WHERE r.updated < $9 OR r.p2name = '' OR r.p2name = excluded.p2name
RETURNING )sql" ROOM_COLUMNS},
    {"remove_player", "DELETE FROM players WHERE name = $1"},
    {"suspects",
     "SELECT name, total, bounded FROM players WHERE bounded > 0 ORDER BY bounded DESC, total DESC, name LIMIT $1"},
    {"player_count", "SELECT count(*) FROM players"},
    {"room_count", "SELECT count(*) FROM rooms"},
    {"schema_version", "SELECT version FROM schema_version"},
    {"set_schema_version",
     "INSERT INTO schema_version(version) VALUES($1) ON CONFLICT(one) DO UPDATE SET version = "
     "excluded.version"},
};

Player read_player(const pqxx::row& r) {
    Player p;
    p.name = r[0].c_str();
    p.total = r[1].as<std::int64_t>();
    p.photo_centi = r[2].as<int>();
    p.today = r[3].as<std::int64_t>();
    p.yesterday = r[4].as<std::int64_t>();
    p.version = r[5].c_str();
    return p;
}

Room read_room(const pqxx::row& r) {
    Room m;
    m.name = r[0].c_str();
    m.p1name = r[1].c_str();
    m.p2name = r[2].c_str();
    m.map = r[3].c_str();
    m.p1timer = r[4].as<std::int64_t>();
    m.p2timer = r[5].as<std::int64_t>();
    m.turn = r[6].as<std::int64_t>();
    m.p3name = r[7].c_str();
    m.p4name = r[8].c_str();
    m.p1face = r[9].c_str();
    m.p3face = r[10].c_str();
    m.p4face = r[11].c_str();
    m.seq = r[12].as<std::int64_t>();
    m.rev = r[13].as<std::int64_t>();
    return m;
}

const char* version_or_null(const Submission& s) {
    return s.version ? s.version->c_str() : nullptr;
}

// A PostgreSQL array literal, built one element at a time.
class ArrayLiteral {
public:
    void add(std::int64_t v) { next() += std::to_string(v); }
    void add(bool v) { next() += v ? 't' : 'f'; }
    void add(const std::string& v) {
        auto& out = next();
        out += '"';
        for (char ch : v) {
            if (ch == '"' || ch == '\\') out += '\\';
            out += ch;
        }
        out += '"';
    }
    void add(const std::optional<std::string>& v) {
        if (v) add(*v);
        else next() += "NULL";
    }
    std::string str() const { return text_ + '}'; }

private:
    std::string& next() {
        if (text_.size() > 1) text_ += ',';
        return text_;
    }
    std::string text_ = "{";
};

// Writes queued at once go into one transaction, up to this many.
constexpr std::size_t kMaxBatch = 256;
// Records moved onto a new day per transaction.
constexpr long kRollChunk = 2000;

void migrate(pqxx::connection& c) {
    pqxx::work w(c);
    w.exec_prepared("lock", kMigrationLock);
    // The one table every version of the schema has.
    w.exec(
        "CREATE TABLE IF NOT EXISTS schema_version("
        "one boolean PRIMARY KEY DEFAULT true CHECK (one), version integer NOT NULL)");
    int at = 0;
    if (auto r = w.exec_prepared("schema_version"); !r.empty()) at = r[0][0].as<int>();
    if (at > kSchemaVersion)
        throw std::runtime_error("database schema version " + std::to_string(at) + " is newer than this server's " +
                                 std::to_string(kSchemaVersion));
    for (int v = at; v < kSchemaVersion; ++v) w.exec(kMigrations[v]);
    if (at < kSchemaVersion) w.exec_prepared("set_schema_version", kSchemaVersion);
    w.commit();
}

}  // namespace

struct PgStorage::PlayerWrite {
    Submission s;
    std::int64_t day = 0;
    std::optional<Player> stored;

    bool creates() const { return s.total > 0 || s.today > 0; }
    void run(pqxx::transaction_base& w) {
        auto r = creates() ? w.exec_prepared("upsert", day, s.name, s.total, s.photo_centi, s.today,
                                             version_or_null(s), s.growth.now, s.growth.rate,
                                             s.growth.first_seconds, s.growth.carry_seconds)
                           : w.exec_prepared("update_only", day, s.name, s.photo_centi, s.today, version_or_null(s));
        stored = r.empty() ? std::nullopt : std::optional<Player>(read_player(r[0]));
    }
};

// Submissions of distinct players, in name order, as one statement. Gives
// back those whose record another writer inserted meanwhile: they are still
// to be written, each on its own.
std::vector<PgStorage::PlayerWrite*> PgStorage::write_players(pqxx::transaction_base& w,
                                                              const std::vector<PlayerWrite*>& writes) {
    ArrayLiteral day, name, total, photo, today, version, now, rate, first, carry, creates;
    for (const auto* p : writes) {
        day.add(p->day);
        name.add(p->s.name);
        total.add(p->s.total);
        photo.add(std::int64_t{p->s.photo_centi});
        today.add(p->s.today);
        version.add(p->s.version);
        now.add(p->s.growth.now);
        rate.add(p->s.growth.rate);
        first.add(p->s.growth.first_seconds);
        carry.add(p->s.growth.carry_seconds);
        creates.add(p->creates());
    }
    const auto r = w.exec_prepared("upsert_many", day.str(), name.str(), total.str(), photo.str(), today.str(),
                                   version.str(), now.str(), rate.str(), first.str(), carry.str(), creates.str());
    // Rows come back in no given order; the names are distinct and sorted.
    std::vector<std::pair<std::string, Player>> back;
    back.reserve(r.size());
    for (const auto& row : r) {
        auto player = read_player(row);
        back.emplace_back(player.name, std::move(player));
    }
    std::sort(back.begin(), back.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PlayerWrite*> left;
    auto at = back.begin();
    for (auto* p : writes) {
        at = std::lower_bound(at, back.end(), p->s.name, [](const auto& e, const std::string& n) { return e.first < n; });
        if (at != back.end() && at->first == p->s.name) p->stored = std::move(at->second);
        else if (p->creates()) left.push_back(p);
        else p->stored = std::nullopt;
    }
    return left;
}

struct PgConnection {
    explicit PgConnection(const std::string& url) : c(url) {}
    pqxx::connection c;
};

class PgStorage::Lease {
public:
    Lease(PgStorage& owner, std::unique_ptr<PgConnection> c) : owner_(owner), c_(std::move(c)) {}
    ~Lease() { owner_.give_back(std::move(c_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    pqxx::connection& operator*() { return c_->c; }
    // A broken connection is not handed back; a new one is opened instead.
    void drop() { c_.reset(); }

private:
    PgStorage& owner_;
    std::unique_ptr<PgConnection> c_;
};

int PgStorage::schema_version() {
    return kSchemaVersion;
}

PgStorage::PgStorage(const std::string& url, PgOptions options) : url_(url), options_(options) {
    options_.readers = std::max(1, options_.readers);
    options_.writers = std::max(1, options_.writers);
    auto first = connect();
    migrate(first->c);
    {
        pqxx::nontransaction n(first->c);
        // The latest day claimed is gone over again for records left behind.
        wanted_day_ = n.exec_prepared("roll_latest")[0][0].as<std::int64_t>();
        rolled_day_ = wanted_day_ > 0 ? wanted_day_ - 1 : 0;
    }
    give_back(std::move(first));
    ++open_readers_;
    for (int i = 0; i < options_.writers; ++i) writers_.emplace_back([this] { write_loop(); });
    roller_ = std::thread([this] { roll_loop(); });
}

PgStorage::~PgStorage() {
    listen_stop_ = true;
    if (listener_.joinable()) listener_.join();
    {
        std::lock_guard lock(queue_mu_);
        closing_ = true;
    }
    queue_cv_.notify_all();
    for (auto& t : writers_) t.join();  // after the queued writes are done
    {
        std::lock_guard lock(roll_mu_);
        roll_stop_ = true;
    }
    roll_cv_.notify_all();
    roller_.join();
}

std::unique_ptr<PgConnection> PgStorage::connect() {
    auto c = std::make_unique<PgConnection>(url_);
    // Prepared on the server at first use, so before the tables exist too.
    c->c.prepare("lock", "SELECT pg_advisory_xact_lock($1)");
    for (const auto& s : kStatements) c->c.prepare(s.name, s.sql);
    return c;
}

PgStorage::Lease PgStorage::borrow() {
    std::unique_lock lock(pool_mu_);
    pool_cv_.wait(lock, [this] { return !pool_.empty() || open_readers_ < options_.readers; });
    if (!pool_.empty()) {
        auto c = std::move(pool_.back());
        pool_.pop_back();
        return Lease(*this, std::move(c));
    }
    ++open_readers_;
    lock.unlock();
    try {
        return Lease(*this, connect());
    } catch (...) {
        give_back(nullptr);
        throw;
    }
}

void PgStorage::give_back(std::unique_ptr<PgConnection> c) {
    {
        std::lock_guard lock(pool_mu_);
        if (c)
            pool_.push_back(std::move(c));
        else
            --open_readers_;
    }
    pool_cv_.notify_one();
}

template <class F>
auto PgStorage::read(F f) {
    auto lease = borrow();
    try {
        pqxx::nontransaction n(*lease);
        return f(n);
    } catch (const pqxx::broken_connection&) {
        lease.drop();
        throw;
    }
}

// A request on a day not rolled over yet hands the day to the roll-over
// thread; the request itself goes on, since every query views a record
// relative to its own day and so never depends on the roll-over.
void PgStorage::roll_over(std::int64_t day) {
    if (day <= rolled_day_.load()) return;
    {
        std::lock_guard lock(roll_mu_);
        if (day <= wanted_day_) return;
        wanted_day_ = day;
    }
    roll_cv_.notify_one();
}

// The day's first front end claims the day: the key of `rollovers` lets
// exactly one transaction do that, with the first records it moves onto the
// day. The other records follow in transactions of kRollChunk, so a writer
// never waits long for one (a single transaction over a million records held
// every submission back for half a minute). Each record moves once, since
// only records of earlier days move; a front end that started while records
// were left, or whose claimant died, moves the rest.
void PgStorage::roll_loop() {
    std::unique_ptr<PgConnection> c;
    std::unique_lock lock(roll_mu_);
    for (;;) {
        roll_cv_.wait(lock, [this] { return roll_stop_ || wanted_day_ > rolled_day_.load(); });
        if (roll_stop_) return;
        const std::int64_t day = wanted_day_;
        lock.unlock();
        bool done = false;
        try {
            if (!c) c = connect();
            std::size_t moved_all = 0;
            for (bool first = true;; first = false) {
                pqxx::work w(c->c);
                if (first) w.exec_prepared("roll_claim", day);
                const auto moved = w.exec_prepared("roll_players", day, kRollChunk).affected_rows();
                w.commit();
                moved_all += moved;
                if (moved < kRollChunk) break;
            }
            // The records' old versions would slow every list read of the
            // old day's index until the autovacuum comes round.
            if (moved_all > 0) pqxx::nontransaction(c->c).exec("VACUUM (ANALYZE) players");
            done = true;
        } catch (const std::exception& e) {
            c.reset();
            log_line(std::string("roll-over: ") + e.what());
        }
        lock.lock();
        if (done) rolled_day_ = std::max(rolled_day_.load(), day);
        // A failed roll-over is tried again a second later.
        else if (roll_cv_.wait_for(lock, std::chrono::seconds(1), [this] { return roll_stop_; }))
            return;
    }
}

void PgStorage::enqueue(Job job) {
    {
        std::lock_guard lock(queue_mu_);
        queue_.push_back(std::move(job));
    }
    queue_cv_.notify_one();
}

// Takes the queued writes whose keys no other writer holds, up to kMaxBatch,
// in their order. The writers of a front end thus never wait for each
// other's row locks: their commits go out together and share the log's
// flushes, where a writer waiting for another's rows would wait for its flush.
bool PgStorage::take(std::vector<Job>& batch) {
    std::deque<Job> rest;
    for (auto& j : queue_) {
        bool mine = false;
        if (batch.size() < kMaxBatch) {
            const auto at = busy_.try_emplace(j.key, &batch).first;
            mine = at->second == &batch;
        }
        if (mine) batch.push_back(std::move(j));
        else rest.push_back(std::move(j));
    }
    queue_.swap(rest);
    return !batch.empty();
}

void PgStorage::write_loop() {
    std::unique_ptr<PgConnection> c;
    std::vector<Job> batch;
    std::vector<std::exception_ptr> errors;
    std::vector<char> again;
    // `body` in a transaction, or, when `atomic` (it is one statement), on its own.
    auto attempt = [&c, this](auto&& body, bool atomic = false) {
        try {
            if (!c) c = connect();
            if (atomic) {
                pqxx::nontransaction n(c->c);
                body(n);
                return;
            }
            pqxx::work w(c->c);
            body(w);
            w.commit();
        } catch (const pqxx::broken_connection&) {
            c.reset();
            throw;
        }
    };
    for (;;) {
        {
            std::unique_lock lock(queue_mu_);
            while (!take(batch)) {
                if (closing_ && queue_.empty()) return;
                queue_cv_.wait(lock);
            }
        }
        // Every writer, here and in the other front ends, locks rows in key
        // order; the same key keeps its order of arrival.
        std::stable_sort(batch.begin(), batch.end(), [](const Job& a, const Job& b) { return a.key < b.key; });
        errors.assign(batch.size(), nullptr);
        again.assign(batch.size(), 0);
        try {
            if (one_statement(batch)) {
                // Saves the round trips of BEGIN and COMMIT, often most of a small batch's.
                std::vector<PlayerWrite*> left;
                attempt(
                    [&](pqxx::transaction_base& w) {
                        if (batch.size() == 1) batch[0].write->run(w);
                        else left = write_players(w, writes_of(batch));
                    },
                    true);
                for (std::size_t i = 0; i < batch.size(); ++i)
                    again[i] = std::find(left.begin(), left.end(), batch[i].write.get()) != left.end();
            } else {
                attempt([&](pqxx::transaction_base& w) { run_batch(w, batch); });
            }
            batch_sizes_.add(batch.size());
        } catch (...) {
            // One failing write must not fail the others: each again alone.
            again.assign(batch.size(), 1);
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (!again[i]) continue;
            try {
                attempt([&](pqxx::transaction_base& w) { batch[i].run(w); });
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
        {
            std::lock_guard lock(queue_mu_);
            for (const auto& j : batch) busy_.erase(j.key);
        }
        queue_cv_.notify_all();
        // Answers go out only now, after the commit.
        for (std::size_t i = 0; i < batch.size(); ++i) {
            try {
                batch[i].done(errors[i]);
            } catch (...) {
            }
        }
        batch.clear();
    }
}

// Whether the sorted batch is submissions of distinct players only: one statement.
bool PgStorage::one_statement(const std::vector<Job>& batch) {
    for (std::size_t i = 0; i < batch.size(); ++i)
        if (!batch[i].write || (i > 0 && batch[i].key == batch[i - 1].key)) return false;
    return true;
}

std::vector<PgStorage::PlayerWrite*> PgStorage::writes_of(const std::vector<Job>& batch) {
    std::vector<PlayerWrite*> out;
    out.reserve(batch.size());
    for (const auto& j : batch) out.push_back(j.write.get());
    return out;
}

// The batch, sorted by key, in rounds: the first write of each key, then the
// second of each, and so on, so that a player's writes apply in order and no
// statement touches a record twice. Within a round, runs of submissions go
// in one statement and the rest one by one, in key order.
void PgStorage::run_batch(pqxx::transaction_base& w, std::vector<Job>& batch) {
    std::vector<std::size_t> round(batch.size(), 0);
    for (std::size_t i = 1; i < batch.size(); ++i)
        if (batch[i].key == batch[i - 1].key) round[i] = round[i - 1] + 1;
    const std::size_t rounds = batch.empty() ? 0 : *std::max_element(round.begin(), round.end()) + 1;
    std::vector<PlayerWrite*> writes;
    auto flush = [&] {
        if (writes.size() == 1) writes[0]->run(w);
        else if (writes.size() > 1)
            for (auto* p : write_players(w, writes)) p->run(w);
        writes.clear();
    };
    for (std::size_t r = 0; r < rounds; ++r) {
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (round[i] != r) continue;
            if (batch[i].write) {
                writes.push_back(batch[i].write.get());
                continue;
            }
            flush();
            batch[i].run(w);
        }
        flush();
    }
}

void PgStorage::submit_then(Submission s, std::int64_t day,
                            std::function<void(std::exception_ptr, std::optional<Player>)> done) {
    roll_over(day);
    auto write = std::make_shared<PlayerWrite>();
    std::string key = "p" + s.name;
    write->s = std::move(s);
    write->day = day;
    enqueue({std::move(key), [write](pqxx::transaction_base& w) { write->run(w); },
             [write, done = std::move(done)](std::exception_ptr e) {
                 done(e, e ? std::nullopt : std::move(write->stored));
             },
             write});
}

std::optional<Player> PgStorage::find_player(const std::string& name, std::int64_t day) {
    roll_over(day);
    return read([&](pqxx::transaction_base& n) -> std::optional<Player> {
        auto r = n.exec_prepared("find_player", day, name);
        if (r.empty()) return std::nullopt;
        return read_player(r[0]);
    });
}

std::vector<Player> PgStorage::list(const char* statement, std::int64_t day, int limit) {
    roll_over(day);
    return read([&](pqxx::transaction_base& n) {
        auto r = n.exec_prepared(statement, day, limit);
        std::vector<Player> out;
        out.reserve(r.size());
        for (const auto& row : r) out.push_back(read_player(row));
        return out;
    });
}

std::vector<Player> PgStorage::world_list(std::int64_t day, int limit) { return list("world", day, limit); }
std::vector<Player> PgStorage::today_list(std::int64_t day, int limit) { return list("today", day, limit); }
std::vector<Player> PgStorage::yesterday_list(std::int64_t day, int limit) { return list("yesterday", day, limit); }

void PgStorage::post_room_then(Room r, std::int64_t now, std::int64_t expire_before,
                               std::function<void(std::exception_ptr, Room)> done) {
    auto out = std::make_shared<Room>();
    std::string key = "r" + r.name;
    enqueue({std::move(key),
             [r = std::move(r), now, expire_before, out](pqxx::transaction_base& w) {
                 // Expired rooms are removed, not only hidden. Rows another
                 // writer holds are left for a later post, so this never waits.
                 w.exec_prepared("room_expire", expire_before);
                 pqxx::result res = r.p2name.empty()
                                        ? w.exec_prepared("room_host", r.name, r.p1name, r.map, r.p1timer, r.p2timer,
                                                          r.turn, now, expire_before, r.p3name, r.p4name, r.p1face,
                                                          r.p3face, r.p4face, r.seq)
                                        : w.exec_prepared("room_guest", r.name, r.p1name, r.p2name, r.map, r.p1timer,
                                                          r.p2timer, r.turn, now, expire_before, r.p3name,
                                                          r.p4name);
                 // The place was taken: the answer is the room as it stands.
                 if (res.empty()) res = w.exec_prepared("room_find", r.name, expire_before);
                 *out = res.empty() ? r : read_room(res[0]);
             },
             [out, done = std::move(done)](std::exception_ptr e) { done(e, std::move(*out)); },
             nullptr});
}

namespace {
class RoomTold final : public pqxx::notification_receiver {
public:
    RoomTold(pqxx::connection_base& c, std::function<void(const std::string&)> told)
        : pqxx::notification_receiver(c, "tamzel_rooms"), told_(std::move(told)) {}
    void operator()(const std::string& payload, int) override { told_(payload); }

private:
    std::function<void(const std::string&)> told_;
};
}  // namespace

void PgStorage::watch_rooms(std::function<void(const std::string&)> changed) {
    {
        std::lock_guard lock(watch_mu_);
        watch_ = std::move(changed);
        if (!watch_ || listener_.joinable()) return;
    }
    listener_ = std::thread([this] { listen_loop(); });
}

void PgStorage::listen_loop() {
    auto tell = [this](const std::string& room) {
        std::lock_guard lock(watch_mu_);
        if (watch_) watch_(room);
    };
    while (!listen_stop_) {
        try {
            pqxx::connection c(url_);
            RoomTold told(c, tell);
            // What was told while no connection listened is unknown: every held pull looks again.
            tell("");
            // A short wait, so a stop is seen soon.
            while (!listen_stop_) c.await_notification(0, 200000);
        } catch (const std::exception& e) {
            log_line(std::string("room channel: ") + e.what());
            for (int i = 0; i < 10 && !listen_stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

std::optional<Room> PgStorage::find_room(const std::string& name, std::int64_t expire_before) {
    return read([&](pqxx::transaction_base& n) -> std::optional<Room> {
        auto r = n.exec_prepared("room_find", name, expire_before);
        if (r.empty()) return std::nullopt;
        return read_room(r[0]);
    });
}

bool PgStorage::remove_player(const std::string& name) {
    auto removed = std::make_shared<bool>(false);
    std::promise<void> p;
    enqueue({"p" + name,
             [&name, removed](pqxx::transaction_base& w) {
                 *removed = w.exec_prepared("remove_player", name).affected_rows() > 0;
             },
             [&p](std::exception_ptr e) {
                 if (e) p.set_exception(e);
                 else p.set_value();
             },
             nullptr});
    p.get_future().get();
    return *removed;
}

std::vector<Suspect> PgStorage::suspects(int limit) {
    return read([&](pqxx::transaction_base& n) {
        std::vector<Suspect> out;
        for (const auto& r : n.exec_prepared("suspects", limit))
            out.push_back(Suspect{r[0].c_str(), r[1].as<std::int64_t>(), r[2].as<std::int64_t>()});
        return out;
    });
}

std::int64_t PgStorage::player_count() {
    return read([](pqxx::transaction_base& n) { return n.exec_prepared("player_count")[0][0].as<std::int64_t>(); });
}

std::int64_t PgStorage::room_count() {
    return read([](pqxx::transaction_base& n) { return n.exec_prepared("room_count")[0][0].as<std::int64_t>(); });
}

std::optional<std::string> PgStorage::health(std::chrono::milliseconds deadline) {
    try {
        auto lease = borrow();
        try {
            // SET LOCAL ends with the transaction, so the pooled connection keeps no deadline.
            pqxx::work w(*lease);
            w.exec("SET LOCAL statement_timeout = " + std::to_string(deadline.count()));
            w.exec("SELECT 1 FROM players LIMIT 1");
            w.commit();
        } catch (const pqxx::broken_connection&) {
            lease.drop();
            throw;
        }
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string("database: ") + e.what();
    }
}

StorageStats PgStorage::stats() {
    StorageStats s;
    s.players = player_count();
    s.rooms = room_count();
    s.database_bytes = read([](pqxx::transaction_base& n) {
        return n.exec("SELECT pg_database_size(current_database())")[0][0].as<std::int64_t>();
    });
    {
        std::lock_guard lock(queue_mu_);
        s.queue_depth = static_cast<std::int64_t>(queue_.size());
    }
    batch_sizes_.copy_to(s);
    return s;
}

}  // namespace tamzel::server
