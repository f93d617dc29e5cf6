// What the service writes to its log about a player.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support.h"

using namespace tamzel::server;
using namespace tamzel::server::test;

namespace {

// stderr, where the service logs, into a file for the life of the object.
class CapturedStderr {
 public:
  CapturedStderr() : file_(std::tmpfile()) {
    std::fflush(stderr);
    saved_ = dup(fileno(stderr));
    dup2(fileno(file_), fileno(stderr));
  }
  ~CapturedStderr() {
    restore();
    std::fclose(file_);
  }
  std::string text() {
    restore();
    std::rewind(file_);
    std::string s;
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) s.append(buf, n);
    return s;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, fileno(stderr));
    close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_ = -1;
};

TEST(Log, ABoundedWriteNamesThePlayerWithoutThePin) {
  LocalServer s;
  const std::string pin = "ZX9Y8W7V";
  const std::string name = stored("GROW", pin);
  CapturedStderr log;
  ASSERT_EQ(s.service.handle(world({"1000000000", name, "1", "0"})).status, 200);
  const std::string text = log.text();
  EXPECT_NE(text.find("bounded GROW------"), std::string::npos) << text;
  EXPECT_EQ(text.find(pin), std::string::npos) << text;
}

}  // namespace
