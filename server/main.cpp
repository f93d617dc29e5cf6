#include "admin_server.h"
#include "http_server.h"
#include "metrics.h"
#include "log.h"
#include "open_storage.h"
#include "options.h"
#include "service.h"

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

using namespace tamzel::server;

namespace {
// Every kept-alive device holds a descriptor.
void raise_descriptor_limit() {
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
}
}  // namespace

int main(int argc, char** argv) {
    std::string error;
    bool help = false;
    auto config = parse_args(std::vector<std::string>(argv + 1, argv + argc), error, help);
    if (help) {
        std::fputs(kUsage, stdout);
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
    raise_descriptor_limit();

    try {
        SystemClock clock;
        auto storage = open_storage(config->db);
        Service service(*storage, clock, config->settings);
        Metrics metrics;
        service.set_metrics(&metrics);
        HttpServer server(service, config->http);
        server.start();
        // Health and figures for the operator and the balancer, never on the public port.
        AdminServer admin(config->admin, health_and_metrics(*storage, metrics));
        admin.start();
        const auto& s = config->settings;
        log_line("listening on " + config->http.bind + " port " + std::to_string(server.port()) +
                 ", db " + redacted(config->db) + ", versions " + s.verand + " " + s.verios + " " + s.vertest);
        log_line("admin on " + config->admin.bind + " port " + std::to_string(admin.port()) + " (/health, /metrics)");

        int sig = 0;
        sigwait(&stop_signals, &sig);
        admin.stop();
        server.stop();
        log_line("stopped");
    } catch (const std::exception& e) {
        log_line(std::string("error: ") + e.what());
        return 1;
    }
    return 0;
}
