#include "open_storage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

using namespace tamzel::server;

// The start line logs the database argument; a password in it must not be.
TEST(DatabaseArgument, PicksTheBackendAndHidesAPassword) {
  struct Case {
    std::string db;
    bool postgres;
    std::string logged;
  };
  const Case cases[] = {
      {"/var/lib/tamzel-server/server.db", false, "/var/lib/tamzel-server/server.db"},
      {"postgres.db", false, "postgres.db"},
      {"postgresql://tamzel@db1:5432/tamzel", true, "postgresql://tamzel@db1:5432/tamzel"},
      {"postgres://tamzel:s3cret@db1:5432/tamzel", true, "postgres://tamzel:***@db1:5432/tamzel"},
      {"postgresql://tamzel:s3cret@[::1]:5432/tamzel", true,
       "postgresql://tamzel:***@[::1]:5432/tamzel"},
      {"postgresql://db1/tamzel?sslmode=require", true, "postgresql://db1/tamzel?sslmode=require"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.db);
    EXPECT_EQ(is_postgres_url(c.db), c.postgres);
    EXPECT_EQ(redacted(c.db), c.logged);
  }
}

TEST(DatabaseArgument, AnUnreachableDatabaseIsAClearError) {
  try {
    open_storage("postgresql://tamzel@127.0.0.1:1/tamzel?connect_timeout=2");
    ADD_FAILURE() << "opened";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("127.0.0.1"), std::string::npos) << e.what();
  }
}

// A mistyped --db must be an error that names the folder, never a tree of folders made.
TEST(DatabaseArgument, AMissingFolderIsAnErrorAndIsNotMade) {
  const auto base =
      std::filesystem::temp_directory_path() / ("tz-nodir-" + std::to_string(::getpid()));
  const auto db = base / "deeper" / "server.db";
  EXPECT_THROW(open_storage(db.string()), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(base));

  // The real program under the journal: the error line carries syslog's error priority.
  const std::string cmd = "JOURNAL_STREAM=8:1 " + std::string(TAMZEL_SERVER_BIN) +
                          " --port 0 --db '" + db.string() + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = pclose(p);
  EXPECT_NE(status, 0) << out;
  EXPECT_NE(out.find("<3>tamzel-server: error: "), std::string::npos) << out;
  EXPECT_NE(out.find((base / "deeper").string()), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(base));
}
