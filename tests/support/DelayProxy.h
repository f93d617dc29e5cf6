#pragma once
// A TCP proxy on loopback that plays a bad network between a game and the service: each byte
// reaches the other side after a one-way delay with jitter, in order; a cut or a stall holds
// every byte (TCP retransmits them when the link is back, so they arrive late, not lost); a
// reset ends every connection at once; one request can be held back while later ones pass.
// It can also take the keys of order out of the service's answers, so the game behind it meets
// a service that speaks only the plain protocol.
#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tz::test {

class DelayProxy {
 public:
  using Clock = std::chrono::steady_clock;

  explicit DelayProxy(uint16_t targetPort)
      : target_(boost::asio::ip::make_address("127.0.0.1"), targetPort),
        acceptor_(ioc_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    accept();
    thread_ = std::thread([this] { ioc_.run(); });
  }
  ~DelayProxy() {
    boost::asio::post(ioc_, [this] {
      acceptor_.close();
      for (auto& c : live()) c->close();
    });
    work_.reset();
    ioc_.stop();
    thread_.join();
  }
  DelayProxy(const DelayProxy&) = delete;
  DelayProxy& operator=(const DelayProxy&) = delete;

  uint16_t port() const { return acceptor_.local_endpoint().port(); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port()) + "/Tamzel/"; }

  // Each way: `oneWayMs`, each chunk within +/- jitter of it (0.2: 20%), never out of order.
  void setDelay(int oneWayMs, double jitter = 0) {
    std::lock_guard lock(mu_);
    delayMs_ = oneWayMs;
    jitter_ = jitter;
  }
  // While cut, nothing crosses either way; what was sent arrives once the cut ends.
  void cut(bool on) { cut_ = on; }
  bool isCut() const { return cut_; }
  // Ends every connection with a reset, as a link that dropped its state.
  void resetAll() {
    boost::asio::post(ioc_, [this] {
      for (auto& c : live()) c->reset();
    });
  }
  // The next request that carries `text` is held, alone, until release(); later ones pass.
  void holdNext(const std::string& text) {
    std::lock_guard lock(mu_);
    holdText_ = text;
  }
  void release() {
    boost::asio::post(ioc_, [this] {
      for (auto& c : live()) c->releaseHeld();
    });
  }
  bool holding() const { return heldCount_ > 0; }
  // The request line of the last request held back.
  std::string heldRequest() const {
    std::lock_guard lock(mu_);
    return heldLine_;
  }
  // Answers lose their seq and rev tags: a service from before them.
  void plainService(bool on) { plain_ = on; }

  // The request lines seen, in order (path and query).
  std::vector<std::string> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }
  // Connections open now, and the most open at once since the last reset of the count.
  int open() const { return open_; }
  int peakOpen() const { return peak_; }
  void resetPeak() { peak_ = open_.load(); }

 private:
  using tcp = boost::asio::ip::tcp;
  struct Chunk {
    Clock::time_point at;
    std::string bytes;
  };

  // One direction of one connection.
  struct Pipe {
    std::deque<Chunk> queue;
    Clock::time_point last{};
    bool writing = false, held = false;
    std::string pending;  // answer bytes not yet a whole answer (plain service only)
  };

  class Conn : public std::enable_shared_from_this<Conn> {
   public:
    Conn(DelayProxy& p, tcp::socket client)
        : p_(p), client_(std::move(client)), server_(p.ioc_), timer_(p.ioc_) {}
    void start() {
      auto self = shared_from_this();
      server_.async_connect(p_.target_, [self](boost::system::error_code ec) {
        if (ec) return self->close();
        self->read(self->client_, self->up_, true);
        self->read(self->server_, self->down_, false);
      });
    }
    void close() {
      if (closed_) return;
      closed_ = true;
      boost::system::error_code ec;
      client_.close(ec);
      server_.close(ec);
      timer_.cancel();
      if (up_.held) --p_.heldCount_;
      --p_.open_;
    }
    void reset() {
      boost::system::error_code ec;
      client_.set_option(boost::asio::socket_base::linger(true, 0), ec);
      server_.set_option(boost::asio::socket_base::linger(true, 0), ec);
      close();
    }
    void releaseHeld() {
      if (!up_.held) return;
      up_.held = false;
      --p_.heldCount_;
      pump();
    }

   private:
    void read(tcp::socket& from, Pipe& pipe, bool up) {
      auto self = shared_from_this();
      from.async_read_some(boost::asio::buffer(buf(up)),
                           [self, &from, &pipe, up](boost::system::error_code ec, size_t n) {
                             if (ec) return self->finish(up);
                             self->arrived(pipe, up, std::string(self->buf(up).data(), n));
                             self->read(from, pipe, up);
                           });
    }
    std::array<char, 16384>& buf(bool up) { return up ? upBuf_ : downBuf_; }

    void arrived(Pipe& pipe, bool up, std::string bytes) {
      if (up) p_.noteRequest(bytes, pipe, *this);
      if (!up && p_.plain_) {
        pipe.pending += bytes;
        bytes = p_.takeWholeAnswers(pipe.pending);
        if (bytes.empty()) return;
      }
      pipe.queue.push_back({std::max(pipe.last, Clock::now() + p_.delay()), std::move(bytes)});
      pipe.last = pipe.queue.back().at;
      pump();
    }
    // Writes what is due on both pipes, and wakes again for what is not yet.
    void pump() {
      if (closed_) return;
      Clock::time_point next = Clock::time_point::max();
      for (bool up : {true, false}) {
        Pipe& pipe = up ? up_ : down_;
        if (pipe.writing || pipe.queue.empty()) continue;
        if (p_.cut_ || (up && pipe.held)) {
          next = std::min(next, Clock::now() + std::chrono::milliseconds(20));
          continue;
        }
        if (pipe.queue.front().at > Clock::now()) {
          next = std::min(next, pipe.queue.front().at);
          continue;
        }
        pipe.writing = true;
        auto self = shared_from_this();
        auto chunk = std::make_shared<std::string>(std::move(pipe.queue.front().bytes));
        pipe.queue.pop_front();
        boost::asio::async_write(up ? server_ : client_, boost::asio::buffer(*chunk),
                                 [self, chunk, &pipe, up](boost::system::error_code ec, size_t) {
                                   pipe.writing = false;
                                   if (ec) return self->close();
                                   if (self->ended_[up ? 0 : 1] && pipe.queue.empty())
                                     self->shutdownTo(up);
                                   self->pump();
                                 });
      }
      if (next != Clock::time_point::max()) {
        timer_.expires_at(next);
        auto self = shared_from_this();
        timer_.async_wait([self](boost::system::error_code ec) {
          if (!ec) self->pump();
        });
      }
    }
    // One side ended: the other hears of it once the bytes before the end are through.
    void finish(bool up) {
      ended_[up ? 0 : 1] = true;
      Pipe& pipe = up ? up_ : down_;
      if (pipe.queue.empty() && !pipe.writing) shutdownTo(up);
      if (ended_[0] && ended_[1]) close();
    }
    void shutdownTo(bool up) {
      boost::system::error_code ec;
      (up ? server_ : client_).shutdown(tcp::socket::shutdown_send, ec);
      if (ended_[0] && ended_[1]) close();
    }

    DelayProxy& p_;
    tcp::socket client_, server_;
    boost::asio::steady_timer timer_;
    Pipe up_, down_;
    std::array<char, 16384> upBuf_{}, downBuf_{};
    bool ended_[2] = {false, false};
    bool closed_ = false;
    friend class DelayProxy;
  };

  void accept() {
    acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket s) {
      if (ec) return;
      auto c = std::make_shared<Conn>(*this, std::move(s));
      conns_.push_back(c);
      peak_ = std::max(peak_.load(), ++open_);
      c->start();
      accept();
    });
  }
  std::vector<std::shared_ptr<Conn>> live() {
    std::vector<std::shared_ptr<Conn>> out;
    std::erase_if(conns_, [](const std::weak_ptr<Conn>& w) { return w.expired(); });
    for (auto& w : conns_)
      if (auto c = w.lock(); c && !c->closed_) out.push_back(c);
    return out;
  }
  Clock::duration delay() {
    std::lock_guard lock(mu_);
    double ms = delayMs_;
    if (jitter_ > 0) ms *= std::uniform_real_distribution<double>(1 - jitter_, 1 + jitter_)(rng_);
    return std::chrono::microseconds(int64_t(ms * 1000));
  }
  void noteRequest(const std::string& bytes, Pipe& pipe, Conn&) {
    std::lock_guard lock(mu_);
    size_t at = bytes.find("GET ");
    if (at != std::string::npos) {
      size_t end = bytes.find(' ', at + 4);
      requests_.push_back(bytes.substr(at + 4, end == std::string::npos ? end : end - at - 4));
    }
    if (!holdText_.empty() && bytes.find(holdText_) != std::string::npos) {
      holdText_.clear();
      heldLine_ = requests_.empty() ? std::string() : requests_.back();
      pipe.held = true;
      ++heldCount_;
    }
  }
  // The whole answers at the front of `pending`, without the keys of order; the rest stays.
  static std::string takeWholeAnswers(std::string& pending) {
    std::string out;
    for (;;) {
      size_t head = pending.find("\r\n\r\n");
      if (head == std::string::npos) break;
      std::smatch m;
      std::string header = pending.substr(0, head + 4);
      static const std::regex length("Content-Length: *([0-9]+)", std::regex::icase);
      if (!std::regex_search(header, m, length)) break;
      size_t n = std::stoul(m[1]);
      if (pending.size() < head + 4 + n) break;
      static const std::regex keys("<(seq|rev)0>[0-9]*</(seq|rev)0>");
      std::string body = std::regex_replace(pending.substr(head + 4, n), keys, "");
      header = std::regex_replace(header, length, "Content-Length: " + std::to_string(body.size()));
      out += header + body;
      pending.erase(0, head + 4 + n);
    }
    return out;
  }

  boost::asio::io_context ioc_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ =
      boost::asio::make_work_guard(ioc_);
  tcp::endpoint target_;
  tcp::acceptor acceptor_;
  std::vector<std::weak_ptr<Conn>> conns_;
  mutable std::mutex mu_;
  int delayMs_ = 0;
  double jitter_ = 0;
  std::mt19937 rng_{7};
  std::string holdText_, heldLine_;
  std::vector<std::string> requests_;
  std::atomic<bool> cut_{false}, plain_{false};
  std::atomic<int> open_{0}, peak_{0}, heldCount_{0};
  std::thread thread_;
};

}  // namespace tz::test
