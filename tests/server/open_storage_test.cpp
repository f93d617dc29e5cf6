#include "open_storage.h"

#include <gtest/gtest.h>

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
        {"postgresql://tamzel:s3cret@[::1]:5432/tamzel", true, "postgresql://tamzel:***@[::1]:5432/tamzel"},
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
