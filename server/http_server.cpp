#include "http_server.h"

#include "log.h"
#include "service.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <mutex>

namespace tamzel::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
class Session;
}

// One io_context per thread, each connection on one of them: a connection's
// handlers never run on two threads at once without a strand, and the
// threads do not contend for one scheduler's lock on every step.
struct HttpServer::Impl {
    Impl(Service& s, HttpOptions o)
        : service(s), options(std::move(o)), contexts(make_contexts(options.threads)),
          acceptor(*contexts.front()), retry(*contexts.front()) {}

    static std::size_t contexts_for(int n) {
        return n > 0 ? static_cast<std::size_t>(n) : std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    }
    static std::vector<std::unique_ptr<asio::io_context>> make_contexts(int n) {
        std::vector<std::unique_ptr<asio::io_context>> out;
        for (std::size_t i = 0; i < contexts_for(n); ++i) out.push_back(std::make_unique<asio::io_context>(1));
        return out;
    }

    // The connections of one io_context waiting for their next request,
    // longest idle first.
    struct IdleList {
        std::mutex mu;
        std::list<Session*> sessions;
    };

    Service& service;
    HttpOptions options;
    std::mutex mu;
    bool stopped = false;
    // Declared before the io_contexts: sessions still queued in them count
    // themselves out when they are destroyed.
    std::mutex peers_mu;
    std::atomic<std::size_t> connections = 0;  // written under peers_mu
    std::size_t closing = 0;                   // of them, idle ones closed to make room
    std::map<asio::ip::address, std::size_t> peers;
    std::vector<IdleList> idle = std::vector<IdleList>(contexts_for(options.threads));
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    std::size_t next_context = 0;  // the acceptor's handlers only
    tcp::acceptor acceptor;
    asio::steady_timer retry;

    void accept();
    // Whether a connection from `peer` may be served; `make_room` gets an
    // idle connection to close when one had to go for it.
    bool admit(const asio::ip::address& peer, bool trusted, std::shared_ptr<Session>& make_room);
    void release(const asio::ip::address& peer, bool closed_for_room);
    std::shared_ptr<Session> take_longest_idle();
    // Past this, a connection waiting for its next request is kept briefly.
    bool busy() const {
        return connections.load(std::memory_order_relaxed) >= options.max_connections - options.max_connections / 8;
    }
};

bool HttpServer::Impl::admit(const asio::ip::address& peer, bool trusted, std::shared_ptr<Session>& make_room) {
    std::lock_guard lock(peers_mu);
    auto it = peers.try_emplace(peer, 0).first;
    const std::size_t held = it->second;
    // A balancer is not a player: it carries many, up to the service's cap.
    const std::size_t room =
        held == 0 || trusted ? options.max_connections : options.max_connections - options.max_connections / 8;
    bool admitted = trusted || held < options.max_per_peer;
    if (admitted && connections - closing >= room) {
        make_room = take_longest_idle();
        admitted = make_room != nullptr;
        if (admitted) ++closing;
    }
    if (!admitted) {
        if (held == 0) peers.erase(it);
        return false;
    }
    ++it->second;
    ++connections;
    return true;
}

void HttpServer::Impl::release(const asio::ip::address& peer, bool closed_for_room) {
    std::lock_guard lock(peers_mu);
    --connections;
    if (closed_for_room) --closing;
    auto it = peers.find(peer);
    if (it != peers.end() && --it->second == 0) peers.erase(it);
}

namespace {

constexpr const char* kBadRequest = "<success>0</success><error>bad request</error>";

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket&& socket, HttpServer::Impl& server, asio::ip::address peer, bool trusted, std::size_t context)
        : stream_(std::move(socket)),
          server_(server),
          peer_(std::move(peer)),
          client_(peer_.to_string()),
          trusted_(trusted),
          idle_(server.idle[context]) {}
    ~Session() {
        bool closed_for_room = false;
        {
            std::lock_guard lock(idle_.mu);
            if (waiting_) idle_.sessions.erase(idle_pos_);
            closed_for_room = closed_for_room_;
        }
        server_.release(peer_, closed_for_room);
    }

    void run() {
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read_header(); });
    }

private:
    // Between requests a kept-alive connection may sit idle; once a request
    // has begun, its header must arrive within the short header deadline.
    void wait_for_request() {
        if (buffer_.size() > 0) return read_header();
        const auto& o = server_.options;
        stream_.expires_after(
            std::chrono::seconds(server_.busy() ? std::min(o.idle_seconds, o.busy_idle_seconds) : o.idle_seconds));
        enter_idle();
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    // Once chosen to make room, what came meanwhile is not served.
                                    if (!self->leave_idle() || ec) return self->close();
                                    self->buffer_.commit(n);
                                    self->read_header();
                                });
    }

    void enter_idle() {
        std::lock_guard lock(idle_.mu);
        // Idle since its last answer went out, not since the write's completion ran: a client
        // that got its answer may already be on its next connection, whose completion can run
        // first on another thread.
        idle_since_ = answered_at_ == std::chrono::steady_clock::time_point{} ? std::chrono::steady_clock::now()
                                                                             : answered_at_;
        idle_pos_ = idle_.sessions.insert(idle_.sessions.end(), this);
        waiting_ = true;
    }

    bool leave_idle() {
        std::lock_guard lock(idle_.mu);
        if (waiting_) idle_.sessions.erase(idle_pos_);
        waiting_ = false;
        return !closed_for_room_;
    }

public:
    // Under the idle list's lock, for the connection idle the longest.
    std::chrono::steady_clock::time_point idle_since() const { return idle_since_; }
    void forget_idle() { waiting_ = false; }
    void close_for_room() {
        waiting_ = false;
        closed_for_room_ = true;
        asio::post(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
    }

private:
    void read_header() {
        parser_.emplace();
        // Bodies are never read: a request with one is refused on its header.
        parser_->header_limit(8 * 1024);
        stream_.expires_after(std::chrono::seconds(server_.options.header_seconds));
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    self->on_header(ec);
                                });
    }

    void on_header(beast::error_code ec) {
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == asio::error::connection_reset || ec == asio::error::eof ||
            ec == asio::error::operation_aborted)
            return close();
        // A request we cannot parse (too long a line, say): answer and close.
        if (ec) return refuse(http::status::bad_request, kBadRequest, 11, false);
        const auto& req = parser_->get();
        const unsigned version = req.version();
        // Only GET reads; HEAD would run a submission without its answer.
        if (req.method() != http::verb::get)
            return refuse(http::status::method_not_allowed, "<success>0</success><error>method</error>",
                          version, req.method() == http::verb::head);
        const std::size_t hosts = req.count(http::field::host);
        if (hosts > 1 || (version >= 11 && hosts == 0) || !parser_->is_done())
            return refuse(http::status::bad_request, kBadRequest, version, false);
        const bool keep = req.keep_alive();
        if (trusted_) {
            std::vector<std::string_view> forwarded;
            for (auto [f, end] = req.equal_range("X-Forwarded-For"); f != end; ++f)
                forwarded.emplace_back(f->value().data(), f->value().size());
            client_ = forwarded_client(forwarded, server_.options.trusted_proxies, peer_).to_string();
        }
        // A write finishes later: its answer is built back on this
        // session's strand, so no io thread waits for the writer.
        auto self = shared_from_this();
        server_.service.handle(
            std::string_view(req.target().data(), req.target().size()), client_,
            [self](std::function<void()> work) { asio::post(self->stream_.get_executor(), std::move(work)); },
            [self, keep, version](Response r) {
                self->age_ = r.age;
                if (r.shared)
                    return self->respond_shared(static_cast<http::status>(r.status), std::move(r.shared), keep,
                                                version);
                self->respond(static_cast<http::status>(r.status), std::move(r.body), keep, version, false);
            });
    }

    // The connection ends after this answer; what the client sent after the
    // request is not read.
    void refuse(http::status status, std::string body, unsigned version, bool head) {
        respond(status, head ? std::string() : std::move(body), false, version,
                status == http::status::method_not_allowed);
    }

    void respond(http::status status, std::string body, bool keep, unsigned version, bool allow) {
        auto res = std::make_shared<http::response<http::string_body>>(status, version);
        res->body() = std::move(body);
        send(std::move(res), keep, allow);
    }

    // `hold` keeps a shared body alive until it is written.
    template <class Body>
    void send(std::shared_ptr<http::response<Body>> res, bool keep, bool allow,
              std::shared_ptr<const std::string> hold = {}) {
        res->set(http::field::server, "tamzel-server");
        res->set(http::field::content_type, "text/html; charset=utf-8");
        res->set(http::field::cache_control, "no-store");
        if (allow) res->set(http::field::allow, "GET");
        // A list answered from memory while the database is away says how old it is.
        if (age_ >= 0) res->set(http::field::age, std::to_string(std::exchange(age_, -1)));
        res->keep_alive(keep);
        res->prepare_payload();
        auto& msg = *res;
        answered_at_ = std::chrono::steady_clock::now();
        http::async_write(stream_, msg,
                          [self = shared_from_this(), res = std::move(res), hold = std::move(hold),
                           keep](beast::error_code ec, std::size_t) {
                              if (ec) return self->close();
                              if (!keep) return self->linger();
                              self->wait_for_request();
                          });
    }

    // A kept answer goes out from where it is kept, without a copy.
    void respond_shared(http::status status, std::shared_ptr<const std::string> body, bool keep, unsigned version) {
        auto res = std::make_shared<http::response<http::span_body<const char>>>(status, version);
        res->body() = http::span_body<const char>::value_type(body->data(), body->size());
        send(std::move(res), keep, false, std::move(body));
    }

    // Closing with unread input makes the kernel reset the connection, and
    // the client then drops answers it has not read yet. So: end our side,
    // read and discard what still comes for a little while, then close.
    void linger() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        if (ec) return close();
        buffer_.clear();
        stream_.expires_after(std::chrono::seconds(2));
        drain();
    }

    void drain() {
        stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->drained_ += n;
            if (ec || self->drained_ > 256 * 1024) return self->close();
            self->drain();
        });
    }

    void close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream_.socket().close(ec);
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_{8 * 1024};
    std::optional<http::request_parser<http::empty_body>> parser_;
    HttpServer::Impl& server_;
    asio::ip::address peer_;
    std::string client_;  // the key of its submission rate limit: the peer, or who a balancer names
    bool trusted_;
    std::size_t drained_ = 0;
    HttpServer::Impl::IdleList& idle_;
    // Under idle_.mu.
    std::list<Session*>::iterator idle_pos_;
    std::chrono::steady_clock::time_point idle_since_;
    std::chrono::steady_clock::time_point answered_at_;  // of its last answer; none yet: epoch
    bool waiting_ = false;
    bool closed_for_room_ = false;
    std::int64_t age_ = -1;  // of the answer going out (Response::age)
};

}  // namespace

// Each list is in the order its connections fell idle, so the longest idle
// of all is at the front of one of them.
std::shared_ptr<Session> HttpServer::Impl::take_longest_idle() {
    for (;;) {
        IdleList* oldest = nullptr;
        std::chrono::steady_clock::time_point since;
        for (auto& list : idle) {
            std::lock_guard lock(list.mu);
            if (list.sessions.empty()) continue;
            const auto t = list.sessions.front()->idle_since();
            if (!oldest || t < since) {
                oldest = &list;
                since = t;
            }
        }
        if (!oldest) return nullptr;
        std::lock_guard lock(oldest->mu);
        if (oldest->sessions.empty()) continue;
        Session* s = oldest->sessions.front();
        oldest->sessions.pop_front();
        // One already on its way out frees its place by itself.
        auto held = s->weak_from_this().lock();
        if (!held) {
            s->forget_idle();
            continue;
        }
        s->close_for_room();
        return held;
    }
}

void HttpServer::Impl::accept() {
    const std::size_t context = next_context++ % contexts.size();
    acceptor.async_accept(*contexts[context], [this, context](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors and the like: say so once per failure and
            // try again shortly instead of spinning.
            log_line("error: accept: " + ec.message());
            retry.expires_after(std::chrono::milliseconds(100));
            retry.async_wait([this](beast::error_code e) {
                if (!e) accept();
            });
            return;
        }
        const auto peer = plain(socket.remote_endpoint(ec).address());
        const bool trusted = !ec && any_contains(options.trusted_proxies, peer);
        std::shared_ptr<Session> closed_for_room;
        if (ec || !admit(peer, trusted, closed_for_room)) {
            beast::error_code ignored;
            socket.close(ignored);
        } else {
            socket.set_option(tcp::no_delay(true), ec);
            std::make_shared<Session>(std::move(socket), *this, peer, trusted, context)->run();
        }
        accept();
    });
}

HttpServer::HttpServer(Service& service, HttpOptions options)
    : impl_(std::make_unique<Impl>(service, std::move(options))) {}

HttpServer::~HttpServer() { stop(); }

void HttpServer::start() {
    auto& a = impl_->acceptor;
    tcp::endpoint ep(asio::ip::make_address(impl_->options.bind), impl_->options.port);
    a.open(ep.protocol());
    a.set_option(asio::socket_base::reuse_address(true));
    a.bind(ep);
    a.listen(asio::socket_base::max_listen_connections);
    port_ = a.local_endpoint().port();
    impl_->accept();
    for (auto& c : impl_->contexts)
        threads_.emplace_back([ioc = c.get()] {
            auto work = asio::make_work_guard(*ioc);  // a context with no connection yet waits
            ioc->run();
        });
}

void HttpServer::stop() {
    {
        std::lock_guard lock(impl_->mu);
        if (impl_->stopped) return;
        impl_->stopped = true;
    }
    for (auto& c : impl_->contexts) c->stop();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
    // Writes still queued hand their answers to the stopped io_context,
    // which must outlive them.
    impl_->service.wait_idle();
}


}  // namespace tamzel::server
