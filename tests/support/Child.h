// A program run by a test, with its output on a pipe the test reads. The child is killed when
// the test process dies: a test that crashes must not leave a server holding ctest's output
// pipe open, or ctest waits for the whole timeout.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tz::test {

struct Spawned {
  pid_t pid = -1;
  int out = -1;  // the child's stderr, and its stdout too when asked
};

// fork() whose child the kernel kills when this process dies; 0 in the child, as fork().
inline pid_t fork_tied() {
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
  }
  return pid;
}

// execvp of args[0]; pid stays -1 when it cannot run.
inline Spawned spawn_tied(const std::vector<std::string>& args, bool withStdout = false) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int ready[2];  // closed on exec, written when exec fails
  if (pipe(ready) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork_tied();
  if (pid == 0) {
    dup2(fds[1], STDERR_FILENO);
    if (withStdout) dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    close(ready[0]);
    fcntl(ready[1], F_SETFD, FD_CLOEXEC);
    execvp(argv[0], argv.data());
    char failed = 1;
    (void)!write(ready[1], &failed, 1);
    _exit(127);
  }
  close(fds[1]);
  close(ready[1]);
  char failed = 0;
  bool execFailed = read(ready[0], &failed, 1) == 1;
  close(ready[0]);
  Spawned s{pid, fds[0]};
  if (execFailed) {
    waitpid(pid, nullptr, 0);
    s.pid = -1;
  }
  return s;
}

// Appends the child's output to `text` until `done(text)`; false when the child goes quiet for
// `quietMs` or closes its output first.
template <class Done>
bool read_until(int fd, std::string& text, Done done, int quietMs = 20000) {
  while (!done(text)) {
    pollfd p{fd, POLLIN, 0};
    char buf[512];
    ssize_t n = 0;
    if (poll(&p, 1, quietMs) <= 0 || (n = read(fd, buf, sizeof buf)) <= 0) return false;
    text.append(buf, size_t(n));
  }
  return true;
}

}  // namespace tz::test
