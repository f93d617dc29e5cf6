#include "room_waits.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <vector>

namespace tamzel::server {

struct RoomWaits::Waiter {
    explicit Waiter(boost::asio::io_context& ioc) : timer(ioc) {}
    boost::asio::steady_timer timer;
    std::string room;
    std::int64_t seen = 0;
    std::function<void()> fire;
    std::atomic<bool> gone{false};
};

RoomWaits::RoomWaits() : work_(boost::asio::make_work_guard(ioc_)), thread_([this] { ioc_.run(); }) {}

RoomWaits::~RoomWaits() {
    stopping_ = true;  // the connections an answer would go to are gone
    std::vector<std::shared_ptr<Waiter>> all;
    {
        std::lock_guard lock(mu_);
        for (auto& [k, w] : by_room_) all.push_back(w);
        by_room_.clear();
    }
    // Every timer ends on its own thread and the thread runs out of work: a timer destroyed
    // with its handler still queued in a stopped io_context is destroyed twice.
    boost::asio::post(ioc_, [all = std::move(all)] {
        for (auto& w : all) {
            w->gone = true;
            w->timer.cancel();
        }
    });
    work_.reset();
    thread_.join();
}

void RoomWaits::hold(const std::string& room, std::int64_t seen, std::chrono::milliseconds wait,
                     std::function<void()> fire) {
    auto w = std::make_shared<Waiter>(ioc_);
    w->room = room;
    w->seen = seen;
    w->fire = std::move(fire);
    {
        std::lock_guard lock(mu_);
        by_room_.emplace(room, w);
    }
    // The timer is only touched on its own thread.
    boost::asio::post(ioc_, [this, w, wait] {
        if (w->gone) return;
        w->timer.expires_after(wait);
        w->timer.async_wait([this, w](const boost::system::error_code&) { release(w); });
    });
}

void RoomWaits::release(const std::shared_ptr<Waiter>& w) {
    if (w->gone.exchange(true)) return;
    {
        std::lock_guard lock(mu_);
        auto [a, b] = by_room_.equal_range(w->room);
        for (auto it = a; it != b; ++it)
            if (it->second == w) {
                by_room_.erase(it);
                break;
            }
    }
    // Answered from the timers' thread, never from a storage thread that told the change.
    boost::asio::post(ioc_, [this, w] {
        w->timer.cancel();
        if (!stopping_) w->fire();
    });
}

void RoomWaits::changed(const std::string& room, std::int64_t rev) {
    std::vector<std::shared_ptr<Waiter>> go;
    {
        std::lock_guard lock(mu_);
        if (room.empty()) {
            for (auto& [k, w] : by_room_) go.push_back(w);
        } else {
            auto [a, b] = by_room_.equal_range(room);
            for (auto it = a; it != b; ++it)
                if (rev < 0 || it->second->seen != rev) go.push_back(it->second);
        }
    }
    for (auto& w : go) release(w);
}

std::vector<std::string> RoomWaits::rooms() const {
    std::lock_guard lock(mu_);
    std::vector<std::string> out;
    for (const auto& [k, w] : by_room_)
        if (out.empty() || out.back() != k) out.push_back(k);
    return out;
}

std::size_t RoomWaits::held() const {
    std::lock_guard lock(mu_);
    return by_room_.size();
}

}  // namespace tamzel::server
