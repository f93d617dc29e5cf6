#pragma once

#include "storage.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace pqxx {
class transaction_base;
}  // namespace pqxx

namespace tamzel::server {

struct PgConnection;

struct PgOptions {
    int readers = 8;  // connections for reads, one per request thread by default
    int writers = 4;  // writer threads, each with a connection of its own
};

// PostgreSQL through libpqxx, for several front ends on one database. Writes
// are queued to a few writer threads, each committing the writes it takes
// together; reads share a small pool of connections. The UTC roll-over is
// done once per day by whichever front end sees the day first.
class PgStorage final : public Storage {
public:
    // `url` is a libpq connection string or postgresql:// URL. Creates or
    // migrates the schema; throws when the database cannot be reached.
    explicit PgStorage(const std::string& url, PgOptions options = {});
    ~PgStorage() override;

    void submit_then(Submission s, std::int64_t day,
                     std::function<void(std::exception_ptr, std::optional<Player>)> done) override;
    std::optional<Player> find_player(const std::string& name, std::int64_t day) override;
    std::vector<Player> world_list(std::int64_t day, int limit) override;
    std::vector<Player> today_list(std::int64_t day, int limit) override;
    std::vector<Player> yesterday_list(std::int64_t day, int limit) override;
    void post_room_then(Room r, std::int64_t now, std::int64_t expire_before,
                        std::function<void(std::exception_ptr, Room)> done) override;
    std::optional<Room> find_room(const std::string& name, std::int64_t expire_before) override;
    // Listens on the rooms' channel on a connection of its own; "" after a reconnection, when
    // changes may have gone untold. An empty function stops the telling.
    void watch_rooms(std::function<void(const std::string&)> changed) override;
    bool remove_player(const std::string& name) override;
    std::vector<Suspect> suspects(int limit) override;
    std::int64_t player_count() override;
    std::int64_t room_count() override;
    std::optional<std::string> health(std::chrono::milliseconds deadline) override;
    StorageStats stats() override;

    // The schema version this build creates and migrates to.
    static int schema_version();

private:
    class Lease;
    Lease borrow();
    void give_back(std::unique_ptr<PgConnection> c);
    std::unique_ptr<PgConnection> connect();
    void roll_over(std::int64_t day);
    void roll_loop();
    std::vector<Player> list(const char* statement, std::int64_t day, int limit);

    struct PlayerWrite;
    struct Job {
        std::string key;                                   // batches lock rows in key order, so they never deadlock
        std::function<void(pqxx::transaction_base&)> run;  // may run twice: once batched, once alone
        std::function<void(std::exception_ptr)> done;
        // A submission: in a batch, those of distinct players go in one statement.
        std::shared_ptr<PlayerWrite> write;
    };
    static void run_batch(pqxx::transaction_base& w, std::vector<Job>& batch);
    static std::vector<PlayerWrite*> write_players(pqxx::transaction_base& w, const std::vector<PlayerWrite*>& writes);
    static bool one_statement(const std::vector<Job>& batch);
    static std::vector<PlayerWrite*> writes_of(const std::vector<Job>& batch);
    void enqueue(Job job);
    bool take(std::vector<Job>& batch);
    void write_loop();
    template <class F>
    auto read(F f);

    std::string url_;
    PgOptions options_;
    BatchHistogram batch_sizes_;
    std::atomic<std::int64_t> rolled_day_{0};
    std::mutex roll_mu_;
    std::condition_variable roll_cv_;
    std::int64_t wanted_day_ = 0;  // the newest day a request has met
    bool roll_stop_ = false;
    std::thread roller_;

    std::mutex pool_mu_;
    std::condition_variable pool_cv_;
    std::vector<std::unique_ptr<PgConnection>> pool_;
    int open_readers_ = 0;

    std::mutex queue_mu_;
    std::condition_variable queue_cv_;
    std::deque<Job> queue_;
    std::unordered_map<std::string, const void*> busy_;  // keys of the writes being written, by batch
    bool closing_ = false;
    std::vector<std::thread> writers_;

    void listen_loop();
    std::mutex watch_mu_;  // held while the watcher is told, so clearing it waits for that
    std::function<void(const std::string&)> watch_;
    std::atomic<bool> listen_stop_{false};
    std::thread listener_;
};

}  // namespace tamzel::server
