/*
 * Counts requests, latencies and commit batches in atomic counters and renders them as Prometheus
 * text. count() takes the index script_of() gives for a path and picks a status column and a
 * latency bucket; render() turns those arrays back into labelled lines and adds the storage
 * figures passed to it. Array positions follow the tables of names, codes and bounds, so a table
 * and its array must change together. The atomics are relaxed: a render under traffic may show one
 * counter ahead of another.
 */
#include "metrics.h"

#include <algorithm>
#include <cstdio>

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
// A code's place here is its column in requests_, and the column after the last takes the rest:
// 404 counts in column 3, 302 in column 8.
constexpr std::array<int, Metrics::kStatuses - 1> kStatusCodes = {200, 400, 403, 404, 405, 429, 500, 503};
// Upper bounds in seconds, which must stay ascending because count() stops at the first one that
// is not exceeded: 0.003 s passes 0.0025 and lands under 0.005.
constexpr std::array<double, Metrics::kLatencyBuckets> kLatencyBounds = {
    0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.5, 2.5};

}  // namespace

std::size_t Metrics::script_of(std::string_view path) {
    // Without a '?', find gives npos and substr keeps the whole path.
    path = path.substr(0, path.find('?'));
    for (std::size_t i = 0; i < kScriptNames.size(); ++i)
        if (kScriptNames[i].first == path) return i;
    return kScriptNames.size();
}

namespace {

std::size_t status_index(int status) {
    for (std::size_t i = 0; i < kStatusCodes.size(); ++i)
        if (kStatusCodes[i] == status) return i;
    return kStatusCodes.size();
}

void line(std::string& out, const char* fmt, auto... args) {
    // Text past 255 characters is cut, its newline included, so long HELP texts are appended to
    // the output directly.
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    out += buf;
}

void gauge(std::string& out, const char* name, const char* help, std::int64_t v) {
    // A figure the backend lacks leaves out its HELP and TYPE lines too; 0 is written as a real
    // value.
    if (v < 0) return;
    line(out, "# HELP %s %s\n# TYPE %s gauge\n%s %lld\n", name, help, name, name, static_cast<long long>(v));
}

}  // namespace

void BatchHistogram::add(std::size_t writes) {
    // Finds the smallest power of two that holds the batch: 3 writes go to bucket 2 (up to 4), 600
    // to the last bucket, 10, which has no upper limit.
    std::size_t b = 0;
    while (b + 1 < buckets_.size() && writes > (std::size_t{1} << b)) ++b;
    buckets_[b].fetch_add(1, std::memory_order_relaxed);
    batches_.fetch_add(1, std::memory_order_relaxed);
    writes_.fetch_add(writes, std::memory_order_relaxed);
}

void BatchHistogram::copy_to(StorageStats& s) const {
    for (std::size_t i = 0; i < buckets_.size(); ++i) s.batch_buckets[i] = buckets_[i].load(std::memory_order_relaxed);
    s.batches = batches_.load(std::memory_order_relaxed);
    s.batched_writes = writes_.load(std::memory_order_relaxed);
}

void Metrics::count(std::size_t script, int status, double seconds) {
    requests_[std::min(script, kScripts - 1)][status_index(status)].fetch_add(1, std::memory_order_relaxed);
    std::size_t b = 0;
    while (b < kLatencyBounds.size() && seconds > kLatencyBounds[b]) ++b;
    // A request slower than the last bound enters no bucket; it shows only in latency_count_,
    // which render() writes as +Inf.
    if (b < kLatencyBounds.size()) latency_[b].fetch_add(1, std::memory_order_relaxed);
    latency_count_.fetch_add(1, std::memory_order_relaxed);
    // Whole microseconds keep the sum an integer; the fraction is dropped, so 0.0012347 s adds
    // 1234.
    latency_sum_us_.fetch_add(static_cast<std::uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

std::string Metrics::render(const StorageStats& st) const {
    std::string out;
    out.reserve(8 * 1024);
    out += "# HELP tamzel_requests_total Requests answered, by script and HTTP status.\n"
           "# TYPE tamzel_requests_total counter\n";
    for (std::size_t s = 0; s < kScripts; ++s) {
        std::string_view name = s < kScriptNames.size() ? kScriptNames[s].second : "other";
        for (std::size_t k = 0; k < kStatuses; ++k) {
            std::uint64_t n = requests_[s][k].load(std::memory_order_relaxed);
            // A script and status pair gets a line only once it has been counted, which keeps most
            // of the 72 possible lines out.
            if (n == 0) continue;
            std::string status = k < kStatusCodes.size() ? std::to_string(kStatusCodes[k]) : "other";
            // A string_view need not end in a null byte, so its length is passed along.
            line(out, "tamzel_requests_total{script=\"%.*s\",status=\"%s\"} %llu\n", static_cast<int>(name.size()),
                 name.data(), status.c_str(), static_cast<unsigned long long>(n));
        }
    }
    out += "# HELP tamzel_request_duration_seconds Time from a request's arrival to its answer, "
           "including its commit.\n"
           "# TYPE tamzel_request_duration_seconds histogram\n";
    // Buckets are stored apart but Prometheus expects running totals: 3 and 2 in the first two
    // come out as 3 and 5.
    std::uint64_t cumulative = 0;
    for (std::size_t b = 0; b < kLatencyBounds.size(); ++b) {
        cumulative += latency_[b].load(std::memory_order_relaxed);
        line(out, "tamzel_request_duration_seconds_bucket{le=\"%g\"} %llu\n", kLatencyBounds[b],
             static_cast<unsigned long long>(cumulative));
    }
    // Read once, so the +Inf bucket and the count agree even while requests are being counted.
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
    gauge(out, "tamzel_players", "Players stored.", st.players);
    gauge(out, "tamzel_rooms", "Rooms stored, expired ones included until they are swept.", st.rooms);
    gauge(out, "tamzel_database_bytes", "Size of the database.", st.database_bytes);
    gauge(out, "tamzel_log_bytes", "Size of the write-ahead log.", st.log_bytes);
    gauge(out, "tamzel_writer_queue_depth", "Writes waiting for the writer.", st.queue_depth);

    out += "# HELP tamzel_commit_batch_size Writes carried by each commit.\n"
           "# TYPE tamzel_commit_batch_size histogram\n";
    cumulative = 0;
    for (std::size_t b = 0; b < StorageStats::kBatchBuckets; ++b) {
        cumulative += st.batch_buckets[b];
        // The last bucket has no bound to print; its batches appear in the +Inf line, taken from
        // st.batches.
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
