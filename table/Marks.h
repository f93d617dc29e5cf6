#pragma once
#include <string>

#include "engine/Entity.h"

namespace tz {

// The felt under the cards.
class oTable : public Entity {
 public:
  TZ_ENTITY(oTable)
  void onCreate() override;
  void onDraw(Canvas& c) override;
};

// Seat plates and names; the plate of the seat whose turn it is is lit.
class oDrawPlayers : public Entity {
 public:
  TZ_ENTITY(oDrawPlayers)
  void onCreate() override;
  void onDraw(Canvas& c) override;
  double px[5] = {}, py[5] = {};  // home places 1..4
};

// Whose turn it is; timer 0 refreshes the text.
class oTurnbox : public Entity {
 public:
  TZ_ENTITY(oTurnbox)
  void onCreate() override;
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;
  std::string name;
};

// The star of a thola, for the rest of its round.
class othola : public Entity {
 public:
  TZ_ENTITY(othola)
  void onCreate() override;
  void onRemove() override;
};

// A card that may not be played: a mark at the pointer for 50 frames.
class oWrong : public Entity {
 public:
  TZ_ENTITY(oWrong)
  void onCreate() override;
  void onTimer(int n) override;
};

// The result banner of rResult.
class oTamzelResult : public Entity {
 public:
  TZ_ENTITY(oTamzelResult)
  void onCreate() override;
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;
};

}  // namespace tz
