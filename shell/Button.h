#pragma once
#include <string>

#include "engine/Entity.h"

namespace tz {

// The common behaviour of the game's buttons: a press arms it, leaving disarms it, a release
// over it acts. Most buttons ignore presses and releases while a modal board is open (pause1).
class Button : public Entity {
 public:
  void onCreate() override;
  void onPress() override;
  void onLeave() override;
  void onRelease() override;
  void onDraw(Canvas& c) override;
  bool acceptsPress() const override;
  // What the release does.
  virtual void onClick() {}

  int press = 0;
  bool can_press = true;
  std::string txt;
  bool respectPause = true;  // ignore input while pause1 is set
  bool needArm = true;       // act only after a press on it
  std::string spriteName = "sButton";
  int labelPreset = 20;  // 15, 18, 20, 24, 26, 30 or 40: the DRAW_ preset of the label
  double outline = 1;
};

}  // namespace tz
