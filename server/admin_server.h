#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tamzel::server {

class Storage;
class Metrics;
class Service;

// What the admin address answers: GET (or HEAD) /health and /metrics. The public port answers
// neither, so a player cannot read the operator's figures or fake the balancer's check.
struct AdminAnswer {
    int status = 200;
    std::string content_type = "text/plain; charset=utf-8";
    std::string body;
};

struct AdminOptions {
    std::string bind = "127.0.0.1";
    std::uint16_t port = 0;  // 0 picks a free port
};

// A small HTTP/1.1 listener on its own thread; each connection gets a few seconds for its
// request, so a stalled client cannot hold the operator out for long.
class AdminServer {
public:
    using Handler = std::function<AdminAnswer(const std::string& path)>;
    AdminServer(AdminOptions options, Handler handler);
    ~AdminServer();
    AdminServer(const AdminServer&) = delete;
    AdminServer& operator=(const AdminServer&) = delete;

    void start();  // binds and listens (throws on failure)
    void stop();
    std::uint16_t port() const { return port_; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

struct AdminFigures {
    std::string version;  // tamzel_build_info's label
    // How often the storage's sizes and counts are sampled for /metrics.
    std::chrono::milliseconds sample_every = std::chrono::seconds(10);
};

// GET /health: 200 "ok" when the service's writes of late were stored (none failed by the
// storage in the last seconds, none waiting for seconds unanswered) and the database answers a
// trivial read within a second, else 503 with the reason; it answers within the second either
// way. GET /metrics: the figures in the Prometheus text format, at once whatever the database
// does: its sizes are the last sample taken in the background, with their age. Anything else 404.
// Both promises hold by construction: every wait on the database is bounded, and the waiting
// happens on threads of its own.
AdminServer::Handler health_and_metrics(Storage& storage, const Metrics& metrics, const Service& service,
                                        AdminFigures figures = {});

}  // namespace tamzel::server
