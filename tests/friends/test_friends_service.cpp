// Friends end to end: three players, each with a data folder of their own, on the real score
// service through the real HTTP client.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "friends/Friends.h"
#include "friends/Search.h"
#include "tests/support/Device.h"

using namespace tz;
using namespace tz::test;

namespace {

namespace fs = std::filesystem;

// A stored name is the player's name filled with dashes to ten characters, then an eight-character
// pin: "CARL" plus six dashes plus "JKLM9123". The tests compare the whole string in the world
// list but only "CARL" among the friends.
const std::string kAnna = "ANNA------ABCD1234", kBoris = "BORIS-----EFGH5678",
                  kCarl = "CARL------JKLM9123";

// Each test gets its own service and its own folder tree. Devices made with the same `who` share a
// folder, which is how a restart is played.
class FriendsService : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!score_service_built()) GTEST_SKIP() << "tamzel-server is not built";
    service_ = std::make_unique<ScoreService>();
    std::random_device rd;
    // The random suffix keeps the folders of runs going on at the same time apart.
    root_ = fs::temp_directory_path() / ("tamzel-friends-" + std::to_string(rd()));
    for (const char* p : {"anna", "boris", "carl"}) fs::create_directories(root_ / p);
  }
  void TearDown() override {
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::unique_ptr<Device> device(const char* who, const std::string& name, double photo,
                                 double total) {
    return std::make_unique<Device>(root_ / who, service_->base(), name, photo, total, 10);
  }
  // A double tap on the world row that shows `stored`, with the right button.
  static void double_tap(Device& d, const std::string& stored) {
    // Row numbers count from 1 and `hiNames` from 0. A row numbered 0 would wrap to a huge index
    // and fail the bounds check.
    for (auto* r : d.s.w().all<oScore_Strip_World>())
      if (size_t(r->num - 1) < d.g().hiNames.size() &&
          d.g().hiNames[size_t(r->num - 1)] == stored) {
        // A step follows each event, so press and release reach the world in separate frames.
        d.s.w().pushInput({InputType::RightPress, r->x + 200, r->y});
        d.s.step();
        d.s.w().pushInput({InputType::RightRelease, r->x + 200, r->y});
        d.s.step();
        return;
      }
    // This leaves only the helper; the calling test carries on to its own checks.
    FAIL() << "no row for " << stored;
  }
  std::unique_ptr<ScoreService> service_;
  fs::path root_;
};

}  // namespace

TEST_F(FriendsService, FriendsAddedInTheWorldListAreRankedAfterARestart) {
  // Each temporary device is destroyed at the end of its statement, so Anna can learn of these
  // players only through the service.
  device("boris", kBoris, 33, 700)->visitWorld();
  device("carl", kCarl, 47, 1200)->visitWorld();
  {
    // The block destroys this device before the next one opens the same folder.
    auto anna = device("anna", kAnna, 12, 900);
    anna->visitWorld();
    ASSERT_EQ(anna->g().maxLim, 3);
    double_tap(*anna, kBoris);
    double_tap(*anna, kCarl);
    EXPECT_EQ(anna->g().totalFriends, 2);
  }
  // The game starts again from its files: the friends are found in the world list once more.
  auto anna = device("anna", kAnna, 12, 900);
  EXPECT_EQ(anna->g().friend_[1], "BORIS");
  EXPECT_EQ(anna->g().friend_[2], "CARL");
  // The names come back from the files, but the count stays 0 until the world list is visited.
  EXPECT_EQ(anna->g().totalFriends, 0);
  anna->visitWorld();
  EXPECT_EQ(anna->g().totalFriends, 2);
  anna->s.tapOn<oV_Friend>();
  // Both conditions are needed: the reply loaded and a row made for each friend.
  anna->until([&] {
    auto* f = anna->s.find<submit_Friend>();
    return f && f->loaded && anna->s.count<oScore_Strip_Friends>() == 2;
  });
  anna->s.step(3);
  std::map<std::string, oScore_Strip_Friends*> rows;
  for (auto* r : anna->s.w().all<oScore_Strip_Friends>()) rows[r->f_Name] = r;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows["CARL"]->pos, 0) << "1200 before 700";
  EXPECT_EQ(rows["BORIS"]->pos, 1);
  EXPECT_LT(rows["CARL"]->y, rows["BORIS"]->y);
  RecordingCanvas& seen = anna->s.drawn();
  SpriteId faces = anna->s.sprites.find("sUniqFaces");
  // The frames are the photo numbers given to the devices: 47 is Carl, 33 is Boris. Presence is
  // checked before the heights are compared, because indexing a missing key would insert a height
  // of 0.
  std::map<int, double> faceAt;  // face frame -> height
  for (auto& i : seen.items)
    if (i.sprite == faces && i.x < 800) faceAt[i.frame] = i.y;
  EXPECT_EQ(faceAt.count(47), 1u);
  EXPECT_EQ(faceAt.count(33), 1u);
  EXPECT_LT(faceAt[47], faceAt[33]);
  EXPECT_EQ(anna->g().n2, "CARL") << "the next deal is against the friends";
  EXPECT_EQ(anna->g().n3, "BORIS");
  EXPECT_EQ(anna->g().n4, "BALLU");
}

TEST_F(FriendsService, ASearchByNameAndPinFindsAPlayer) {
  device("anna", kAnna, 12, 900)->visitWorld();
  device("carl", kCarl, 47, 1200)->visitWorld();
  auto boris = device("boris", kBoris, 33, 700);
  boris->visitWorld();
  boris->s.tapOn<oV_Friend>();
  boris->s.step(2);
  ASSERT_EQ(boris->s.w().screenName(), "rFriendsRoom");
  boris->s.tapOn<oSearch>();
  boris->s.step();
  ASSERT_EQ(boris->s.w().screenName(), "rFriendsSearch");
  boris->until([&] {
    auto* s = boris->s.find<submit_Search>();
    return s && s->loaded;
  });
  boris->g().searchName = "CARL";
  // The first four characters of Carl's pin are enough; "JKLN" below differs only in the fourth.
  boris->g().searchPin = "JKLM";
  boris->s.tapOn<oSearchFriend>();
  EXPECT_EQ(boris->s.find<submit_Search>()->found, 0);
  RecordingCanvas& seen = boris->s.drawn();
  EXPECT_TRUE(seen.hasText("CARL"));
  EXPECT_TRUE(seen.hasText("1200"));
  // A wrong pin head finds nobody.
  boris->g().searchPin = "JKLN";
  boris->s.tapOn<oSearchFriend>();
  EXPECT_TRUE(boris->s.drawn().hasText("Not found"));
  EXPECT_EQ(boris->g().lim, 50);
}
