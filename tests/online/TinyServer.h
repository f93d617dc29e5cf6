#pragma once
// A loopback HTTP peer that answers however a test needs (huge, stalled, broken), one thread
// per connection, with kept-alive connections counted.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Services.h"

namespace tz::test {

class TinyServer {
 public:
  // Writes one answer to the connection; returns false to close it afterwards.
  using Reply = std::function<bool(int fd, TinyServer& s)>;

  explicit TinyServer(Reply reply) : reply_(std::move(reply)) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_, 16) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~TinyServer() {
    stop_ = true;
    acceptor_.join();
    for (auto& t : workers_) t.join();
    close(listen_);
  }

  int port() const { return port_; }
  int connections() const { return connections_; }
  int requests() const { return requests_; }
  bool stopping() const { return stop_; }

  // Sends all of `data` unless the peer goes away or the server stops.
  bool send_all(int fd, const std::string& data) {
    size_t off = 0;
    while (off < data.size() && !stop_) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += size_t(n);
    }
    return off == data.size();
  }
  // Holds the connection open, sending nothing, until the server stops.
  void hold() {
    while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // An answer with a Content-Length, kept alive.
  static Reply answer(int code, std::string body) {
    return [code, body](int fd, TinyServer& s) {
      return s.send_all(fd, "HTTP/1.1 " + std::to_string(code) + " X\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body);
    };
  }

  // A port on which nothing listens (taken, then given back).
  static int closed_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
  }

 private:
  void acceptLoop() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int fd = accept(listen_, nullptr, nullptr);
      if (fd < 0) continue;
      ++connections_;
      workers_.emplace_back([this, fd] { serve(fd); });
    }
  }
  void serve(int fd) {
    std::string in;
    while (!stop_) {
      size_t end = in.find("\r\n\r\n");
      if (end != std::string::npos) {
        in.erase(0, end + 4);
        ++requests_;
        if (!reply_(fd, *this)) break;
        continue;
      }
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[4096];
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      in.append(buf, size_t(n));
    }
    close(fd);
  }

  Reply reply_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0}, requests_{0};
  std::thread acceptor_;
  std::vector<std::thread> workers_;
};

// Polls until the answer to `id` arrives; other answers are kept in `others`.
template <class Client>
HttpEvent wait_answer(Client& http, int id, std::vector<HttpEvent>* others = nullptr) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    std::vector<HttpEvent> evs;
    http.poll(evs);
    HttpEvent* mine = nullptr;
    for (auto& e : evs) {
      if (e.id == id)
        mine = &e;
      else if (others)
        others->push_back(e);
    }
    if (mine) return *mine;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  throw std::runtime_error("no answer to request " + std::to_string(id));
}

}  // namespace tz::test
