// Play with friends over bad networks: two devices in one process, each behind a delaying proxy
// of its own in front of the real tamzel-server. Order and outcome are checked, never times.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/Md5.h"
#include "rooms/FriendSeat.h"
#include "shell/Menu.h"
#include "table/DealRecord.h"
#include "tests/profile/ScoreService.h"
#include "tests/rooms/RoomsWorld.h"
#include "tests/support/DelayProxy.h"
#include "tests/support/Realtime.h"

using namespace tz;
using namespace tz::test;
using Wall = std::chrono::steady_clock;

namespace {

// A device and the link it reaches the service through.
struct LinkedDevice {
  DelayProxy link;
  LiveDevice dev;
  LinkedDevice(const std::string& name, uint16_t servicePort)
      : link(servicePort), dev(name, link.base()) {}
  Device& d() { return dev.d; }
  oSubmit_Room* room() { return d().find<oSubmit_Room>(); }
  bool says(const std::string& text) { return d().drawn().hasText(text); }
};

// The port of a base URL "http://127.0.0.1:PORT/Tamzel/".
uint16_t port_of(const std::string& base) {
  size_t at = base.rfind(':');
  return uint16_t(std::stoi(base.substr(at + 1)));
}

// A field of the room as the service holds it, asked for past every proxy.
std::string stored(uint16_t port, const std::string& code, const char* field = "map") {
  OpenSslMd5 md5;
  const std::string url = build_request_url(
      md5, "", kScriptPullRoom,
      room_keys(0, code, 0, 0, std::string(), std::string(), std::string()), Settings{}.salt);
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::socket s(ioc);
  s.connect({boost::asio::ip::make_address("127.0.0.1"), port});
  const std::string req =
      "GET /Tamzel/" + url + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  boost::asio::write(s, boost::asio::buffer(req));
  std::string answer;
  boost::system::error_code ec;
  std::array<char, 4096> buf{};
  for (size_t n; (n = s.read_some(boost::asio::buffer(buf), ec)) > 0 || !ec;)
    answer.append(buf.data(), n);
  return Tags(answer).row(field, 0);
}

// Every map one table showed (the host's) or applied (the friend's, whose own card moves ahead
// of the host's map), each once, in order.
struct MapHistory {
  std::vector<std::string> maps;
  void see(const std::string& m) {
    if (m.size() == 52 && (maps.empty() || maps.back() != m)) maps.push_back(m);
  }
  // Each of `shown` appears here, in this order (a later one may skip some).
  bool follows(const MapHistory& shown) const {
    size_t at = 0;
    for (const std::string& m : shown.maps) {
      auto it = std::find(maps.begin() + long(at), maps.end(), m);
      if (it == maps.end()) return false;
      at = size_t(it - maps.begin());
    }
    return true;
  }
};

class Network : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!score_service_built()) GTEST_SKIP() << "tamzel-server is not built";
    service_ = std::make_unique<ScoreService>();
  }
  std::unique_ptr<LinkedDevice> device(const std::string& name) {
    return std::make_unique<LinkedDevice>(name, port_of(service_->base()));
  }
  // Steps every device at 60 frames a second of wall time until `done`, for at most `limit`
  // seconds.
  template <class Done>
  bool run(const std::vector<LinkedDevice*>& ds, Done done, double limit = 60,
           const std::function<void()>& eachFrame = {}) {
    return run_realtime(
        [&] {
          for (LinkedDevice* x : ds) x->d().step();
          if (eachFrame) eachFrame();
        },
        done, limit);
  }
  std::string invite(LinkedDevice& host) {
    host.d().enter("menu");
    host.d().tapOn<oButton_Friends>();
    host.d().step();
    host.d().tapOn<oButton_P2>();
    EXPECT_TRUE(run({&host}, [&] { return host.d().w().screenName() == "rLobbyWait"; }));
    return host.d().g().roomname;
  }
  void typeCode(LinkedDevice& f, const std::string& code) {
    f.d().enter("rMenu_multi");
    f.d().tapOn<oButton_PJoin>();
    f.d().step();
    f.d().type(code);
    f.d().tapOn<obj_searchLobby>();
    f.d().step(2);
  }
  // Both in the waiting room, each showing the other.
  bool join(LinkedDevice& host, LinkedDevice& fr, double limit = 60) {
    const std::string code = invite(host);
    typeCode(fr, code);
    return run(
        {&host, &fr},
        [&] {
          return fr.d().w().screenName() == "rLobbyWait" && host.d().g().hiP2name == "POPY" &&
                 fr.d().g().hiP1name == "ASHA" && host.d().find<oMulti_play>() &&
                 fr.d().find<oMulti_play>();
        },
        limit);
  }
  // Both at the shared table, the friend's dealt from the host's map, and the deal started;
  // `hostMaps` sees the host's map from before the start.
  bool sit(LinkedDevice& host, LinkedDevice& fr, MapHistory* hostMaps = nullptr) {
    for (LinkedDevice* x : {&host, &fr}) x->d().tapOn<oMulti_play>();
    host.d().step();
    fr.d().step();
    if (!run({&host, &fr}, [&] { return fr.d().table() && fr.d().table()->cards().size() == 52u; }))
      return false;
    if (hostMaps) hostMaps->see(host.d().tableMap());
    host.d().tapOn<oMultiStart>();
    return true;
  }
  // Plays seats 1 and 2 through the card input until `done` or the deal ends.
  template <class Done>
  bool play(LinkedDevice& host, LinkedDevice& fr, Done done, double limit = 40,
            const std::function<void()>& eachFrame = {}) {
    return run(
        {&host, &fr},
        [&] {
          host.d().botTurn();
          fr.d().botTurn();
          return done() || host.d().w().screenName() != "room0_Multi";
        },
        limit, eachFrame);
  }

  std::unique_ptr<ScoreService> service_;
};

}  // namespace

// Every answer of a 2-second round trip comes after the search's next period: the friend joins
// all the same.
TEST_F(Network, AFriendJoinsOverATwoSecondRoundTripWithJitter) {
  auto host = device("ASHA"), fr = device("POPY");
  host->link.setDelay(1000, 0.2);
  fr->link.setDelay(1000, 0.2);
  ASSERT_TRUE(join(*host, *fr, 120)) << fr->d().w().screenName() << " " << fr->d().g().hiSearch;
  EXPECT_TRUE(fr->says("P1 ASHA"));
  EXPECT_TRUE(host->says("P2 POPY"));
  EXPECT_LE(fr->link.peakOpen(), 3) << "requests piled up on the slow link";
}

// The host's waiting-room post is held back by its link while its table posts the deal; let go
// afterwards, the older map is neither stored nor shown on the friend's table.
TEST_F(Network, AHostPostHeldBackIsNeverStoredOverANewerOneNorApplied) {
  auto host = device("ASHA"), fr = device("POPY");
  host->link.setDelay(20);
  fr->link.setDelay(20);
  ASSERT_TRUE(join(*host, *fr));
  const std::string code = host->d().g().roomname;
  host->link.holdNext(kScriptPostRoom);
  ASSERT_TRUE(run({host.get(), fr.get()}, [&] { return host->link.holding(); }));
  MapHistory hostMaps, friendMaps;
  ASSERT_TRUE(sit(*host, *fr, &hostMaps));
  auto watch = [&] {
    hostMaps.see(host->d().tableMap());
    friendMaps.see(fr->d().g().map_prev);
  };
  play(
      *host, *fr,
      [&] { return hostMaps.maps.size() >= 4 && fr->d().g().map_prev == host->d().tableMap(); }, 40,
      watch);
  ASSERT_GE(hostMaps.maps.size(), 4u);
  // The map of the post held back: the waiting room's, older than every map of the table.
  const std::string heldMap = query_of(host->link.heldRequest())["map"];
  ASSERT_EQ(heldMap.size(), 52u);
  ASSERT_NE(heldMap, host->d().tableMap());
  host->link.release();
  // Once the held post is answered, the room still holds the table's map, and the friend's
  // table never goes back to the held one.
  const uint16_t port = port_of(service_->base());
  int frames = 0;
  bool storedOlder = false;
  ASSERT_TRUE(play(
      *host, *fr, [&] { return !host->link.holding() && ++frames > 120; }, 20,
      [&] {
        watch();
        if (frames % 10 == 0 && !host->link.holding()) storedOlder |= stored(port, code) == heldMap;
      }));
  EXPECT_FALSE(storedOlder) << "the held post was stored over the table's";
  EXPECT_EQ(std::count(friendMaps.maps.begin(), friendMaps.maps.end(), heldMap), 0);
  EXPECT_TRUE(hostMaps.follows(friendMaps)) << "the friend's table applied maps out of order";
}

// A cut of 10 seconds: the friend's device says so within its fourth second, holds no pile of
// connections, and afterwards shows the host's table again, with what was played for him.
TEST_F(Network, ACutOfTenSecondsShowsReconnectingAndCatchesUp) {
  auto host = device("ASHA"), fr = device("POPY");
  ASSERT_TRUE(join(*host, *fr));
  ASSERT_TRUE(sit(*host, *fr));
  int changes = 0;
  std::string last;
  play(*host, *fr, [&] {
    if (host->d().tableMap() != last) ++changes, last = host->d().tableMap();
    return changes >= 3;
  });
  ASSERT_EQ(host->d().w().screenName(), "room0_Multi");
  fr->link.resetPeak();
  fr->link.cut(true);
  const auto cutEnds = Wall::now() + std::chrono::seconds(10);
  bool signSeen = false;
  play(
      *host, *fr, [&] { return Wall::now() >= cutEnds; }, 15,
      [&] {
        if (!signSeen) signSeen = fr->says(kReconnecting);
      });
  fr->link.cut(false);
  EXPECT_TRUE(signSeen) << "ten seconds of silence and no sign of it";
  EXPECT_LE(fr->link.peakOpen(), 3) << "connections piled up while the link was down";
  auto* seat = host->d().find<oFriendSeat>();
  const int playedForHim = seat ? seat->computerTurns : 0;
  bool toldPlayed = false;
  ASSERT_TRUE(play(
      *host, *fr,
      [&] { return !fr->says(kReconnecting) && fr->d().tableMap() == host->d().tableMap(); }, 40,
      [&] {
        if (!toldPlayed && fr->d().find<oFriendPlay>())
          toldPlayed = fr->d().find<oFriendPlay>()->playedForHimAt >= 0;
      }))
      << "the friend's table never caught up";
  if (playedForHim > 0) {
    EXPECT_TRUE(toldPlayed) << "the computer played for him unannounced";
  }
}

// The held pull: the friend's table hears the host's moves from pulls the service held, and a
// device or a service that speaks only the plain protocol still plays with the other.
TEST_F(Network, HeldPullsCarryTheMovesAndThePlainProtocolStillPlays) {
  struct Case {
    const char* what;
    bool plainHost, plainFriend;
  };
  const Case cases[] = {
      {"both speak the keys", false, false},
      {"the friend's link meets a plain service", false, true},
      {"the host's link meets a plain service", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto host = device("ASHA"), fr = device("POPY");
    host->link.plainService(c.plainHost);
    fr->link.plainService(c.plainFriend);
    DealRecorder rec;
    int friendPlays = 0;
    rec.listener = [&](const DealEvent& e) {
      friendPlays += e.kind == DealEvent::Play && e.seat == 2;
    };
    lend_recorder(host->d().w(), &rec);
    ASSERT_TRUE(join(*host, *fr));
    MapHistory hostMaps, friendMaps;
    ASSERT_TRUE(sit(*host, *fr, &hostMaps));
    play(
        *host, *fr,
        [&] {
          return friendPlays >= 2 && hostMaps.maps.size() >= 8 &&
                 fr->d().tableMap() == host->d().tableMap();
        },
        60,
        [&] {
          hostMaps.see(host->d().tableMap());
          friendMaps.see(fr->d().g().map_prev);
        });
    lend_recorder(host->d().w(), nullptr);
    EXPECT_GE(friendPlays, 2) << "the friend's choices did not reach the host";
    EXPECT_TRUE(hostMaps.follows(friendMaps));
    auto* seat = host->d().find<oFriendSeat>();
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(seat->computerTurns, 0) << "the friend was taken for away";
    auto sent = [](LinkedDevice& x, const char* key) {
      auto r = x.link.requests();
      return std::any_of(r.begin(), r.end(),
                         [key](const std::string& q) { return q.find(key) != std::string::npos; });
    };
    // A host that numbers its posts has them stored: its last answered post's number is the
    // room's, none was refused for the key.
    if (!c.plainHost) {
      run(
          {host.get(), fr.get()}, [&] { return host->room()->postOut < 0; }, 5);
      EXPECT_EQ(stored(port_of(service_->base()), host->d().g().roomname, "seq"),
                fmt_number(host->d().g().roomSeq));
    }
    EXPECT_EQ(sent(*fr, "&wait="), !c.plainFriend);
    EXPECT_EQ(sent(*host, "&seq="), !c.plainHost);
    if (!c.plainFriend) {
      EXPECT_GT(fr->room()->heldAnswers, 0) << "no move came by a held pull";
    }
  }
}
