#pragma once

#include "storage.h"

#include <memory>
#include <mutex>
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
    std::mutex pool_mu_;
    std::vector<std::unique_ptr<SqliteConnection>> pool_;
};

}  // namespace tamzel::server
