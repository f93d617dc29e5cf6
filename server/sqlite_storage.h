#pragma once

#include "storage.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

struct sqlite3;

namespace tamzel::server {

class SqliteConnection;


// SQLite in WAL mode: one writer connection behind a mutex (SQLite allows one
// writer anyway, and queuing here is cheaper than its busy back-off), and a
// pool of reader connections so list reads run side by side.
class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(const std::string& path);
    ~SqliteStorage() override;

    bool submit(const Submission& s, std::int64_t day) override;
    std::optional<Player> find_player(const std::string& name, std::int64_t day) override;
    std::vector<Player> world_list(std::int64_t day, int limit) override;
    std::vector<Player> today_list(std::int64_t day, int limit) override;
    std::vector<Player> yesterday_list(std::int64_t day, int limit) override;
    Room post_room(const Room& r, std::int64_t now, std::int64_t expire_before) override;
    std::optional<Room> find_room(const std::string& name, std::int64_t expire_before) override;
    std::int64_t player_count() override;
    std::int64_t room_count() override;

private:
    class Reader;
    Reader borrow();
    void give_back(std::unique_ptr<SqliteConnection> c);

    std::string path_;
    std::mutex write_mu_;
    std::unique_ptr<SqliteConnection> writer_;
    // Readers are opened on demand, so there are never more than the
    // threads that read at once.
    std::mutex pool_mu_;
    std::vector<std::unique_ptr<SqliteConnection>> pool_;

    // Checkpoints run here rather than inside a commit, where their fsync
    // would hold every writer back.
    void checkpoint_loop();
    std::mutex stop_mu_;
    std::condition_variable stop_cv_;
    bool stopping_ = false;
    std::thread checkpointer_;
};

}  // namespace tamzel::server
