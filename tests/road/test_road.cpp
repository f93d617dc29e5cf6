// The whole road of the game, headless, from an empty data folder with the real score service.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <thread>

#include "art/Art.h"
#include "engine/Fakes.h"
#include "online/Champs.h"
#include "online/Protocol.h"
#include "online/Version.h"
#include "platform/CurlHttp.h"
#include "platform/FileIni.h"
#include "platform/Md5.h"
#include "profile/EnterName.h"
#include "profile/Photo.h"
#include "shell/GameState.h"
#include "shell/Menu.h"
#include "shell/Screens.h"
#include "table/Card.h"
#include "table/controller.h"
#include "tests/profile/ScoreService.h"

using namespace tz;
using namespace tz::test;

namespace {

// One run of the game on a data folder, as the program puts it together, but headless.
struct GameRun {
  FakeClock clock;
  Random random;
  // A second generator beside `random`, handed to the world as a separate service.
  Random cosmetic{true, 5};
  FileIni ini;
  CurlHttp http;
  OpenSslMd5 md5;
  FakeAds ads;
  FakeSystem system;
  Sprites sprites;
  // Declared last, so it is destroyed first, while the devices it was given pointers to still
  // exist. Keep it below them.
  std::unique_ptr<World> world;

  GameRun(const std::string& dataDir, const std::string& service) : ini(dataDir) {
    clock.now = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();  // the service keeps its days by the real clock
    register_sprites(sprites);
    Services s{&clock, &random, &cosmetic, &ini, &http, &md5, &ads, &ads, &system};
    world = std::make_unique<World>(sprites, s);
    Settings st;
    st.baseUrl = service;
    // The factory outlives this constructor, so it holds its own copy of the settings, and a state
    // built later still gets the given service's address.
    world->setStateFactory([st] {
      auto g = std::make_unique<GameState>();
      g->settings = st;
      return g;
    });
    install_screens(*world);
    world->enterScreenNow("boot");
  }
  GameState& g() { return gs(*world); }
  const std::string& screen() { return world->screenName(); }
  // The transfers are real, so the frames must not run far ahead of the service: at 200
  // microseconds a frame, the default limit of 3000 frames gives it at least 0.6 seconds.
  void step() {
    world->frame(nullptr);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Tests the condition before each frame, so one that already holds costs no frame. It is called
  // once more for the result and must still hold then.
  template <class F>
  bool until(F done, int frames = 3000) {
    for (int i = 0; i < frames && !done(); ++i) step();
    return done();
  }
  bool reach(const std::string& s, int frames = 3000) {
    return until([&] { return screen() == s; }, frames);
  }
  void tap(double x, double y) {
    world->pushInput({InputType::Press, x, y});
    step();
    world->pushInput({InputType::Release, x, y});
    step();
  }
  // Looks the entity up again after the wait and taps at its position. False means that it did not
  // appear within the limit and nothing was tapped.
  template <class T>
  bool tapOn(int frames = 3000) {
    if (!until([&] { return world->find<T>() != nullptr; }, frames)) return false;
    T* e = world->find<T>();
    tap(e->x, e->y);
    return true;
  }

  // A point of the card that no card in front of it covers.
  bool reachable(Card* c, double& px, double& py) {
    // Tries up to 45 points on a grid fixed to the card, the middle row first, and turns each by
    // the card's angle: at 90 degrees the offset (10, 0) becomes (x, y - 10). On failure px and py
    // hold the last point tried.
    for (double ly : {0.0, -40.0, 40.0, -60.0, 60.0})
      for (double lx : {-40.0, -30.0, -20.0, -10.0, 0.0, 10.0, 20.0, 30.0, 40.0}) {
        double a = c->angle * 3.14159265358979 / 180;
        px = c->x + lx * std::cos(a) + ly * std::sin(a);
        py = c->y - lx * std::sin(a) + ly * std::cos(a);
        if (world->frontmostAt<Card>(px, py) == c) return true;
      }
    return false;
  }

  // Plays the local seat by pressing and releasing its cards, until the table is left.
  bool playDeal() {
    // The seat acts when it has the turn, may pick, and timers 10, 11 and 1 are not running
    // (negative time left). Until then the world just steps; the frame limit ends a deal that
    // hangs.
    for (int f = 0; f < 200000 && screen() == "room0"; ++f) {
      auto* t = world->find<controller>();
      GameState& s = g();
      if (t && s.your_turn == 1 && s.pick == 1 && t->timerLeft(10) < 0 && t->timerLeft(11) < 0 &&
          t->timerLeft(1) < 0 && !s.pile1.empty()) {
        Card* pick = nullptr;
        for (EntityId id : s.pile1) {
          Card* c = t->card(id);
          // No break here: the last card of the led suit wins. On turn 1 this finds nothing, and
          // the front card of the hand is played.
          if (s.turn > 1 && c->suit == s.suit) pick = c;  // follow suit while it can
        }
        if (!pick) pick = t->card(s.pile1.front());
        double px = 0, py = 0;
        // A card without an uncovered point ends the deal as a failure, since a press there would
        // meet the card in front of it.
        if (!reachable(pick, px, py)) return false;
        tap(px, py);
        continue;
      }
      step();
    }
    return screen() == "rResult";
  }
};

// Carries one request outside the game's own screens. The |= latches `in`: once an answer was its
// own, later events of other requests cannot reset it.
struct Ask : Entity {
  TZ_ENTITY(Ask)
  RequestState rq;
  bool in = false;
  void onHttp(const HttpEvent& ev) override { in |= handle_answer(rq, ev) != Answer::NotMine; }
};

// The random number in the name keeps two runs from sharing a folder, which has to start empty
// here.
std::string temp_dir(const char* what) {
  std::random_device rd;
  auto p = std::filesystem::temp_directory_path() / (std::string(what) + std::to_string(rd()));
  std::filesystem::create_directories(p);
  return p.string();
}

}  // namespace

TEST(Road, FromAnEmptyDataFolderToTwoDealsAndBackAgain) {
  if (!score_service_built()) GTEST_SKIP() << "tamzel-server is not built";
  ScoreService service;
  std::string data = temp_dir("tamzel-road-");
  std::string name, pin;
  double photo = -1;
  {
    GameRun r(data, service.base());
    ASSERT_TRUE(r.reach("rPhotoMenu", 20));
    EXPECT_EQ(r.g().myName, "");
    r.step();
    EXPECT_EQ(r.g().myName, "GUEST");
    r.tap(512, 240);  // the name
    ASSERT_EQ(r.screen(), "rEnterName");
    // The break ends the walk right after the tap, whose two frames may have changed the entities
    // in the list taken before them.
    for (char ch : std::string("ROAD"))
      for (obj_button* k : r.world->all<obj_button>())
        if (k->letter == ch) {
          r.tap(k->x, k->y);
          break;
        }
    ASSERT_TRUE(r.tapOn<obj_saveName>());
    ASSERT_TRUE(r.reach("rPhoto", 30));
    ASSERT_TRUE(r.until([&] { return r.world->count<oCharacterDisplay>() == 3; }, 5));
    auto* face = r.world->all<oCharacterDisplay>()[1];
    r.tap(face->x, face->y);
    photo = face->face;
    ASSERT_TRUE(r.tapOn<obj_savePhoto>());
    ASSERT_TRUE(r.reach("rPhotoMenu", 10));
    // Copied out, because the files are compared with them after this run is gone. Dashes pad the
    // name to ten characters before the pin, so ROAD takes six.
    name = r.g().name;
    pin = r.g().pin;
    EXPECT_EQ(name, "ROAD------" + pin);

    ASSERT_TRUE(r.tapOn<oButton_Continue>());
    ASSERT_EQ(r.screen(), "rYesterdayScore");
    ASSERT_TRUE(r.tapOn<oButton_Continue>(400));
    ASSERT_EQ(r.screen(), "menu");

    // Two paid deals: from the menu, then from the deal score's PLAY.
    for (int deal = 0; deal < 2; ++deal) {
      SCOPED_TRACE(deal);
      if (deal == 0) {
        ASSERT_TRUE(r.tapOn<oButton_play>());
      } else {
        ASSERT_TRUE(r.until([&] { return r.world->find<oPlayChamp>() != nullptr; }, 10));
        auto* play = r.world->find<oPlayChamp>();
        // The condition itself taps, so the press is repeated until it takes effect, seen as
        // energy below 80 or as another screen.
        ASSERT_TRUE(r.until([&] {
          r.tap(play->x, 640);
          return r.g().energy < 80 || r.screen() != "rThisDealScores";
        }, 600));
      }
      ASSERT_TRUE(r.tapOn<oLetsPlay>(200));
      ASSERT_TRUE(r.reach("room0", 5));
      ASSERT_TRUE(r.playDeal());
      ASSERT_TRUE(r.tapOn<oContinue>(200));
      ASSERT_TRUE(r.reach("rThisDealScores", 5));
    }
    ASSERT_TRUE(r.tapOn<oBacktoMenu>());
    ASSERT_TRUE(r.reach("menu", 5));

    GameState& g = r.g();
    EXPECT_EQ(g.gamesplayed, 2);
    EXPECT_EQ(g.gotaway + g.becametamzel, 2);
  }

  // Every file as the next start reads it.
  FileIni ini(data);
  // The odd default tells a missing key from a stored 0, which is what Skip and yesterdayScore
  // must hold.
  auto num = [&](const char* file, const char* sec, const char* key) {
    ini.open(file);
    double v = ini.readReal(sec, key, -12345);
    ini.close();
    return v;
  };
  auto text = [&](const char* file, const char* sec, const char* key) {
    ini.open(file);
    std::string v = ini.readString(sec, key, "<none>");
    ini.close();
    return v;
  };
  EXPECT_EQ(text("save.ini", "Name", "Name"), name);
  EXPECT_EQ(text("save.ini", "Name", "Pin"), pin);
  EXPECT_EQ(text("save.ini", "Name", "MyName"), "ROAD");
  EXPECT_EQ(num("save.ini", "Skip", "Skip"), 0);
  EXPECT_EQ(num("save.ini", "Photo", "Photo"), photo);
  EXPECT_EQ(num("save.ini", "Face", "Face"), photo);
  EXPECT_EQ(num("records.ini", "Records", "gplayed"), 2);
  // The Welcome screen came twice: after the boot and after the picture.
  EXPECT_EQ(num("records.ini", "Records", "rateCount"), 2);
  EXPECT_EQ(num("check.ini", "data", "check"), 2);
  EXPECT_EQ(num("firstTime.ini", "data", "FT"), 1);
  EXPECT_EQ(num("records.ini", "Records", "yesterdayScore"), 0);
  double energy = num("save.ini", "Energy", "MyEnergy");
  double total = num("records.ini", "Records", "scores");
  double today = num("records.ini", "Records", "todayScore");
  EXPECT_GE(total, 5);
  EXPECT_NE(energy, -12345);
  EXPECT_NE(text("MyTime.ini", "MyUTCTime", "Utime"), "<none>");

  // The service knows the player: Your Scores resubmitted the total on the first visit.
  {
    // A second player on a folder of its own asks for the list, so the first name found there
    // comes from the service and not from a local file.
    GameRun probe(temp_dir("tamzel-probe-"), service.base());
    probe.g().BASEURL = service.base();
    probe.g().salt = probe.g().settings.salt;
    // On a screen that waits for the player, so the asking entity outlives the answer.
    ASSERT_TRUE(probe.reach("rPhotoMenu", 20));
    auto* a = probe.world->create<Ask>(0, 0);
    ASSERT_TRUE(submit_score(*probe.world, a->rq, 0, "", 0, 0, 0, "3051a"));
    ASSERT_TRUE(probe.until([&] { return a->in; }));
    bool found = false;
    for (const ScoreRow& row : read_score_list(Tags(a->rq.r_str), 200))
      if (row.name == name) found = true;
    EXPECT_TRUE(found) << a->rq.r_str;
  }

  // A second start on the same folder finds everything again.
  {
    GameRun r(data, service.base());
    ASSERT_TRUE(r.reach("rPhotoMenu", 20));
    r.step();
    EXPECT_EQ(r.g().name, name);
    EXPECT_EQ(r.g().myName, "ROAD");
    EXPECT_EQ(r.g().myPhoto, photo);
    EXPECT_EQ(r.g().gamesplayed, 2);
    EXPECT_EQ(r.g().score, total);
    EXPECT_EQ(r.g().todayScore, today);
    EXPECT_GE(r.g().energy, energy) << "energy only refills while the game is away";
    EXPECT_EQ(r.g().skipName, 0);
  }
  // The error_code form reports a failure without throwing, so a folder that cannot be removed
  // does not fail the test.
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
}
