// The sequences a kill can interrupt, in one process: a world "killed" between two frames (it is
// dropped with what its files hold), a new world on the same files resumes the deal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Input.h"
#include "shell/DayDeal.h"
#include "table/Card.h"
#include "table/DealKeeper.h"
#include "table/DealRecord.h"
#include "table/DealSounds.h"
#include "table/EndOfDeal.h"
#include "table/Resume.h"
#include "tests/support/Scenario.h"

namespace tz::test {
namespace {

// What a player's data folder holds between two runs.
struct Disk {
  MemoryIni ini;
  MemoryFiles files;
};

// One run of the game on the disk: the real screens, keys off, the deal kept.
struct Game {
  explicit Game(Disk& disk, uint64_t seed) : keeper(files) {
    s.random.setSeed(seed);
    s.ini.files = disk.ini.files;
    files.files = disk.files.files;
    recorder.listener = with_deal_sounds(s.w(), [this](const DealEvent& e) {
      if (e.kind == DealEvent::Deal) deal.clear();
      deal.push_back(DealRecorder::json(e, 1));
    });
    s.w().lend<Audio>(&audio);
    lend_recorder(s.w(), &recorder);
    keeper.attach(s.w());
    s.boot();
  }
  // The files as the run left them.
  void keepOn(Disk& disk) {
    disk.ini.files = s.ini.files;
    disk.files.files = files.files;
  }
  void frame() {
    s.w().frame(nullptr);
    keeper.afterFrame(s.w());
  }
  // With a day, the deal of that day.
  void openTable(const std::string& day = "") {
    GameState& g = s.g();
    if (!day.empty()) {
      g.dayDealDate = day;
      g.dayDealSeed = day_deal_seed(day);
    }
    g.otherPlaying = {g.n2, g.n3, g.n4};
    s.w().gotoScreen("room0");
    frame();
    tableAt = s.w().frameNo();
  }
  uint64_t dealFrame() const { return s.world->frameNo() - tableAt; }

  // The player's hand at this deal frame: every 12 frames a press on a card of the fan (one
  // after the other), its release the frame after; `extra` adds keys at given frames.
  void play(uint64_t until, const std::vector<std::pair<uint64_t, InputEvent>>& extra = {}) {
    while (dealFrame() < until && s.w().screenName() == "room0") {
      const uint64_t next = dealFrame() + 1;
      GameState& g = s.g();
      if (next % 12 == 0 && !g.pile1.empty()) {
        if (Entity* c = s.w().byId(g.pile1[size_t(next / 12) % g.pile1.size()]))
          s.w().pushInput({InputType::Press, c->x, c->y});
      } else if (next % 12 == 1) {
        s.w().pushInput({InputType::Release, s.w().mouseX(), s.w().mouseY()});
      }
      for (auto& [at, ev] : extra)
        if (at == next) s.w().pushInput(ev);
      frame();
    }
  }
  // The Welcome screen's answer, then the table's frame after the catch-up.
  void resume() {
    ASSERT_NE(s.find<oResumeDeal>(), nullptr) << "no deal offered";
    audio.played.clear();  // from here on: the answer's and the table's sounds
    s.tapOn<oButton_Resume>();
    // The release's frame opened the table; the catch-up runs after it.
    tableAt = s.w().frameNo();
    keeper.afterFrame(s.w());
  }

  Scenario s;
  MemoryFiles files;
  DealKeeper keeper;
  DealRecorder recorder;
  RecordingAudio audio;
  std::vector<std::string> deal;  // the last deal's record
  uint64_t tableAt = 0;
};

InputEvent key_down(int k) {
  return {InputType::KeyDown, 0, 0, k};
}
InputEvent key_up(int k) {
  return {InputType::KeyUp, 0, 0, k};
}

constexpr uint64_t kWhole = 20000;

// Enter (keys off) holds the game under "pause" until a release: those frames count for the
// deal record but not for the deal.
TEST(ResumeSequences, APauseBeforeTheKillKeepsTheRecordsFrames) {
  const std::vector<std::pair<uint64_t, InputEvent>> pause = {{100, key_down(key::Enter)},
                                                              {101, key_up(key::Enter)}};
  Disk fresh;
  Game ref(fresh, 5);
  ref.openTable();
  ref.play(kWhole, pause);
  ASSERT_EQ(ref.s.w().screenName(), "rResult");

  Disk disk;
  {
    Game first(disk, 5);
    first.openTable();
    first.play(900, pause);
    ASSERT_EQ(first.s.w().screenName(), "room0");
    first.keepOn(disk);
  }
  Game again(disk, 99);
  again.resume();
  ASSERT_EQ(again.s.w().screenName(), "room0");
  EXPECT_GE(again.dealFrame(), 800u) << "played again up to its last kept input";
  EXPECT_EQ(again.audio.played.size(), 1u) << "only the Resume button sounds, not the replay";
  again.play(kWhole, pause);
  EXPECT_GT(again.audio.played.size(), 20u) << "the deal sounds again once it goes on live";
  EXPECT_EQ(again.deal, ref.deal);
  EXPECT_EQ(again.s.g().gamesplayed, ref.s.g().gamesplayed);
  EXPECT_EQ(again.s.g().gotaway, ref.s.g().gotaway);
  EXPECT_EQ(again.s.g().becametamzel, ref.s.g().becametamzel);
}

// A deal the player gave up at the table is not offered on the next start; one left by a kill
// is, and a back key only asks.
TEST(ResumeSequences, ADealGivenUpIsNotOfferedAgain) {
  struct Case {
    const char* how;
    std::vector<std::pair<uint64_t, InputEvent>> keys;
    bool yes;  // the question answered Yes
    bool offered;
  };
  const Case cases[] = {
      {"killed mid-deal", {}, false, true},
      {"back key, question left open", {{300, key_up(key::Back)}}, false, true},
      {"back key, then Yes", {{300, key_up(key::Back)}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Disk disk;
    {
      Game run(disk, 5);
      run.openTable();
      run.play(600, c.keys);
      ASSERT_EQ(run.s.w().screenName(), "room0");
      if (c.yes) {
        ASSERT_NE(run.s.find<oQuit>(), nullptr);
        run.s.tapOn<o_Yes3>();
        run.keeper.afterFrame(run.s.w());
        EXPECT_EQ(run.s.w().screenName(), "rResult");
      }
      run.keepOn(disk);
    }
    Game next(disk, 7);
    EXPECT_EQ(next.s.find<oResumeDeal>() != nullptr, c.offered);
  }
}

// The developer's Space restarts the game from the table: the deal is offered again at once,
// and resumed it goes on from the frame before the restart instead of restarting again.
TEST(ResumeSequences, TheDevelopersRestartAtTheTableOffersTheDealAgain) {
  Disk fresh;
  Game ref(fresh, 5);
  ref.openTable();
  ref.play(kWhole);
  ASSERT_EQ(ref.s.w().screenName(), "rResult");

  Disk disk;
  Game run(disk, 5);
  run.openTable();
  run.play(600, {{600, key_down(key::Space)}, {600, key_up(key::Space)}});
  for (int i = 0; i < 12; ++i) run.frame();
  ASSERT_EQ(run.s.w().screenName(), "rPhotoMenu");
  run.resume();
  ASSERT_EQ(run.s.w().screenName(), "room0");
  run.play(kWhole);
  EXPECT_EQ(run.s.w().screenName(), "rResult");
  EXPECT_EQ(run.deal, ref.deal);
}

// The deal of the day deals from the day's seed, not from the game's: resumed, it is the same
// deal, and the day's history keeps its result once.
TEST(ResumeSequences, TheDealOfTheDayResumesAndKeepsItsDay) {
  const std::string day = "2027-01-01";
  Disk fresh;
  Game ref(fresh, 5);
  ref.openTable(day);
  ref.play(kWhole);
  ASSERT_EQ(ref.s.w().screenName(), "rResult");

  Disk disk;
  {
    Game first(disk, 6);
    first.openTable(day);
    first.play(1500);
    ASSERT_EQ(first.s.w().screenName(), "room0");
    first.keepOn(disk);
  }
  Game again(disk, 7);
  again.resume();
  again.play(kWhole);
  EXPECT_EQ(again.deal, ref.deal);
  ASSERT_TRUE(ref.s.ini.has(kDayDealFile, day, "Result"));
  EXPECT_EQ(again.s.ini.files[kDayDealFile], ref.s.ini.files[kDayDealFile]);
  EXPECT_EQ(again.s.g().dayDealSeed, day_deal_seed(day));
}

}  // namespace
}  // namespace tz::test
