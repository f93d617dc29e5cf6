#pragma once

namespace tz {

namespace key {
// Letters arrive as 'A'..'Z' and digits as '0'..'9'; the rest are named here.
enum : int {
  Back = 1000,  // Backspace and the phone's back button
  Escape,
  Enter,
  Space,
  Left,
  Right,
  Up,
  Down,
  F1,
  F11,
};
}  // namespace key

// Wheel: the mouse wheel turned `wheel` notches (up or away from the player is positive) with
// the pointer at (x, y).
enum class InputType { Move, Press, Release, RightPress, RightRelease, KeyDown, KeyUp, Wheel };

struct InputEvent {
  InputType type = InputType::Move;
  double x = 0, y = 0;  // screen units
  int key = 0;
  int wheel = 0;
};

}  // namespace tz
