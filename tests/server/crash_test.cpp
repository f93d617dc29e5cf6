#include "support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

extern char** environ;

using namespace tamzel::server;
using namespace tamzel::server::test;

namespace {

// The real executable as a child process; its start line gives the port.
class ServerProcess {
public:
    explicit ServerProcess(const std::string& db) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&fa, fds[0]);
        std::vector<std::string> args = {TAMZEL_SERVER_BIN, "--port", "0", "--db", db};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = posix_spawn(&pid_, TAMZEL_SERVER_BIN, &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        err_ = fds[0];
        if (rc != 0) throw std::runtime_error("cannot start " TAMZEL_SERVER_BIN);

        std::string text;
        std::smatch m;
        const std::regex started(" port ([0-9]+)");
        while (!std::regex_search(text, m, started)) {
            pollfd p{err_, POLLIN, 0};
            char buf[256];
            ssize_t n = 0;
            if (poll(&p, 1, 20000) <= 0 || (n = read(err_, buf, sizeof buf)) <= 0)
                throw std::runtime_error("no start line: " + text);
            text.append(buf, static_cast<std::size_t>(n));
        }
        start_line_ = text;
        port_ = static_cast<std::uint16_t>(std::stoi(m[1]));
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(err_);
    }
    std::uint16_t port() const { return port_; }
    const std::string& start_line() const { return start_line_; }
    int signal_and_wait(int sig) {
        kill(pid_, sig);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int err_ = -1;
    std::uint16_t port_ = 0;
    std::string start_line_;
};

std::string integrity(const std::string& db) {
    sqlite3* h = nullptr;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) out += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

std::string load_name(int i) {
    char pin[9];
    std::snprintf(pin, sizeof pin, "%08d", i);
    return stored("LOAD", pin);
}

}  // namespace

TEST(Crash, EveryAnsweredSubmissionSurvivesSigkillUnderLoad) {
    TempDir dir;
    const std::string db = dir.file("server.db");
    std::mutex mu;
    std::set<int> acknowledged;  // submissions the server answered with 200
    {
        ServerProcess server(db);
        EXPECT_EQ(server.start_line().find(kSalt), std::string::npos) << "the salt is never logged";
        std::atomic<int> next{0};
        std::atomic<bool> dead{false};
        std::vector<std::thread> load;
        for (int t = 0; t < 8; ++t)
            load.emplace_back([&] {
                try {
                    Client c(server.port());
                    while (!dead) {
                        int i = next++;
                        auto r = c.get(world({std::to_string(1000 + i), load_name(i), "2", "7"}));
                        if (r.status == 200) {
                            std::lock_guard lock(mu);
                            acknowledged.insert(i);
                        }
                    }
                } catch (const std::exception&) {
                    // The connection died with the server.
                }
            });
        while (true) {
            {
                std::lock_guard lock(mu);
                if (acknowledged.size() >= 500) break;
            }
            std::this_thread::yield();
        }
        const int status = server.signal_and_wait(SIGKILL);
        dead = true;
        for (auto& t : load) t.join();
        ASSERT_TRUE(WIFSIGNALED(status));
    }

    EXPECT_EQ(integrity(db), "ok");
    ServerProcess again(db);
    SqliteStorage reader(db);
    for (int i : acknowledged) {
        auto p = reader.find_player(load_name(i), utc_day(SystemClock().now()));
        ASSERT_TRUE(p.has_value()) << load_name(i);
        EXPECT_EQ(p->total, 1000 + i);
    }
    Client c(again.port());
    auto r = c.get(world({"0", ""}));
    EXPECT_EQ(r.status, 200);
    // Submissions in flight at the kill may have been stored without an answer.
    EXPECT_GE(std::stoll(row(r.body, "score", 0)), 1000 + *acknowledged.rbegin());
    int status = again.signal_and_wait(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
