/*
 * Keeps the local game in step with a room record held online. Timers in oSubmit_Room send posts
 * and pulls, and the answers to both pass through readRooms, which copies the player's own room
 * into GameState for the lobby and the table. Posts still unanswered are listed in roomPostsOut,
 * shared with oRoomEnd, which holds back the deal's end until that list is empty or its wait runs
 * out.
 */
#include "rooms/Room.h"

#include <algorithm>
#include <cmath>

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
  // A new room screen speaks for itself: an end still owed from a table before is dropped.
  g.roomEndTimer = 0;
  // Ids left from an earlier screen would make a later oRoomEnd wait for answers to posts that no
  // longer matter.
  g.roomPostsOut.clear();
  depth = -2000000;
  if (network_present(w) && w.screenName() == "rLobbyWait") setTimer(0, 30);
  if (w.screenName() == "room0_Multi" && g.your_number > 1) setTimer(0, 1);
}

void oSubmit_Room::onTimer(int n) {
  World& w = world();
  GameState& g = gs(w);
  if (n == 0) {
    // Only a friend pulls: the host hears of the room in the answers to its own posts.
    if (g.your_number <= 1) return;
    g.roomname = g.lobbySearch;
    // The answer to a post is read like that of a pull, so a friend who posts still receives the
    // room.
    if (guestPosts) {
      askPost();
      setTimer(0, 60);
      return;
    }
    pull_tamzel_room(w, rq, salt, 0, g.roomname, g.p2timer, g.turn, g.p1name, g.p2name, g.map);
    w.create<oPulling>(0, 0);
    setTimer(0, 60);
  } else if (n == 1) {
    postNow();
  }
}

void oSubmit_Room::postNow() {
  World& w = world();
  GameState& g = gs(w);
  // Without these hooks the post carries the p2timer already in the state and 10 for the host.
  if (guestTimer) g.p2timer = guestTimer();
  post_room(w, rq, salt, hostTimer ? hostTimer() : 10, g.turn);
}

bool post_room(World& w, RequestState& rq, const std::string& salt, double p1timer, double turn) {
  GameState& g = gs(w);
  g.p1timer = p1timer;
  if (!post_tamzel_room(w, rq, salt, g.p1timer, g.roomname, g.p2timer, turn, g.p1name, g.p2name,
                        g.map, g.your_number <= 1 ? host_seat_keys(g) : QueryKeys{}))
    return false;
  // rq.get holds the latest request only; the list also remembers earlier posts whose answers are
  // still due.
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
  std::erase(gs(world()).roomPostsOut, ev.id);
  handle_answer(rq, ev, [this](const std::string& r_str) { return readRooms(r_str); });
}

bool oSubmit_Room::readRooms(const std::string& r_str) {
  GameState& g = gs(world());
  const int lim = int(g.lim);
  // Rows 0 to lim: one more than the lists had when they were sized lim.
  const size_t n = size_t(lim) + 1;
  // The lists only grow. With lim 10 they hold 11 entries, so rows 0 to 10 can be stored by their
  // index.
  for (auto* l : {&g.hiRoomNames, &g.hiP1Name, &g.hiP2Name, &g.hiMap})
    if (l->size() < n) l->resize(n);
  for (auto* l : {&g.hiP1Timer, &g.hiP2Timer, &g.hiTurn})
    if (l->size() < n) l->resize(n, 0);
  const bool host = g.your_number <= 1;
  // A host looks for the room he opened, a friend for the code he typed.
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
    // Reached only without a match, as the break above leaves first even when row lim itself fits.
    // If the answer stops before row lim, hiSearch keeps its value and the search goes on.
    if (!host && r.i == lim) g.hiSearch = "No";
  }
  return true;
}

void oSubmit_Room::onDraw(Canvas& c) {
  GameState& g = gs(world());
  if (!g.settings.debugOverlay) return;
  DRAW_15(c);
  c.setHAlign(HAlign::Left);
  const std::string first = g.hiRoomNames.empty() ? "" : g.hiRoomNames[0];
  const std::string lines[4] = {"R_Name " + first, "hiP1_Name " + g.hiP1name,
                                "hiP2_Name " + g.hiP2name, g.hiSearch};
  // The lines end at top + 180, clear of oMulti_Cont's own, which start at top + 220.
  for (int k = 0; k < 4; ++k)
    draw_text_outline(c, g.left + 10, g.top + 120 + 20 * k, lines[k], col::white, col::black, 1);
}

}  // namespace tz
