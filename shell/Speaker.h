#pragma once
#include "shell/Button.h"

namespace tz {

// The menu's speaker: each release steps the volume down (loud, medium, quiet, muted, loud).
class oSpeaker : public Button {
 public:
  TZ_ENTITY(oSpeaker)
  void onCreate() override;
  void onClick() override;
  void onDraw(Canvas& c) override;
};

}  // namespace tz
