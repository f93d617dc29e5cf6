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

std::string loggable_name(std::string_view stored) {
  constexpr std::size_t kDisplayLength = 10;  // then the 8 of the pin
  std::string shown(stored.substr(0, kDisplayLength));
  if (stored.size() > kDisplayLength) shown += "+pin";
  return shown;
}

}  // namespace tamzel::server
