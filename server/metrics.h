#pragma once

#include <array>
#include <atomic>
#include <cstdint>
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
    std::string render(const StorageStats& storage) const;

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
