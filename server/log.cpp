/*
 * Writes a prefixed line to stderr in one locked call, building the text before taking the lock.
 */
#include "log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace tamzel::server {

void log_line(std::string_view line) {
    static std::mutex mu;
    std::string s = "tamzel-server: ";
    s.append(line);
    s += '\n';
    std::lock_guard lock(mu);
    std::fwrite(s.data(), 1, s.size(), stderr);
    std::fflush(stderr);
}

}  // namespace tamzel::server
