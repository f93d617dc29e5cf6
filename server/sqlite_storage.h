#pragma once

#include "storage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

struct sqlite3;

namespace tamzel::server {

class SqliteConnection;


// SQLite in WAL mode: one writer connection on a thread of its own (SQLite
// allows one writer anyway), which commits the writes queued meanwhile
// together, and a pool of reader connections so list reads run side by side.
// Callers never wait for the writer unless they use the waiting forms.
class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(const std::string& path);
    ~SqliteStorage() override;

    void submit_then(Submission s, std::int64_t day,
                     std::function<void(std::exception_ptr, std::optional<Player>)> done) override;
    std::optional<Player> find_player(const std::string& name, std::int64_t day) override;
    std::vector<Player> world_list(std::int64_t day, int limit) override;
    std::vector<Player> today_list(std::int64_t day, int limit) override;
    std::vector<Player> yesterday_list(std::int64_t day, int limit) override;
    void post_room_then(Room r, std::int64_t now, std::int64_t expire_before,
                        std::function<void(std::exception_ptr, Room)> done) override;
    std::optional<Room> find_room(const std::string& name, std::int64_t expire_before) override;
    bool remove_player(const std::string& name) override;
    std::vector<Suspect> suspects(int limit) override;
    std::int64_t player_count() override;
    std::int64_t room_count() override;
    std::optional<std::string> health(std::chrono::milliseconds deadline) override;
    StorageStats stats() override;

private:
    BatchHistogram batch_sizes_;
    class Reader;
    Reader borrow();
    void give_back(std::unique_ptr<SqliteConnection> c);

    std::string path_;
    std::unique_ptr<SqliteConnection> writer_;  // used by the writer thread only

    struct Job {
        std::function<void(SqliteConnection&)> run;  // may run twice: once batched, once alone
        std::function<void(std::exception_ptr)> done;
    };
    void enqueue(Job job);
    void write_loop();
    void reopen_writer();
    void checkpoint_after(bool failed);
    std::mutex queue_mu_;
    std::condition_variable queue_cv_;
    std::deque<Job> queue_;
    bool closing_ = false;
    std::atomic<int> wal_frames_{0};  // frames in the log after the last commit
    std::atomic<int> log_bound_{64};  // frames at which the log starts over (set by the checkpointer)
    int asked_at_ = 0;                // frames when the writer last asked for a copy
    std::atomic<std::chrono::steady_clock::rep> last_batch_{0};  // when the writer last wrote
    bool checkpoint_first_ = false;   // a write failed: truncate the log before the next
    // The answers of a committed batch go out from a thread of their own, so the writer starts
    // the next batch meanwhile: handing an answer to its io thread costs a wake-up.
    struct Committed {
        std::vector<Job> batch;
        std::vector<std::exception_ptr> errors;
    };
    void answer_loop();
    std::mutex answers_mu_;
    std::condition_variable answers_cv_;
    std::deque<Committed> answers_;
    bool writer_done_ = false;
    std::thread answerer_;
    std::thread writer_thread_;
    // Readers are opened on demand, so there are never more than the
    // threads that read at once.
    std::mutex pool_mu_;
    std::vector<std::unique_ptr<SqliteConnection>> pool_;

    // Checkpoints run here rather than inside a commit, where their fsync
    // would hold every writer back; the writer asks for one when the log
    // grows, and they start it over or, once the writer is idle, truncate it.
    void checkpoint_loop();
    std::mutex stop_mu_;
    std::condition_variable stop_cv_;
    bool stopping_ = false;
    bool checkpoint_wanted_ = false;
    std::thread checkpointer_;
};

}  // namespace tamzel::server
