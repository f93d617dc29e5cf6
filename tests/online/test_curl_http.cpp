/*
 * Runs CurlHttp against loopback peers, a TinyServer in most tests and an openssl server for
 * HTTPS. A test queues a request with get(), then wait_answer polls the client until the event
 * with that id turns up. Failures come back as events too: status is 0 on success and the negated
 * CURLcode otherwise, while httpStatus and result carry what the peer said. Servers are declared
 * before their clients, so a client is gone before its peer stops.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/CurlHttp.h"
#include "tests/online/TinyServer.h"
#include "tests/support/Child.h"

extern char** environ;

using namespace tz;
using tz::test::TinyServer;
using tz::test::wait_answer;

namespace {

// The numeric address matches TinyServer, which listens on IPv4 loopback only, and needs no name
// lookup.
std::string url_of(int port, const std::string& path = "/Tamzel/x.php?a=1") {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

// 1048576 bytes, the largest body these tests expect the client to keep: exactly this much passes
// and twice as much fails.
constexpr long kMiB = 1L << 20;

TEST(CurlHttp, AnswersArriveAsEventsOnOneKeptAliveConnection) {
  TinyServer server(TinyServer::answer(200, "<success>1</success>"));
  CurlHttp http;
  int a = http.get(url_of(server.port()));
  int b = http.get(url_of(server.port()));
  EXPECT_NE(a, b);
  std::vector<HttpEvent> others;
  // The answer to b may arrive in the same poll as that to a, or earlier. It is then already taken
  // out of the client, so waiting for it again would run into the 60 second limit and throw.
  HttpEvent ea = wait_answer(http, a, &others);
  HttpEvent eb = others.empty() ? wait_answer(http, b) : others.front();
  for (const HttpEvent& e : {ea, eb}) {
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.httpStatus, 200);
    EXPECT_EQ(e.result, "<success>1</success>");
  }
  EXPECT_EQ(eb.id, b);
  EXPECT_EQ(http.inFlight(), 0u);

  // Once idle, the connection in the multi handle's cache serves the next ones.
  int before = server.connections();
  // One request at a time: each is answered before the next is queued, so an idle connection is
  // there to reuse. With the first two this makes five requests.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(wait_answer(http, http.get(url_of(server.port()))).status, 0);
  EXPECT_EQ(server.connections(), before);
  EXPECT_EQ(server.requests(), 5);
}

TEST(CurlHttp, BodyOfExactlyTheLimitIsKept) {
  TinyServer server(TinyServer::answer(200, std::string(size_t(kMiB), 'x')));
  CurlHttp http;
  HttpEvent e = wait_answer(http, http.get(url_of(server.port())));
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.result.size(), size_t(kMiB));
}

// The expected status is a negated CURLcode. HTTP errors keep the body the peer sent; answers that
// are too big give an empty one.
struct FailCase {
  const char* name;
  TinyServer::Reply reply;
  int status;
  int httpStatus;
  std::string body;
};

TEST(CurlHttp, FailuresAreEventsWithNegativeStatus) {
  const std::string big(size_t(2 * kMiB), 'x');
  const FailCase cases[] = {
      {"not found, body kept", TinyServer::answer(404, "<success>0</success>"),
       -CURLE_HTTP_RETURNED_ERROR, 404, "<success>0</success>"},
      {"server error", TinyServer::answer(500, "<success>0</success><error>storage</error>"),
       -CURLE_HTTP_RETURNED_ERROR, 500, "<success>0</success><error>storage</error>"},
      {"redirect is not followed", TinyServer::answer(302, ""), -CURLE_HTTP_RETURNED_ERROR, 302,
       ""},
      {"2 MiB announced", TinyServer::answer(200, big), -CURLE_FILESIZE_EXCEEDED, 200, ""},
      {"2 MiB unannounced",
       [&big](int fd, TinyServer& s) {
         // Without a Content-Length the body ends when the connection closes, hence the false. The
         // client cannot know the size beforehand and has to count as data arrives.
         s.send_all(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big);
         return false;
       },
       -CURLE_FILESIZE_EXCEEDED, 200, ""},
      {"2 MiB chunked",
       [&big](int fd, TinyServer& s) {
         // A chunk starts with its length in hex: 2 MiB is 2097152, so the line reads 200000. The
         // zero chunk ends the body.
         char head[32];
         std::snprintf(head, sizeof head, "%zx\r\n", big.size());
         s.send_all(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                            std::string(head) + big + "\r\n0\r\n\r\n");
         return false;
       },
       -CURLE_FILESIZE_EXCEEDED, 200, ""},
      {"not HTTP",
       [](int fd, TinyServer& s) {
         s.send_all(fd, "garbage\r\n\r\n");
         return false;
       },
       -CURLE_UNSUPPORTED_PROTOCOL, 0, ""},  // libcurl refuses HTTP/0.9
  };
  // A new server and client for each case, so no connection or leftover data passes from one to
  // the next.
  for (const auto& c : cases) {
    TinyServer server(c.reply);
    CurlHttp http;
    HttpEvent e = wait_answer(http, http.get(url_of(server.port())));
    EXPECT_EQ(e.status, c.status) << c.name;
    EXPECT_EQ(e.httpStatus, c.httpStatus) << c.name;
    EXPECT_EQ(e.result, c.body) << c.name;
  }
}

// The file and ftp addresses must be refused by protocol: a file address that was followed would
// return a local file as if the service had sent it.
TEST(CurlHttp, UnreachableAndForbiddenAddressesFail) {
  CurlHttp http;
  const std::pair<std::string, int> cases[] = {
      {url_of(TinyServer::closed_port()), -CURLE_COULDNT_CONNECT},
      {"file:///etc/passwd", -CURLE_UNSUPPORTED_PROTOCOL},
      {"ftp://127.0.0.1:1/x", -CURLE_UNSUPPORTED_PROTOCOL},
      {"not a url", -CURLE_URL_MALFORMAT},
  };
  for (const auto& [url, status] : cases) {
    HttpEvent e = wait_answer(http, http.get(url));
    EXPECT_EQ(e.status, status) << url;
    EXPECT_EQ(e.result, "") << url;
  }
}

TEST(CurlHttp, StalledTransferIsEnded) {
  const std::pair<const char*, TinyServer::Reply> cases[] = {
      {"no answer at all",
       [](int, TinyServer& s) {
         s.hold();
         return false;
       }},
      {"body stops half way",
       [](int fd, TinyServer& s) {
         s.send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<success>");
         s.hold();
         return false;
       }},
  };
  // Short limits keep the test quick. Running into either one gives the same timeout code, so the
  // test does not tell which fired.
  CurlHttp::Options quick;
  quick.lowSpeedSeconds = 1;
  quick.totalTimeoutMs = 3000;
  for (const auto& [name, reply] : cases) {
    TinyServer server(reply);
    CurlHttp http(quick);
    HttpEvent e = wait_answer(http, http.get(url_of(server.port())));
    EXPECT_EQ(e.status, -CURLE_OPERATION_TIMEDOUT) << name;
    // The nine bytes of the second case's unfinished body must not be handed over as a result.
    EXPECT_EQ(e.result, "") << name;
  }
}

TEST(CurlHttp, PollNeverWaitsAndShutdownEndsOpenTransfers) {
  TinyServer server([](int, TinyServer& s) {
    s.hold();
    return false;
  });
  auto http = std::make_unique<CurlHttp>();
  http->get(url_of(server.port()));
  http->get(url_of(server.port()));
  std::vector<HttpEvent> evs;
  for (int i = 0; i < 100; ++i) http->poll(evs);  // a stalled peer must not hold poll()
  EXPECT_TRUE(evs.empty());
  // A request counts as in flight until its event is delivered, so both are still open after the
  // hundred polls.
  EXPECT_EQ(http->inFlight(), 2u);
  // The server still holds both connections here and stops only at the end of the test, so the
  // destructor has to drop them without waiting for the peer.
  http.reset();  // with two transfers still open
}

// A child process whose output is read until it prints `ready` (until it ends when empty).
class Child {
 public:
  // Blocks until the marker is seen or the output ends. If the start failed, output_ stays empty
  // and ready() is false for a real marker.
  Child(std::vector<std::string> args, const std::string& ready) {
    test::Spawned child = test::spawn_tied(args, true);
    pid_ = child.pid;
    out_ = child.out;
    if (pid_ < 0) return;
    test::read_until(out_, output_, [&](const std::string& t) {
      return !ready.empty() && t.find(ready) != std::string::npos;
    });
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
  }
  bool ready(const std::string& marker) const { return output_.find(marker) != std::string::npos; }
  // Waits for the end; true when it exited with 0.
  bool succeeded() {
    int st = 0;
    if (pid_ <= 0 || waitpid(pid_, &st, 0) != pid_) return false;
    // The child is reaped now; clearing the pid keeps the destructor from signalling a number the
    // system may have given to another process.
    pid_ = -1;
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
  }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
};

// A TLS peer with a certificate of its own: refused by default, accepted once trusted.
TEST(CurlHttp, HttpsVerifiesThePeer) {
  // The process id keeps test processes running side by side out of each other's files.
  auto dir = std::filesystem::temp_directory_path() / ("tamzel-tls-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
  Child make({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
              cert, "-days", "2", "-subj", "/CN=localhost", "-addext",
              "subjectAltName=IP:127.0.0.1,DNS:localhost"},
             "");
  if (!make.succeeded()) GTEST_SKIP() << "no openssl tool to make a certificate: " << make.output();

  // s_server is given its port on the command line, so a free number is picked first. Waiting for
  // ACCEPT matters: a connection made too early would be refused, which is a different error from
  // the one expected.
  int port = TinyServer::closed_port();
  Child tls({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", cert,
             "-key", key, "-www"},
            "ACCEPT");
  ASSERT_TRUE(tls.ready("ACCEPT")) << tls.output();

  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/";
  CurlHttp plain;
  EXPECT_EQ(wait_answer(plain, plain.get(url)).status, -CURLE_PEER_FAILED_VERIFICATION);

  // A self-signed certificate is its own issuer, so naming it as the CA file is enough to trust
  // this peer.
  CurlHttp::Options trusted;
  trusted.caFile = cert;
  CurlHttp own(trusted);
  HttpEvent e = wait_answer(own, own.get(url));
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.httpStatus, 200);
  EXPECT_NE(e.result, "");
  std::filesystem::remove_all(dir);
}

}  // namespace
