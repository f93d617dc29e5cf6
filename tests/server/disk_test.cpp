// The service on a filesystem that runs full, made small by the test.
#include "admin_server.h"
#include "metrics.h"
#include "support.h"
#include "sqlite_storage.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>

using namespace tamzel::server;
using namespace tamzel::server::test;
namespace fs = std::filesystem;

namespace {

// A tmpfs of a few megabytes of its own; needs the right to mount (root).
class SmallDisk {
public:
    explicit SmallDisk(const std::string& size) {
        path_ = dir_.file("disk");
        fs::create_directories(path_);
        const std::string opts = "size=" + size + ",mode=0700";
        if (::mount("tamzel-test", path_.c_str(), "tmpfs", 0, opts.c_str()) == 0)
            mounted_ = true;
        else
            why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Fills what is left with one file; returns its size.
    std::size_t fill(const std::string& name) {
        std::FILE* f = std::fopen(file(name).c_str(), "wb");
        if (!f) return 0;
        std::setvbuf(f, nullptr, _IONBF, 0);
        const std::string block(4096, 'f');
        std::size_t n = 0;
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) n += block.size();
        std::fclose(f);
        return n;
    }

private:
    TempDir dir_;
    std::string path_, why_;
    bool mounted_ = false;
};

// One client makes every name, so new names are not limited.
Settings one_client() {
    Settings s;
    s.new_names_per_minute = 0;
    return s;
}

struct DiskServer {
    explicit DiskServer(const std::string& db)
        : storage(db), service(storage, clock, one_client()), http(service, HttpOptions{"127.0.0.1", 0, 2, 120, 64}) {
        http.start();
    }
    ManualClock clock{kNoon};
    SqliteStorage storage;
    Service service;
    HttpServer http;
};

std::string player(int i) { return stored("P" + std::to_string(i)); }

}  // namespace

// Many writes on a disk of 2 MB: the log must not eat the space. Then the
// disk is filled from outside until writes fail, lists keep answering, and
// once space is freed writes work again in the same process; every write
// that was answered 200 is there, also after a restart.
TEST(Disk, WritesRecoverWhenSpaceComesBackAndNothingAcknowledgedIsLost) {
    SmallDisk disk("2m");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.why()
                     << "); run as root to test a full disk";
    const std::string db = disk.file("server.db");
    std::set<int> acknowledged;
    int next = 0;
    {
        DiskServer s(db);
        Client c(s.http.port());
        auto submit = [&] {
            int i = next++;
            int status = c.get(world({std::to_string(1000 + i), player(i), "1", "5"})).status;
            if (status == 200) acknowledged.insert(i);
            return status;
        };
        for (int i = 0; i < 1500; ++i) ASSERT_EQ(submit(), 200) << "write " << i << " on a disk with room";

        ASSERT_GT(disk.fill("filler"), 0u);
        int failed = 0;
        for (int i = 0; i < 3000 && failed < 20; ++i) {
            int status = submit();
            ASSERT_TRUE(status == 200 || status == 500) << status;
            if (status == 500) {
                ++failed;
                EXPECT_EQ(c.get(world({"0", ""})).status, 200) << "lists answer on a full disk";
            }
        }
        ASSERT_EQ(failed, 20) << "the writes never ran out of space";

        fs::remove(disk.file("filler"));
        for (int i = 0; i < 50; ++i) EXPECT_EQ(submit(), 200) << "write " << i << " after space came back";
        for (int i : acknowledged) ASSERT_TRUE(s.storage.find_player(player(i), 0)) << "player " << i;
    }
    SqliteStorage again(db);
    EXPECT_EQ(again.player_count(), static_cast<std::int64_t>(acknowledged.size()));
    for (int i : acknowledged) ASSERT_TRUE(again.find_player(player(i), 0)) << "player " << i << " after a restart";
}

// The balancer is told while the disk is full, and again once a write is stored.
TEST(Disk, HealthIs503WhileWritesFailForWantOfSpaceAnd200OnceOneIsStored) {
    SmallDisk disk("2m");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.why() << "); run as root to test a full disk";
    DiskServer s(disk.file("server.db"));
    Metrics metrics;
    auto admin = health_and_metrics(s.storage, metrics, s.service);
    Client c(s.http.port());
    int next = 0;
    auto submit = [&] {
        const int i = next++;
        return c.get(world({std::to_string(1000 + i), player(i), "1", "5"})).status;
    };
    ASSERT_EQ(submit(), 200);
    ASSERT_EQ(admin("/health").status, 200);

    ASSERT_GT(disk.fill("filler"), 0u);
    int status = 200;
    for (int i = 0; i < 3000 && status == 200; ++i) status = submit();
    ASSERT_EQ(status, 500) << "the writes never ran out of space";
    AdminAnswer h = admin("/health");
    EXPECT_EQ(h.status, 503);
    EXPECT_NE(h.body.find("writes"), std::string::npos) << h.body;

    fs::remove(disk.file("filler"));
    EXPECT_EQ(submit(), 200);
    h = admin("/health");
    EXPECT_EQ(h.status, 200) << h.body;
}
