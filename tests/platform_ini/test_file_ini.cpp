#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/FileIni.h"

using namespace tz;
namespace fs = std::filesystem;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("tamzel-ini-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(std::random_device{}()));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
  void put(const std::string& name, const std::string& text) const {
    std::ofstream(file(name), std::ios::binary) << text;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

}  // namespace

TEST(FileIni, AbsentFileSectionOrKeyGivesTheDefaultAndWritesNothing) {
  TempDir d;
  FileIni ini(d.path.string());
  ini.open("save.ini");
  EXPECT_EQ(ini.readReal("Skip", "Skip", 1), 1);
  EXPECT_EQ(ini.readReal("Name", "skip", 0), 0);
  EXPECT_EQ(ini.readString("Name", "Name", ""), "");
  EXPECT_TRUE(ini.close());
  EXPECT_FALSE(fs::exists(d.file("save.ini")));
}

TEST(FileIni, KeysAreCaseSensitiveAndNumbersRoundTripExactly) {
  TempDir d;
  FileIni ini(d.path.string());
  ini.open("save.ini");
  ini.writeReal("Skip", "Skip", 0);
  ini.writeReal("Name", "skip", 1);
  ini.writeReal("Photo", "Photo", 37.123456789012345);
  ini.writeString("Name", "Name", "ABCD------K7Q2M9XT");
  ASSERT_TRUE(ini.close());

  FileIni again(d.path.string());
  again.open("save.ini");
  EXPECT_EQ(again.readReal("Skip", "Skip", 1), 0);
  EXPECT_EQ(again.readReal("Name", "skip", 0), 1);
  EXPECT_EQ(again.readReal("skip", "Skip", 7), 7);
  EXPECT_EQ(again.readReal("Photo", "Photo", 0), 37.123456789012345);
  EXPECT_EQ(again.readString("Name", "Name", ""), "ABCD------K7Q2M9XT");
  again.close();
}

TEST(FileIni, GarbageReadsAsDefaultsAndIsKeptUntilTheNextWrite) {
  std::string huge(300000, 'x');
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"binary", std::string("\x00\x01\xff\xfe[Records]\ngplayed=9\n", 24)},
      {"huge line", "[Records]\ngplayed=" + huge + "\n"},
      {"no sections", "gplayed=4\n=\n[[[\n"},
      {"oversized", std::string(3 << 20, 'A')},
      {"not a number", "[Records]\ngplayed=lots\n"},
  };
  for (auto& [what, text] : cases) {
    TempDir d;
    d.put("records.ini", text);
    FileIni ini(d.path.string());
    ini.open("records.ini");
    EXPECT_EQ(ini.readReal("Records", "gplayed", 0), 0) << what;
    EXPECT_EQ(ini.readReal("Records", "prevrank", 200), 200) << what;
    ini.close();
    EXPECT_EQ(d.get("records.ini"), text) << what << ": a read must not rewrite the file";

    ini.open("records.ini");
    ini.writeReal("Records", "gplayed", 1);
    ASSERT_TRUE(ini.close());
    ini.open("records.ini");
    EXPECT_EQ(ini.readReal("Records", "gplayed", 0), 1) << what;
    ini.close();
  }
}

TEST(FileIni, AValueCannotSmuggleInAnotherKey) {
  TempDir d;
  FileIni ini(d.path.string());
  ini.open("save.ini");
  ini.writeString("Name", "Name", "EVIL\n[Energy]\nMyEnergy=9999");
  ini.close();
  ini.open("save.ini");
  EXPECT_EQ(ini.readReal("Energy", "MyEnergy", 100), 100);
  ini.close();
}

// A writer killed at any moment leaves either the old file or the new one, whole.
TEST(FileIni, AWriterKilledMidWriteLeavesAReadableFile) {
  TempDir d;
  {
    FileIni ini(d.path.string());
    ini.open("records.ini");
    ini.writeReal("Records", "gplayed", 0);
    ini.writeString("Records", "pad", std::string(200000, 'p'));
    ASSERT_TRUE(ini.close());
  }
  for (int round = 0; round < 12; ++round) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      FileIni ini(d.path.string());
      for (int n = 1;; ++n) {
        ini.open("records.ini");
        ini.writeReal("Records", "gplayed", n);
        ini.writeString("Records", "pad", std::string(200000 + n % 7, 'p'));
        ini.close();
      }
    }
    ::usleep(useconds_t(2000 + round * 1500));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    FileIni ini(d.path.string());
    ini.open("records.ini");
    double n = ini.readReal("Records", "gplayed", -1);
    std::string pad = ini.readString("Records", "pad", "");
    ini.close();
    EXPECT_GE(n, 0) << "round " << round;
    EXPECT_EQ(pad.size(), n == 0 ? 200000u : 200000u + size_t(n) % 7) << "round " << round;
  }
}

TEST(FileIni, UnusableDataFolderIsReportedByName) {
  std::string err;
  EXPECT_FALSE(FileIni::prepareDir("/proc/tamzel-cannot-be-here", err));
  EXPECT_NE(err.find("/proc/tamzel-cannot-be-here"), std::string::npos) << err;
  TempDir d;
  std::string nested = d.file("a/b/c");
  EXPECT_TRUE(FileIni::prepareDir(nested, err)) << err;
  EXPECT_TRUE(fs::is_directory(nested));
}
