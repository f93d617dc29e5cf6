#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tamzel::server {

// Seconds since the Unix epoch. Injectable so tests can cross midnight and
// age rooms without waiting.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t now() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t now() const override {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t start) : t_(start) {}
    std::int64_t now() const override { return t_.load(); }
    void set(std::int64_t t) { t_.store(t); }
    void advance(std::int64_t seconds) { t_.fetch_add(seconds); }

private:
    std::atomic<std::int64_t> t_;
};

// Days are UTC: day n starts at n * 86400.
inline std::int64_t utc_day(std::int64_t unix_seconds) {
    return unix_seconds >= 0 ? unix_seconds / 86400 : -((-unix_seconds + 86399) / 86400);
}

}  // namespace tamzel::server
