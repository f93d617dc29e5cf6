/*
 * Turns pointer events into one click. A press sets press, which also picks the sprite's frame and
 * shifts the label by 2. Leaving clears it, and an accepted release plays the sound and then calls
 * onClick, where subclasses put their action.
 */
#include "shell/Button.h"

#include "shell/Draw.h"
#include "shell/GameState.h"
#include "shell/Sound.h"

namespace tz {

void Button::onCreate() {
  if (sprite < 0) sprite = world().sprites().find(spriteName);
}

void Button::onPress() {
  if (respectPause && gs(world()).pause1) return;
  if (can_press) press = 1;
}

bool Button::acceptsPress() const {
  return visible && can_press && !(respectPause && gs(world()).pause1);
}

void Button::onLeave() {
  press = 0;
}

void Button::onRelease() {
  bool armed = press == 1;
  // Cleared before the returns below, so a button held while pause1 gets set is not left drawn as
  // pressed.
  press = 0;
  if (respectPause && gs(world()).pause1) return;
  if (needArm && !armed) return;
  play_sound(world(), Sound::Button, 0.6);
  onClick();
}

void Button::onDraw(Canvas& c) {
  if (sprite >= 0) c.drawSprite(sprite, press ? 1 : 0, x, y, xscale, yscale, 0, tint, alpha);
  if (txt.empty()) return;
  switch (labelPreset) {
    case 15:
      DRAW_15(c);
      break;
    case 18:
      DRAW_18(c);
      break;
    case 24:
      DRAW_24Hack(c);
      break;
    case 26:
      DRAW_26(c);
      break;
    case 30:
      DRAW_30(c);
      break;
    case 40:
      DRAW_40(c);
      break;
    default:
      DRAW_20(c);
      break;
  }
  draw_text_outline(c, x, y + (press ? 2 : 0), txt, col::white, col::black, outline);
}

}  // namespace tz
