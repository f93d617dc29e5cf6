#pragma once

#include <string>
#include <string_view>

namespace tamzel::server {

// syslog's priorities, which the journal reads from a "<N>" at the start of a line.
enum class Level { error = 3, warning = 4, info = 6 };

// One line to stderr, whole even when threads log at once. Under the journal it carries its
// priority, so `journalctl -p err` finds the errors.
void log_line(Level level, std::string_view line);
// A line that begins "error: " is an error, any other is information.
void log_line(std::string_view line);

// A stored name as a log line may show it: its display part, the pin that follows it left out
// (the pin is what makes the name a player's own; a log is read by more than the operator).
std::string loggable_name(std::string_view stored);

}  // namespace tamzel::server
