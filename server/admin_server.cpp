#include "admin_server.h"

#include "metrics.h"
#include "service.h"
#include "storage.h"

#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/thread_pool.hpp>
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
    // Answers are made here, off the connections' thread: one that waits (the database check of
    // /health, within its deadline) holds up no other, up to this many at once.
    asio::thread_pool answering{16};
    void accept();
};

namespace {

class AdminSession : public std::enable_shared_from_this<AdminSession> {
public:
    AdminSession(tcp::socket&& s, AdminServer::Impl& server) : stream_(std::move(s)), server_(server) {}

    void run() {
        parser_.emplace();
        parser_->header_limit(8 * 1024);
        // A request with a body fails the read, and the session then ends without a reply.
        parser_->body_limit(0);
        // Set once, so the read and the write share the same five seconds.
        stream_.expires_after(std::chrono::seconds(5));
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (!ec) self->answer();
        });
    }

private:
    void answer() {
        const auto& req = parser_->get();
        const bool head = req.method() == http::verb::head;
        if (!head && req.method() != http::verb::get) {
            AdminAnswer a;
            a.status = 405;
            a.body = "only GET and HEAD\n";
            return reply(std::move(a), false);
        }
        std::string target(req.target());
        asio::post(server_.answering, [self = shared_from_this(), path = target.substr(0, target.find('?')), head] {
            AdminAnswer a = self->server_.handler(path);
            asio::post(self->stream_.get_executor(),
                       [self, a = std::move(a), head]() mutable { self->reply(std::move(a), head); });
        });
    }

    // HEAD: the status and headers GET would have, without the body.
    void reply(AdminAnswer a, bool head) {
        res_.emplace(static_cast<http::status>(a.status), parser_->get().version());
        res_->set(http::field::content_type, a.content_type);
        if (a.status == 405) res_->set(http::field::allow, "GET, HEAD");
        res_->keep_alive(false);
        const std::size_t length = a.body.size();
        if (!head) res_->body() = std::move(a.body);
        res_->prepare_payload();
        if (head) res_->content_length(length);
        http::async_write(stream_, *res_, [self = shared_from_this()](beast::error_code, std::size_t) {
            beast::error_code ignored;
            self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        });
    }

    beast::tcp_stream stream_;
    AdminServer::Impl& server_;
    beast::flat_buffer buffer_;
    // Parser and response are members because the asynchronous calls still use them after run()
    // and answer() return.
    std::optional<http::request_parser<http::empty_body>> parser_;
    std::optional<http::response<http::string_body>> res_;
};

}  // namespace

void AdminServer::Impl::accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket s) {
        if (ec == asio::error::operation_aborted) return;
        if (!ec) std::make_shared<AdminSession>(std::move(s), *this)->run();
        accept();
    });
}

AdminServer::AdminServer(AdminOptions options, Handler handler)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(handler))) {}

// The thread and the accept callback refer to Impl directly, so the join must come before impl_ is
// destroyed.
AdminServer::~AdminServer() { stop(); }

void AdminServer::start() {
    Impl& m = *impl_;
    tcp::endpoint ep(asio::ip::make_address(m.options.bind), m.options.port);
    m.acceptor.open(ep.protocol());
    m.acceptor.set_option(asio::socket_base::reuse_address(true));
    m.acceptor.bind(ep);
    m.acceptor.listen();
    // With port 0 the system picks one, so the real number is read back.
    port_ = m.acceptor.local_endpoint().port();
    // Queued before the thread starts, since run() returns at once when it has no work.
    m.accept();
    thread_ = std::thread([&m] { m.ioc.run(); });
}

void AdminServer::stop() {
    if (!thread_.joinable()) return;
    // Posted so the acceptor is closed on the thread that uses it; stopping the loop abandons
    // unfinished sessions.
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
// and no second one starts beside it. Answers asked for together wait for the same check until
// one deadline, so several at once take no longer than one; one asked for once that deadline has
// passed gives the check a deadline anew.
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
            answer_by_ = std::chrono::steady_clock::now() + deadline;
            thread_ = std::thread([this, deadline] {
                auto why = storage_.health(deadline);
                std::lock_guard done(mu_);
                why_ = std::move(why);
                running_ = false;
                cv_.notify_all();
            });
        } else if (std::chrono::steady_clock::now() >= answer_by_) {
            answer_by_ = std::chrono::steady_clock::now() + deadline;
        }
        if (!cv_.wait_until(lock, answer_by_, [this] { return !running_; }))
            return "database: no answer to a trivial read within " + std::to_string(deadline.count()) + " ms";
        return why_;
    }

private:
    Storage& storage_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool running_ = false;
    std::chrono::steady_clock::time_point answer_by_;
    std::optional<std::string> why_;
    std::thread thread_;
};

// The storage's figures are taken on a thread of their own every so often, so a scrape renders the
// last sample with its age and never waits on the database. Between samples the same thread asks
// the database a trivial read every second: a failed one, or a read or sample still running after
// a second, says the database is not answering while the sizes shown stay the last ones taken.
class StatsSampler {
public:
    StatsSampler(Storage& storage, std::chrono::milliseconds every)
        : storage_(storage), every_(every), thread_([this] { loop(); }) {}
    ~StatsSampler() {
        {
            std::lock_guard lock(mu_);
            stopping_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    StatsSampler(const StatsSampler&) = delete;
    StatsSampler& operator=(const StatsSampler&) = delete;

    void fill(Scrape& s) const {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(mu_);
        if (last_) {
            s.storage = *last_;
            s.storage_age = std::chrono::duration<double>(now - taken_at_).count();
        }
        s.database_up = answered_ && !(checking_ && now - check_started_ >= kLate);
    }

private:
    static constexpr auto kLate = std::chrono::seconds(1);

    void loop() {
        std::unique_lock lock(mu_);
        std::chrono::steady_clock::time_point sampled{};  // the last sample taken
        while (!stopping_) {
            const auto now = std::chrono::steady_clock::now();
            const bool due = !last_ || now - sampled >= every_;
            checking_ = true;
            check_started_ = now;
            lock.unlock();
            bool answered = !storage_.health(std::chrono::duration_cast<std::chrono::milliseconds>(kLate));
            std::optional<StorageStats> got;
            if (answered && due) {
                try {
                    got = storage_.stats();
                } catch (const std::exception&) {
                    answered = false;
                }
            }
            lock.lock();
            checking_ = false;
            answered_ = answered;
            if (got) {
                sampled = now;  // a failed sample is tried again with the next read that answers
                last_ = std::move(got);
                taken_at_ = std::chrono::steady_clock::now();
            }
            cv_.wait_for(lock, std::min<std::chrono::milliseconds>(every_, kLate), [this] { return stopping_; });
        }
    }

    Storage& storage_;
    const std::chrono::milliseconds every_;
    mutable std::mutex mu_;
    std::condition_variable cv_;
    bool stopping_ = false;
    bool checking_ = false;
    bool answered_ = false;  // the last check (and sample, if one was due) answered
    std::chrono::steady_clock::time_point check_started_, taken_at_;
    std::optional<StorageStats> last_;
    std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace

AdminServer::Handler health_and_metrics(Storage& storage, const Metrics& metrics, const Service& service,
                                        AdminFigures figures) {
    auto check = std::make_shared<DatabaseCheck>(storage);
    auto sampler = std::make_shared<StatsSampler>(storage, figures.sample_every);
    return [&metrics, &service, check, sampler, version = std::move(figures.version)](const std::string& path) {
        AdminAnswer a;
        if (path == "/health") {
            // What the writes did lately first: that needs no database.
            auto why = service.write_trouble();
            if (!why) why = check->run(std::chrono::milliseconds(900));
            a.status = why ? 503 : 200;
            a.body = why ? *why + "\n" : "ok\n";
        } else if (path == "/metrics") {
            // Nothing here waits on the database, so a scrape answers whatever state it is in.
            a.content_type = "text/plain; version=0.0.4; charset=utf-8";
            Scrape s;
            s.version = version;
            sampler->fill(s);
            s.last_read = service.last_read_success();
            s.last_write = service.last_write_success();
            s.process = read_process_figures();
            a.body = metrics.render(s);
        } else {
            a.status = 404;
            a.body = "not found\n";
        }
        return a;
    };
}

}  // namespace tamzel::server
