#pragma once
#include <SDL.h>

namespace tz {

// The game's key code for an SDL key, or 0 for keys the game does not know.
int map_key(SDL_Keycode k);

}  // namespace tz
