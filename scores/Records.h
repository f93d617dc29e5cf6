#pragma once
#include "engine/Entity.h"

namespace tz {

// Zeroes the stored records (a developer key) and reads them back.
void records_reset(World& w);

// The lifetime records board.
class oFinalScoreBoard : public Entity {
 public:
  TZ_ENTITY(oFinalScoreBoard)
  void onCreate() override;
  void onDraw(Canvas& c) override;
  void onGlobalRelease() override;
  void onKeyRelease(int k) override;
};

}  // namespace tz
