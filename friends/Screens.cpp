/*
 * Fills three screens with the entities they start with, placing menu buttons relative to the rows
 * or the screen's middle and leaving further set-up to what is created.
 */
#include "shell/Screens.h"

#include "friends/Friends.h"
#include "friends/Search.h"
#include "online/Lists.h"
#include "profile/Keyboard.h"
#include "profile/Profile.h"
#include "shell/Decor.h"
#include "shell/GameState.h"
#include "shell/Menu.h"

namespace tz {

void populate_rFriendsRoom(World& w) {
  list_screen(w);
  w.create<submit_Dummy>(0, 0);
  // Its onCreate replaces the 0, 0 and creates the friend rows, buttons and frame.
  w.create<submit_Friend>(0, 0);
}

void populate_rFriendsSearch(World& w) {
  w.create<oBackground>(0, 0);
  w.create<oBacktoMenu>(rows_x(w) - 330, gs(w).yy + 240);
  w.create<submit_Search>(0, 0);
}

void populate_rSearchUser(World& w) {
  w.create<oBackground>(0, 0);
  double cx = mid_x(w), cy = mid_y(w);
  w.create<oBacktoMenu>(cx - 420, cy + 250);
  w.create<obj_clear>(cx - 130, cy + 260, obj_clear::Role::Clear);
  w.create<obj_SearchName>(cx + 130, cy + 260);
}

}  // namespace tz
