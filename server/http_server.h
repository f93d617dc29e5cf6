#pragma once

#include "forwarded.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tamzel::server {

class Service;

struct HttpOptions {
    std::string bind = "127.0.0.1";
    std::uint16_t port = 8088;  // 0 picks a free port
    int threads = 0;            // 0: a few, by the machine
    int idle_seconds = 120;     // a kept-alive connection silent this long is closed
    std::size_t max_connections = 16384;
    int header_seconds = 5;          // from a request's first byte to the end of its header
    std::size_t max_per_peer = 256;  // connections one address may hold at once
    // Balancers whose X-Forwarded-For names the client: the address limits
    // apply to that client, and the balancer's own connections are bounded
    // only by max_connections.
    std::vector<Network> trusted_proxies = {};
    int busy_idle_seconds = 5;  // the idle deadline once the service is nearly full
};

// Asynchronous HTTP/1.1 on a few threads, each running an io_context of its own: an idle
// kept-alive connection costs a socket and a small buffer, never a thread.
// One address holds at most max_per_peer connections, and the last eighth of
// max_connections is kept for addresses that hold none yet, so a client that
// opens and starves connections cannot lock the others out. When a newcomer
// finds no room, the connection idle the longest is closed for it, and past
// seven eighths of the cap connections are kept idle only briefly, so idle
// devices from many addresses cannot lock the others out either.
class HttpServer {
public:
    HttpServer(Service& service, HttpOptions options);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens (throws on failure), then serves on background threads.
    void start();
    // Stops serving and joins the threads; also done by the destructor.
    void stop();

    std::uint16_t port() const { return port_; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::uint16_t port_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace tamzel::server
