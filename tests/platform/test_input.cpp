/*
 * Checks how SDL events become game input: window pixels are scaled to view units, key codes are
 * mapped, and whole events are translated into an input list. The event tests build SDL events by
 * hand and feed them in order through one fixed map. What must outlive a single event, such as a
 * finger being down or the window being hidden, sits in a pointer state that the fixture keeps
 * between calls.
 */
#include <gtest/gtest.h>

#include "engine/Input.h"
#include "platform/sdl/Events.h"
#include "platform/sdl/Keys.h"
#include "platform/sdl/ViewMap.h"

using namespace tz;

// Each axis has its own scale, so the view is stretched to fill the window. In the last case pixel
// 250 across becomes 250 / 0.5 = 500, and pixel 500 down becomes 500 / 1 - 100 = 400.
TEST(ViewMap, WindowPixelsToScreenUnitsAndBack) {
  struct Case {
    View view;
    double winW, winH;
    double px, py;  // a window pixel
    double ux, uy;  // the unit under it
  } cases[] = {
      {{0, 0, 1366, 832}, 1366, 832, 683, 416, 683, 416},
      {{0, 0, 1366, 832}, 683, 416, 100, 50, 200, 100},       // half-size window
      {{171, 0, 1024, 832}, 2048, 1664, 0, 0, 171, 0},        // view shifted, doubled window
      {{171, 0, 1024, 832}, 2048, 1664, 2048, 1664, 1195, 832},
      {{0, -100, 1000, 1000}, 500, 1000, 250, 500, 500, 400},  // sx 0.5, sy 1
  };
  for (auto& c : cases) {
    ViewMap m = ViewMap::fit(c.view, c.winW, c.winH);
    EXPECT_DOUBLE_EQ(m.ux(c.px), c.ux);
    EXPECT_DOUBLE_EQ(m.uy(c.py), c.uy);
    EXPECT_DOUBLE_EQ(m.px(c.ux), c.px);
    EXPECT_DOUBLE_EQ(m.py(c.uy), c.py);
  }
}

// Letters map to their capitals, keypad digits and Enter share the codes of the main keys, and a
// key the game has no code for gives 0.
TEST(Keys, GameCodesForSdlKeys) {
  struct Case {
    SDL_Keycode sdl;
    int game;
  } cases[] = {
      {SDLK_BACKSPACE, key::Back}, {SDLK_AC_BACK, key::Back},   {SDLK_ESCAPE, key::Escape},
      {SDLK_RETURN, key::Enter},   {SDLK_KP_ENTER, key::Enter}, {SDLK_SPACE, key::Space},
      {SDLK_LEFT, key::Left},      {SDLK_RIGHT, key::Right},    {SDLK_UP, key::Up},
      {SDLK_DOWN, key::Down},      {SDLK_F1, key::F1},          {SDLK_a, 'A'},
      {SDLK_t, 'T'},               {SDLK_z, 'Z'},               {SDLK_0, '0'},
      {SDLK_9, '9'},               {SDLK_KP_0, '0'},            {SDLK_KP_7, '7'},
      {SDLK_F2, 0},                {SDLK_LSHIFT, 0},            {SDLK_TAB, 0},
  };
  for (auto& c : cases) EXPECT_EQ(map_key(c.sdl), c.game) << SDL_GetKeyName(c.sdl);
}

namespace {
// SDL_TOUCH_MOUSEID as which marks a mouse event that SDL made from a touch.
SDL_Event mouse_button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}
// SDL gives finger positions as fractions of the window, 0 to 1, so translating them needs the
// window size too.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}
SDL_Event motion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.which = which;
  return e;
}
SDL_Event keyev(Uint32 type, SDL_Keycode k, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = k;
  e.key.repeat = repeat;
  return e;
}
SDL_Event window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}
}  // namespace

// A 683 x 416 window showing the 1366 x 832 view: every window point is two units.
class Translate : public ::testing::Test {
 protected:
  // The output list starts empty on each call, but st carries over from the call before.
  std::vector<InputEvent> run(std::initializer_list<SDL_Event> evs) {
    std::vector<InputEvent> out;
    ViewMap m = ViewMap::fit(View{0, 0, 1366, 832}, 683, 416);
    for (auto& e : evs) translate_event(e, m, 683, 416, st, out);
    return out;
  }
  PointerState st;
};

TEST_F(Translate, MouseButtonsBecomePressAndReleaseInUnits) {
  auto out = run({mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 50),
                  mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 101, 51),
                  mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10),
                  mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 10, 10),
                  mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 10, 10)});
  ASSERT_EQ(out.size(), 4u);
  const InputType want[4] = {InputType::Press, InputType::Release, InputType::RightPress,
                             InputType::RightRelease};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[size_t(i)].type, want[i]);
  EXPECT_EQ(out[0].x, 200);
  EXPECT_EQ(out[0].y, 100);
  EXPECT_EQ(out[1].x, 202);
}

// Finger 7 goes down first and owns the pointer until it lifts, so finger 8 lifting earlier
// releases nothing. The press at 0.5, 0.25 is pixel 341.5, 104, hence unit 683, 208. SDL's mouse
// copy of that touch must be dropped or the press would count twice.
TEST_F(Translate, FirstFingerIsThePointerAndTouchMadeMouseIsIgnored) {
  auto out = run({finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f),
                  mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 341, 104, SDL_TOUCH_MOUSEID),
                  finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f),  // a second finger does nothing
                  finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f),
                  finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f),
                  finger(SDL_FINGERUP, 8, 0.8f, 0.8f),
                  finger(SDL_FINGERUP, 7, 0.25f, 0.5f)});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].type, InputType::Press);
  EXPECT_NEAR(out[0].x, 683, 1e-3);
  EXPECT_NEAR(out[0].y, 208, 1e-3);
  EXPECT_EQ(out[1].type, InputType::Move);
  EXPECT_EQ(out[2].type, InputType::Release);
  EXPECT_NEAR(out[2].x, 341.5, 1e-3);
  EXPECT_NEAR(out[2].y, 416, 1e-3);
  EXPECT_FALSE(st.fingerDown);
}

// Moves to 1, 2 and 3 collapse into one at unit 6. The press ends that run, so the move to 4 stays
// separate as unit 8. Had the touch-made move to 5 counted, the last x would be 10.
TEST_F(Translate, RunsOfMovesKeepOnlyTheLast) {
  auto out = run({motion(1, 1), motion(2, 2), motion(3, 3),
                  mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 3), motion(4, 4),
                  motion(5, 5, SDL_TOUCH_MOUSEID)});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].x, 6);
  EXPECT_EQ(out[1].type, InputType::Press);
  EXPECT_EQ(out[2].x, 8);
}

// The repeat and left Ctrl, which has no game code, leave no event, so five become three.
TEST_F(Translate, KeysIgnoreRepeatsAndUnknownKeys) {
  auto out = run({keyev(SDL_KEYDOWN, SDLK_AC_BACK), keyev(SDL_KEYDOWN, SDLK_AC_BACK, 1),
                  keyev(SDL_KEYUP, SDLK_AC_BACK), keyev(SDL_KEYDOWN, SDLK_LCTRL),
                  keyev(SDL_KEYDOWN, SDLK_s)});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].type, InputType::KeyDown);
  EXPECT_EQ(out[0].key, key::Back);
  EXPECT_EQ(out[1].type, InputType::KeyUp);
  EXPECT_EQ(out[2].key, 'S');
}

TEST_F(Translate, MinimisedOrHiddenIsBackgroundAndCloseIsQuit) {
  struct Case {
    Uint8 ev;
    bool background, quit;
  } cases[] = {{SDL_WINDOWEVENT_MINIMIZED, true, false},
               {SDL_WINDOWEVENT_HIDDEN, true, false},
               {SDL_WINDOWEVENT_RESTORED, false, false},
               {SDL_WINDOWEVENT_CLOSE, false, true}};
  for (auto& c : cases) {
    // Flags set by one case would otherwise still be set in the next.
    st = {};
    run({window(c.ev)});
    EXPECT_EQ(st.background, c.background) << int(c.ev);
    EXPECT_EQ(st.quit, c.quit) << int(c.ev);
  }
}
