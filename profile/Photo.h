#pragma once
#include "shell/Button.h"

namespace tz {

// The player's own face, on every screen that shows the player.
class oCharacterChosen : public Entity {
 public:
  TZ_ENTITY(oCharacterChosen)
  void onCreate() override;
  void onGlobalRelease() override;
  void onDraw(Canvas& c) override;
  double scale = 0.7;
};

// The Welcome screen's controller.
class oPhotoMenu : public Entity {
 public:
  TZ_ENTITY(oPhotoMenu)
  void onCreate() override;
  void onTimer(int n) override;
  void onStep() override;
  void onGlobalRelease() override;
  void onDraw(Canvas& c) override;
};

// The picture screen's controller and its SAVE button.
class obj_savePhoto : public Button {
 public:
  TZ_ENTITY(obj_savePhoto)
  void onCreate() override;
  void onTimer(int n) override;
  void onClick() override;
  void onKeyPress(int k) override;
  void onDraw(Canvas& c) override;
  bool active = false;

 private:
  bool saving_ = false;
};

// One of the three faces on offer.
class oCharacterDisplay : public Entity {
 public:
  TZ_ENTITY(oCharacterDisplay)
  void onCreate() override;
  void onStep() override;
  void onTimer(int n) override;
  void onPress() override;
  void onKeyPress(int k) override;
  void onDraw(Canvas& c) override;
  int num = 0;
  double face = 0;
  bool picked = false;
  double scale = 1.5;
};

// The number of faces in the face set.
int face_count(World& w);

}  // namespace tz
