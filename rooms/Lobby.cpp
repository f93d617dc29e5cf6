/*
 * Brings two players into one shared room, with the state handed from screen to screen in
 * GameState. The host's tap sets seat 1, fixes a code, posts it and opens rLobbyWait. The friend
 * types that code; oLobbySearching then pulls until the room is listed, posts his name into it and
 * goes on once the room shows that name. Network traffic runs through the screen's oSubmit_Room,
 * whose answers fill the hi fields read here.
 */
#include "rooms/Lobby.h"

#include "online/Protocol.h"
#include "profile/Profile.h"
#include "rooms/Room.h"
#include "shell/Draw.h"
#include "shell/GameState.h"

namespace tz {

namespace {
constexpr const char* kCannotJoin = "You Cann't join#Ask your friend#to invite you again";

// The selected room's guest place is someone else's.
bool guest_place_taken(const GameState& g) {
  // An empty name is a free place, and the player's own name does not count as taken, so a friend
  // already entered can come back.
  return !g.hiP2name.empty() && g.hiP2name != g.myName;
}

void ask_post(World& w) {
  if (oSubmit_Room* r = room_client(w)) r->askPost();
}
}  // namespace

// ---- the invitation screen ----

void oButton_P2::onCreate() {
  spriteName = "sbutton500";
  Button::onCreate();
  txt = "Invite 1 Friend";
  labelPreset = 30;
  IniStore& ini = *world().services().ini;
  ini.open("roomname.ini");
  // Replaces a code left from an earlier room; without a stored value roomname becomes empty, and
  // onTimer then takes the newly drawn one.
  gs(world()).roomname = ini.readString("RoomName", "RoomName", "");
  ini.close();
}

void oButton_P2::onClick() {
  if (inviting_) return;
  inviting_ = true;
  GameState& g = gs(world());
  g.your_number = 1;
  g.Multi_P = 1;
  g.p1name = g.myName;
  g.p2name = "";
  setTimer(0, 1);
}

void oButton_P2::onTimer(int n) {
  World& w = world();
  GameState& g = gs(w);
  switch (n) {
    case 0: {
      w.random().reseed();
      std::string code = draw_lobby_code(w.random());
      // Both branches post 30 frames from here, as 15 + 15 through the save or 30 directly. A
      // roomname already set wins and the drawn code is dropped.
      if (g.roomname.empty()) {
        g.roomname = code;
        setTimer(1, 15);
      } else {
        setTimer(2, 30);
      }
      break;
    }
    case 1: {
      IniStore& ini = *w.services().ini;
      ini.open("name.ini");
      ini.writeString("Name", "roomName", g.roomname);
      ini.close();
      g.your_number = 1;
      g.p1name = g.myName;
      g.p2name = "";
      // The waiting room shows "Loading..." while hiRoomName is empty, so filling it here lets the
      // code appear before an answer arrives.
      g.hiRoomName = g.roomname;
      setTimer(2, 15);
      break;
    }
    case 2:
      ask_post(w);
      // The post leaves one frame after it is asked for, so the screen must not change in this
      // same step.
      setTimer(3, 60);
      break;
    case 3:
      w.gotoScreen("rLobbyWait");
      break;
  }
}

void oButton_P2::onDraw(Canvas& c) {
  Button::onDraw(c);
  GameState& g = gs(world());
  DRAW_20(c);
  draw_text_outline(c, x, y - 55, g.p1name, col::yellow, col::black, 1);
  // The board beside the panel: big yellow letters on the panel's dark edge.
  const double bx = world().screen().width / 2 + 250, by = y + 150;
  DRAW_40(c);
  draw_text_outline(c, bx, by, "Invite#Or#Join#Friends", col::yellow, col::black, 1);
}

void InertInvite::onCreate() {
  spriteName = "sbutton500";
  Button::onCreate();
  labelPreset = 30;
  can_press = false;
  alpha = 0.5;
}

void oButton_PJoin::onCreate() {
  spriteName = "sbutton500";
  Button::onCreate();
  txt = "Join A Friend";
  labelPreset = 30;
}

void oButton_PJoin::onClick() {
  GameState& g = gs(world());
  g.Multi_P = 2;
  g.your_number = 2;
  g.p2name = g.myName;
  world().gotoScreen("rLobbySearch");
}

// ---- the code entry ----

void obj_searchLobby::onCreate() {
  Button::onCreate();
  txt = "JOIN";
  labelPreset = 30;
  enabled = false;
  gs(world()).lobbySearch = "";
  world().create<obj_Keyboard>(mid_x(world()), mid_y(world()));
}

void obj_searchLobby::onStep() {
  GameState& g = gs(world());
  std::string typed = display_name(g.newName);
  if (!typed.empty()) g.lobbySearch = typed;
  enabled = !g.lobbySearch.empty();
}

void obj_searchLobby::onClick() {
  // onStep turns enabled on again while a code stands, so it is the running timer that stops a
  // second tap.
  if (!enabled || timerLeft(0) >= 0) return;
  enabled = false;
  setTimer(0, 1);
}

void obj_searchLobby::onTimer(int) {
  world().gotoScreen("rLobbyJoin");
}

void obj_searchLobby::onDraw(Canvas& c) {
  Button::onDraw(c);
  World& w = world();
  GameState& g = gs(w);
  double cx = mid_x(w), cy = mid_y(w);
  DRAW_30(c);
  draw_text_outline(c, cx, cy - 330, "Enter Lobby Code", col::yellow, col::black, 1);
  DRAW_20(c);
  draw_text_outline(c, cx, cy - 290, "Ask your friend", col::white, col::black, 1);
  DRAW_40(c);
  draw_text_outline(c, cx, cy - 230, g.lobbySearch, col::cyan, col::black, 1);
  if (g.settings.debugOverlay) {
    DRAW_15(c);
    draw_text_outline(c, x, y - 50, enabled ? "1" : "0", col::white, col::black, 1);
  }
}

void obj_clear_Search::onCreate() {
  Button::onCreate();
  txt = "CLEAR";
  labelPreset = 30;
}

void obj_clear_Search::onClick() {
  World& w = world();
  GameState& g = gs(w);
  if (auto* s = w.find<obj_searchLobby>()) s->enabled = false;
  g.lobbySearch = "";
  // If newName kept its text, the next onStep would copy it back into lobbySearch.
  g.newName = "";
}

// ---- the search ----

void oLobbySearching::onCreate() {
  GameState& g = gs(world());
  // onTimer reads entry 0 without a size check, so it must exist. Empty, it means no answer yet
  // and keeps the pulls going; hiSearch is emptied so an earlier result cannot count.
  if (g.hiRoomNames.empty()) g.hiRoomNames.resize(1);
  g.hiRoomNames[0] = "";
  g.hiSearch = "";
  text = "Searching...";
  posted = false;
  setTimer(0, 30);
}

void oLobbySearching::onTimer(int n) {
  World& w = world();
  GameState& g = gs(w);
  if (n == 0) {
    setTimer(0, 30);
    if (g.hiRoomNames[0].empty()) {
      // One pull starts the client's own 60-frame cycle, so the room stays fresh after this branch
      // is left.
      if (oSubmit_Room* r = room_client(w)) r->askPull();
    } else if (g.hiSearch == g.lobbySearch && !guest_place_taken(g) &&
               (!posted || g.hiP2name.empty())) {
      // The claim posts both names, so the host's is taken from the room to be sent back
      // unchanged.
      g.roomname = g.hiSearch;
      g.p1name = g.hiP1name;
      // After the first claim, another goes out only while the room still shows an empty guest
      // place. Each claim restarts the check: posted at frame 30, it is due at 60, and if the
      // place is still empty then, timer 0 posts again and the next check falls at 90.
      posted = true;
      ask_post(w);
      setTimer(1, 30);
    }
  } else if (n == 1) {
    // Two friends may post into one free place at once: only the one the room kept goes on.
    if (g.hiP2name == g.myName && g.hiSearch == g.lobbySearch) w.gotoScreen("rLobbyWait");
  }
}

void oLobbySearching::onStep() {
  GameState& g = gs(world());
  if (g.hiSearch == "No")
    text = "Wrong Code#Try Again";
  else if (!g.hiSearch.empty() && g.hiSearch == g.lobbySearch && !guest_place_taken(g))
    text = "Lobby Found";
}

// A missing network outranks everything, then comes a found room with its guest place taken, then
// the text kept by onStep.
std::string lobby_search_text(World& w, const oLobbySearching& s) {
  GameState& g = gs(w);
  if (!network_present(w)) return kNoNetworkShort;
  bool listed = !g.hiRoomNames.empty() && !g.hiRoomNames[0].empty();
  if (listed && g.hiSearch == g.lobbySearch && guest_place_taken(g)) return kCannotJoin;
  return s.text;
}

void oLobbySearching::onDraw(Canvas& c) {
  World& w = world();
  GameState& g = gs(w);
  DRAW_30(c);
  draw_text_outline(c, x, y, lobby_search_text(w, *this), col::white, col::black, 1);
  if (g.settings.debugOverlay) {
    DRAW_18(c);
    draw_text_outline(c, x, y - 120, g.hiSearch, col::white, col::black, 1);
    draw_text_outline(c, x, y - 95, g.hiRoomNames.empty() ? "" : g.hiRoomNames[0], col::white,
                      col::black, 1);
  }
}

// ---- the waiting room ----

void oLobbyWait::onCreate() {
  // Shortens the client's own first wait of 30 frames to 15. It matters to a friend only, since
  // the client's timer 0 does nothing on a host.
  if (oSubmit_Room* r = room_client(world())) r->askPull(15);
  setTimer(0, 60);
  // The host learns of its guest only from the answers to its own posts.
  if (gs(world()).your_number <= 1) setTimer(1, 60);
}

void oLobbyWait::onTimer(int n) {
  World& w = world();
  GameState& g = gs(w);
  if (n == 1) {
    ask_post(w);
    setTimer(1, 60);
    return;
  }
  setTimer(0, 30);
  // A host at turn 1 keeps his own map and turn, because his repeated posts send them out; in
  // other cases the room's values replace the local ones.
  if (!(g.Multi_P == 1 && g.turn == 1)) {
    g.map = g.MyMap;
    g.turn = g.hiRoomTurn;
  }
  if (!playShown_) {
    playShown_ = true;
    w.create<oMulti_play>(x, y + 200);
  }
}

void oLobbyWait::onDraw(Canvas& c) {
  World& w = world();
  GameState& g = gs(w);
  DRAW_30(c);
  if (g.hiRoomName.empty()) {
    draw_text_outline(c, x, y, network_present(w) ? "Loading..." : kCheckNetworkWait, col::white,
                      col::black, 1);
    return;
  }
  const bool host = g.Multi_P == 1;
  draw_text_outline(
      c, x, y + 40,
      host ? "###Share The code#with your Friends" : "You have joined###successfully##", col::white,
      col::black, 1);
  DRAW_40(c);
  draw_text_outline(c, x, y - 110, g.roomname, col::yellow, col::black, 1);
  DRAW_26(c);
  draw_text_outline(c, x, y - 30, "P1 " + g.hiP1name, col::cyan, col::black, 1);
  draw_text_outline(c, x, y + 10, "P2 " + g.hiP2name, col::cyan, col::black, 1);
}

void oMulti_play::onCreate() {
  Button::onCreate();
  txt = "M Play";
  labelPreset = 30;
}

void oMulti_play::onClick() {
  world().gotoScreen("room0_Multi");
}

}  // namespace tz
