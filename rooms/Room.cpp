#include "rooms/Room.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/World.h"
#include "shell/Draw.h"
#include "shell/Faces.h"
#include "shell/GameState.h"
#include "table/Marks.h"

namespace tz {

std::string draw_lobby_code(Random& r) {
  std::string code;
  // sizeof counts the closing zero, so 24 - 1 gives the 23 letters. Letters may repeat, which
  // makes 23^6 = 148,035,889 possible codes.
  for (int k = 0; k < kCodeLength; ++k)
    code += kCodeLetters[r.below(int(sizeof(kCodeLetters) - 1))];
  return code;
}

oSubmit_Room* room_client(World& w) {
  return w.find<oSubmit_Room>();
}

void oSubmit_Room::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  salt = g.settings.salt;
  rq = RequestState{};
  heardAt = long(w.frameNo());
  // A new room screen speaks for itself: an end still owed from a table before is dropped.
  g.roomEndTimer = 0;
  g.roomPostsOut.clear();
  depth = -2000000;
  holdPulls = w.screenName() == "room0_Multi" || w.screenName() == "rLobbyWait";
  if (network_present(w) && w.screenName() == "rLobbyWait") setTimer(0, 30);
  if (w.screenName() == "room0_Multi" && g.your_number > 1) setTimer(0, 1);
  if (holdPulls) setTimer(2, 1);
}

void oSubmit_Room::askPost() {
  if (postOut >= 0)
    postWanted_ = true;
  else if (timerLeft(1) < 0)
    setTimer(1, 1);
}

void oSubmit_Room::askPull(int frames) {
  if (pullOut >= 0 && !holdPulls)
    pullWanted_ = true;
  else
    setTimer(0, frames);
}

// Silent too long, with a request out longer than its answer may take: a held pull may
// rightly stay unanswered for the whole time the service holds it.
bool oSubmit_Room::reconnecting() const {
  const long now = long(const_cast<oSubmit_Room*>(this)->world().frameNo());
  const long pullMay = kSilentFrames + (pullHeld_ ? kHoldSeconds * 60 : 0);
  const bool overdue = (postOut >= 0 && now - postSentAt > kSilentFrames) ||
                       (pullOut >= 0 && now - pullSentAt > pullMay);
  return overdue && now - heardAt > kSilentFrames;
}

void oSubmit_Room::pull() {
  World& w = world();
  GameState& g = gs(w);
  QueryKeys more;
  // A pull held by the service: answered once the room moves past what this device saw.
  const bool held = holdPulls && g.roomKeysRead;
  if (held) {
    more.emplace_back("wait", std::to_string(kHoldSeconds));
    more.emplace_back("rev", fmt_number(std::max(0.0, appliedRev_)));
  }
  if (!pull_tamzel_room(w, rq, salt, 0, g.roomname, g.p2timer, g.turn, g.p1name, g.p2name, g.map,
                        more))
    return;
  pullOut = rq.get;
  pullSentAt = long(w.frameNo());
  pullHeld_ = held;
  w.create<oPulling>(0, 0);
}

void oSubmit_Room::onTimer(int n) {
  World& w = world();
  GameState& g = gs(w);
  if (n == 0) {
    // Only a friend pulls every period: the host hears of the room in the answers to its own
    // posts, or from the pull the service holds for it.
    if (g.your_number <= 1) return;
    g.roomname = g.lobbySearch;
    setTimer(0, 60);
    if (guestPosts) {
      askPost();
      return;
    }
    if (pullOut >= 0) {
      pullWanted_ = !holdPulls;
      return;
    }
    pull();
  } else if (n == 1) {
    if (postOut >= 0)
      postWanted_ = true;
    else
      postNow();
  } else if (n == 2) {
    // The held pull: always one out while the service reads the key.
    if (g.your_number > 1) g.roomname = g.lobbySearch;
    if (g.roomKeysRead && pullOut < 0 && !g.roomname.empty()) pull();
    setTimer(2, 1);
  }
}

void oSubmit_Room::postNow() {
  World& w = world();
  GameState& g = gs(w);
  if (guestTimer) g.p2timer = guestTimer();
  if (post_room(w, rq, salt, hostTimer ? hostTimer() : 10, g.turn)) {
    postOut = rq.get;
    postSentAt = long(w.frameNo());
  }
}

bool post_room(World& w, RequestState& rq, const std::string& salt, double p1timer, double turn) {
  GameState& g = gs(w);
  g.p1timer = p1timer;
  QueryKeys more = g.your_number <= 1 ? host_seat_keys(g) : QueryKeys{};
  // The host's posts are numbered, so the service keeps and a friend applies none older than
  // one it has: parallel connections and retries deliver out of order. Seeded from the clock
  // so a restarted host still counts up.
  if (g.your_number <= 1 && g.roomKeysRead) {
    Clock* clock = w.services().clock;
    const double floor = clock ? double(clock->unixNow()) * 1000 : 0;
    g.roomSeq = std::max(g.roomSeq + 1, floor);
    more.emplace_back("seq", fmt_number(g.roomSeq));
  }
  if (!post_tamzel_room(w, rq, salt, g.p1timer, g.roomname, g.p2timer, turn, g.p1name, g.p2name,
                        g.map, more))
    return false;
  g.roomPostsOut.push_back(rq.get);
  return true;
}

void oRoomEnd::onCreate() {
  since_ = long(world().frameNo());
  setTimer(0, 1);
}

void oRoomEnd::onTimer(int) {
  World& w = world();
  GameState& g = gs(w);
  if (g.roomEndTimer == 0 || posts >= kEndPosts) {
    remove();
    return;
  }
  // Looks again each frame for at most 600 frames, then posts even with answers outstanding. The
  // entity's own post joins the list too, but by the time its 600-frame timer fires this limit has
  // passed and the next post can go.
  if (!g.roomPostsOut.empty() && long(w.frameNo()) - since_ < kPostsOutFrames) {
    setTimer(0, 1);
    return;
  }
  if (!post_room(w, rq, g.settings.salt, g.roomEndTimer, g.roomEndTurn)) {
    remove();
    return;
  }
  ++posts;
  // An answer that never comes is given up with the transfer.
  setTimer(0, kPostsOutFrames);
}

void oRoomEnd::onHttp(const HttpEvent& ev) {
  GameState& g = gs(world());
  std::erase(g.roomPostsOut, ev.id);
  if (ev.id != rq.get) return;
  // A failed transfer is read as an empty answer. The end counts as delivered when row 0 names
  // this room with the same p1timer; otherwise it is posted again after 60 frames or more, up to
  // kEndPosts times.
  Tags t(ev.status == 0 ? ev.result : std::string());
  if (t.row("roomname", 0) == g.roomname && Value(t.row("p1timer", 0)).num() == g.roomEndTimer) {
    g.roomEndTimer = 0;
    remove();
    return;
  }
  since_ = long(world().frameNo());
  setTimer(0, 60);
}

QueryKeys host_seat_keys(const GameState& g) {
  QueryKeys keys;
  auto fits = [](const std::string& s) {
    return !s.empty() && s.size() <= 10 && std::all_of(s.begin(), s.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
  };
  // A name or face the service would refuse stays at home: the friend's table keeps its own there.
  if (fits(g.n3)) keys.emplace_back("p3name", g.n3);
  if (fits(g.n4)) keys.emplace_back("p4name", g.n4);
  const std::pair<const char*, double> faces[] = {
      {"p1face", g.myPhoto}, {"p3face", shown_seat_face(g, 3)}, {"p4face", shown_seat_face(g, 4)}};
  // Faces are sent as whole numbers: 12.7 goes out as "12", while -1 and 108.5 fall outside the
  // range and are left out.
  for (const auto& [key, face] : faces)
    if (face >= 0 && face <= 108) keys.emplace_back(key, std::to_string(int(std::floor(face))));
  return keys;
}

void oSubmit_Room::onHttp(const HttpEvent& ev) {
  World& w = world();
  GameState& g = gs(w);
  std::erase(g.roomPostsOut, ev.id);
  const bool post = ev.id == postOut, pulled = ev.id == pullOut;
  if (!post && !pulled) return;
  if (post) {
    postOut = -1;
    if (std::exchange(postWanted_, false)) setTimer(1, 1);
  } else {
    pullOut = -1;
    if (std::exchange(pullWanted_, false)) setTimer(0, 1);
    // A held pull that failed waits a little before the next one: no loop on a dead link.
    if (holdPulls && ev.status != 0) setTimer(2, 60);
  }
  if (ev.status != 0) {
    // A service that refuses the optional keys does not know them: speak the plain protocol.
    if (ev.httpStatus == 400) g.roomKeysRead = false;
    rq.load = "no";
    rq.r_str = "null";
    return;
  }
  heardAt = long(w.frameNo());
  // An answer counts unless a newer one was applied already: newer by the room's change count
  // where the service keeps one, else by the order the requests went out.
  Tags t(ev.result);
  const std::string rev = t.row("rev", 0);
  if (!rev.empty()) {
    g.roomKeysRead = true;
    const double r = Value(rev).num();
    if (r < appliedRev_) return;
    appliedRev_ = r;
  } else if (ev.id < appliedId_) {
    return;
  }
  appliedId_ = std::max(appliedId_, ev.id);
  if (pulled && pullHeld_) ++heldAnswers;
  rq.get = ev.id;
  handle_answer(rq, ev, [this](const std::string& r_str) { return readRooms(r_str); });
}

bool oSubmit_Room::readRooms(const std::string& r_str) {
  GameState& g = gs(world());
  const int lim = int(g.lim);
  // Rows 0 to lim: one more than the lists had when they were sized lim.
  const size_t n = size_t(lim) + 1;
  for (auto* l : {&g.hiRoomNames, &g.hiP1Name, &g.hiP2Name, &g.hiMap})
    if (l->size() < n) l->resize(n);
  for (auto* l : {&g.hiP1Timer, &g.hiP2Timer, &g.hiTurn})
    if (l->size() < n) l->resize(n, 0);
  const bool host = g.your_number <= 1;
  const std::string& mine = host ? g.roomname : g.lobbySearch;
  Tags t(r_str);
  for (const RoomRow& r : read_room_list(t, lim)) {
    size_t i = size_t(r.i);
    g.hiRoomNames[i] = r.roomname;
    g.hiP1Name[i] = r.p1name;
    g.hiP2Name[i] = r.p2name;
    g.hiMap[i] = r.map;
    g.hiP1Timer[i] = Value(r.p1timer).num();
    g.hiP2Timer[i] = Value(r.p2timer).num();
    g.hiTurn[i] = Value(r.turn).num();
    // An entry without a name is no room, even for a player who holds no code.
    if (!r.roomname.empty() && r.roomname == mine) {
      // A host post older than one already shown is no news of the host's table.
      const double seq = r.seq.empty() ? 0 : Value(r.seq).num();
      if (seq > 0 && seq < g.hiRoomSeq && r.roomname == g.hiRoomName) break;
      if (seq > 0) g.hiRoomSeq = seq;
      g.hiRoomName = r.roomname;
      g.hiP1name = r.p1name;
      g.hiP2name = r.p2name;
      g.MyMap = r.map;
      g.hiP1timer = g.hiP1Timer[i];
      g.hiP2timer = g.hiP2Timer[i];
      g.hiRoomTurn = g.hiTurn[i];
      g.hiP3name = r.p3name;
      g.hiP4name = r.p4name;
      g.hiP1face = r.p1face;
      g.hiP3face = r.p3face;
      g.hiP4face = r.p4face;
      if (!host) {
        g.hiSearch = r.roomname;
        place = r.i;
      }
      break;
    }
    if (!host && r.i == lim) g.hiSearch = "No";
  }
  return true;
}

void oSubmit_Room::onDraw(Canvas& c) {
  World& w = world();
  GameState& g = gs(w);
  // A device that has heard nothing for a while says so, where a request of its own is out.
  if (network_present(w) && reconnecting()) {
    DRAW_30(c);
    draw_text_outline(c, w.screen().width / 2, 60, kReconnecting, col::yellow, col::black, 1);
  }
  if (!g.settings.debugOverlay) return;
  DRAW_15(c);
  c.setHAlign(HAlign::Left);
  const std::string first = g.hiRoomNames.empty() ? "" : g.hiRoomNames[0];
  const std::string lines[4] = {"R_Name " + first, "hiP1_Name " + g.hiP1name,
                                "hiP2_Name " + g.hiP2name, g.hiSearch};
  for (int k = 0; k < 4; ++k)
    draw_text_outline(c, g.left + 10, g.top + 120 + 20 * k, lines[k], col::white, col::black, 1);
}

}  // namespace tz
