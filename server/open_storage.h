#pragma once

#include <memory>
#include <string>

#include "storage.h"

namespace tamzel::server {

// postgresql://… and postgres://… name a PostgreSQL database; anything else
// is a SQLite file.
bool is_postgres_url(const std::string& db);

// The database argument fit for a log: a password in a URL shows as "***".
std::string redacted(const std::string& db);

// The storage the database argument names; a SQLite file's folder is
// created when missing.
std::unique_ptr<Storage> open_storage(const std::string& db);

}  // namespace tamzel::server
