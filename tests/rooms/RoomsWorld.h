#pragma once
// Devices for the play-with-friends tests: a headless game at the lobby, with the fake HTTP
// client and a room service that answers as tamzel-server does, or with a real client.
#include <map>
#include <string>
#include <vector>

#include "online/Protocol.h"
#include "platform/CurlHttp.h"
#include "profile/Keyboard.h"
#include "rooms/Lobby.h"
#include "rooms/Multi.h"
#include "rooms/Room.h"
#include "table/SeatMap.h"
#include "table/Seats.h"
#include "table/SelfPlay.h"
#include "table/controller.h"
#include "tests/support/Scenario.h"

namespace tz::test {

struct Device : Scenario {
  // name: the display name; base: the service's URL.
  explicit Device(const std::string& name, HttpClient* real = nullptr,
                  const std::string& base = "http://127.0.0.1:8088/Tamzel/")
      : Scenario(true, real) {
    settings.debugOverlay = true;
    Settings copy = settings;
    world->setStateFactory([copy, base, name] {
      auto g = std::make_unique<GameState>();
      g->settings = copy;
      g->BASEURL = base;
      g->salt = copy.salt;
      g->lim = 200;
      g->name = name + std::string(10 - name.size(), '-') + "PIN12345";
      g->myName = name;
      return g;
    });
    enter("menu");
  }

  template <class T>
  void tapOn() {
    T* e = find<T>();
    ASSERT_NE(e, nullptr) << T::kType << " is not on " << w().screenName();
    tap(e->x, e->y);
  }
  // Types the letters on the on-screen keyboard.
  void type(const std::string& letters) {
    for (char ch : letters)
      for (obj_button* b : w().all<obj_button>())
        if (b->letter == ch) {
          tap(b->x, b->y);
          break;
        }
  }
  controller* table() { return find<controller>(); }

  // Plays the local seat's turn through the card input, as a person would: a press on a card
  // of the led suit when it holds one, else on any card; the release one frame later.
  // Call once before every frame.
  void botTurn() {
    GameState& st = g();
    controller* t = table();
    if (botPressed_) {
      w().pushInput({InputType::Release, botX_, botY_});
      botPressed_ = false;
      return;
    }
    if (!t || st.your_turn != 1 || st.pick != 1 || t->timerLeft(10) >= 0 || t->timerLeft(11) >= 0 ||
        t->timerLeft(1) >= 0)
      return;
    Card* choice = nullptr;
    for (EntityId id : hand_of(st, int(st.your_number))) {
      Card* c = t->card(id);
      if (!choice || (st.turn > 1 && c->suit == st.suit && choice->suit != st.suit)) choice = c;
    }
    if (choice && reachable_point(w(), choice, botX_, botY_)) {
      w().pushInput({InputType::Press, botX_, botY_});
      botPressed_ = true;
    }
  }
  std::string tableMap() { return table() ? seat_map(*table()) : std::string(); }

 private:
  bool botPressed_ = false;
  double botX_ = 0, botY_ = 0;
};

// A device with the real HTTP client, for the tests against tamzel-server.
struct LiveDevice {
  CurlHttp http;
  Device d;
  LiveDevice(const std::string& name, const std::string& base) : d(name, &http, base) {}
};

// The query of a request URL, key by key.
inline std::map<std::string, std::string> query_of(const std::string& url) {
  std::map<std::string, std::string> q;
  size_t at = url.find('?');
  while (at != std::string::npos) {
    size_t next = url.find('&', at + 1);
    std::string kv =
        url.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    size_t eq = kv.find('=');
    if (eq != std::string::npos) q[kv.substr(0, eq)] = kv.substr(eq + 1);
    at = next;
  }
  return q;
}

// Rooms as the score service keeps them: a post enters or updates its room, a guest only
// takes a free place, and both answers hold the asked room as entry 0.
struct FakeRooms {
  struct Room {
    std::string p1name, p2name, map, turn = "0";
  };
  std::map<std::string, Room> rooms;
  std::map<FakeHttp*, size_t> served;

  std::string answer(const std::string& url) {
    auto q = query_of(url);
    const std::string& name = q["roomname"];
    if (name.empty()) return "";
    bool post = url.find(kScriptPostRoom) != std::string::npos;
    if (post) {
      auto it = rooms.find(name);
      if (it == rooms.end()) {
        rooms[name] = {q["p1name"], q["p2name"], q["map"], q["turn"]};
      } else if (!q["p2name"].empty()) {
        if (it->second.p2name.empty()) it->second.p2name = q["p2name"];
      } else {
        Room& r = it->second;
        if (!q["p1name"].empty()) r.p1name = q["p1name"];
        if (!q["map"].empty()) r.map = q["map"];
        r.turn = q["turn"];
      }
    }
    auto it = rooms.find(name);
    if (it == rooms.end()) return "";
    const Room& r = it->second;
    return "<roomname0>" + name + "</roomname0><p1name0>" + r.p1name + "</p1name0><p2name0>" +
           r.p2name + "</p2name0><map0>" + r.map + "</map0><p1timer0>10</p1timer0><p2timer0>0" +
           "</p2timer0><turn0>" + r.turn + "</turn0>";
  }
  // Answers every request the device sent since the last call.
  void serve(Device& d) {
    size_t& n = served[&d.http];
    for (; n < d.http.urls.size(); ++n) d.http.answer(int(n) + 1, answer(d.http.urls[n]));
  }
};

}  // namespace tz::test
