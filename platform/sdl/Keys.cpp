/*
 * Translates SDL key codes into the game's own, by ranges first and then a switch, with keypad
 * digits and Enter folded onto the main keys.
 */
#include "platform/sdl/Keys.h"

#include "engine/Input.h"

namespace tz {

int map_key(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + int(k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return '0' + int(k - SDLK_0);
  // SDL numbers keypad 0 after keypad 9, so it cannot join this range and has its own case below.
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return '1' + int(k - SDLK_KP_1);
  switch (k) {
    case SDLK_KP_0:
      return '0';
    case SDLK_BACKSPACE:
    case SDLK_AC_BACK:
      return key::Back;  // the phone's back button arrives as AC_BACK
    case SDLK_ESCAPE:
      return key::Escape;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
      return key::Enter;
    case SDLK_SPACE:
      return key::Space;
    case SDLK_LEFT:
      return key::Left;
    case SDLK_RIGHT:
      return key::Right;
    case SDLK_UP:
      return key::Up;
    case SDLK_DOWN:
      return key::Down;
    case SDLK_F1:
      return key::F1;
    case SDLK_F11:
      return key::F11;
    default:
      return 0;
  }
}

}  // namespace tz
