// The world and today lists end to end: two players, each with a data folder of their own, on
// the real score service through the real HTTP client.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "online/Champs.h"
#include "online/Leaders.h"
#include "online/Today.h"
#include "online/Version.h"
#include "online/Yesterday.h"
#include "shell/Faces.h"
#include "shell/Menu.h"
#include "tests/support/Device.h"

using namespace tz;
using namespace tz::test;

namespace {

namespace fs = std::filesystem;

const std::string kAnna = "ANNA------ABCD1234", kBoris = "BORIS-----EFGH5678";

class WorldService : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!score_service_built()) GTEST_SKIP() << "tamzel-server is not built";
    service_ = std::make_unique<ScoreService>();
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("tamzel-world-" + std::to_string(rd()));
    fs::create_directories(root_ / "anna");
    fs::create_directories(root_ / "boris");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::unique_ptr<ScoreService> service_;
  fs::path root_;
};

}  // namespace

TEST_F(WorldService, TwoPlayersSeeEachOtherAndTheOpponentsTakeTheirNames) {
  Device anna(root_ / "anna", service_->base(), kAnna, 12, 900, 60);
  Device boris(root_ / "boris", service_->base(), kBoris, 33, 400, 90);

  // Each player's first visit sends the total (no rank stored yet).
  anna.visitWorld();
  EXPECT_EQ(anna.g().myRank, 0);
  boris.visitWorld();
  EXPECT_EQ(boris.g().hiNames[0], kAnna);
  EXPECT_EQ(boris.g().hiScores[0], "900");
  EXPECT_EQ(boris.g().myRank, 1);
  EXPECT_EQ(boris.g().maxLim, 2);
  EXPECT_EQ(boris.storedRecord("prevrank"), 1);
  // Boris's next deal is against Anna and the two defaults.
  EXPECT_EQ(boris.g().n2, "ANNA");
  EXPECT_EQ(boris.g().myPhoto2.num(), 12);
  EXPECT_EQ(boris.g().n3, "BABBU");
  EXPECT_EQ(boris.g().n4, "BALLU");

  anna.visitWorld();
  EXPECT_EQ(anna.g().hiNames[1], kBoris);
  EXPECT_EQ(anna.g().hiScores[1], "400");
  EXPECT_EQ(anna.g().n2, "BORIS");
  EXPECT_EQ(anna.g().myPhoto2.num(), 33);
  RecordingCanvas& seen = anna.s.drawn();
  EXPECT_TRUE(seen.hasText("BORIS"));
  EXPECT_TRUE(seen.hasText("400"));
  EXPECT_EQ(anna.storedRecord("prevrank"), 0) << "ranked first: Your Scores shows 1";

  // The today list ranks by today's score.
  anna.visitToday();
  EXPECT_EQ(anna.g().hiNames[0], kBoris);
  EXPECT_EQ(anna.g().hiTodayScores[0], "90");
  EXPECT_EQ(anna.g().hiTodayScores[1], "60");
  EXPECT_EQ(anna.g().myTodayRank, 1);
  EXPECT_EQ(anna.g().today_maxLim, 2);
  EXPECT_TRUE(anna.s.drawn().hasText("90"));

  // Anna plays: the table seats Boris with his face.
  anna.visitWorld();
  anna.s.release(anna.s.find<oPlayChamp>()->x, 640);
  anna.until([&] { return anna.s.count<oLetsPlay>() > 0; });
  anna.s.tapOn<oLetsPlay>();
  anna.until([&] { return anna.s.w().screenName() == "room0"; });
  anna.s.step(5);
  EXPECT_EQ(anna.g().otherPlaying.at(0), "BORIS");
  EXPECT_TRUE(anna.s.drawn().hasText("BORIS"));
  bool borisFace = false;
  for (SeatFace* f : anna.s.w().all<SeatFace>()) borisFace |= f->seat == 2 && f->face == 33;
  EXPECT_TRUE(borisFace);

  // Boris's total grows at home; Your Scores finds him on the service, so the next visit of
  // the world screen sends it.
  boris.g().score = 1500;
  boris.visitYourScores();
  EXPECT_TRUE(boris.g().data_loaded_yesterdayScore);
  boris.visitWorld();
  EXPECT_EQ(boris.g().myRank, 0);
  EXPECT_EQ(boris.g().hiScores[0], "1500");
  anna.visitWorld();
  EXPECT_EQ(anna.g().hiNames[0], kBoris);
  EXPECT_EQ(anna.g().hiScores[0], "1500");
  EXPECT_EQ(anna.g().myRank, 1);
}
