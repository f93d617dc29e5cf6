#include "platform/DesktopSystem.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>

#include <ctime>

#include "platform/EndSignals.h"

extern char** environ;

namespace tz {

RealClock::RealClock() : start_(std::chrono::steady_clock::now()) {}

int64_t RealClock::unixNow() const { return int64_t(std::time(nullptr)); }

int64_t RealClock::runTimeMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start_)
      .count();
}

bool DesktopSystem::networkPresent() const {
  if (forceOffline) return false;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
    if (!a->ifa_addr || !(a->ifa_flags & IFF_UP)) continue;
    bool loop = a->ifa_flags & IFF_LOOPBACK;
    if (!loop || loopbackCounts_) found = true;
  }
  freeifaddrs(list);
  return found;
}

bool DesktopSystem::openUrl(const std::string& url) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
  for (char c : url)
    if (c <= ' ' || c == 127) return false;
  // The URL is one argument of xdg-open, never a command line.
  pid_t pid = 0;
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  // The game holds its end signals for itself; the browser gets its own.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  unblock_in_child(attr);
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, &attr, const_cast<char**>(argv), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;
  // Reap it later without blocking the frame.
  waitpid(pid, nullptr, WNOHANG);
  return true;
}

}  // namespace tz
