/*
 * Keeps the two signals blocked so they stay pending, then collects one with a zero timeout, which
 * returns its number or -1 without waiting.
 */
#include "platform/EndSignals.h"

#include <ctime>

namespace tz {

EndSignals::EndSignals() {
  sigemptyset(&set_);
  sigaddset(&set_, SIGTERM);
  sigaddset(&set_, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set_, nullptr);
}

bool EndSignals::asked() {
  timespec zero{0, 0};
  return sigtimedwait(&set_, nullptr, &zero) > 0;
}

void unblock_in_child(posix_spawnattr_t& attr) {
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
}

}  // namespace tz
