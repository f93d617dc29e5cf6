#include "admin_server.h"
#include "http_server.h"
#include "metrics.h"
#include "log.h"
#include "open_storage.h"
#include "options.h"
#include "service.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

using namespace tamzel::server;

namespace {
// Every connection holds a descriptor; the spare ones are for the database,
// the admin port and idle connections on their way out to make room. Past
// what the system grants, the cap comes down: a refused accept could not make
// room for anyone.
std::size_t fit_descriptor_limit(std::size_t max_connections) {
    constexpr rlim_t kSpare = 512;
    const rlim_t want = static_cast<rlim_t>(max_connections) + kSpare;
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur >= want) return max_connections;
    rlimit raised{want, std::max(rl.rlim_max, want)};  // a higher hard limit takes privilege
    if (setrlimit(RLIMIT_NOFILE, &raised) != 0) {
        raised = {std::min(want, rl.rlim_max), rl.rlim_max};
        setrlimit(RLIMIT_NOFILE, &raised);
    }
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur >= want) return max_connections;
    const std::size_t fit = rl.rlim_cur > kSpare + 8 ? static_cast<std::size_t>(rl.rlim_cur - kSpare) : 8;
    log_line("descriptor limit " + std::to_string(rl.rlim_cur) + ": at most " + std::to_string(fit) +
             " connections instead of " + std::to_string(max_connections));
    return fit;
}
// tamzel-server admin remove NAME | list-suspect, [--db FILE]: on the database
// the service uses, through the same storage, while it runs.
int admin_command(const std::vector<std::string>& args) {
    std::string db, command, name;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size()) db = args[++i];
        else if (args[i].rfind("--db=", 0) == 0) db = args[i].substr(5);
        else if (command.empty()) command = args[i];
        else if (name.empty() && command == "remove") name = args[i];
        else command = "?";
    }
    if ((command != "remove" || name.empty()) && command != "list-suspect") {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (db.empty()) db = default_db_path();
    try {
        auto storage = open_storage(db);
        if (command == "remove") {
            if (!storage->remove_player(name)) {
                log_line("no player " + loggable_name(name));
                return 1;
            }
            log_line("removed " + loggable_name(name));
            return 0;
        }
        for (const auto& s : storage->suspects(1000))
            std::printf("%s %lld %lld\n", s.name.c_str(), static_cast<long long>(s.total),
                        static_cast<long long>(s.bounded));
    } catch (const std::exception& e) {
        log_line(std::string("error: ") + e.what());
        return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "admin")
        return admin_command(std::vector<std::string>(argv + 2, argv + argc));
    std::string error;
    bool help = false;
    auto config = parse_args(std::vector<std::string>(argv + 1, argv + argc), error, help);
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (config && config->show_version) {
        std::printf("tamzel-server %s\n", Settings{}.verand.c_str());
        return 0;
    }
    if (!config) {
        log_line("error: " + error);
        std::fputs(kUsage, stderr);
        return 2;
    }

    // Block the stop signals before any thread starts, then wait for them here.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    config->http.max_connections = fit_descriptor_limit(config->http.max_connections);
    // Every write frees and takes again a little memory at the top of the writer's heap; past
    // the default 128 KB margin each free handed pages back to the kernel and the next write
    // faulted them in again, which was most of the writer's time under load.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);

    try {
        SystemClock clock;
        auto storage = open_storage(config->db);
        // Goes after the service: a pull the service still holds at the end keeps one of the
        // server's sessions, which must find its server when it goes.
        std::optional<HttpServer> server;
        Metrics metrics;
        Service service(*storage, clock, config->settings);
        service.set_metrics(&metrics);
        server.emplace(service, config->http);
        server->start();
        // Health and figures for the operator and the balancer, never on the public port.
        AdminServer admin(config->admin, health_and_metrics(*storage, metrics, service, {Settings{}.verand}));
        admin.start();
        const auto& s = config->settings;
        log_line("listening on " + config->http.bind + " port " + std::to_string(server->port()) +
                 ", db " + redacted(config->db) + ", versions " + s.verand + " " + s.verios + " " + s.vertest);
        log_line("admin on " + config->admin.bind + " port " + std::to_string(admin.port()) + " (/health, /metrics)");

        int sig = 0;
        sigwait(&stop_signals, &sig);
        admin.stop();
        server->stop();
        log_line("stopped");
    } catch (const std::exception& e) {
        log_line(std::string("error: ") + e.what());
        return 1;
    }
    return 0;
}
