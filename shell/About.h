#pragma once
#include "shell/Button.h"

namespace tz {

// The settings screen's way to the About screen.
class oButton_About : public Button {
 public:
  TZ_ENTITY(oButton_About)
  void onCreate() override;
  void onClick() override;
};

// What the game is, whose it is and what it is made with.
class oAbout : public Entity {
 public:
  TZ_ENTITY(oAbout)
  void onDraw(Canvas& c) override;
};

}  // namespace tz
