#pragma once
#include <signal.h>
#include <spawn.h>

namespace tz {

// SIGTERM and SIGINT as a request to close, taken between frames, so the game ends as when
// its window is closed (the clock stamp and the energy go down first). Construct it before
// any thread starts: the threads inherit the blocked signals, so none of them is killed.
class EndSignals {
 public:
  EndSignals();
  // True once a close was asked for by a signal.
  bool asked();

 private:
  sigset_t set_;
};

// The signal mask a child process should start with: none blocked.
void unblock_in_child(posix_spawnattr_t& attr);

}  // namespace tz
