#include "http_server.h"

#include "log.h"
#include "service.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>

namespace tamzel::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct HttpServer::Impl {
    Impl(Service& s, HttpOptions o)
        : service(s), options(std::move(o)), acceptor(asio::make_strand(ioc)),
          retry(acceptor.get_executor()) {}

    Service& service;
    HttpOptions options;
    std::mutex mu;
    bool stopped = false;
    // Declared before the io_context: sessions still queued in it count
    // themselves out when it is destroyed.
    std::atomic<std::size_t> connections{0};
    asio::io_context ioc;
    tcp::acceptor acceptor;
    asio::steady_timer retry;

    void accept();
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket&& socket, HttpServer::Impl& server)
        : stream_(std::move(socket)), server_(server) {}
    ~Session() { server_.connections.fetch_sub(1); }

    void run() {
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
    }

private:
    void read() {
        parser_.emplace();
        parser_->header_limit(8 * 1024);
        parser_->body_limit(0);
        stream_.expires_after(std::chrono::seconds(server_.options.idle_seconds));
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             self->on_read(ec);
                         });
    }

    void on_read(beast::error_code ec) {
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == asio::error::connection_reset || ec == asio::error::eof ||
            ec == asio::error::operation_aborted)
            return close();
        if (ec) {
            // A request we cannot parse (too long a line, a body): answer and close.
            return respond(http::status::bad_request, "<success>0</success><error>bad request</error>", false, 11);
        }
        const auto& req = parser_->get();
        const bool keep = req.keep_alive();
        if (req.method() != http::verb::get && req.method() != http::verb::head)
            return respond(http::status::method_not_allowed, "<success>0</success><error>method</error>",
                           keep, req.version());
        const bool head = req.method() == http::verb::head;
        const unsigned version = req.version();
        // A write finishes later: its answer is built back on this
        // session's strand, so no io thread waits for the writer.
        auto self = shared_from_this();
        server_.service.handle(
            std::string_view(req.target().data(), req.target().size()),
            [self](std::function<void()> work) { asio::post(self->stream_.get_executor(), std::move(work)); },
            [self, head, keep, version](Response r) {
                if (r.shared && !head) return self->respond_shared(static_cast<http::status>(r.status),
                                                                   std::move(r.shared), keep, version);
                self->respond(static_cast<http::status>(r.status), head ? std::string() : std::move(r.body), keep,
                              version);
            });
    }

    void respond(http::status status, std::string body, bool keep, unsigned version) {
        auto res = std::make_shared<http::response<http::string_body>>(status, version);
        res->set(http::field::server, "tamzel-server");
        res->set(http::field::content_type, "text/html; charset=utf-8");
        res->set(http::field::cache_control, "no-store");
        res->keep_alive(keep);
        res->body() = std::move(body);
        res->prepare_payload();
        http::async_write(stream_, *res,
                          [self = shared_from_this(), res, keep](beast::error_code ec, std::size_t) {
                              if (ec || !keep) return self->close();
                              self->read();
                          });
    }

    // A kept answer goes out from where it is kept, without a copy.
    void respond_shared(http::status status, std::shared_ptr<const std::string> body, bool keep, unsigned version) {
        auto res = std::make_shared<http::response<http::span_body<const char>>>(status, version);
        res->set(http::field::server, "tamzel-server");
        res->set(http::field::content_type, "text/html; charset=utf-8");
        res->set(http::field::cache_control, "no-store");
        res->keep_alive(keep);
        res->body() = http::span_body<const char>::value_type(body->data(), body->size());
        res->prepare_payload();
        http::async_write(stream_, *res,
                          [self = shared_from_this(), res, body, keep](beast::error_code ec, std::size_t) {
                              if (ec || !keep) return self->close();
                              self->read();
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
};

}  // namespace

void HttpServer::Impl::accept() {
    acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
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
        if (connections.fetch_add(1) >= options.max_connections) {
            connections.fetch_sub(1);
            beast::error_code ignored;
            socket.close(ignored);
        } else {
            socket.set_option(tcp::no_delay(true), ec);
            std::make_shared<Session>(std::move(socket), *this)->run();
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
    int n = impl_->options.threads;
    if (n <= 0) n = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    for (int i = 0; i < n; ++i) threads_.emplace_back([this] { impl_->ioc.run(); });
}

void HttpServer::stop() {
    {
        std::lock_guard lock(impl_->mu);
        if (impl_->stopped) return;
        impl_->stopped = true;
    }
    impl_->ioc.stop();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
    // Writes still queued hand their answers to the stopped io_context,
    // which must outlive them.
    impl_->service.wait_idle();
}


}  // namespace tamzel::server
