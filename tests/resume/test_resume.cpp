// A game killed or closed mid-deal deals the same table again on its next start: the real
// binary, headless, its player's keys from an input script, killed at points of a seeded deal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "table/DealKeeper.h"
#include "tests/support/Child.h"

namespace fs = std::filesystem;

namespace {

const std::string bin = TAMZEL_BIN;
const char* kSeed = "3";       // a deal the player gets away from, so every count moves
constexpr int kEvery = 12;     // the keys choose a card and play it every 12 frames of the deal
constexpr int kDeal = 5000;    // frames of the deal the keys play in (it ends before)
constexpr int kByMenu = 251;   // the release on "Other Players" that opens the table
constexpr int kByResume = 31;  // the release on "Resume"

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void spit(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

size_t lines_in(const fs::path& p) {
  std::string s = slurp(p);
  return size_t(std::count(s.begin(), s.end(), '\n'));
}

// A key of an INI file as text, "" when absent.
std::string ini_value(const fs::path& p, const std::string& key) {
  std::istringstream in(slurp(p));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

// The road to the table: Welcome's Continue, Your Scores' Continue, Play, the opponents. Then
// the player's keys from the frame the table opened: a card by its number, then Enter.
std::string script(const std::string& road, int tableAt) {
  std::string s = road;
  int n = 0;
  for (int k = kEvery; k < kDeal; k += kEvery, ++n)
    s += std::to_string(tableAt + k) + " key " + std::to_string(n % 10) + "\n" +
         std::to_string(tableAt + k + 1) + " key Enter\n";
  return s;
}
const std::string kRoad =
    "30 press 512 576\n31 release 512 576\n90 press 512 616\n91 release 512 616\n"
    "150 press 512 315\n151 release 512 315\n250 press 512 416\n251 release 512 416\n";
const std::string kResume = "30 press 712 566\n31 release 712 566\n";
const std::string kNewDeal = "30 press 312 566\n31 release 312 566\n";
const std::string kContinueAt30 = "30 press 512 576\n31 release 512 576\n";
const std::string kContinueAt60 = "60 press 512 576\n61 release 512 576\n";

// One run of the game. It dies with the test: the kernel kills it when the test goes, and
// every way out of the test kills it too.
class Game {
 public:
  // Seeded with kSeed, or from the system with `seeded` false, as a player's game is.
  Game(const fs::path& dir, const std::string& input, long frames, const fs::path& record = {},
       bool seeded = true) {
    std::vector<std::string> args = {bin, "--headless", "--offline", "--data-dir", dir.string()};
    args.insert(args.end(),
                {"--frames", std::to_string(frames), "--input", (dir / "../input.txt").string()});
    if (seeded) args.insert(args.end(), {"--seed", kSeed});
    spit(dir / "../input.txt", input);
    if (!record.empty()) args.insert(args.end(), {"--record", record.string()});
    out_ = dir / "../out.txt";
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = tz::test::fork_tied();
    if (pid_ == 0) {
      int fd = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::execv(bin.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~Game() { stop(SIGKILL); }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Waits for the end of the run; its exit code, -1 when a signal ended it.
  int wait() {
    int st = 0;
    if (pid_ > 0 && ::waitpid(pid_, &st, 0) == pid_) pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  bool running() {
    int st = 0;
    if (pid_ > 0 && ::waitpid(pid_, &st, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }
  void stop(int sig) {
    if (pid_ <= 0) return;
    ::kill(pid_, sig);
    wait();
  }
  // What it printed.
  std::string said() const { return slurp(out_); }

 private:
  pid_t pid_ = -1;
  fs::path out_;
};

// A data folder of its own, with the keys on and the table at its fast speed (shorter runs).
struct Folder {
  Folder() {
    root = fs::temp_directory_path() / ("tamzel-resume-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(std::random_device{}()));
    fs::create_directories(root / "data");
    spit(data() / "settings.ini", "[Table]\nKeys=1\nSpeed=Fast\n");
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path data() const { return root / "data"; }
  fs::path file(const std::string& name) const { return data() / name; }
  // The damaged copies kept aside.
  std::vector<fs::path> aside() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(data()))
      if (e.path().filename().string().rfind("deal.txt.bad-", 0) == 0) out.push_back(e.path());
    return out;
  }
  fs::path root;
};

// The seeded deal played through without a kill: its record, counts and energy.
struct Outcome {
  std::string record, played, away, lost, energy;
};
Outcome outcome_of(const Folder& f, const fs::path& record) {
  fs::path rec = f.file("records.ini"), save = f.file("save.ini");
  return {slurp(record), ini_value(rec, "gplayed"), ini_value(rec, "gotaway"),
          ini_value(rec, "tamziself"), ini_value(save, "MyEnergy")};
}
const Outcome& reference() {
  static const Outcome o = [] {
    Folder f;
    Game g(f.data(), script(kRoad, kByMenu), kByMenu + kDeal + 100, f.root / "ref.jsonl");
    EXPECT_EQ(g.wait(), 0) << g.said();
    return outcome_of(f, f.root / "ref.jsonl");
  }();
  return o;
}

std::vector<std::string> record_lines(const std::string& record) {
  std::vector<std::string> out;
  std::istringstream in(record);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Where to stop the first run: after this many lines of the deal record.
struct StopPoint {
  const char* name;
  int signal;
  std::function<size_t(const std::vector<std::string>&)> after;
  // Where the resumed run is stopped again, when it is.
  std::function<size_t(const std::vector<std::string>&)> andAfter = nullptr;
};

size_t after_first(const std::vector<std::string>& lines, size_t from, const std::string& has) {
  for (size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(has) != std::string::npos) return i + 1;
  return 0;
}

const StopPoint kStops[] = {
    {"EarlyTheAceJustPlayed", SIGKILL, [](auto&) { return size_t(2); }},
    {"MidDeal", SIGKILL, [](auto& l) { return l.size() / 2; }},
    {"JustAfterAMoveOfThePlayer", SIGKILL,
     [](auto& l) { return after_first(l, l.size() / 3, "\"seat\":1,\"card\""); }},
    {"WhileACardFlies", SIGKILL,
     [](auto& l) { return after_first(l, 2 * l.size() / 3, "\"seat\":3,\"card\""); }},
    {"LateAfterThePlayerGotAway", SIGKILL,
     [](auto& l) {
       size_t away = 0;
       for (size_t i = 0; i < l.size() && !away; ++i)
         if (l[i].find("\"ev\":\"away\"") != std::string::npos &&
             l[i].find("\"seat\":1}") != std::string::npos)
           away = i + 1;
       return away ? away + 3 : 0;
     }},
    {"ClosedMidDeal", SIGTERM, [](auto& l) { return l.size() / 2; }},
    {"KilledAgainAfterResuming", SIGKILL, [](auto& l) { return l.size() / 3; },
     [](auto& l) { return 2 * l.size() / 3; }},
};

// Runs the game until its deal record has `lines` lines, then sends it the signal.
void stop_after(Game& g, const fs::path& record, size_t lines, int signal) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (lines_in(record) < lines && g.running() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  ASSERT_TRUE(g.running()) << "the run ended before its stop\n" << g.said();
  g.stop(signal);
}

void PrintTo(const StopPoint& p, std::ostream* os) {
  *os << p.name;
}

class ResumeAfter : public testing::TestWithParam<StopPoint> {};

TEST_P(ResumeAfter, TheResumedDealIsTheDealPlayedWithoutTheStop) {
  const Outcome& ref = reference();
  const std::vector<std::string> lines = record_lines(ref.record);
  ASSERT_GT(lines.size(), 20u);
  ASSERT_NE(lines.back().find("\"ev\":\"end\""), std::string::npos) << "the deal must end";
  const size_t stopAt = GetParam().after(lines);
  ASSERT_GT(stopAt, 0u);
  ASSERT_LT(stopAt + 1, lines.size()) << "the stop must come before the end";
  // The kind of line the first run stops after.
  if (std::string(GetParam().name) == "JustAfterAMoveOfThePlayer") {
    ASSERT_NE(lines[stopAt - 1].find("\"seat\":1,"), std::string::npos) << lines[stopAt - 1];
  }

  Folder f;
  {
    Game first(f.data(), script(kRoad, kByMenu), kByMenu + kDeal + 100, f.root / "first.jsonl");
    stop_after(first, f.root / "first.jsonl", stopAt, GetParam().signal);
  }
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(fs::exists(f.file("deal.txt"))) << "the deal was not kept";
  if (GetParam().andAfter) {
    // The resumed run's record holds the deal from its start, played again.
    Game second(f.data(), script(kResume, kByResume), kByResume + kDeal + 100,
                f.root / "second.jsonl", false);
    stop_after(second, f.root / "second.jsonl", GetParam().andAfter(lines), SIGKILL);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(fs::exists(f.file("deal.txt")));
  }

  // The deal's cards come from the file, not from the second run's own random source.
  Game again(f.data(), script(kResume, kByResume), kByResume + kDeal + 100, f.root / "again.jsonl",
             false);
  ASSERT_EQ(again.wait(), 0) << again.said();
  EXPECT_EQ(slurp(f.root / "again.jsonl"), ref.record);
  // Counted once, paid once.
  const Outcome now = outcome_of(f, f.root / "again.jsonl");
  EXPECT_EQ(now.played, ref.played);
  EXPECT_EQ(now.away, ref.away);
  EXPECT_EQ(now.lost, ref.lost);
  EXPECT_EQ(now.energy, ref.energy);
  // Over: not offered again.
  EXPECT_FALSE(fs::exists(f.file("deal.txt")));
  EXPECT_TRUE(f.aside().empty());
}

INSTANTIATE_TEST_SUITE_P(Stops, ResumeAfter, testing::ValuesIn(kStops),
                         [](const testing::TestParamInfo<StopPoint>& i) { return i.param.name; });

// The screen a short run ends on, as the game reports it.
std::string ended_on(Game& g) {
  EXPECT_EQ(g.wait(), 0) << g.said();
  std::string s = g.said();
  size_t at = s.rfind("screen ");
  return at == std::string::npos ? s : s.substr(at + 7, s.find('\n', at) - at - 7);
}

// A deal closed after 300 frames of the table, kept in the folder.
void keep_a_deal(const Folder& f) {
  Game g(f.data(), script(kRoad, kByMenu), kByMenu + 300);
  ASSERT_EQ(g.wait(), 0) << g.said();
  ASSERT_TRUE(fs::exists(f.file("deal.txt")));
}

// A kept deal, then its file changed by `edit`.
std::function<void(const Folder&)> kept_then(std::function<void(std::string&)> edit) {
  return [edit](const Folder& f) {
    keep_a_deal(f);
    std::string s = slurp(f.file("deal.txt"));
    edit(s);
    spit(f.file("deal.txt"), s);
  };
}

// The kept deal's last input moved to `step` (live frames) and `frame` (all frames), the file
// closed again with a check that holds: damage its check cannot see.
std::function<void(const Folder&)> last_input_at(uint64_t step, uint64_t frame) {
  return kept_then([step, frame](std::string& s) {
    size_t check = s.rfind("check ");
    size_t last = s.rfind("\nin ", check) + 1;
    std::istringstream in(s.substr(last, check - last));
    std::string word, oldStep, oldFrame, rest;
    in >> word >> oldStep >> oldFrame;
    std::getline(in, rest);
    std::string body = s.substr(0, last) + "in " + std::to_string(step) + " " +
                       std::to_string(frame) + rest + "\n";
    uint64_t h = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (unsigned char ch : body) h = (h ^ ch) * 1099511628211ull;
    char sum[17];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(h));
    s = body + "check " + sum + "\n";
  });
}
constexpr uint64_t kDay = tz::DealKeeper::kMaxFrames;

struct Start {
  const char* name;
  std::function<void(const Folder&)> before;
  bool offered, damaged;
};

const Start kStarts[] = {
    {"AKeptDeal", keep_a_deal, true, false},
    {"OneByteChanged", kept_then([](std::string& s) { s[s.size() / 2] ^= 0x04; }), false, true},
    {"OneByteMore", kept_then([](std::string& s) { s.insert(s.size() / 3, "7"); }), false, true},
    {"CutShort", kept_then([](std::string& s) { s.resize(s.size() - 20); }), false, true},
    {"Empty", kept_then([](std::string& s) { s.clear(); }), false, true},
    {"ALastInputAtStepTenToTheTwelve", last_input_at(1000000000000, 1000000000000), false, true},
    {"ALastInputPastADay", last_input_at(kDay + 1, kDay + 1), false, true},
    {"AMessageHeldPastADay", last_input_at(300, kDay + 1), false, true},
    {"ALastInputADayIn", last_input_at(kDay, kDay), true, false},
    {"ADealPlayedOut",
     [](const Folder& f) {
       Game g(f.data(), script(kRoad, kByMenu), kByMenu + kDeal + 100);
       ASSERT_EQ(g.wait(), 0) << g.said();
     },
     false, false},
    {"ADealGivenUp",
     [](const Folder& f) {
       // Esc asks to quit at the table; Yes gives the deal up.
       Game g(f.data(), kRoad + "400 key Escape\n420 press 743 476\n421 release 743 476\n", 500);
       EXPECT_EQ(ended_on(g), "rResult");
     },
     false, false},
};

void PrintTo(const Start& p, std::ostream* os) {
  *os << p.name;
}

class NextStart : public testing::TestWithParam<Start> {};

TEST_P(NextStart, OffersOnlyADealThatReadsBackWhole) {
  Folder f;
  GetParam().before(f);
  if (HasFatalFailure()) return;
  const std::string bytes = slurp(f.file("deal.txt"));
  // Welcome's Continue answers only where no deal is offered over it.
  Game g(f.data(), kContinueAt30, 60);
  EXPECT_EQ(ended_on(g), GetParam().offered ? "rPhotoMenu" : "rYesterdayScore");
  EXPECT_EQ(fs::exists(f.file("deal.txt")), GetParam().offered);
  auto aside = f.aside();
  if (GetParam().damaged) {
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(slurp(aside[0]), bytes) << "the damaged file is kept as it was";
    EXPECT_NE(g.said().find("The unfinished deal could not be read"), std::string::npos)
        << g.said();
  } else {
    EXPECT_TRUE(aside.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, NextStart, testing::ValuesIn(kStarts),
                         [](const testing::TestParamInfo<Start>& i) { return i.param.name; });

// A deal left a day at the player's turn is still a deal: Resume plays it again up to its last
// input and the table goes on live.
TEST(Resume, ADayLongDealPlaysAgainUpToItsLastInput) {
  Folder f;
  last_input_at(kDay, kDay)(f);
  if (HasFatalFailure()) return;
  Game g(f.data(), kResume, 60);
  EXPECT_EQ(ended_on(g), "room0");
  const std::string said = g.said();
  const size_t at = said.find(" frames headless");
  ASSERT_NE(at, std::string::npos) << said;
  EXPECT_GT(std::stoull(said.substr(said.rfind(' ', at - 1) + 1)), kDay) << said;
  EXPECT_TRUE(fs::exists(f.file("deal.txt")));
  EXPECT_TRUE(f.aside().empty());
}

// "New deal" drops the kept deal, which stays counted as it stood: played and lost.
TEST(NewDeal, DropsTheKeptDealAndTheWelcomeScreenGoesOn) {
  Folder f;
  keep_a_deal(f);
  if (HasFatalFailure()) return;
  const std::string played = ini_value(f.file("records.ini"), "gplayed");
  const std::string lost = ini_value(f.file("records.ini"), "tamziself");
  const std::string energy = ini_value(f.file("save.ini"), "MyEnergy");
  Game g(f.data(), kNewDeal + kContinueAt60, 90);
  EXPECT_EQ(ended_on(g), "rYesterdayScore");
  EXPECT_FALSE(fs::exists(f.file("deal.txt")));
  EXPECT_EQ(played, "1");
  EXPECT_EQ(ini_value(f.file("records.ini"), "gplayed"), played);
  EXPECT_EQ(ini_value(f.file("records.ini"), "tamziself"), lost);
  EXPECT_EQ(ini_value(f.file("save.ini"), "MyEnergy"), energy);
}

}  // namespace
