/*
 * Counts requests, latencies and write batches in atomics and turns them into the Prometheus text
 * format. A request path goes through script_of() to a row number, which count() books in fixed
 * tables together with the status and the duration. At scrape time render() reads those tables and
 * adds what its caller put in the Scrape: process figures, as read_process_figures() takes them
 * from /proc, and the last storage sample, whose batch counts BatchHistogram::copy_to() fills in.
 * The atomics are relaxed because no other data hangs on their values, so a scrape under traffic
 * may see one counter of a request before another.
 */
#include "metrics.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace tamzel::server {

namespace {

// The scripts as the metrics name them, in the order of their paths.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kScriptNames = {{
    {"/Tamzel/Tamzel_Submit_World_200.php", "world"},
    {"/Tamzel/Tamzel_Submit_Today_200.php", "today"},
    {"/Tamzel/Tamzel_Submit_Yesterday_200.php", "yesterday"},
    {"/Tamzel/Tamzel_Reset_Today_Yesterday_200.php", "reset"},
    {"/Tamzel/TamzelWorld_VersionCheck.php", "version"},
    {"/Tamzel/pull_tamzel_room.php", "pull_room"},
    {"/Tamzel/post_tamzel_room.php", "post_room"},
}};
// One entry fewer than kStatuses: the last column of requests_ takes the statuses not listed here.
// status_index() and render() both go by this order, so a new code needs kStatuses raised with it.
constexpr std::array<int, Metrics::kStatuses - 1> kStatusCodes = {200, 400, 403, 404, 405, 429, 500, 503};
// Upper bounds in seconds. They must stay ascending, since count() stops at the first one not
// exceeded and render() sums the buckets in this order.
constexpr std::array<double, Metrics::kLatencyBuckets> kLatencyBounds = {
    0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.5, 2.5};

}  // namespace

// The result is a row of requests_: /Tamzel/pull_tamzel_room.php?x=1 loses its query and gives 5,
// while an unknown path gives 7, the row shown as "other".
std::size_t Metrics::script_of(std::string_view path) {
    path = path.substr(0, path.find('?'));
    for (std::size_t i = 0; i < kScriptNames.size(); ++i)
        if (kScriptNames[i].first == path) return i;
    return kScriptNames.size();
}

namespace {

// 404 gives 3; a status outside the table, such as 302, gives 8, the last column.
std::size_t status_index(int status) {
    for (std::size_t i = 0; i < kStatusCodes.size(); ++i)
        if (kStatusCodes[i] == status) return i;
    return kStatusCodes.size();
}

// The arguments pass through C varargs, so callers must cast them to exactly what fmt names and
// hand over c_str() for strings. Output beyond 255 characters is cut, the newline with it.
void line(std::string& out, const char* fmt, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    out += buf;
}

// Appends directly rather than through line(), so a long help text is not cut at the buffer's
// size. The help goes out unescaped and so must hold no newline or backslash.
void family(std::string& out, std::string_view name, std::string_view type, std::string_view help) {
    out.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

void gauge(std::string& out, const char* name, const char* help, std::int64_t v) {
    // A negative value stands for "no such figure": the heading is left out too, so the series is
    // absent instead of showing -1.
    if (v < 0) return;
    family(out, name, "gauge", help);
    line(out, "%s %lld\n", name, static_cast<long long>(v));
}

// For fractional values. Unlike gauge() it has no mark for an unknown figure: whatever v holds is
// written.
void figure(std::string& out, const char* name, const char* type, const char* help, double v) {
    family(out, name, type, help);
    line(out, "%s %.6f\n", name, v);
}

// A label's value as the text format quotes it.
std::string label_value(std::string_view v) {
    std::string out;
    for (char c : v) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// The entries of /proc/self/fd but the one open to list them.
std::int64_t open_descriptors() {
    DIR* dir = opendir("/proc/self/fd");
    // -1 makes gauge() drop the series, where 0 would read as a real count.
    if (!dir) return -1;
    std::int64_t n = 0;
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.') ++n;
    // Without this each scrape that reads the process figures would leak a descriptor.
    closedir(dir);
    return n - 1;
}

}  // namespace

std::optional<ProcessFigures> read_process_figures() {
    std::ifstream stat_file("/proc/self/stat");
    // Read whole, since the search for the last ')' needs the full text.
    const std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
    // The command's name may hold spaces and parentheses: the fields start after its last ')'.
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) return std::nullopt;
    std::istringstream in(stat.substr(name_end + 1));
    std::vector<std::string> fields;  // fields[0] is the third field of proc(5), the state
    for (std::string f; in >> f;) fields.push_back(f);
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident_pages = 0;
    // The highest index used below is 19, so 20 fields must be there before any is read.
    if (fields.size() < 20 || !(statm >> pages >> resident_pages)) return std::nullopt;

    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    const long long page = sysconf(_SC_PAGESIZE);
    ProcessFigures p;
    // fields[n] is field n + 3 of proc(5): 11 and 12 are fields 14 and 15, user and system time in
    // clock ticks. With 100 ticks a second, 250 and 50 make 3.0 seconds.
    p.cpu_seconds = static_cast<double>(std::stoull(fields[11]) + std::stoull(fields[12])) / tick;
    // statm counts in pages, so both sizes are multiplied by the page size.
    p.resident_bytes = resident_pages * page;
    p.virtual_bytes = pages * page;
    p.open_fds = open_descriptors();
    rlimit rl{};
    // When the call fails or the limit is infinite, max_fds keeps its -1 and the gauge is left
    // out.
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
        p.max_fds = static_cast<std::int64_t>(rl.rlim_cur);
    // The start is counted in ticks since boot. The boot's time comes from the clocks rather than
    // /proc/stat, which a unit with ProcSubset=pid does not see.
    timespec real{}, boot{};
    clock_gettime(CLOCK_REALTIME, &real);
    clock_gettime(CLOCK_BOOTTIME, &boot);
    // Seconds and nanoseconds are subtracted apart, and the second difference may be negative:
    // 1000.2 less 100.7 is 900 - 0.5 = 899.5.
    const double booted =
        static_cast<double>(real.tv_sec - boot.tv_sec) + static_cast<double>(real.tv_nsec - boot.tv_nsec) / 1e9;
    p.start_time = booted + static_cast<double>(std::stoull(fields[19])) / tick;
    return p;
}

// Bucket b takes sizes up to 2^b that the one before could not: 3 writes pass 1 and 2 and land in
// bucket 2 (up to 4). 513 passes 512 and stops in bucket 10, the last, which has no upper bound.
void BatchHistogram::add(std::size_t writes) {
    std::size_t b = 0;
    while (b + 1 < buckets_.size() && writes > (std::size_t{1} << b)) ++b;
    buckets_[b].fetch_add(1, std::memory_order_relaxed);
    batches_.fetch_add(1, std::memory_order_relaxed);
    writes_.fetch_add(writes, std::memory_order_relaxed);
}

// The buckets are copied as single counts, not sums; render() adds them up. Each counter is loaded
// on its own, so a copy made during add() may hold its bucket but not yet its batch.
void BatchHistogram::copy_to(StorageStats& s) const {
    for (std::size_t i = 0; i < buckets_.size(); ++i) s.batch_buckets[i] = buckets_[i].load(std::memory_order_relaxed);
    s.batches = batches_.load(std::memory_order_relaxed);
    s.batched_writes = writes_.load(std::memory_order_relaxed);
}

void Metrics::count(std::size_t script, int status, double seconds) {
    // A row number past the table is held to the last row, so it cannot write outside requests_.
    requests_[std::min(script, kScripts - 1)][status_index(status)].fetch_add(1, std::memory_order_relaxed);
    std::size_t b = 0;
    while (b < kLatencyBounds.size() && seconds > kLatencyBounds[b]) ++b;
    // A request slower than the last bound, 2.5 s, enters no bucket. It still raises
    // latency_count_, and so shows only under +Inf.
    if (b < kLatencyBounds.size()) latency_[b].fetch_add(1, std::memory_order_relaxed);
    latency_count_.fetch_add(1, std::memory_order_relaxed);
    // Whole microseconds let the sum be an integer atomic: 0.003 s adds 3000, and the fraction of
    // a microsecond is dropped.
    latency_sum_us_.fetch_add(static_cast<std::uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

std::string Metrics::render(const Scrape& scrape) const {
    std::string out;
    out.reserve(8 * 1024);
    family(out, "tamzel_build_info", "gauge", "The service's version, as a label.");
    line(out, "tamzel_build_info{version=\"%s\"} 1\n", label_value(scrape.version).c_str());
    out += "# HELP tamzel_requests_total Requests answered, by script and HTTP status.\n"
           "# TYPE tamzel_requests_total counter\n";
    for (std::size_t s = 0; s < kScripts; ++s) {
        // There is one more row than there are names; that last row is "other".
        std::string_view name = s < kScriptNames.size() ? kScriptNames[s].second : "other";
        for (std::size_t k = 0; k < kStatuses; ++k) {
            std::uint64_t n = requests_[s][k].load(std::memory_order_relaxed);
            // A pair of script and status appears only once it has been counted, which keeps the
            // 72 possible series down to those in use.
            if (n == 0) continue;
            std::string status = k < kStatusCodes.size() ? std::to_string(kStatusCodes[k]) : "other";
            // A string_view need not end in a null, so its length is passed with it.
            line(out, "tamzel_requests_total{script=\"%.*s\",status=\"%s\"} %llu\n", static_cast<int>(name.size()),
                 name.data(), status.c_str(), static_cast<unsigned long long>(n));
        }
    }
    out += "# HELP tamzel_request_duration_seconds Time from a request's arrival to its answer, "
           "including its commit.\n"
           "# TYPE tamzel_request_duration_seconds histogram\n";
    // The format wants each bucket to include the smaller ones: stored counts 2, 0, 3 go out as 2,
    // 2, 5.
    std::uint64_t cumulative = 0;
    for (std::size_t b = 0; b < kLatencyBounds.size(); ++b) {
        cumulative += latency_[b].load(std::memory_order_relaxed);
        line(out, "tamzel_request_duration_seconds_bucket{le=\"%g\"} %llu\n", kLatencyBounds[b],
             static_cast<unsigned long long>(cumulative));
    }
    // Loaded once and used twice, so that the +Inf bucket and _count agree within a scrape.
    const std::uint64_t count = latency_count_.load(std::memory_order_relaxed);
    line(out, "tamzel_request_duration_seconds_bucket{le=\"+Inf\"} %llu\n", static_cast<unsigned long long>(count));
    line(out, "tamzel_request_duration_seconds_sum %.6f\n",
         static_cast<double>(latency_sum_us_.load(std::memory_order_relaxed)) / 1e6);
    line(out, "tamzel_request_duration_seconds_count %llu\n", static_cast<unsigned long long>(count));

    out += "# HELP tamzel_bounded_writes_total Scores stored at their growth bound, below what was sent.\n"
           "# TYPE tamzel_bounded_writes_total counter\n";
    line(out, "tamzel_bounded_writes_total %llu\n",
         static_cast<unsigned long long>(bounded_.load(std::memory_order_relaxed)));
    out += "# HELP tamzel_limited_requests_total Score submissions refused by a rate limit.\n"
           "# TYPE tamzel_limited_requests_total counter\n";
    line(out, "tamzel_limited_requests_total %llu\n",
         static_cast<unsigned long long>(limited_.load(std::memory_order_relaxed)));

    gauge(out, "tamzel_database_up",
          "1 when the database answered the last trivial read and sample of its figures, each within a second.",
          scrape.database_up ? 1 : 0);
    gauge(out, "tamzel_db_last_read_success_timestamp_seconds",
          "When the service last read from the database (0: not yet).", scrape.last_read);
    gauge(out, "tamzel_db_last_write_success_timestamp_seconds",
          "When the service last stored a write in the database (0: not yet).", scrape.last_write);
    if (const auto& p = scrape.process) {
        figure(out, "process_cpu_seconds_total", "counter", "User and system CPU time spent in seconds.",
               p->cpu_seconds);
        gauge(out, "process_resident_memory_bytes", "Resident memory size in bytes.", p->resident_bytes);
        gauge(out, "process_virtual_memory_bytes", "Virtual memory size in bytes.", p->virtual_bytes);
        gauge(out, "process_open_fds", "Number of open file descriptors.", p->open_fds);
        gauge(out, "process_max_fds", "Maximum number of open file descriptors.", p->max_fds);
        figure(out, "process_start_time_seconds", "gauge", "Start time of the process since unix epoch in seconds.",
               p->start_time);
    }
    // Before the first sample the output ends here, so anything that does not depend on the
    // storage must be added above.
    if (!scrape.storage) return out;

    const StorageStats& st = *scrape.storage;
    figure(out, "tamzel_stats_age_seconds", "gauge", "Seconds since the storage's figures below were sampled.",
           scrape.storage_age);
    gauge(out, "tamzel_players", "Players stored.", st.players);
    gauge(out, "tamzel_rooms", "Rooms stored, expired ones included until they are swept.", st.rooms);
    gauge(out, "tamzel_database_bytes", "Size of the database.", st.database_bytes);
    gauge(out, "tamzel_log_bytes", "Size of the write-ahead log.", st.log_bytes);
    gauge(out, "tamzel_writer_queue_depth", "Writes waiting for the writer.", st.queue_depth);

    out += "# HELP tamzel_commit_batch_size Writes carried by each commit.\n"
           "# TYPE tamzel_commit_batch_size histogram\n";
    // The sum is shared with the latency histogram and must start again from 0.
    cumulative = 0;
    for (std::size_t b = 0; b < StorageStats::kBatchBuckets; ++b) {
        cumulative += st.batch_buckets[b];
        // The last bucket has no bound to print. Its commits show in +Inf, which is taken from the
        // total of batches; the printed bounds run from 1 to 512.
        if (b + 1 < StorageStats::kBatchBuckets)
            line(out, "tamzel_commit_batch_size_bucket{le=\"%llu\"} %llu\n", 1ull << b,
                 static_cast<unsigned long long>(cumulative));
    }
    line(out, "tamzel_commit_batch_size_bucket{le=\"+Inf\"} %llu\n", static_cast<unsigned long long>(st.batches));
    line(out, "tamzel_commit_batch_size_sum %llu\n", static_cast<unsigned long long>(st.batched_writes));
    line(out, "tamzel_commit_batch_size_count %llu\n", static_cast<unsigned long long>(st.batches));
    return out;
}

}  // namespace tamzel::server
