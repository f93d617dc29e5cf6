#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tamzel::server {

// The pulls held until their room changes: a timer each on one thread of its own, so a held
// pull costs a timer and its connection, never a thread.
class RoomWaits {
public:
    RoomWaits();
    // Held pulls not yet answered are dropped with their connections' callbacks, unanswered.
    ~RoomWaits();
    RoomWaits(const RoomWaits&) = delete;
    RoomWaits& operator=(const RoomWaits&) = delete;

    // `fire` runs once: when the room is told changed past `seen`, or after `wait`.
    void hold(const std::string& room, std::int64_t seen, std::chrono::milliseconds wait, std::function<void()> fire);
    // The room is now at change `rev`: the pulls that saw another one go. rev < 0: every pull
    // of the room; an empty room: every pull.
    void changed(const std::string& room, std::int64_t rev = -1);

    std::size_t held() const;
    // The rooms with a pull held now.
    std::vector<std::string> rooms() const;

private:
    struct Waiter;
    void release(const std::shared_ptr<Waiter>& w);

    boost::asio::io_context ioc_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    mutable std::mutex mu_;
    std::unordered_multimap<std::string, std::shared_ptr<Waiter>> by_room_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace tamzel::server
