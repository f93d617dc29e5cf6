#include "log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace tamzel::server {

namespace {
// systemd sets JOURNAL_STREAM when stderr is the journal; a terminal gets plain lines.
bool to_journal() {
  static const bool journal = std::getenv("JOURNAL_STREAM") != nullptr;
  return journal;
}
}  // namespace

void log_line(Level level, std::string_view line) {
  static std::mutex mu;
  std::string s;
  if (to_journal()) s = "<" + std::to_string(static_cast<int>(level)) + ">";
  s += "tamzel-server: ";
  s.append(line);
  s += '\n';
  std::lock_guard lock(mu);
  std::fwrite(s.data(), 1, s.size(), stderr);
  std::fflush(stderr);
}

void log_line(std::string_view line) {
  log_line(line.starts_with("error: ") ? Level::error : Level::info, line);
}

}  // namespace tamzel::server
