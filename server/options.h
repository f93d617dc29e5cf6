#pragma once

#include "admin_server.h"
#include "http_server.h"
#include "service.h"

#include <optional>
#include <string>
#include <vector>

namespace tamzel::server {

struct Config {
    bool show_version = false;  // --version: print it and stop
    HttpOptions http;
    Settings settings;
    std::string db;  // empty: default_db_path()
    AdminOptions admin;
    bool admin_port_given = false;  // otherwise the public port + 1000 (0 stays 0)
};

// $XDG_DATA_HOME/tamzel/server.db, else ~/.local/share/tamzel/server.db.
std::string default_db_path();

// Reads the command line; on a bad flag returns nullopt and sets `error`.
// `help` is set for --help.
std::optional<Config> parse_args(const std::vector<std::string>& args, std::string& error, bool& help);

extern const char* const kUsage;

}  // namespace tamzel::server
