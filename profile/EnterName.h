#pragma once
#include "profile/Keyboard.h"
#include "shell/Button.h"

namespace tz {

// Controller of the name screen and its SAVE button.
class obj_saveName : public Button, public TextEntryTarget {
 public:
  TZ_ENTITY(obj_saveName)
  void onCreate() override;
  void onStep() override;
  void onTimer(int n) override;
  void onClick() override;
  void onDraw(Canvas& c) override;
  void setEntryActive(bool on) override { active = on; }
  bool active = false;

 private:
  std::string storedMyName_;  // what save.ini holds, so it is written only when it changes
  bool saving_ = false;
};

class oBoard_SkipName;

// SKIP on the name screen: opens the warning.
class oSkipName : public Button {
 public:
  TZ_ENTITY(oSkipName)
  void onCreate() override;
  void onClick() override;
  EntityId board = 0;
};

// The warning that skipping the name means no online rank.
class oBoard_SkipName : public Entity {
 public:
  TZ_ENTITY(oBoard_SkipName)
  void onCreate() override;
  void onEndStep() override;
  void onDraw(Canvas& c) override;
  void onRemove() override;
  bool shown() const { return y > 0; }
  EntityId skip = 0, close = 0;
};

// SKIP on the warning: leave without a name.
class oSkipName2 : public Button {
 public:
  TZ_ENTITY(oSkipName2)
  void onCreate() override;
  void onClick() override;
};

namespace name_screen {
// The close button of the warning; on this screen it only puts the board away.
class o_exitTake : public Button {
 public:
  TZ_ENTITY(o_exitTake)
  void onCreate() override;
  void onClick() override;
  EntityId board = 0;
};
}  // namespace name_screen

}  // namespace tz
