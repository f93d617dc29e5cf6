// Two devices in one process against the real tamzel-server over loopback, with the real HTTP
// client: the lobby, the shared table, and how soon the friend's table follows the host's.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/CurlHttp.h"
#include "shell/Menu.h"
#include "table/DealRecord.h"
#include "tests/profile/ScoreService.h"
#include "tests/rooms/RoomsWorld.h"
#include "tests/support/Realtime.h"

using namespace tz;
using namespace tz::test;
using Wall = std::chrono::steady_clock;

namespace {

class Rooms : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!score_service_built()) GTEST_SKIP() << "tamzel-server is not built";
    service_ = std::make_unique<ScoreService>();
  }
  std::unique_ptr<LiveDevice> device(const std::string& name) {
    return std::make_unique<LiveDevice>(name, service_->base());
  }
  // Steps every device at 60 frames a second of wall time until `done`, for at most `limit`.
  template <class Done>
  bool run(const std::vector<LiveDevice*>& ds, Done done, double limit = 30,
           const std::function<void()>& eachFrame = {}) {
    return run_realtime(
        [&] {
          for (LiveDevice* x : ds) x->d.step();
          if (eachFrame) eachFrame();
        },
        done, limit);
  }
  // The host invites; returns the code once its waiting room is open.
  std::string invite(LiveDevice& host) {
    host.d.enter("menu");
    host.d.tapOn<oButton_Friends>();
    host.d.step();
    host.d.tapOn<oButton_P2>();
    EXPECT_TRUE(run({&host}, [&] { return host.d.w().screenName() == "rLobbyWait"; }));
    return host.d.g().roomname;
  }
  void typeCode(LiveDevice& f, const std::string& code) {
    f.d.enter("rMenu_multi");
    f.d.tapOn<oButton_PJoin>();
    f.d.step();
    f.d.type(code);
    f.d.tapOn<obj_searchLobby>();
    f.d.step(2);
  }
  static std::string searchText(LiveDevice& f) {
    auto* s = f.d.find<oLobbySearching>();
    return s ? lobby_search_text(f.d.w(), *s) : "";
  }

  std::unique_ptr<ScoreService> service_;
};

}  // namespace

TEST_F(Rooms, InviteJoinStartAndTheFriendsTableFollowsWithinTwoSeconds) {
  auto host = device("ASHA"), fr = device("POPY");
  DealRecorder rec;
  int seat1Plays = 0;
  rec.listener = [&](const DealEvent& e) {
    seat1Plays += e.kind == DealEvent::Play && e.seat == 1;
  };
  lend_recorder(host->d.w(), &rec);
  std::string code = invite(*host);
  ASSERT_EQ(code.size(), 6u);
  typeCode(*fr, code);
  ASSERT_TRUE(run({host.get(), fr.get()}, [&] {
    return fr->d.w().screenName() == "rLobbyWait" && host->d.g().hiP2name == "POPY" &&
           host->d.find<oMulti_play>() && fr->d.find<oMulti_play>();
  }));
  EXPECT_TRUE(host->d.drawn().hasText("P2 POPY"));
  EXPECT_TRUE(fr->d.drawn().hasText("P1 ASHA"));
  for (LiveDevice* x : {host.get(), fr.get()}) x->d.tapOn<oMulti_play>();
  host->d.step();
  fr->d.step();
  ASSERT_EQ(host->d.w().screenName(), "room0_Multi");
  ASSERT_EQ(fr->d.w().screenName(), "room0_Multi");

  // The friend deals from the host's first map, before Start.
  ASSERT_TRUE(run({host.get(), fr.get()}, [&] { return fr->d.table()->cards().size() == 52u; }));
  EXPECT_EQ(fr->d.tableMap(), host->d.tableMap());
  host->d.tapOn<oMultiStart>();

  // Every change of the host's places, and when the friend's table first shows it (or a
  // later one: two changes within one post arrive as one map).
  struct Change {
    Wall::time_point at;
    std::string map;
    double delay = -1;
  };
  std::vector<Change> changes;
  size_t resolved = 0;
  auto watch = [&] {
    if (host->d.w().screenName() != "room0_Multi") return;
    std::string hm = host->d.tableMap();
    if (changes.empty() || changes.back().map != hm) changes.push_back({Wall::now(), hm});
    std::string fm = fr->d.tableMap();
    for (size_t j = changes.size(); j-- > resolved;)
      if (changes[j].map == fm) {
        for (; resolved <= j; ++resolved)
          changes[resolved].delay =
              std::chrono::duration<double>(Wall::now() - changes[resolved].at).count();
        break;
      }
  };
  // Seats 1 and 2 are played through the card input; 25 seconds of play or the whole deal.
  auto start = Wall::now();
  run(
      {host.get(), fr.get()},
      [&] {
        host->d.botTurn();
        fr->d.botTurn();
        return host->d.w().screenName() != "room0_Multi" ||
               Wall::now() - start > std::chrono::seconds(25);
      },
      60, watch);
  // The last change may still be on its way when the deal ends.
  if (resolved < changes.size()) changes.pop_back();
  EXPECT_GE(seat1Plays, 3) << "seat 1 plays through the card input";
  ASSERT_GT(changes.size(), 12u);
  std::vector<double> delays;
  for (auto& c : changes) {
    EXPECT_GE(c.delay, 0) << "the friend never showed a map of the host";
    delays.push_back(c.delay);
  }
  std::sort(delays.begin(), delays.end());
  double median = delays[delays.size() / 2], worst = delays.back();
  std::printf("host to friend over loopback: %zu changes, median %.3f s, worst %.3f s\n",
              delays.size(), median, worst);
  RecordProperty("median_ms", int(median * 1000));
  RecordProperty("worst_ms", int(worst * 1000));
  EXPECT_LE(worst, 2.0);
  lend_recorder(host->d.w(), nullptr);
}

TEST_F(Rooms, AWrongCodeAndAFullRoom) {
  auto host = device("ASHA"), fr = device("POPY"), third = device("BALLU");
  std::string code = invite(*host);
  std::string wrong = code == "BBBBBB" ? "CCCCCC" : "BBBBBB";
  typeCode(*third, wrong);
  EXPECT_TRUE(run({third.get()}, [&] { return searchText(*third) == "Wrong Code#Try Again"; }));
  EXPECT_TRUE(third->d.drawn().hasText("Wrong Code#Try Again"));

  typeCode(*fr, code);
  // The host hears of its guest from the answer to its next post.
  ASSERT_TRUE(run({host.get(), fr.get()}, [&] {
    return fr->d.w().screenName() == "rLobbyWait" && host->d.g().hiP2name == "POPY";
  }));
  typeCode(*third, code);
  EXPECT_TRUE(run({third.get()}, [&] {
    return searchText(*third) == "You Cann't join#Ask your friend#to invite you again";
  }));
  third->d.step(120);
  EXPECT_EQ(third->d.w().screenName(), "rLobbyJoin");
  EXPECT_TRUE(third->d.drawn().hasText("You Cann't join#Ask your friend#to invite you again"));
  EXPECT_EQ(host->d.g().hiP2name, "POPY");
}
