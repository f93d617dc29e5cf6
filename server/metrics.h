#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamzel::server {

// What the storage tells an operator; -1 where a backend has no such figure.
struct StorageStats {
    std::int64_t players = -1;
    std::int64_t rooms = -1;
    std::int64_t database_bytes = -1;
    std::int64_t log_bytes = -1;
    std::int64_t queue_depth = -1;
    // Commits by how many writes they carried: up to 1, 2, 4, ... 512, more.
    static constexpr std::size_t kBatchBuckets = 11;
    std::array<std::uint64_t, kBatchBuckets> batch_buckets{};
    std::uint64_t batches = 0;
    std::uint64_t batched_writes = 0;
};

// Counts commits by size; a backend keeps one and copies it into its stats.
class BatchHistogram {
public:
    void add(std::size_t writes);
    void copy_to(StorageStats& s) const;

private:
    std::array<std::atomic<std::uint64_t>, StorageStats::kBatchBuckets> buckets_{};
    std::atomic<std::uint64_t> batches_{0}, writes_{0};
};

// The process as the Prometheus clients describe theirs, from /proc/self.
struct ProcessFigures {
    double cpu_seconds = 0;  // user and system
    std::int64_t resident_bytes = 0;
    std::int64_t virtual_bytes = 0;
    std::int64_t open_fds = 0;
    std::int64_t max_fds = -1;  // the soft limit; -1 when unlimited
    double start_time = 0;      // seconds since the Unix epoch
};
// nullopt where /proc cannot be read.
std::optional<ProcessFigures> read_process_figures();

// What a scrape shows beside the counts kept in Metrics, each part gathered without waiting on
// the database.
struct Scrape {
    std::string version;
    std::optional<StorageStats> storage;  // the last sample of the storage's figures (nullopt: none yet)
    double storage_age = 0;               // seconds since that sample was taken
    bool database_up = false;             // the database answers the sampler, each time within a second
    // The service's last successful read from the database and its last stored write, in seconds
    // since the Unix epoch (0: none yet).
    std::int64_t last_read = 0;
    std::int64_t last_write = 0;
    std::optional<ProcessFigures> process;
};

// Requests by script and status and how long they took, in the Prometheus text format.
// Counting is lock-free: it happens on every request.
class Metrics {
public:
    // The script a request path names, as count() takes it.
    static std::size_t script_of(std::string_view path);
    void count(std::size_t script, int status, double seconds);
    // A score stored below what was sent, at its growth bound.
    void count_bounded() { bounded_.fetch_add(1, std::memory_order_relaxed); }
    // A submission refused by a rate limit.
    void count_limited() { limited_.fetch_add(1, std::memory_order_relaxed); }
    std::string render(const Scrape& scrape = {}) const;

    static constexpr std::size_t kScripts = 8;  // the seven scripts and "other"
    static constexpr std::size_t kStatuses = 9;
    static constexpr std::size_t kLatencyBuckets = 12;

private:
    std::array<std::array<std::atomic<std::uint64_t>, kStatuses>, kScripts> requests_{};
    std::array<std::atomic<std::uint64_t>, kLatencyBuckets> latency_{};  // cumulative on render
    std::atomic<std::uint64_t> latency_count_{0};
    std::atomic<std::uint64_t> latency_sum_us_{0};
    std::atomic<std::uint64_t> bounded_{0}, limited_{0};
};

}  // namespace tamzel::server
