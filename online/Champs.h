#pragma once
#include <string>

#include "engine/Entity.h"
#include "shell/Button.h"

namespace tz {

// The clock texts of the PLAY panel (UTC): "05:03:2027", "09:07:03", and the time left in
// the day, whose seconds run from 60 down to 01.
std::string champs_date_text(const DateTime& d);
std::string champs_time_text(const DateTime& d);
std::string today_left_text(const DateTime& d);

// PLAY on the list and deal-score screens: pays for a deal, or asks for a display name.
class oPlayChamp : public Entity {
 public:
  TZ_ENTITY(oPlayChamp)
  void onCreate() override;
  void onStep() override;
  void onTimer(int n) override;
  void onGlobalRelease() override;
  void onDraw(Canvas& c) override;
  // A release on the panel as it is drawn plays; the layout test asks.
  bool acceptsPress() const override;
  Color cc2;
  Font ff2;
  int energyReq = 20;
  bool spent = false;  // one deal per visit, as the menu's Play
};

// The title board with the date and time, or the time left in the day.
class oBeAChamp : public Entity {
 public:
  TZ_ENTITY(oBeAChamp)
  void onCreate() override;
  void onStep() override;
  void onDraw(Canvas& c) override;
};

class oChampsButton : public Button {
 public:
  TZ_ENTITY(oChampsButton)
  void onCreate() override;
  void onClick() override;
};

// The face of list row `num` (1 for the first one made).
class oCharacterChamps : public Entity {
 public:
  TZ_ENTITY(oCharacterChamps)
  void onCreate() override;
  void onDraw(Canvas& c) override;
  int num = 0;
};

}  // namespace tz
