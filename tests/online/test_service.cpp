// The client protocol against the real score service, over the real HttpClient.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "online/Protocol.h"
#include "platform/CurlHttp.h"
#include "tests/online/OnlineWorld.h"
#include "tests/support/Child.h"

extern char** environ;

using namespace tz;

namespace {

#ifdef TAMZEL_SERVER_BIN
constexpr const char* kServerBin = TAMZEL_SERVER_BIN;
#else
// Without a path from the build the constant is null, and SetUp then skips the tests instead of
// failing them.
constexpr const char* kServerBin = nullptr;
#endif

// tamzel-server as a child on a free loopback port with a database of its own.
class ServerProcess {
 public:
  // Port 0 lets the system pick a free port, so runs side by side do not collide. The number is
  // known only from the child's start line, so the constructor returns only after reading it;
  // base() would otherwise name port 0.
  ServerProcess() {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("tamzel-online-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    test::Spawned child =
        test::spawn_tied({kServerBin, "--port", "0", "--db", (dir_ / "s.db").string()});
    pid_ = child.pid;
    err_ = child.out;
    if (pid_ < 0) throw std::runtime_error("cannot start the score service");
    std::string text;
    // started sees the text gathered so far each time and, besides ending the wait, stores the
    // port in port_.
    if (!test::read_until(err_, text, [&](const std::string& t) { return started(t); }))
      throw std::runtime_error("no start line: " + text);
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      // The child is ended and reaped before its directory is removed, so that it is not still
      // writing to the database there. The wait also keeps it from staying behind as a zombie
      // process.
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    close(err_);
    // With an error_code a failed removal is reported in ec rather than thrown out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // The start line names the port: "... port 40123, db ...".
  bool started(const std::string& text) {
    size_t at = text.find(" port ");
    // The comma has to be there too, because a read may end in the middle of the number: "port
    // 401" would otherwise be taken as 401 when 40123 was on its way.
    if (at == std::string::npos || text.find(',', at) == std::string::npos) return false;
    // The 6 skips the word with the space on each side of it, so atoi starts at the first digit
    // and stops at the comma.
    port_ = std::atoi(text.c_str() + at + 6);
    return port_ > 0;
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/Tamzel/"; }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int err_ = -1;
  int port_ = 0;
};

// One device: a world with the real HttpClient.
struct Device {
  // Must stay declared before ow, which is given its address. Members are destroyed in reverse
  // order, so the world goes first and never holds a client that is gone.
  CurlHttp http;
  test::OnlineWorld ow;
  explicit Device(const std::string& base) : ow(&http, base) {}
};

// A requesting entity whose reader keeps the answer for the test.
struct Caller : Entity {
  TZ_ENTITY(Caller)
  RequestState rq;
  // Counts answers to this entity's own request, failed ones included, so ask stops waiting on a
  // refusal as well.
  int answers = 0;
  std::function<bool(const std::string&)> reader;
  void onHttp(const HttpEvent& ev) override {
    if (handle_answer(rq, ev, reader) != Answer::NotMine) ++answers;
  }
};

class Service : public ::testing::Test {
 protected:
  void SetUp() override {
    // The null test has to come first, since a path cannot be built from a null pointer. After a
    // skip here the test body does not run, so server_ is not used while empty.
    if (!kServerBin || !std::filesystem::exists(kServerBin))
      GTEST_SKIP() << "tamzel-server is not built";
    server_ = std::make_unique<ServerProcess>();
  }
  std::unique_ptr<Device> device() { return std::make_unique<Device>(server_->base()); }

  // Sends through `send` and steps frames until the answer is in.
  static Caller* ask(Device& d, const std::function<bool(World&, RequestState&)>& send) {
    // The entity belongs to the world of d, so the returned pointer must not be used after the
    // device is gone.
    auto* c = d.ow.w().create<Caller>(0, 0);
    EXPECT_TRUE(send(d.ow.w(), c->rq));
    // An answer over a real connection takes an unknown number of frames. After 60 seconds the
    // loop gives up, and the count check below fails instead of the run hanging.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!c->answers && std::chrono::steady_clock::now() < give_up) {
      d.ow.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(c->answers, 1);
    return c;
  }
  static std::vector<ScoreRow> world_list(Device& d, const std::string& name, double score,
                                          double photo = 1, double today = 0) {
    // The answer to a submission is itself the world list, so one request both stores and reads.
    // With a score of 0 the call serves as a plain read.
    Caller* c = ask(d, [&](World& w, RequestState& rq) {
      return submit_score(w, rq, score, name, photo, today, 0, "3051a");
    });
    EXPECT_EQ(c->rq.load, "yes") << c->rq.r_str;
    return read_score_list(Tags(c->rq.r_str), 200);
  }

  std::unique_ptr<ServerProcess> server_;
};

const std::string kAlice = "ALICE-----ABCD1234";
const std::string kBob = "BOB-------EFGH5678";

std::vector<std::string> names_of(const std::vector<ScoreRow>& rows) {
  std::vector<std::string> out;
  // Absent rows count as taken but have no name, so both conditions are needed to leave just the
  // listed players.
  for (auto& r : rows)
    if (r.taken && !r.name.empty()) out.push_back(r.name);
  return out;
}

TEST_F(Service, SubmissionsAndTheThreeLists) {
  auto d = device();
  world_list(*d, kAlice, 300, 37.1234, 30);
  auto rows = world_list(*d, kBob, 500, 2, 12);
  // The highest score comes first, whatever the order of submission: Bob's 500 stands above
  // Alice's earlier 300.
  EXPECT_EQ(names_of(rows), (std::vector<std::string>{kBob, kAlice}));
  EXPECT_EQ(rows[1].score, "300");
  EXPECT_EQ(rows[1].todayscore, "30");
  EXPECT_EQ(rows[1].photo, "37.12");

  // Asking for the list with score 0 leaves the total alone.
  rows = world_list(*d, kAlice, 0, 37.1234, 30);
  EXPECT_EQ(rows[1].name, kAlice);
  EXPECT_EQ(rows[1].score, "300");

  TodayList today;
  Caller* c = ask(*d, [](World& w, RequestState& rq) {
    return submit_todayscore(w, rq, 0, kAlice, 37.1234, 45);
  });
  today = read_today_list(Tags(c->rq.r_str), 200);
  // The answer has to close its rows with a zero todayscore, or the reader would return 200 rows.
  // Alice's 45 replaces her 30 and lifts her above Bob's 12.
  EXPECT_TRUE(today.ended);
  ASSERT_EQ(today.rows.size(), 2u);
  EXPECT_EQ(today.rows[0].name, kAlice);
  EXPECT_EQ(today.rows[0].todayscore, "45");
  EXPECT_EQ(today.rows[1].name, kBob);

  // Nobody played yesterday: no champion, and the player's own row is among the rows.
  c = ask(*d, [](World& w, RequestState& rq) {
    return submit_yesterdayscore(w, rq, 300, kAlice, 37.1234, 45, 0, "3051a");
  });
  Tags y(c->rq.r_str);
  EXPECT_FALSE(read_yesterday_champion(y));
  EXPECT_EQ(names_of(read_score_list(y, 200)), std::vector<std::string>{kAlice});

  c = ask(*d, [](World& w, RequestState& rq) {
    return reset_today_yesterday(w, rq, 300, kAlice, 37.1234, 0, 0, "3051a");
  });
  EXPECT_EQ(split(c->rq.r_str, "name0"), kAlice);

  c = ask(*d, [](World& w, RequestState& rq) {
    // Version and room requests are signed with the salt from the settings, while score requests
    // use the world's current one, which the refusal test below changes.
    return check_version(w, rq, gs(w).settings.salt, 0, "TAMZEL");
  });
  EXPECT_EQ(c->rq.success, "1");
  EXPECT_NE(split(c->rq.r_str, "score0"), "");
  EXPECT_EQ(split(c->rq.r_str, "vertest0"), "3051");
}

TEST_F(Service, RoomFlowBetweenTwoDevices) {
  auto host = device();
  auto guest = device();
  const std::string map(52, '1');
  // A limit of 1 reads rooms 0 and 1, so a test can also check that no second room came back.
  auto room_of = [](Caller* c) { return read_room_list(Tags(c->rq.r_str), 1); };
  auto post = [&](Device& d, double p1timer, const std::string& p1, const std::string& p2) {
    return ask(d, [&](World& w, RequestState& rq) {
      return post_tamzel_room(w, rq, gs(w).settings.salt, p1timer, "QWERTY", 0, 1, p1, p2, map);
    });
  };
  post(*host, 10, "HOST", "");
  // The guest sends the room's name but no host name and no map, so both have to come from what
  // the host posted.
  Caller* c = ask(*guest, [](World& w, RequestState& rq) {
    return pull_tamzel_room(w, rq, gs(w).settings.salt, 0, "QWERTY", 0, 0, "", "GUEST", "");
  });
  auto rooms = room_of(c);
  EXPECT_EQ(rooms[0].roomname, "QWERTY");
  EXPECT_EQ(rooms[0].p1name, "HOST");
  EXPECT_EQ(rooms[0].map, map);

  post(*guest, 10, "HOST", "GUEST");
  // The host's later posts carry no guest name and keep the guest.
  rooms = room_of(post(*host, 110, "HOST", ""));
  EXPECT_EQ(rooms[0].p2name, "GUEST");
  EXPECT_EQ(rooms[0].p1timer, "110");
  EXPECT_EQ(rooms[1].roomname, "");
}

TEST_F(Service, RefusedRequestsFailAndStoreNothing) {
  auto d = device();
  // The client now signs with a salt the service does not share, so the digests differ and the
  // score of 900 is refused.
  d->ow.g().salt = "wrongsalt123";
  Caller* c = ask(*d, [](World& w, RequestState& rq) {
    return submit_score(w, rq, 900, kAlice, 1, 0, 0, "3051a");
  });
  EXPECT_EQ(c->rq.load, "no");
  EXPECT_EQ(c->rq.r_str, "null");
  EXPECT_FALSE(c->rq.loaded);

  // A name that tries to add a key reaches the service as one (bad) value.
  d->ow.g().salt = d->ow.g().settings.salt;
  c = ask(*d, [](World& w, RequestState& rq) {
    return submit_score(w, rq, 0, "A&score=9", 1, 0, 0, "3051a");
  });
  EXPECT_EQ(c->rq.load, "no");

  // An unnamed request with score 0 is accepted and adds nobody, so an empty list shows that
  // neither refused submission was stored.
  EXPECT_TRUE(names_of(world_list(*d, "", 0)).empty());
}

}  // namespace
