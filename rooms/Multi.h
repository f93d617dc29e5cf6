#pragma once
#include <string>

#include "shell/Button.h"

namespace tz {

class controller;

// The shared table's link to the room: on the host it posts the seat map one frame after
// every change of a place and every 60 frames; on a friend's device it pulls and applies the
// host's map every 10 frames (timer 1), then brings the hands in line (timer 2).
class oMulti_Cont : public Entity {
 public:
  TZ_ENTITY(oMulti_Cont)
  void onCreate() override;
  void onTimer(int n) override;
  void onKeyPress(int k) override;
  void onDraw(Canvas& c) override;

  // Sets every card's place from the map; false (nothing changed) when it is no seat map.
  bool apply(const std::string& map);

 private:
  controller* table() const;
  void followPlaces();
};

// The host's Start: makes the first lead of a deal that waits for it.
class oMultiStart : public Button {
 public:
  TZ_ENTITY(oMultiStart)
  void onCreate() override;
  void onClick() override;
};

// The shared table: the card table with the room client, oMulti_Cont and Start.
void populate_shared_table(World& w);

}  // namespace tz
