// Shared tables one front end carries: simulated devices that follow the room protocol against
// a tamzel-server child process. Every table is a host and a friend, each with a post connection
// and a held pull (wait, rev) of its own, as the game keeps them: the host posts a move every
// two seconds, the friend his beat every second, and each held pull is answered by the other's
// change. Reported: the room answers' p50/p99 (posts: their round trip; held pulls woken by a
// change: from the post that changed the room to the pull's answer), answers a second and the
// server's CPU per table.
#include <benchmark/benchmark.h>

#include "service.h"

#include <boost/asio.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tamzel::server;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Wall = std::chrono::steady_clock;

namespace {

// tamzel-server on a free port, its CPU read from /proc.
class Child {
public:
    // Starts the server with its stderr on a pipe and returns once the port it chose has been read
    // from there, so a caller can connect straight away.
    explicit Child(const std::string& db) {
        int err[2];
        if (pipe(err) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(err[1], 2);
            close(err[0]);
            execl(TAMZEL_SERVER_BIN, TAMZEL_SERVER_BIN, "--port", "0", "--admin-port", "0", "--db", db.c_str(),
                  "--max-per-peer", "1000000", static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit ends the forked copy without running the
            // parent's exit handlers or flushing its stdio buffers a second time.
            _exit(127);
        }
        // With the parent's write end closed, a server that dies early ends the read below with 0
        // instead of leaving it waiting for good.
        close(err[1]);
        std::string text;
        char buf[512];
        // One read may stop in the middle of the number, so the loop goes on until a comma follows
        // it: " port 40" and then "213," gives 40213, not 40.
        while (text.find(" port ") == std::string::npos || text.find(',', text.find(" port ")) == std::string::npos) {
            ssize_t n = read(err[0], buf, sizeof buf);
            if (n <= 0) throw std::runtime_error("no start line: " + text);
            text.append(buf, static_cast<std::size_t>(n));
        }
        port_ = static_cast<std::uint16_t>(std::stoi(text.substr(text.find(" port ") + 6)));
        err_ = err[0];
    }
    ~Child() {
        // SIGTERM asks the server to stop and waitpid holds until it has, so its database
        // directory is not removed under a running process.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        close(err_);
    }
    std::uint16_t port() const { return port_; }
    // User and system CPU seconds so far.
    double cpu() const {
        FILE* f = std::fopen(("/proc/" + std::to_string(pid_) + "/stat").c_str(), "r");
        if (!f) return 0;
        char line[2048];
        std::string s = std::fgets(line, sizeof line, f) ? line : "";
        std::fclose(f);
        // The command name stands in parentheses and may itself hold spaces or brackets, so fields
        // are counted from the last ')'. fields[0] is then the process state, the third field of
        // the line.
        std::size_t at = s.rfind(')');
        std::vector<std::string> fields;
        for (std::size_t p = at + 2; p < s.size();) {
            std::size_t q = s.find(' ', p);
            fields.push_back(s.substr(p, q - p));
            // The last field has no space after it; without this break npos + 1 would wrap to 0
            // and the loop would start over.
            if (q == std::string::npos) break;
            p = q + 1;
        }
        // Fields 14 and 15 of the line, user and system time in clock ticks: at 100 ticks a
        // second, 250 and 50 make 3.0 seconds.
        return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    pid_t pid_ = -1;
    int err_ = -1;
    std::uint16_t port_ = 0;
};

// One set shared by all tables of a run. Every handler runs on the thread inside ioc.run(), so
// nothing here is locked.
struct Stats {
    std::vector<double> posts, wakes;  // milliseconds
    long answers = 0;
    bool measuring = false;
};

// The digest covers the room and p1timer exactly as they stand in the query, with the default
// salt. Values are pasted in unescaped, so callers pass only text that is valid in a URL.
std::string room_target(const char* script, const std::string& p1timer, const std::string& room,
                        const std::string& p2timer, const std::string& p2name, const std::string& map,
                        const std::string& more) {
    return std::string("/Tamzel/") + script + "?p1timer=" + p1timer + "&roomname=" + room + "&p2timer=" + p2timer +
           "&turn=0&p1name=ANNA&p2name=" + p2name + "&map=" + map + more +
           "&auth=" + request_digest(room, p1timer, Settings{}.salt);
}

// One keep-alive connection that sends a request and reads its answer, one at a time.
class Link : public std::enable_shared_from_this<Link> {
public:
    Link(asio::io_context& ioc, tcp::endpoint to) : s_(ioc), to_(to) {}
    void connect(std::function<void()> then) {
        s_.async_connect(to_, [self = shared_from_this(), then](boost::system::error_code ec) {
            if (!ec) then();
        });
    }
    // The next get must wait for done: out_ has to stay unchanged while it is being written, and
    // done_ holds a single callback. The handlers' shared pointer keeps the link alive meanwhile.
    void get(const std::string& target, std::function<void(const std::string&)> done) {
        out_ = "GET " + target + " HTTP/1.1\r\nHost: b\r\n\r\n";
        done_ = std::move(done);
        asio::async_write(s_, asio::buffer(out_), [self = shared_from_this()](boost::system::error_code ec, std::size_t) {
            if (!ec) self->read();
        });
    }

private:
    void read() {
        // The read may run past the blank line; n counts only up to its end, and what is left in
        // in_ after the consume is the start of the body.
        asio::async_read_until(s_, in_, "\r\n\r\n", [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
            if (ec) return;
            std::string head(asio::buffers_begin(self->in_.data()), asio::buffers_begin(self->in_.data()) + long(n));
            self->in_.consume(n);
            std::size_t at = head.find("Content-Length: ");
            std::size_t len = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
            std::size_t have = self->in_.size();
            // Asks only for what is still to come: a body of 300 bytes with 120 already buffered
            // needs 180 more, and one fully buffered needs 0.
            asio::async_read(self->s_, self->in_, asio::transfer_exactly(len > have ? len - have : 0),
                             [self, len](boost::system::error_code ec2, std::size_t) {
                                 if (ec2) return;
                                 std::string body(asio::buffers_begin(self->in_.data()),
                                                  asio::buffers_begin(self->in_.data()) + long(len));
                                 // The body leaves the buffer first, because a pull's callback
                                 // sends the next request on this same link.
                                 self->in_.consume(len);
                                 self->done_(body);
                             });
        });
    }
    tcp::socket s_;
    tcp::endpoint to_;
    std::string out_;
    asio::streambuf in_;
    std::function<void(const std::string&)> done_;
};

// Text between the first opening and the first closing tag, or empty when either is absent:
// "<rev0>17</rev0>" has its tags at 0 and 8, which gives 2 characters from 6, "17".
std::string tag(const std::string& body, const std::string& name) {
    std::size_t a = body.find("<" + name + ">"), b = body.find("</" + name + ">");
    return a == std::string::npos || b == std::string::npos ? "" : body.substr(a + name.size() + 2, b - a - name.size() - 2);
}

// A host and a friend at one shared table.
class Table : public std::enable_shared_from_this<Table> {
public:
    Table(asio::io_context& ioc, tcp::endpoint to, int n, Stats& st)
        : ioc_(ioc), st_(st), hostTimer_(ioc), friendTimer_(ioc) {
        room_.clear();
        // Writes n in base 23, lowest digit first, so each table gets a room of its own: 0 is
        // AAAAAA and 24 is BBAAAA.
        for (int k = 0, v = n; k < 6; ++k, v /= 23) room_ += "ABCDEFGHJKLMNPRSTUVWXYZ"[v % 23];
        for (auto* l : {&hostPost_, &hostPull_, &friendPost_, &friendPull_}) *l = std::make_shared<Link>(ioc, to);
    }
    // Separate from the constructor because shared_from_this needs a shared_ptr that already owns
    // the table. The last of the four connections to open makes the first move.
    void start() {
        auto self = shared_from_this();
        auto left = std::make_shared<int>(4);
        for (auto* l : {&hostPost_, &hostPull_, &friendPost_, &friendPull_})
            (*l)->connect([self, left] {
                if (--*left == 0) self->hostMove();
            });
    }

private:
    // Posts a map whose single '0' moves on one place each time, so successive moves differ, then
    // re-arms itself two seconds after the answer, not after the sending.
    void hostMove() {
        std::string map(52, '1');
        map[static_cast<std::size_t>(moves_ % 52)] = '0';
        ++moves_;
        const auto sent = Wall::now();
        // Stamped before sending, since the other side's held pull may be answered before this
        // post is.
        lastChange_ = sent;
        auto self = shared_from_this();
        hostPost_->get(room_target("post_tamzel_room.php", "10", room_, "0", "", map, "&seq=" + std::to_string(moves_)),
                       [self, sent](const std::string& body) {
                           self->answered(self->st_.posts, sent);
                           self->rev_ = tag(body, "rev0");
                           // True for the first answer only. Pulls and beats wait for the host's
                           // first post to be answered, and a second start would put two requests
                           // at once on the same links.
                           if (!self->pulling_) {
                               self->pulling_ = true;
                               self->pull(self->hostPull_, true);
                               self->pull(self->friendPull_, false);
                               self->friendBeat();
                           }
                           self->hostTimer_.expires_after(std::chrono::seconds(2));
                           self->hostTimer_.async_wait([self](boost::system::error_code ec) {
                               if (!ec) self->hostMove();
                           });
                       });
    }
    void friendBeat() {
        const auto sent = Wall::now();
        lastChange_ = sent;
        auto self = shared_from_this();
        // Runs 1 to 99 and then 0, so p2timer goes from 10000 to 990000 and back to 0, and no two
        // beats in a row are equal.
        beat_ = (beat_ + 1) % 100;
        friendPost_->get(room_target("post_tamzel_room.php", "10", room_, std::to_string(beat_ * 10000), "BERT", "", ""),
                         [self, sent](const std::string&) {
                             self->answered(self->st_.posts, sent);
                             self->friendTimer_.expires_after(std::chrono::seconds(1));
                             self->friendTimer_.async_wait([self](boost::system::error_code ec) {
                                 if (!ec) self->friendBeat();
                             });
                         });
    }
    // Keeps one pull in flight per side: each answer sends the next at once, with the revision
    // that side saw last.
    void pull(const std::shared_ptr<Link>& l, bool host) {
        auto self = shared_from_this();
        l->get(room_target("pull_tamzel_room.php", "0", room_, "0", host ? "" : "BERT", "",
                           "&wait=10&rev=" + (host ? hostRev_ : friendRev_)),
               [self, l, host](const std::string& body) {
                   std::string& seen = host ? self->hostRev_ : self->friendRev_;
                   const std::string rev = tag(body, "rev0");
                   // An answer with the same revision brought no change and is not counted. With
                   // "4" seen, a "5" counts as one wake and the next pull sends rev=5.
                   if (rev != seen) self->answered(self->st_.wakes, self->lastChange_);
                   seen = rev;
                   self->pull(l, host);
               });
    }
    // Answers are counted during the ramp-up too, which is why the benchmark subtracts answers0;
    // times are kept only while measuring.
    void answered(std::vector<double>& into, Wall::time_point since) {
        ++st_.answers;
        if (st_.measuring)
            into.push_back(std::chrono::duration<double, std::milli>(Wall::now() - since).count());
    }

    asio::io_context& ioc_;
    Stats& st_;
    std::string room_, rev_, hostRev_ = "0", friendRev_ = "0";
    std::shared_ptr<Link> hostPost_, hostPull_, friendPost_, friendPull_;
    asio::steady_timer hostTimer_, friendTimer_;
    Wall::time_point lastChange_;
    int moves_ = 0, beat_ = 0;
    bool pulling_ = false;
};

// Takes a copy because it sorts. The rank is rounded down and capped at the last sample: 0.5 of 5
// samples picks index 2, 0.99 of 10 picks index 9.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void BM_SharedTables(benchmark::State& state) {
    const int tables = static_cast<int>(state.range(0));
    const auto dir = std::filesystem::temp_directory_path() / ("tamzel-bench-rooms-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (auto _ : state) {
        // Declared first, so it is destroyed last, after the io_context has dropped the pending
        // handlers and the tables they hold.
        Child server((dir / "rooms.db").string());
        asio::io_context ioc;
        Stats st;
        const tcp::endpoint to(asio::ip::make_address("127.0.0.1"), server.port());
        std::vector<std::shared_ptr<Table>> all;
        for (int i = 0; i < tables; ++i) {
            all.push_back(std::make_shared<Table>(ioc, to, i, st));
            all.back()->start();
        }
        // Ramp up, then measure.
        asio::steady_timer phase(ioc);
        double cpu0 = 0;
        long answers0 = 0;
        const double seconds = 10;
        phase.expires_after(std::chrono::seconds(8));
        // CPU and answers so far become the baseline after 8 seconds, so connecting and first
        // posts stay out of the figures. The same timer then times the 10 measured seconds.
        phase.async_wait([&](boost::system::error_code) {
            st.measuring = true;
            cpu0 = server.cpu();
            answers0 = st.answers;
            phase.expires_after(std::chrono::seconds(static_cast<long>(seconds)));
            // The tables re-arm themselves without end, so run() returns only through this stop.
            phase.async_wait([&](boost::system::error_code) { ioc.stop(); });
        });
        ioc.run();
        const double cpu = server.cpu() - cpu0;
        state.counters["tables"] = tables;
        state.counters["post_p50_ms"] = percentile(st.posts, 0.5);
        state.counters["post_p99_ms"] = percentile(st.posts, 0.99);
        state.counters["wake_p50_ms"] = percentile(st.wakes, 0.5);
        state.counters["wake_p99_ms"] = percentile(st.wakes, 0.99);
        state.counters["answers_per_s"] = static_cast<double>(st.answers - answers0) / seconds;
        // Microseconds of CPU per table and second: 3.5 CPU seconds over 10 seconds with 500
        // tables is 700.
        state.counters["server_cpu_us_per_table_s"] = cpu / seconds / tables * 1e6;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

// Four connections a table: the connection cap (16,384, an eighth of it kept for new addresses)
// and the descriptor limit of this machine (20,000) set the largest table count.
BENCHMARK(BM_SharedTables)->Arg(500)->Arg(2000)->Arg(3500)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
