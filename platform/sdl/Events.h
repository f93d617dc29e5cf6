#pragma once
#include <SDL.h>

#include <vector>

#include "engine/Input.h"
#include "platform/sdl/ViewMap.h"

namespace tz {

// What the event translation remembers between events.
struct PointerState {
  bool fingerDown = false;
  SDL_FingerID finger = 0;  // only the first finger down is the pointer
  bool background = false;  // minimised or hidden since last taken
  bool quit = false;
};

// Turns one SDL event into the game's input. `points` maps window coordinates (the ones mouse
// events carry) to screen units; winW x winH is the window's size in those coordinates, which
// touch positions (0..1) are scaled by. Touch becomes the same pointer events as the mouse.
void translate_event(const SDL_Event& e, const ViewMap& points, double winW, double winH,
                     PointerState& st, std::vector<InputEvent>& out);

}  // namespace tz
