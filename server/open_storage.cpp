/*
 * Chooses the storage backend from the database argument's text alone: a PostgreSQL URL opens
 * PgStorage, and anything else is taken as a SQLite path.
 */
#include "open_storage.h"

#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "pg_storage.h"
#include "sqlite_storage.h"

namespace tamzel::server {

bool is_postgres_url(const std::string& db) {
  const std::string_view v(db);
  return v.starts_with("postgresql://") || v.starts_with("postgres://");
}

std::string redacted(const std::string& db) {
  if (!is_postgres_url(db)) return db;
  const auto start = db.find("://") + 3;
  const auto at = db.find('@', start);
  if (at == std::string::npos) return db;
  const auto colon = db.find(':', start);
  // u:pw@h:5432 becomes u:***@h:5432. In u@h:5432 the first colon follows the @ and starts a port,
  // so the text stays.
  if (colon == std::string::npos || colon > at) return db;
  return db.substr(0, colon + 1) + "***" + db.substr(at);
}

std::unique_ptr<Storage> open_storage(const std::string& db) {
  if (is_postgres_url(db)) return std::make_unique<PgStorage>(db);
  // A mistyped path must not quietly make a tree of folders (as root, anywhere).
  std::error_code ec;
  const auto dir = std::filesystem::path(db).parent_path();
  // A bare file name has an empty parent and skips this check.
  if (!dir.empty() && !std::filesystem::is_directory(dir, ec))
    throw std::runtime_error("the database's folder " + dir.string() + " does not exist");
  return std::make_unique<SqliteStorage>(db);
}

}  // namespace tamzel::server
