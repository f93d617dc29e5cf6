/*
 * Runs the real score service for tests and gives them its address. The constructor prepares a
 * folder, starts the program and blocks until its output names the port, so base() is usable as
 * soon as the object exists. Tests then step a World until a reply has arrived, or change the
 * database directly while the service runs. The destructor stops the child before it removes the
 * folder.
 */
#pragma once
// tamzel-server as a child process on a free loopback port, with a database of its own.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/World.h"
#include "tests/support/Child.h"

extern char** environ;

namespace tz::test {

#ifdef TAMZEL_SERVER_BIN
inline constexpr const char* kScoreServiceBin = TAMZEL_SERVER_BIN;
#else
inline constexpr const char* kScoreServiceBin = nullptr;
#endif

// False when no program was configured or it is not on disk. Ask before making a ScoreService,
// whose start uses the path unchecked.
inline bool score_service_built() {
  return kScoreServiceBin && std::filesystem::exists(kScoreServiceBin);
}

class ScoreService {
 public:
  // extra: more flags for the service (--vertest 4000, say).
  explicit ScoreService(std::filesystem::path dir = {}, std::vector<std::string> extra = {})
      : extra_(std::move(extra)) {
    if (dir.empty()) {
      std::random_device rd;
      dir = std::filesystem::temp_directory_path() / ("tamzel-profile-" + std::to_string(rd()));
      // Only a folder made here is deleted at the end. One passed in stays, so a later
      // ScoreService can open the same database.
      owned_ = true;
    }
    dir_ = dir;
    std::filesystem::create_directories(dir_);
    start();
  }
  ~ScoreService() {
    stop();
    if (owned_) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/Tamzel/"; }
  std::string db() const { return (dir_ / "server.db").string(); }

  // Runs SQL on the service's database. The tests link no SQLite, but the runtime library
  // the service itself uses is there; this is how a test makes "yesterday" without waiting a day.
  void sql(const std::string& statement) {
    void* lib = dlopen("libsqlite3.so.0", RTLD_NOW);
    if (!lib) throw std::runtime_error("no libsqlite3");
    using Open = int (*)(const char*, void**);
    using Exec = int (*)(void*, const char*, void*, void*, char**);
    using Timeout = int (*)(void*, int);
    using Close = int (*)(void*);
    auto open = reinterpret_cast<Open>(dlsym(lib, "sqlite3_open"));
    auto exec = reinterpret_cast<Exec>(dlsym(lib, "sqlite3_exec"));
    auto timeout = reinterpret_cast<Timeout>(dlsym(lib, "sqlite3_busy_timeout"));
    auto close = reinterpret_cast<Close>(dlsym(lib, "sqlite3_close"));
    void* h = nullptr;
    int rc = open(db().c_str(), &h);
    if (rc == 0) {
      // The running service may hold a lock on the database; wait up to 5 seconds for it rather
      // than fail at once.
      timeout(h, 5000);
      rc = exec(h, statement.c_str(), nullptr, nullptr, nullptr);
    }
    // SQLite usually hands out a handle even when opening fails, so it is closed on both paths.
    close(h);
    dlclose(lib);
    if (rc != 0) throw std::runtime_error("sql failed: " + statement);
  }

  // Steps worlds (with a real HttpClient) until `done`, for at most a minute of wall time.
  template <class Done>
  static bool stepUntil(World& w, Done done) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The condition is tested before the first frame, so no frame runs if it already holds.
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      w.frame(nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  void start() {
    // Port 0 lets the system pick a free port, so services can run side by side.
    std::vector<std::string> args = {kScoreServiceBin, "--port", "0", "--db", db()};
    args.insert(args.end(), extra_.begin(), extra_.end());
    Spawned child = spawn_tied(args);
    pid_ = child.pid;
    err_ = child.out;
    if (pid_ < 0) throw std::runtime_error("cannot start the score service");
    std::string text;
    const std::string mark = " port ";
    auto started = [&](const std::string& t) {
      size_t at = t.find(mark);
      if (at == std::string::npos) return false;
      // A non-digit must follow the number. With " port 543" read so far the search goes on; "
      // port 54321" and a line end gives 54321.
      size_t end = t.find_first_not_of("0123456789", at + mark.size());
      if (end == std::string::npos || end == at + mark.size()) return false;
      port_ = std::stoi(t.substr(at + mark.size(), end - at - mark.size()));
      return true;
    };
    if (!read_until(err_, text, started)) throw std::runtime_error("no start line: " + text);
  }
  void stop() {
    // The check matters: kill with -1 would signal every process the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (err_ >= 0) ::close(err_);
    err_ = -1;
  }

  std::filesystem::path dir_;
  std::vector<std::string> extra_;
  bool owned_ = false;
  pid_t pid_ = -1;
  int err_ = -1;
  int port_ = 0;
};

}  // namespace tz::test
