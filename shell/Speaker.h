#pragma once
#include "shell/Button.h"

namespace tz {

// The menu's speaker: each release steps the volume down (loud, medium, quiet, muted, loud).
// The round dark plate with a gold rim behind the menu's small icons.
void draw_round_plate(Canvas& c, double x, double y, double r);

class oSpeaker : public Button {
 public:
  TZ_ENTITY(oSpeaker)
  void onCreate() override;
  void onClick() override;
  void onDraw(Canvas& c) override;
};

}  // namespace tz
