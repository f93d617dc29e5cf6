// The game's own HTTP client against the balancer scripts/cluster.sh --tls starts: the lists, a
// submission and a room over HTTPS; the certificates it must refuse, and what the lists then
// say; the protocols the balancer offers; what its logs keep of a request.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "online/Leaders.h"
#include "online/Today.h"
#include "online/Version.h"
#include "platform/CurlHttp.h"
#include "shell/Menu.h"
#include "tests/online/TinyServer.h"
#include "tests/rooms/RoomsWorld.h"
#include "tests/support/Child.h"

using namespace tz;
using namespace tz::test;
namespace fs = std::filesystem;
using Wall = std::chrono::steady_clock;

namespace {

constexpr const char* kSource = TAMZEL_SOURCE_DIR;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A shell command's exit status and what it printed (both streams), through a file of `dir`.
std::pair<int, std::string> shell(const std::string& command, const fs::path& dir) {
  const fs::path out = dir / "command.out";
  int rc = std::system((command + " >'" + out.string() + "' 2>&1 </dev/null").c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read_text(out)};
}

// A loopback port nothing listens on, with `next` more free after it. Below the range the
// kernel draws the source ports of connections from (32768 up), so no client takes it before
// the server it is for binds it.
int free_port(int next = 0) {
  static std::mt19937 draw{std::random_device{}()};
  for (int attempt = 0; attempt < 200; ++attempt) {
    const int port = 20000 + int(draw() % 10000);
    bool all = true;
    for (int k = 0; all && k <= next; ++k) {
      int probe = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in b{};
      b.sin_family = AF_INET;
      b.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      b.sin_port = htons(uint16_t(port + k));
      all = bind(probe, reinterpret_cast<sockaddr*>(&b), sizeof b) == 0;
      close(probe);
    }
    if (all) return port;
  }
  return 0;
}

// scripts/cluster.sh in a folder of its own: PostgreSQL, one front end and nginx over TLS.
class Cluster {
 public:
  Cluster(const fs::path& dir, const std::string& tlsFlags) : dir_(dir) {
    fs::create_directories(dir_);
    // Another test may take a port between the look and the bind: then again on others.
    for (int attempt = 0; attempt < 3 && !started_; ++attempt) {
      if (attempt > 0) stop(false);
      const int fe = free_port(1);  // the front end and its admin port, the next one
      lb_ = free_port();
      auto [rc, out] =
          shell(std::string("bash '") + kSource + "/scripts/cluster.sh' start '" + dir_.string() +
                    "' --frontends 1 --admin-offset 1 --port " + std::to_string(fe) + " --nginx " +
                    std::to_string(lb_) + " --server '" + TAMZEL_SERVER_BIN + "' " + tlsFlags,
                dir_);
      started_ = rc == 0;
      output_ += out;
      if (out.find("in use") == std::string::npos) break;
    }
  }
  void stop(bool wipe) {
    shell(std::string("bash '") + kSource + "/scripts/cluster.sh' stop '" + dir_.string() + "'" +
              (wipe ? " --wipe" : ""),
          dir_);
  }
  Cluster(const Cluster&) = delete;
  Cluster& operator=(const Cluster&) = delete;
  ~Cluster() { stop(true); }
  bool started() const { return started_; }
  const std::string& output() const { return output_; }
  int port() const { return lb_; }
  std::string base() const { return "https://127.0.0.1:" + std::to_string(lb_) + "/Tamzel/"; }
  fs::path ca() const { return dir_ / "tls" / "ca.pem"; }
  // What the balancer and the front ends log.
  std::string logs() const {
    std::string all =
        read_text(dir_ / "nginx" / "access.log") + read_text(dir_ / "nginx" / "error.log");
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind("frontend-", 0) == 0) all += read_text(e.path());
    return all;
  }
  fs::path accessLog() const { return dir_ / "nginx" / "access.log"; }

 private:
  fs::path dir_;
  int lb_ = 0;
  bool started_ = false;
  std::string output_;
};

// A headless game whose HTTP client trusts `ca` ("" for the system's store).
struct TlsDevice {
  CurlHttp http;
  Device d;
  TlsDevice(const std::string& name, const std::string& base, const std::string& ca)
      : http(options(ca)), d(name, &http, base) {
    d.g().versionString = kVersionStringOther;  // as the boot sets it
  }
  static CurlHttp::Options options(const std::string& ca) {
    CurlHttp::Options o;
    o.caFile = ca;
    return o;
  }
};

// Steps the devices at 60 frames a second of wall time until `done`, for at most a minute.
template <class Done>
bool run(const std::vector<Device*>& ds, Done done) {
  const auto tick = std::chrono::microseconds(16667);
  auto next = Wall::now();
  const auto give_up = next + std::chrono::seconds(60);
  while (!done()) {
    if (Wall::now() > give_up) return false;
    for (Device* x : ds) x->step();
    next += tick;
    std::this_thread::sleep_until(next);
  }
  return true;
}

class Tls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/tamzel-tls-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir_ = new fs::path(tmpl);
    // nginx's workers may run as another user than the test.
    fs::permissions(*dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    cluster_ = new Cluster(*dir_ / "cluster", "--tls");
  }
  static void TearDownTestSuite() {
    delete cluster_;
    cluster_ = nullptr;
    if (dir_) fs::remove_all(*dir_);
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(cluster_ && cluster_->started()) << (cluster_ ? cluster_->output() : "no folder");
  }
  static Cluster& cluster() { return *cluster_; }
  static const fs::path& dir() { return *dir_; }

  static fs::path* dir_;
  static Cluster* cluster_;
};
fs::path* Tls::dir_ = nullptr;
Cluster* Tls::cluster_ = nullptr;

// The world list after a submission: true when it holds `name` with `score`.
bool world_list_holds(Device& d, const std::string& name, const std::string& score) {
  const GameState& g = d.g();
  for (size_t i = 0; i < g.hiNames.size(); ++i)
    if (g.hiNames[i] == name) return g.hiScores[i] == score;
  return false;
}

TEST_F(Tls, ListsASubmissionAndARoomGoThroughTheBalancer) {
  TlsDevice host("ASHA", cluster().base(), cluster().ca().string());
  TlsDevice guest("POPY", cluster().base(), cluster().ca().string());
  const std::string pin = host.d.g().name.substr(10);

  // A submission, answered by the world list that holds it.
  host.d.g().score = 4321;
  host.d.g().todayScore = 21;
  host.d.g().prevRank = host.d.g().lim;  // not ranked yet: the total is sent
  host.d.enter("rChampsRoom");
  ASSERT_TRUE(run({&host.d}, [&] {
    auto* l = host.d.find<submit_World>();
    return l && l->names_Set;
  }));
  EXPECT_TRUE(world_list_holds(host.d, host.d.g().name, "4321"));
  EXPECT_FALSE(host.d.find<submit_World>()->rq.secureFailed);

  // The today list, which holds the host's score of the day.
  guest.d.enter("rTodayRoom");
  ASSERT_TRUE(run({&guest.d}, [&] { return guest.d.g().data_loaded_today; }));
  EXPECT_EQ(guest.d.g().hiNames[0], host.d.g().name);
  EXPECT_EQ(guest.d.g().hiTodayScores[0], "21");

  // A room: the host posts it, the guest finds it by its code and takes the free place.
  host.d.enter("menu");
  host.d.tapOn<oButton_Friends>();
  host.d.step();
  host.d.tapOn<oButton_P2>();
  ASSERT_TRUE(run({&host.d}, [&] { return host.d.w().screenName() == "rLobbyWait"; }));
  const std::string code = host.d.g().roomname;
  ASSERT_EQ(code.size(), 6u);
  guest.d.enter("rMenu_multi");
  guest.d.tapOn<oButton_PJoin>();
  guest.d.step();
  guest.d.type(code);
  guest.d.tapOn<obj_searchLobby>();
  ASSERT_TRUE(run({&host.d, &guest.d}, [&] {
    return guest.d.w().screenName() == "rLobbyWait" && host.d.g().hiP2name == "POPY";
  }));

  // The logs hold the requests, by path, and never the pin or the digest of one.
  ASSERT_TRUE(run({}, [&] {
    return read_text(cluster().accessLog()).find(kScriptPostRoom) != std::string::npos;
  })) << "nginx writes its access log within a second";
  const std::string access = read_text(cluster().accessLog());
  for (const char* script : {kScriptWorld, kScriptToday, kScriptPostRoom})
    EXPECT_NE(access.find(std::string("GET /Tamzel/") + script + " "), std::string::npos)
        << script << "\n"
        << access;
  const std::string logs = cluster().logs();
  EXPECT_EQ(logs.find(pin), std::string::npos) << logs;
  EXPECT_EQ(logs.find("auth="), std::string::npos) << logs;
  EXPECT_EQ(logs.find('?'), std::string::npos) << logs;
}

struct Refusal {
  const char* what;
  std::string ca;    // what the client trusts; "" the system's store
  std::string base;  // the balancer
};

TEST_F(Tls, ACertificateThatDoesNotVerifyIsRefusedAndTheListsSaySo) {
  auto [made, why] = shell(std::string("bash '") + kSource + "/tests/tls/certs.sh' '" +
                               dir().string() + "' '" + cluster().ca().string() + "' '" +
                               (cluster().ca().parent_path() / "ca.key").string() + "'",
                           dir());
  ASSERT_EQ(made, 0) << why;
  // The same throwaway CA, but the balancer shows a certificate it signed that has expired.
  Cluster expired(dir() / "expired", "--tls-cert '" + (dir() / "expired.pem").string() +
                                         "' --tls-key '" + (dir() / "expired.key").string() + "'");
  ASSERT_TRUE(expired.started()) << expired.output();

  const Refusal cases[] = {
      {"the system's store", "", cluster().base()},
      {"another CA", (dir() / "other-ca.pem").string(), cluster().base()},
      {"an expired certificate", cluster().ca().string(), expired.base()},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    TlsDevice dev("NOSY", c.base, c.ca);
    dev.d.g().score = 999;
    dev.d.g().prevRank = dev.d.g().lim;
    dev.d.enter("rChampsRoom");
    ASSERT_TRUE(run({&dev.d}, [&] {
      auto* l = dev.d.find<submit_World>();
      return l && l->rq.secureFailed;
    }));
    // Past the wait after which an unanswered list says "not loaded".
    dev.d.step(150);
    RecordingCanvas& drawn = dev.d.drawn();
    EXPECT_TRUE(drawn.hasText(kSecureFailedList));
    EXPECT_FALSE(drawn.hasText("World Data Not Loaded#Try later"));
    EXPECT_FALSE(dev.d.g().data_loaded_Champs);

    dev.d.enter("rTodayRoom");
    ASSERT_TRUE(run({&dev.d}, [&] {
      auto* l = dev.d.find<submit_Today>();
      return l && l->rq.secureFailed;
    }));
    dev.d.step(150);
    EXPECT_TRUE(dev.d.drawn().hasText(kSecureFailedList));
  }

  // Nothing of theirs reached the service: the list through a trusted client has no such name.
  TlsDevice reader("READ", cluster().base(), cluster().ca().string());
  reader.d.enter("rChampsRoom");
  ASSERT_TRUE(run({&reader.d}, [&] {
    auto* l = reader.d.find<submit_World>();
    return l && l->rq.loaded;
  }));
  EXPECT_FALSE(world_list_holds(reader.d, "NOSY------PIN12345", "999"));
  for (const std::string& n : reader.d.g().hiNames) EXPECT_NE(n.rfind("NOSY", 0), 0u) << n;
}

// The client is told which failure it was: a TLS one, not the network.
TEST_F(Tls, TheClientCarriesATlsFailureApartFromTheNetwork) {
  CurlHttp::Options other;
  other.caFile = "/etc/ssl/certs/ca-certificates.crt";  // the public CAs: none signed ours
  CurlHttp http(other);
  HttpEvent refused = wait_answer(http, http.get(cluster().base() + "x"));
  EXPECT_EQ(refused.status, -CURLE_PEER_FAILED_VERIFICATION);
  EXPECT_TRUE(refused.secureFailed);

  CurlHttp plain;
  HttpEvent nobody =
      wait_answer(plain, plain.get("https://127.0.0.1:" + std::to_string(free_port()) + "/"));
  EXPECT_EQ(nobody.status, -CURLE_COULDNT_CONNECT);
  EXPECT_FALSE(nobody.secureFailed);
}

// openssl s_client, told it may speak down to TLS 1.0 (its own floor is 1.2 otherwise).
std::pair<int, std::string> s_client(int port, const std::string& version, const fs::path& ca,
                                     const fs::path& dir) {
  return shell("echo | openssl s_client -connect 127.0.0.1:" + std::to_string(port) + " -" +
                   version + " -cipher 'DEFAULT:@SECLEVEL=0' -CAfile '" + ca.string() + "'",
               dir);
}

TEST_F(Tls, TheBalancerSpeaksTls12And13AndNothingOlder) {
  for (const char* v : {"tls1_2", "tls1_3"}) {
    auto [rc, out] = s_client(cluster().port(), v, cluster().ca(), dir());
    EXPECT_EQ(rc, 0) << v << "\n" << out;
    EXPECT_NE(out.find("Verify return code: 0 (ok)"), std::string::npos) << v << "\n" << out;
  }
  for (const char* v : {"tls1", "tls1_1"}) {
    auto [rc, out] = s_client(cluster().port(), v, cluster().ca(), dir());
    EXPECT_NE(rc, 0) << v << "\n" << out;
    EXPECT_NE(out.find("alert protocol version"), std::string::npos) << v << "\n" << out;
  }

  // The same client does speak TLS 1.1 to a server that offers it: the refusal is the balancer's.
  const fs::path tls = cluster().ca().parent_path();
  const int port = free_port();
  Spawned old =
      spawn_tied({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                  (tls / "cert.pem").string(), "-key", (tls / "key.pem").string(), "-tls1_1",
                  "-cipher", "DEFAULT:@SECLEVEL=0", "-www"},
                 true);
  ASSERT_GT(old.pid, 0);
  std::string text;
  ASSERT_TRUE(read_until(old.out, text, [](const std::string& t) {
    return t.find("ACCEPT") != std::string::npos;
  })) << text;
  auto [rc, out] = s_client(port, "tls1_1", cluster().ca(), dir());
  kill(old.pid, SIGTERM);
  waitpid(old.pid, nullptr, 0);
  close(old.out);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("Protocol  : TLSv1.1"), std::string::npos) << out;
}

// The game's --ca-file: a file it cannot take stops it before anything starts.
TEST(TlsFlags, ACaFileThatCannotBeReadIsAStartUpError) {
  char tmpl[] = "/tmp/tamzel-tls-flag-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  std::ofstream(dir / "empty.pem") << "";
  std::ofstream(dir / "text.pem") << "not a certificate\n";
  for (const fs::path& bad : {dir / "missing.pem", dir / "empty.pem", dir / "text.pem", dir}) {
    auto [rc, out] = shell(std::string(TAMZEL_BIN) + " --headless --frames 1 --data-dir '" +
                               (dir / "data").string() + "' --ca-file '" + bad.string() + "'",
                           dir);
    EXPECT_EQ(rc, 2) << bad << "\n" << out;
    EXPECT_NE(out.find("CA file " + bad.string()), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir / "data")) << "nothing started";
  }
  fs::remove_all(dir);
}

}  // namespace
