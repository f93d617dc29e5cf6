#include "options.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

using namespace tamzel::server;

// GNU conventions: an unknown flag or a stray word is named, even at the end of the line.
TEST(CommandLine, BadArgumentsAreNamed) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: accepted
  } cases[] = {
      {{"--bogus"}, "unknown flag --bogus"},
      {{"--bogus", "1"}, "unknown flag --bogus"},
      {{"--port", "8090", "positional"}, "unexpected argument 'positional'"},
      {{"--port"}, "missing value for --port"},
      {{"--port", "99999999999999999999"}, "bad --port"},
      {{"--", "stray"}, "unexpected argument 'stray'"},
      {{"--port", "8090", "--"}, ""},
      {{"--port=8090"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::string error;
    bool help = false;
    auto config = parse_args(c.args, error, help);
    if (c.error.empty()) {
      ASSERT_TRUE(config) << error;
      EXPECT_EQ(config->http.port, 8090);
    } else {
      EXPECT_FALSE(config);
      EXPECT_EQ(error, c.error);
    }
  }
}

namespace {
struct Ran {
  int code;
  std::string out;
};
Ran run(const std::string& args) {
  FILE* p = popen((std::string(TAMZEL_SERVER_BIN) + " " + args + " 2>/dev/null").c_str(), "r");
  Ran r{-1, ""};
  if (!p) return r;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) r.out += buf;
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}
}  // namespace

TEST(CommandLine, VersionAndHelpGoToStandardOutputAndABadFlagExitsTwo) {
  const Ran version = run("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("tamzel-server ", 0), 0u) << version.out;
  const Ran help = run("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
  const Ran bad = run("--bogus");
  EXPECT_EQ(bad.code, 2);
  EXPECT_EQ(bad.out, "") << "errors go to standard error";
}
