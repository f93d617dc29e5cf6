#include "admin_server.h"

#include "metrics.h"
#include "service.h"
#include "storage.h"

#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace tamzel::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct AdminServer::Impl {
    Impl(AdminOptions o, Handler h) : options(std::move(o)), handler(std::move(h)), acceptor(ioc) {}
    AdminOptions options;
    Handler handler;
    asio::io_context ioc;
    tcp::acceptor acceptor;
    void accept();
};

namespace {

class AdminSession : public std::enable_shared_from_this<AdminSession> {
public:
    AdminSession(tcp::socket&& s, AdminServer::Handler& h) : stream_(std::move(s)), handler_(h) {}

    void run() {
        parser_.emplace();
        parser_->header_limit(8 * 1024);
        parser_->body_limit(0);
        stream_.expires_after(std::chrono::seconds(5));
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (!ec) self->answer();
        });
    }

private:
    void answer() {
        const auto& req = parser_->get();
        AdminAnswer a;
        if (req.method() != http::verb::get) {
            a.status = 405;
            a.body = "only GET\n";
        } else {
            std::string target(req.target());
            a = handler_(target.substr(0, target.find('?')));
        }
        res_.emplace(static_cast<http::status>(a.status), req.version());
        res_->set(http::field::content_type, a.content_type);
        if (a.status == 405) res_->set(http::field::allow, "GET");
        res_->keep_alive(false);
        res_->body() = std::move(a.body);
        res_->prepare_payload();
        http::async_write(stream_, *res_, [self = shared_from_this()](beast::error_code, std::size_t) {
            beast::error_code ignored;
            self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        });
    }

    beast::tcp_stream stream_;
    AdminServer::Handler& handler_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    std::optional<http::response<http::string_body>> res_;
};

}  // namespace

void AdminServer::Impl::accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket s) {
        if (ec == asio::error::operation_aborted) return;
        if (!ec) std::make_shared<AdminSession>(std::move(s), handler)->run();
        accept();
    });
}

AdminServer::AdminServer(AdminOptions options, Handler handler)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(handler))) {}

AdminServer::~AdminServer() { stop(); }

void AdminServer::start() {
    Impl& m = *impl_;
    tcp::endpoint ep(asio::ip::make_address(m.options.bind), m.options.port);
    m.acceptor.open(ep.protocol());
    m.acceptor.set_option(asio::socket_base::reuse_address(true));
    m.acceptor.bind(ep);
    m.acceptor.listen();
    port_ = m.acceptor.local_endpoint().port();
    m.accept();
    thread_ = std::thread([&m] { m.ioc.run(); });
}

void AdminServer::stop() {
    if (!thread_.joinable()) return;
    asio::post(impl_->ioc, [&m = *impl_] {
        beast::error_code ignored;
        m.acceptor.close(ignored);
        m.ioc.stop();
    });
    thread_.join();
}

namespace {

// The database's own check runs on a thread of its own, so the answer keeps its deadline even
// where the database does not (a lock held on its log): a check still running then is a failure,
// and no second one starts beside it.
class DatabaseCheck {
public:
    explicit DatabaseCheck(Storage& storage) : storage_(storage) {}
    ~DatabaseCheck() {
        if (thread_.joinable()) thread_.join();
    }
    DatabaseCheck(const DatabaseCheck&) = delete;
    DatabaseCheck& operator=(const DatabaseCheck&) = delete;

    std::optional<std::string> run(std::chrono::milliseconds deadline) {
        std::unique_lock lock(mu_);
        if (!running_) {
            if (thread_.joinable()) thread_.join();
            running_ = true;
            thread_ = std::thread([this, deadline] {
                auto why = storage_.health(deadline);
                std::lock_guard done(mu_);
                why_ = std::move(why);
                running_ = false;
                cv_.notify_all();
            });
        }
        if (!cv_.wait_for(lock, deadline, [this] { return !running_; }))
            return "database: no answer to a trivial read within " + std::to_string(deadline.count()) + " ms";
        return why_;
    }

private:
    Storage& storage_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool running_ = false;
    std::optional<std::string> why_;
    std::thread thread_;
};

}  // namespace

AdminServer::Handler health_and_metrics(Storage& storage, const Metrics& metrics, const Service& service) {
    auto check = std::make_shared<DatabaseCheck>(storage);
    return [&storage, &metrics, &service, check](const std::string& path) {
        AdminAnswer a;
        if (path == "/health") {
            // What the writes did lately first: that needs no database.
            auto why = service.write_trouble();
            if (!why) why = check->run(std::chrono::milliseconds(900));
            a.status = why ? 503 : 200;
            a.body = why ? *why + "\n" : "ok\n";
        } else if (path == "/metrics") {
            a.content_type = "text/plain; version=0.0.4; charset=utf-8";
            try {
                a.body = metrics.render(storage.stats());
            } catch (const std::exception& e) {
                a.status = 503;
                a.body = std::string("database: ") + e.what() + "\n";
            }
        } else {
            a.status = 404;
            a.body = "not found\n";
        }
        return a;
    };
}

}  // namespace tamzel::server
