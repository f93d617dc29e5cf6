/*
 * Fills the picture and name screens with their entities, background first, most of them placed by
 * offsets from the screen's centre.
 */
#include "shell/Screens.h"

#include "profile/EnterName.h"
#include "profile/Keyboard.h"
#include "profile/Photo.h"
#include "profile/Profile.h"
#include "shell/Decor.h"
#include "shell/GameState.h"
#include "shell/Menu.h"
#include "shell/Rating.h"

namespace tz {

static void fresh_screen(World& w) { w.create<oBackground>(0, 0); }

void populate_rPhoto(World& w) {
  fresh_screen(w);
  double cx = mid_x(w), cy = mid_y(w);
  w.create<oCharacterChosen>(cx, cy - 190);
  // In this role a click sets timer 0 on the faces, which obj_savePhoto adds one by one after its
  // own creation.
  w.create<obj_clear>(cx - 130, cy + 220, obj_clear::Role::More);
  w.create<obj_savePhoto>(cx + 130, cy + 220);
  w.create<oBacktoMenu>(w.view.x + 80, 80);
}

void populate_rEnterName(World& w) {
  fresh_screen(w);
  double cx = mid_x(w), cy = mid_y(w);
  w.create<obj_clear>(cx - 130, cy + 190, obj_clear::Role::Clear);
  w.create<oSkipName>(cx, cy + 300);
  // Last: with a stored name it leaves at once.
  w.create<obj_saveName>(cx + 130, cy + 190);
}

}  // namespace tz
