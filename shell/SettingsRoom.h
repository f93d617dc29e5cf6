#pragma once
#include "shell/Button.h"

namespace tz {

// One choice of the settings screen: its name on the left, the button that changes it on the
// right. Each release moves the choice on and stores it at once.
class oSettingRow : public Button {
 public:
  enum Kind { Keys, FourColour, Large, Speed, Sound };
  TZ_ENTITY(oSettingRow)
  explicit oSettingRow(Kind kind = Keys) : kind(kind) {}
  void onCreate() override;
  void onClick() override;
  void onDraw(Canvas& c) override;
  // What the button says now ("On", "Fast", "Medium" ...).
  std::string value() const;
  const char* label() const;
  const Kind kind;
};

// Four cards as the table would show them with the choices made.
class oDeckPreview : public Entity {
 public:
  TZ_ENTITY(oDeckPreview)
  void onDraw(Canvas& c) override;
};

// The menu's way to the settings screen: a round button with a cog.
class oButton_Settings : public Button {
 public:
  TZ_ENTITY(oButton_Settings)
  void onCreate() override;
  void onClick() override;
  void onDraw(Canvas& c) override;
};

}  // namespace tz
