/*
 * Sorts SDL events into game input, appended to out, and window state, kept in PointerState. Mouse
 * and touch positions both go through the view map, so the game gets its own units from either
 * device. The same PointerState must be passed for each event, since a finger's moves and release
 * are matched to its press. The quit and background flags are only ever set here; clearing them is
 * up to the caller.
 */
#include "platform/sdl/Events.h"

#include "platform/sdl/Keys.h"

namespace tz {

namespace {
void push(std::vector<InputEvent>& out, InputType t, double x, double y) {
  // Only the last position of a run of moves matters to the frame.
  if (t == InputType::Move && !out.empty() && out.back().type == InputType::Move) out.pop_back();
  out.push_back({t, x, y, 0});
}
}  // namespace

void translate_event(const SDL_Event& e, const ViewMap& m, double winW, double winH,
                     PointerState& st, std::vector<InputEvent>& out) {
  switch (e.type) {
    case SDL_QUIT:
      st.quit = true;
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      st.background = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
        st.background = true;
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) st.quit = true;
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // the finger events carry it
      push(out, InputType::Move, m.ux(e.motion.x), m.uy(e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      InputType t;
      if (e.button.button == SDL_BUTTON_LEFT)
        t = down ? InputType::Press : InputType::Release;
      else if (e.button.button == SDL_BUTTON_RIGHT)
        t = down ? InputType::RightPress : InputType::RightRelease;
      else
        break;
      push(out, t, m.ux(e.button.x), m.uy(e.button.y));
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      double x = m.ux(e.tfinger.x * winW), y = m.uy(e.tfinger.y * winH);
      if (e.type == SDL_FINGERDOWN) {
        // Further fingers are ignored, and one still down when the first lifts does not take over;
        // only a new touch does.
        if (st.fingerDown) break;
        st.fingerDown = true;
        st.finger = e.tfinger.fingerId;
        push(out, InputType::Press, x, y);
      } else if (st.fingerDown && e.tfinger.fingerId == st.finger) {
        if (e.type == SDL_FINGERUP) {
          st.fingerDown = false;
          push(out, InputType::Release, x, y);
        } else {
          push(out, InputType::Move, x, y);
        }
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.y == 0) break;
      // Flipped scrolling reports the opposite sign, so -1 becomes 1 and the game sees one
      // convention.
      int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      int mx = 0, my = 0;
      // The pointer's place is asked for separately, in the window coordinates that the map
      // expects.
      SDL_GetMouseState(&mx, &my);
      out.push_back({InputType::Wheel, m.ux(mx), m.uy(my), 0, notches});
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) break;  // a held key is one press
      int k = map_key(e.key.keysym.sym);
      // Keys without a game code map to 0 and are dropped.
      if (k)
        out.push_back({e.type == SDL_KEYDOWN ? InputType::KeyDown : InputType::KeyUp, 0, 0, k});
      break;
    }
    default:
      break;
  }
}

}  // namespace tz
