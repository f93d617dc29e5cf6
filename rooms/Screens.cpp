/*
 * Fills each multiplayer screen with its entities. The lobby screens share a base of background,
 * back button and room client and add their own controls, while the shared table is built by
 * populate_shared_table.
 */
#include "shell/Screens.h"

#include "profile/Profile.h"
#include "rooms/Lobby.h"
#include "rooms/Multi.h"
#include "rooms/Room.h"
#include "shell/Decor.h"
#include "shell/GameState.h"
#include "shell/Menu.h"

namespace tz {

namespace {
// The client must exist by the time oLobbyWait's onCreate looks it up for the first pull.
void lobby_screen(World& w) {
  w.create<oBackground>(0, 0);
  w.create<oBacktoMenu>(w.view.x + 80, 80);
  w.create<oSubmit_Room>(0, 0);
}
}  // namespace

void populate_room0_Multi(World& w) {
  populate_shared_table(w);
}

void populate_rMenu_multi(World& w) {
  lobby_screen(w);
  w.create<oDraw_Back01>(0, 0);
  double cx = w.screen().width / 2;
  w.create<oButton_P2>(cx - 150, 250);
  w.create<oButton_P3>(cx - 150, 370);
  w.create<oButton_P4>(cx - 150, 470);
  w.create<oButton_PJoin>(cx - 150, 590);
  w.create<oButton_Online>(cx, 730);
}

void populate_rLobbySearch(World& w) {
  lobby_screen(w);
  double cx = mid_x(w), cy = mid_y(w);
  w.create<obj_clear_Search>(cx - 130, cy + 190);
  w.create<obj_searchLobby>(cx + 130, cy + 190);
}

void populate_rLobbyJoin(World& w) {
  lobby_screen(w);
  w.create<oLobbySearching>(mid_x(w), mid_y(w));
}

// A nonzero roomEndTimer is an end the room has not yet confirmed. On a screen with a room client,
// that client's onCreate resets it to 0.
void carry_room_end(World& w) {
  if (gs(w).roomEndTimer != 0) w.create<oRoomEnd>(0, 0);
}

void populate_rLobbyWait(World& w) {
  lobby_screen(w);
  w.create<oLobbyWait>(mid_x(w), mid_y(w) - 60);
}

}  // namespace tz
