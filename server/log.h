#pragma once

#include <string_view>

namespace tamzel::server {

// One line to stderr, whole even when threads log at once.
void log_line(std::string_view line);

}  // namespace tamzel::server
