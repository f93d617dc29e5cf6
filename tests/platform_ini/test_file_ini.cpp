/*
 * Tests FileIni against real files in throwaway folders. A test opens a file by name, reads or
 * writes keys and closes it; the result of the close tells whether a write succeeded, and
 * takeError() gives the reason when it did not. Damage is handled in two stages: reading recovers
 * the good lines and leaves the file alone, and the next write moves the old bytes to a ".bad-"
 * copy and leaves a notice for takeNotice(). Many tests therefore go through open, read, close,
 * write and close again, since a value held in memory proves nothing about the disk. The rest call
 * the static parse, serialise and prepareDir directly.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <tuple>

#include "platform/FileIni.h"

using namespace tz;
namespace fs = std::filesystem;

namespace {

// A folder that belongs to one test and is removed with all it holds when the object goes out of
// scope. Pass it by reference, because a copy's destructor would delete the folder while the
// original still uses it.
struct TempDir {
  fs::path path;
  TempDir() {
    // The process id separates test programs running side by side, and the random number separates
    // two folders alive in one test, as in the placed file test below.
    path = fs::temp_directory_path() / ("tamzel-ini-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(std::random_device{}()));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const std::string& name) const { return (path / name).string(); }
  // Binary mode writes NUL and CR bytes exactly as given. The stream is a temporary, so it is
  // flushed and closed by the end of the statement and the text can be read straight after.
  void put(const std::string& name, const std::string& text) const {
    std::ofstream(file(name), std::ios::binary) << text;
  }
  // A file that cannot be opened gives an empty string, not an error.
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
  // The two defaults differ, so a reader that answered a fixed number for absent keys would fail
  // one of these lines.
  EXPECT_EQ(ini.readReal("Skip", "Skip", 1), 1);
  EXPECT_EQ(ini.readReal("Name", "skip", 0), 0);
  EXPECT_EQ(ini.readString("Name", "Name", ""), "");
  // A close with nothing written succeeds, and it must not leave an empty file behind.
  EXPECT_TRUE(ini.close());
  EXPECT_FALSE(fs::exists(d.file("save.ini")));
}

TEST(FileIni, KeysAreCaseSensitiveAndNumbersRoundTripExactly) {
  TempDir d;
  FileIni ini(d.path.string());
  ini.open("save.ini");
  ini.writeReal("Skip", "Skip", 0);
  ini.writeReal("Name", "skip", 1);
  // The later comparison is exact, so the stored text needs enough digits to rebuild the same
  // double; 37.1235 would fail.
  ini.writeReal("Photo", "Photo", 37.123456789012345);
  ini.writeString("Name", "Name", "ABCD------K7Q2M9XT");
  ASSERT_TRUE(ini.close());

  // A second object has none of the first one's memory, so what it reads must come from the disk.
  FileIni again(d.path.string());
  again.open("save.ini");
  EXPECT_EQ(again.readReal("Skip", "Skip", 1), 0);
  EXPECT_EQ(again.readReal("Name", "skip", 0), 1);
  // The section differs from the stored one only in the case of its first letter, so the default 7
  // comes back.
  EXPECT_EQ(again.readReal("skip", "Skip", 7), 7);
  EXPECT_EQ(again.readReal("Photo", "Photo", 0), 37.123456789012345);
  EXPECT_EQ(again.readString("Name", "Name", ""), "ABCD------K7Q2M9XT");
  again.close();
}

TEST(FileIni, AValueThatIsNotANumberReadsAsTheDefault) {
  TempDir d;
  // Common number parsers accept "nan" as a number, yet here it must give the default like "lots"
  // and "yes". Blanks around a real number are no fault: " 1 " reads as 1.
  d.put("save.ini", "[Energy]\nMyEnergy=lots\n[Skip]\nSkip=yes\n[Photo]\nPhoto=nan\nclick= 1 \n");
  FileIni ini(d.path.string());
  ini.open("save.ini");
  EXPECT_EQ(ini.readReal("Energy", "MyEnergy", 100), 100);
  EXPECT_EQ(ini.readReal("Skip", "Skip", 1), 1);
  EXPECT_EQ(ini.readReal("Photo", "Photo", 12), 12);
  EXPECT_EQ(ini.readReal("Photo", "click", 0), 1);
  EXPECT_EQ(ini.readString("Energy", "MyEnergy", ""), "lots");  // the text itself stays
  ini.close();
}

// Lists the copies whose names begin with the file's name and ".bad-"; rfind with position 0 is a
// prefix test. The directory order is unspecified, so callers check that there is exactly one
// before using the first.
std::vector<fs::path> kept_aside(const TempDir& d, const std::string& name) {
  std::vector<fs::path> out;
  for (auto& e : fs::directory_iterator(d.path))
    if (e.path().filename().string().rfind(name + ".bad-", 0) == 0) out.push_back(e.path());
  return out;
}

// Every readable key of a damaged file survives reading and the next write; the file itself is
// kept aside, byte for byte, before it is replaced, and the player hears of it once.
TEST(FileIni, EveryReadableLineSurvivesAndADamagedFileIsKeptAside) {
  // Ends in a newline so that damage appended to it starts on a line of its own. The text in
  // `more` mostly follows the damage and proves that the reader carries on past it.
  const std::string good = "[Records]\ngplayed=9\ntholagiven=4\nscores=12345\n";
  const std::string more = "[Energy]\nMyEnergy=40\n";
  using Keys = std::vector<std::tuple<std::string, std::string, std::string>>;
  const Keys all = {{"Records", "gplayed", "9"},
                    {"Records", "tholagiven", "4"},
                    {"Records", "scores", "12345"},
                    {"Energy", "MyEnergy", "40"}};
  // The first three keys only, for the one case whose text has no [Energy] section.
  const Keys records(all.begin(), all.begin() + 3);
  // The keys in `survive` must read the same before and after the rewrite; `damaged` decides
  // whether a copy and a notice are expected.
  struct Case {
    const char* what;
    std::string text;
    Keys survive;
    bool damaged;
  };
  // Damage means a line the reader had to give up. A byte order mark, CRLF line ends, a huge
  // comment and a value that is no number lose nothing, so they expect no copy. After an unclosed
  // "[Friends" the key F00 has no section to belong to, while the [Energy] section further on must
  // be read again. The binary head gives its length, 5, because its first byte is NUL and a plain
  // literal would end there.
  const std::vector<Case> cases = {
      {"trailing NUL", good + more + std::string(1, '\0'), all, true},
      {"form feed line", "[Records]\ngplayed=9\n\f\ntholagiven=4\nscores=12345\n" + more, all,
       true},
      {"form feed in a key", good + "todayScore=1\f2\n" + more, all, true},
      {"one bad line",
       "[Records]\ngplayed=9\nnot a key at all\ntholagiven=4\nscores=12345\n" + more, all, true},
      {"CRLF and a BOM",
       "\xEF\xBB\xBF[Records]\r\ngplayed=9\r\ntholagiven=4\r\nscores=12345\r\n" + more, all, false},
      {"1.1 MB comment", good + ";" + std::string(1100000, 'c') + "\n" + more, all, false},
      {"1.1 MB value", good + "pad=" + std::string(1100000, 'p') + "\n" + more, all, true},
      {"50 MB file", good + std::string(50 << 20, 'x') + "\n" + more, all, true},
      {"unclosed section", good + "[Friends\nF00=lost\n" + more, all, true},
      {"unclosed section at the end", good + more + "[Records", all, true},
      {"over-long section", good + "[" + std::string(300000, 's') + "]\nF00=lost\n" + more, all,
       true},
      {"binary head", std::string("\x00\x01\xff\xfe\n", 5) + good, records, true},
      {"not a number", good + "rateCount=lots\n" + more, all, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    d.put("records.ini", c.text);
    FileIni ini(d.path.string());
    ini.open("records.ini");
    for (auto& [s, k, v] : c.survive) EXPECT_EQ(ini.readString(s, k, "absent"), v) << k;
    // Only two cases contain F00, both under a broken header, and it must not be filed under
    // Friends as if the header had been whole.
    EXPECT_EQ(ini.readString("Friends", "F00", "absent"), "absent");
    ini.close();
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts on a failure, up to 50
    // MB here.
    EXPECT_TRUE(d.get("records.ini") == c.text) << "a read must not rewrite the file";
    EXPECT_TRUE(kept_aside(d, "records.ini").empty());

    ini.open("records.ini");
    // The write is what makes the store replace the file, and so what triggers the copy.
    ini.writeReal("Records", "todayScore", 5);
    ASSERT_TRUE(ini.close()) << ini.takeError();
    auto aside = kept_aside(d, "records.ini");
    // Taken before the second write, so that an empty notice later shows nothing new was told.
    std::string notice = ini.takeNotice();
    if (c.damaged) {
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_TRUE(d.get(aside[0].filename().string()) == c.text) << "the old bytes are kept whole";
      EXPECT_NE(notice.find(aside[0].filename().string()), std::string::npos) << notice;
    } else {
      EXPECT_TRUE(aside.empty());
      EXPECT_EQ(notice, "");
    }

    // The rewritten file is clean: another write neither keeps a copy nor tells again.
    ini.open("records.ini");
    for (auto& [s, k, v] : c.survive) EXPECT_EQ(ini.readString(s, k, "absent"), v) << k;
    EXPECT_EQ(ini.readReal("Records", "todayScore", 0), 5);
    ini.writeReal("Records", "todayScore", 6);
    ASSERT_TRUE(ini.close());
    // The first copy is still in the folder, so the count must stay the same rather than fall to
    // zero.
    EXPECT_EQ(kept_aside(d, "records.ini").size(), aside.size());
    EXPECT_EQ(ini.takeNotice(), "");
  }
}

TEST(FileIni, AFileThatCannotBeReadIsNotReplacedBlindly) {
  TempDir d;
  // A folder under the file's name fails to read even for root, whom permission bits would not
  // stop.
  fs::create_directory(d.file("save.ini"));  // exists, but no file we can read
  FileIni ini(d.path.string());
  ini.open("save.ini");
  EXPECT_EQ(ini.readString("Name", "Name", "absent"), "absent");
  ini.writeString("Name", "Name", "ABCD");
  // The store could not learn what is there, so it must refuse the write instead of dropping the
  // unknown contents.
  EXPECT_FALSE(ini.close());
  EXPECT_NE(ini.takeError(), "");
  EXPECT_TRUE(fs::is_directory(d.file("save.ini")));
}

// Whatever the game writes reads back as written, after the writer's cleaning.
TEST(FileIni, EveryValueWrittenReadsBackTheSame) {
  // Every byte from 0 to 31, then 0x7F. Placed between A and B, only the tab survives, giving
  // "A\tB".
  std::string controls;
  for (int ch = 0; ch < 32; ++ch) controls += char(ch);
  controls += "\x7f";
  // Twice the line limit, so the writer has to cut it. The two-byte character replaces two bytes
  // and leaves the length unchanged.
  std::string longest(FileIni::kMaxLine * 2, 'v');
  longest.replace(FileIni::kMaxLine - 12, 2, "\xC3\xA9");  // an é where the cut falls
  // Each pair is the text written and the text expected back. Outer blanks, lone quotes and the
  // format's own signs must survive; line breaks go, which joins the last but one case into a
  // single line.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"A" + controls + "B", "A\tB"},
      {"  two spaces each side  ", "  two spaces each side  "},
      {"\tTAB", "\tTAB"},
      {" ", " "},
      {"\"quoted\"", "\"quoted\""},
      {"\"", "\""},
      {"a=b;c#d[e]", "a=b;c#d[e]"},
      {"\xC3\x89l\xC3\xA8ve", "\xC3\x89l\xC3\xA8ve"},
      {"line\r\n[Energy]\nMyEnergy=9999", "line[Energy]MyEnergy=9999"},
      {"", ""},
  };
  TempDir d;
  FileIni ini(d.path.string());
  for (auto& [written, expect] : cases) {
    ini.open("newver.ini");
    ini.writeString("Data", "vertest", written);
    // The cleaning must show at once, or the game would see one value now and another after a
    // restart.
    EXPECT_EQ(ini.readString("Data", "vertest", "absent"), expect) << "before the close";
    ASSERT_TRUE(ini.close());
    ini.open("newver.ini");
    EXPECT_EQ(ini.readString("Data", "vertest", "absent"), expect);
    // One case carries a MyEnergy line inside its value. Had its line breaks been kept, this would
    // read 9999 instead of the default.
    EXPECT_EQ(ini.readReal("Energy", "MyEnergy", 100), 100);
    ini.close();
  }
  ini.open("newver.ini");
  ini.writeString("Data", "vertest", longest);
  std::string cut = ini.readString("Data", "vertest", "");
  ASSERT_TRUE(ini.close());
  EXPECT_LT(cut.size(), FileIni::kMaxLine);
  // The cut text must be a plain prefix of what was written, with nothing changed or added.
  EXPECT_EQ(longest.compare(0, cut.size(), cut), 0);
  // 0xC3 is the first of the character's two bytes, so it would come last if the cut fell between
  // them.
  EXPECT_NE(static_cast<unsigned char>(cut.back()), 0xC3u) << "no half character";
  ini.open("newver.ini");
  EXPECT_EQ(ini.readString("Data", "vertest", ""), cut);
  ini.close();
  // Each write replaced the file left by the one before, so a value misread as damage would have
  // left a copy.
  EXPECT_TRUE(kept_aside(d, "newver.ini").empty());
  EXPECT_EQ(ini.takeNotice(), "");
}

// Reading, writing and reading again gives what the first read gave, for any text.
TEST(FileIni, ReadWriteReadIsStable) {
  // Broken headers, repeated sections, empty names and odd quotes. The test does not fix what the
  // first parse makes of them, only that it stays the same from then on.
  std::vector<std::string> texts = {
      "[Recor\nds]\ngplayed=1\n",
      "[Records\n]\nx=1\n[Records]\ny=2",
      "[ a ]\n k = v \n[a]\nk=w\n[]\n=\nk2=\"\"\"\n",
      "k=v\n[s]]\nk= \" a \" \n[[s]\n#c=1\n;d=2\n",
      "[s]\nk=\"\"a\"\"\nq=\"\nempty=\n",
  };
  // The fixed seed gives the same 3000 texts on every run. They are 0 to 39 characters long and
  // drawn mostly from signs the format gives meaning to, so odd combinations come up often.
  std::mt19937 rng(7);
  const std::string alphabet = "[]=\"; #\t\r\n\fab ";
  for (int i = 0; i < 3000; ++i) {
    std::string t(rng() % 40, ' ');
    for (auto& ch : t) ch = alphabet[rng() % alphabet.size()];
    texts.push_back(t);
  }
  for (auto& t : texts) {
    FileIni::Sections once, twice;
    FileIni::parse(t, once);
    std::string written = FileIni::serialise(once);
    EXPECT_TRUE(FileIni::parse(written, twice)) << "what we write reads whole";
    EXPECT_EQ(once, twice) << "text: " << t;
    // Writing the second result gives the same bytes, so repeated saves do not drift.
    EXPECT_EQ(FileIni::serialise(twice), written);
  }
}

TEST(FileIni, AValueCannotSmuggleInAnotherKey) {
  TempDir d;
  FileIni ini(d.path.string());
  ini.open("save.ini");
  // With the line breaks kept, the file would gain an [Energy] section holding 9999, and the read
  // below would not give its default.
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
    // Starts from a whole file with count 0, so a child killed before its first write still leaves
    // something valid to read.
    FileIni ini(d.path.string());
    ini.open("records.ini");
    ini.writeReal("Records", "gplayed", 0);
    ini.writeString("Records", "pad", std::string(200000, 'p'));
    ASSERT_TRUE(ini.close());
  }
  for (int round = 0; round < 12; ++round) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child loops until it is killed and never returns into the test, so it neither reports
    // results nor runs the destructor that would delete the shared folder.
    if (pid == 0) {
      FileIni ini(d.path.string());
      for (int n = 1;; ++n) {
        ini.open("records.ini");
        ini.writeReal("Records", "gplayed", n);
        // The length follows the count, so a mix of two writes shows as a mismatch: count 9 goes
        // with 200000 + 2 bytes.
        ini.writeString("Records", "pad", std::string(200000 + n % 7, 'p'));
        ini.close();
      }
    }
    ::usleep(useconds_t(2000 + round * 1500));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    FileIni ini(d.path.string());
    ini.open("records.ini");
    // The default -1 can only mean that the record was lost. Each child counts from 1 again, so
    // the number may drop between rounds and only its match with the pad is checked.
    double n = ini.readReal("Records", "gplayed", -1);
    std::string pad = ini.readString("Records", "pad", "");
    ini.close();
    EXPECT_GE(n, 0) << "round " << round;
    EXPECT_EQ(pad.size(), n == 0 ? 200000u : 200000u + size_t(n) % 7) << "round " << round;
  }
}

TEST(FileIni, UnusableDataFolderIsReportedByName) {
  std::string err;
  // Folders cannot be created under /proc, even by root, so this fails for whoever runs the test.
  EXPECT_FALSE(FileIni::prepareDir("/proc/tamzel-cannot-be-here", err));
  EXPECT_NE(err.find("/proc/tamzel-cannot-be-here"), std::string::npos) << err;
  TempDir d;
  // None of the three levels exists yet, so the parents have to be made as well.
  std::string nested = d.file("a/b/c");
  EXPECT_TRUE(FileIni::prepareDir(nested, err)) << err;
  EXPECT_TRUE(fs::is_directory(nested));
}

// A file placed in another folder (the settings under $XDG_CONFIG_HOME) is read, written and
// kept aside there; the copy an older version left in the data folder moves once and never
// over a newer one.
TEST(FileIni, APlacedFileMovesOnceAndLivesInItsOwnFolder) {
  TempDir data, config;
  data.put("settings.ini", "[Table]\nSpeed=Fast\n");
  data.put("records.ini", "[Records]\ngplayed=3\n");
  {
    FileIni ini(data.path.string());
    std::string err;
    // Called before the file is opened, so the reads and writes that follow already go to the new
    // folder.
    ASSERT_TRUE(ini.place("settings.ini", config.path.string(), err)) << err;
    EXPECT_FALSE(fs::exists(data.file("settings.ini")));
    EXPECT_EQ(config.get("settings.ini"), "[Table]\nSpeed=Fast\n");
    ini.open("settings.ini");
    EXPECT_EQ(ini.readString("Table", "Speed", ""), "Fast");
    ini.writeString("Table", "Speed", "Slow");
    EXPECT_TRUE(ini.close());
    EXPECT_NE(config.get("settings.ini").find("Speed=Slow"), std::string::npos);
    ini.open("records.ini");
    EXPECT_EQ(ini.readReal("Records", "gplayed", 0), 3) << "the other files stay where they were";
    ini.close();
    // Damage in the placed file is kept aside beside it.
    config.put("settings.ini", "[Table]\nSpeed=Fast\n\x01junk\n");
    ini.open("settings.ini");
    // Opening alone keeps nothing aside; this write forces the damaged file to be replaced.
    ini.writeString("Table", "Keys", "1");
    EXPECT_TRUE(ini.close());
    bool aside = false;
    for (auto& e : fs::directory_iterator(config.path))
      aside |= e.path().filename().string().rfind("settings.ini.bad-", 0) == 0;
    EXPECT_TRUE(aside);
  }
  // An old copy turning up again does not replace what the player chose since.
  data.put("settings.ini", "[Table]\nSpeed=Normal\n");
  FileIni again(data.path.string());
  std::string err;
  ASSERT_TRUE(again.place("settings.ini", config.path.string(), err)) << err;
  again.open("settings.ini");
  // "Fast" was recovered from the damaged file in the config folder. "Normal" would mean that the
  // old copy had won.
  EXPECT_EQ(again.readString("Table", "Speed", ""), "Fast");
  again.close();
}
