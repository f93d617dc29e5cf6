// The boot on the real files: a stray byte or an absurd number must cost no record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "online/IniFiles.h"
#include "platform/FileIni.h"
#include "rooms/IniFiles.h"
#include "shell/IniFiles.h"
#include "shell/Persist.h"
#include "tests/support/Scenario.h"

using namespace tz;
using tz::test::Scenario;
namespace fs = std::filesystem;

namespace {

// A game whose INI files are real files in a fresh folder.
struct FileGame {
  fs::path dir = fs::temp_directory_path() / ("tamzel-boot-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(std::random_device{}()));
  FileIni ini{(fs::create_directories(dir), dir.string())};
  Scenario s;
  FileGame() {
    for (auto* files : {&shell_ini_files(), &online_ini_files(), &rooms_ini_files()})
      ini.know(*files);
    s.w().services().ini = &ini;
  }
  ~FileGame() { fs::remove_all(dir); }
  void put(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string read(const std::string& file, const std::string& sec, const std::string& key) {
    ini.open(file);
    std::string v = ini.readString(sec, key, "absent");
    ini.close();
    return v;
  }
  int keptAside() {
    int n = 0;
    for (auto& e : fs::directory_iterator(dir))
      n += e.path().string().find(".bad-") != std::string::npos;
    return n;
  }
};

}  // namespace

TEST(BootOnFiles, OneBadByteInTheRecordsKeepsEveryRecord) {
  FileGame f;
  // todayScore 0: the boot's welcome bonus rewrites records.ini at once.
  f.put("records.ini",
        "[Records]\ngplayed=31\ngotaway=12\ntamziself=19\ntholagiven=44\ntholataken=27\n"
        "scores=12345\ntodayScore=0\nrateCount=3\nnowPressed=1\nprevrank=17\n" +
            std::string(1, '\0'));
  f.put("save.ini", "[Name]\nName=ABCD\nPin=K7Q2\n\f\n[Skip]\nSkip=0\n[Photo]\nPhoto=12.5\n");
  f.s.boot();
  GameState& g = f.s.g();
  EXPECT_EQ(g.gamesplayed, 31);
  EXPECT_EQ(g.gotaway, 12);
  EXPECT_EQ(g.becametamzel, 19);
  EXPECT_EQ(g.tholagivenTotal, 44);
  EXPECT_EQ(g.tholatakenTotal, 27);
  EXPECT_EQ(g.score, 12350);
  EXPECT_EQ(g.todayScore, 5);
  EXPECT_EQ(g.rateCount, 4);  // the welcome screen's rating check counted this start
  EXPECT_EQ(g.now_pressed, 1);
  EXPECT_EQ(g.prevRank, 17);
  EXPECT_EQ(g.name, "ABCD");
  EXPECT_EQ(g.pin, "K7Q2");
  EXPECT_EQ(g.skipName, 0);
  EXPECT_EQ(g.myPhoto, 12.5);

  // What the boot wrote back holds every record, and the damaged bytes were kept aside.
  const std::vector<std::pair<const char*, const char*>> stored = {
      {"gplayed", "31"},    {"gotaway", "12"},   {"tamziself", "19"}, {"tholagiven", "44"},
      {"tholataken", "27"}, {"scores", "12350"}, {"todayScore", "5"}, {"rateCount", "4"},
      {"nowPressed", "1"},  {"prevrank", "17"}};
  for (auto& [k, v] : stored) EXPECT_EQ(f.read("records.ini", "Records", k), v) << k;
  EXPECT_EQ(f.keptAside(), 1);
  std::string notice = f.ini.takeNotice();
  EXPECT_NE(notice.find("records.ini.bad-"), std::string::npos) << notice;

  // A second start reads the clean file: nothing more is kept aside, nothing told.
  f.s.boot();
  EXPECT_EQ(f.s.g().score, 12350);
  EXPECT_EQ(f.keptAside(), 1);
  EXPECT_EQ(f.ini.takeNotice(), "");
}

// A damaged section header, or a key line made to look like one, costs no record: the boot reads
// every record, the next deal's write keeps them all beside the damaged copy kept aside, and a
// damaged day stamp is not taken for a new day that would reset today's score.
TEST(BootOnFiles, ADamagedHeaderCostsNoRecord) {
  const std::string records =
      "gplayed=31\ngotaway=12\nnowPressed=1\nprevrank=17\nrateCount=3\nscores=12345\n"
      "tamziself=19\ntholagiven=44\ntholataken=27\ntodayScore=120\n";
  const std::string time = "[MyTime]\nDayString=112027\n\n";
  struct Case {
    const char* what;
    std::string records, time;
  };
  const std::vector<Case> cases = {
      {"a bit flipped in [Records]", "[Rebords]\n" + records,
       time + "[MyUTCTime]\nUtime=20270101\n"},
      {"a damaged ]", "[Records}\n" + records, time + "[MyUTCTime]\nUtime=20270101\n"},
      {"a key line that begins with [", "[Records]\n[yesterdayScore=85\n" + records,
       time + "[MyUTCTime]\nUtime=20270101\n"},
      {"no header at all", records, time + "[MyUTCTime]\nUtime=20270101\n"},
      {"a bit flipped in [MyUTCTime]", "[Records]\n" + records,
       time + "[MyUTCTimu]\nUtime=20270101\n"},
      {"a lost ] in [MyUTCTime]", "[Records]\n" + records, time + "[MyUTCTime\nUtime=20270101\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileGame f;
    f.put("records.ini", c.records);
    f.put("MyTime.ini", c.time);
    f.s.boot();
    f.s.step(2);  // the welcome screen has compared the day stamps
    GameState& g = f.s.g();
    EXPECT_EQ(g.gamesplayed, 31);
    EXPECT_EQ(g.gotaway, 12);
    EXPECT_EQ(g.becametamzel, 19);
    EXPECT_EQ(g.tholagivenTotal, 44);
    EXPECT_EQ(g.tholatakenTotal, 27);
    EXPECT_EQ(g.score, 12345);
    EXPECT_EQ(g.todayScore, 120);
    EXPECT_EQ(g.prevRank, 17);

    // A deal starts: the counts are written beside what was read.
    ++g.gamesplayed;
    f.ini.open("records.ini");
    write_play_records(f.ini, g);
    ASSERT_TRUE(f.ini.close());
    EXPECT_EQ(f.read("records.ini", "Records", "gplayed"), "32");
    EXPECT_EQ(f.read("records.ini", "Records", "todayScore"), "120");
    EXPECT_EQ(f.read("records.ini", "Records", "prevrank"), "17");
    EXPECT_EQ(f.read("MyTime.ini", "MyUTCTime", "Utime"), "20270101");
    EXPECT_EQ(f.keptAside(), 1);
    std::string notice = f.ini.takeNotice();
    EXPECT_NE(notice.find(".ini.bad-"), std::string::npos) << notice;
    EXPECT_EQ(notice.find("#", notice.find("#") + 1), std::string::npos) << "told once" << notice;

    f.s.boot();
    EXPECT_EQ(f.s.g().todayScore, 120);
    EXPECT_EQ(f.keptAside(), 1);
    EXPECT_EQ(f.ini.takeNotice(), "");
  }
}

TEST(BootOnFiles, AbsurdNumbersAreClampedBeforeTheyReachABoard) {
  FileGame f;
  f.put("records.ini",
        "[Records]\nscores=1e308\ngplayed=-99999\ngotaway=12\ntodayScore=5e300\n"
        "tholagiven=-1e308\n");
  f.put("save.ini", "[Energy]\nMyEnergy=-50\nMaxEnergy=1e200\n");
  f.s.boot();
  GameState& g = f.s.g();
  EXPECT_EQ(g.score, 1e12);
  EXPECT_EQ(g.todayScore, 1e12);
  EXPECT_EQ(g.gamesplayed, 0);
  EXPECT_EQ(g.gotaway, 12);
  EXPECT_EQ(g.tholagivenTotal, 0);
  EXPECT_EQ(g.energy, 0);
  EXPECT_EQ(g.energyMax, 1e12);

  f.s.enter("RecordRoom");
  f.s.step(2);
  auto& c = f.s.drawn();
  EXPECT_TRUE(c.hasText("1000000000000"));
  EXPECT_TRUE(c.hasText("12"));
  for (auto* t : c.texts()) {
    EXPECT_LE(t->text.size(), 40u) << t->text;
    EXPECT_EQ(t->text.find("-9"), std::string::npos) << t->text;
  }
}
