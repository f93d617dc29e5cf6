// Every kind of damage a disk or a crash does, over every INI file the game keeps: a damaged
// line may cost itself, never a record on another line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>

#include "online/IniFiles.h"
#include "rooms/IniFiles.h"
#include "shell/DayDeal.h"
#include "shell/IniFiles.h"
#include "table/SelfPlay.h"
#include "tests/platform_ini/DamagedIni.h"

using namespace tz;
using namespace tz::test;
namespace fs = std::filesystem;

namespace {

IniLayout game_files() {
  IniLayout all;
  for (auto* part : {&shell_ini_files(), &online_ini_files(), &rooms_ini_files()})
    all.insert(part->begin(), part->end());
  return all;
}

const IniSections& known(const std::string& file) {
  static const IniLayout all = game_files();
  return all.at(file);
}

}  // namespace

// The fixtures are the game's files: every section and key the game keeps, and nothing else.
TEST(DamagedIni, TheFixturesHoldEveryKeyOfEveryFile) {
  IniLayout all = game_files();
  ASSERT_EQ(all.size(), ini_fixtures().size());
  for (auto& f : ini_fixtures()) {
    SCOPED_TRACE(f.file);
    ASSERT_TRUE(all.count(f.file));
    IniSections keys;
    for (auto& [s, kv] : f.values)
      for (auto& [k, v] : kv) keys[s].insert(k);
    EXPECT_EQ(keys, all.at(f.file));
    FileIni::Sections read;
    EXPECT_TRUE(FileIni::parse(f.text(), read, &known(f.file)));
    EXPECT_EQ(read, f.values);
  }
}

// The lists the reader puts keys back by hold every file, section and key a start and a few
// deals, each stored by its score screen, write; the day deals' file is named by date and has no
// fixed sections.
TEST(DamagedIni, EveryKeyTheGameWritesIsListed) {
  MemoryIni ini;
  SelfPlay sp(41, &ini);
  std::string err;
  for (int n = 0; n < 3; ++n) {
    ASSERT_TRUE(sp.playDeal(err)) << err;
    sp.world().enterScreenNow("rThisDealScores");
    for (int f = 0; f < 30; ++f) sp.world().frame(nullptr);
  }
  const IniLayout all = game_files();
  const auto& files = ini.files;
  EXPECT_TRUE(files.count("records.ini") && files.count("MyTime.ini") && files.count("stats.ini"))
      << "the test saw the files";
  for (auto& [file, sections] : files) {
    if (file == kDayDealFile) continue;
    ASSERT_TRUE(all.count(file)) << file;
    for (auto& [section, keys] : sections)
      for (auto& [key, value] : keys)
        EXPECT_TRUE(all.at(file).count(section) && all.at(file).at(section).count(key))
            << file << " [" << section << "] " << key;
  }
}

TEST(DamagedIni, NoUntouchedRecordIsLostToAnyDamage) {
  size_t copies = 0, lost = 0, shown = 0, rescued = 0;
  for (auto& f : ini_fixtures()) {
    const std::string good = f.text();
    for (auto& d : damaged_copies(good)) {
      ++copies;
      FileIni::Sections read, plain, again;
      bool whole = FileIni::parse(d.text, read, &known(f.file));
      auto gone = lost_untouched(good, d, read);
      lost += gone.size();
      rescued += kept_touched(good, d, read);
      if (!gone.empty() && ++shown <= 20)
        ADD_FAILURE() << f.file << ", " << d.what << ": lost " << gone.front();

      // A header damaged so that the file reads otherwise, or a cut inside a line, is told.
      bool harmless = FileIni::parse(d.text, plain) && plain == f.values;
      if ((d.inHeader && !harmless) || d.cutMidLine) {
        EXPECT_FALSE(whole) << f.file << ", " << d.what << ": damage not told";
      }

      // Once written back, the file reads whole and the same: the player is told once.
      std::string written = FileIni::serialise(read);
      EXPECT_TRUE(FileIni::parse(written, again, &known(f.file))) << f.file << ", " << d.what;
      EXPECT_EQ(again, read) << f.file << ", " << d.what;
    }
  }
  std::cout << copies << " damaged copies of " << ini_fixtures().size()
            << " files, untouched records lost: " << lost
            << ", records kept on damaged lines: " << rescued << "\n";
  EXPECT_EQ(lost, 0u);
}

// On disk: the records come back through the store, the next write keeps the damaged bytes
// aside and tells the player, and the file it writes is clean, so nothing is told twice.
TEST(DamagedIni, TheNextWriteKeepsTheDamagedFileAsideAndTellsOnce) {
  const fs::path dir = fs::temp_directory_path() / ("tamzel-damaged-" + std::to_string(::getpid()) +
                                                    "-" + std::to_string(std::random_device{}()));
  auto aside = [&] {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().find(".bad-") != std::string::npos) out.push_back(e.path());
    return out;
  };
  auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  size_t tried = 0, told = 0;
  for (auto& f : ini_fixtures()) {
    const std::string good = f.text();
    const auto copies = damaged_copies(good);
    // Every damage to the headers, and a spread of the rest: each costs two flushed writes.
    for (size_t n = 0; n < copies.size(); ++n) {
      const DamagedIni& d = copies[n];
      if (!(d.inHeader && n % 5 == 0) && n % 97 != 0) continue;
      SCOPED_TRACE(f.file + ", " + d.what);
      ++tried;
      fs::remove_all(dir);
      fs::create_directories(dir);
      std::ofstream(dir / f.file, std::ios::binary) << d.text;
      FileIni::Sections expect;
      bool damaged = !FileIni::parse(d.text, expect, &known(f.file));
      FileIni ini(dir.string());
      ini.know(game_files());

      auto check = [&] {
        ini.open(f.file);
        FileIni::Sections read;
        for (auto& [s, kv] : f.values)
          for (auto& [k, v] : kv)
            if (std::string got = ini.readString(s, k, "\x01"); got != "\x01") read[s][k] = got;
        EXPECT_EQ(lost_untouched(good, d, read), std::vector<std::string>{});
      };
      check();
      auto& [s0, kv0] = *f.values.begin();
      ini.writeString(s0, kv0.begin()->first, kv0.begin()->second);
      ASSERT_TRUE(ini.close()) << ini.takeError();
      std::string notice = ini.takeNotice();
      auto kept = aside();
      if (damaged) {
        ++told;
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(bytes(kept[0]) == d.text) << "the damaged bytes are kept whole";
        EXPECT_NE(notice.find(kept[0].filename().string()), std::string::npos) << notice;
      } else {
        EXPECT_TRUE(kept.empty());
        EXPECT_EQ(notice, "");
      }

      check();
      ini.writeString(s0, kv0.begin()->first, kv0.begin()->second);
      ASSERT_TRUE(ini.close());
      EXPECT_EQ(aside().size(), kept.size());
      EXPECT_EQ(ini.takeNotice(), "");
    }
  }
  fs::remove_all(dir);
  EXPECT_GT(told, tried / 2) << "most of the copies tried are damaged where it shows";
}

// A key the file does not know, one byte from a record no line gives, is that record damaged;
// a key that could be either of two, or a record that is there, is left as it reads.
TEST(DamagedIni, AKeyOneByteFromAMissingRecordIsThatRecord) {
  struct Case {
    const char* what;
    std::string text;
    std::map<std::string, std::string> records;  // "absent" where none is read
    bool whole;
  };
  const std::vector<Case> cases = {
      {"a bit flipped", "[Records]\ngplayec=31\nscores=5\n", {{"gplayed", "31"}}, false},
      {"a byte lost", "[Records]\ngplaed=31\nscores=5\n", {{"gplayed", "31"}}, false},
      {"a byte doubled", "[Records]\nggplayed=31\nscores=5\n", {{"gplayed", "31"}}, false},
      {"a byte added at the end", "[Records]\nscores=5\ngplayedx=31\n", {{"gplayed", "31"}}, false},
      {"the record is there", "[Records]\ngplayed=31\ngplayee=9\n", {{"gplayed", "31"}}, true},
      {"two keys near one record",
       "[Records]\ngplayee=1\ngplayef=2\n",
       {{"gplayed", "absent"}},
       true},
      {"one key near two records",
       "[Friends]\nF0=x\nF02=c\nF03=d\nF04=e\nF05=f\n",
       {{"F00", "absent"}, {"F01", "absent"}},
       true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = c.text[1] == 'F' ? "Friends.ini" : "records.ini";
    FileIni::Sections read;
    EXPECT_EQ(FileIni::parse(c.text, read, &known(file)), c.whole);
    const std::string section = c.text.substr(1, c.text.find(']') - 1);
    for (auto& [k, v] : c.records)
      EXPECT_EQ(read[section].count(k) ? read[section][k] : "absent", v) << k;
  }
}
