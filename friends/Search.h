#pragma once
// Finding a friend by display name and the head of the pin, among the top of the world list.
#include <string>

#include "friends/Friends.h"
#include "online/Lists.h"
#include "online/Protocol.h"
#include "profile/Keyboard.h"
#include "shell/Button.h"

namespace tz {

struct GameState;

// The fetched entry whose display name and pin head both equal the ones typed, or -1.
int search_player(const GameState& g, const std::string& name, const std::string& pinHead);

// Controller of the search screen.
class submit_Search : public FetchedList {
 public:
  TZ_ENTITY(submit_Search)
  void onCreate() override;
  void onStep() override;
  void onDraw(Canvas& c) override;
  // Looks for the typed player among the fetched ones.
  void search();
  int found = -2;  // -2 before a search, -1 none found, else the entry
};

// The one result row: the player found, or "Not found".
class oScore_Strip_Search : public Entity {
 public:
  TZ_ENTITY(oScore_Strip_Search)
  void onCreate() override;
  void onStep() override;
  void onPress() override;
  void onRelease() override;
  void onRightPress() override;
  void onRightRelease() override;
  void onDraw(Canvas& c) override;
  bool acceptsPress() const override;
  int num = 1;
  bool press = false;

 private:
  int entry() const;  // the entry shown, or -1
  DoubleClick click_;
};

class oSearchFriend : public Button {
 public:
  TZ_ENTITY(oSearchFriend)
  void onCreate() override;
  void onClick() override;
};

// The name field and the pin field: each opens the keyboard screen for its text.
class oSearchNameBox : public Button {
 public:
  TZ_ENTITY(oSearchNameBox)
  void onCreate() override;
  void onClick() override;
  void onDraw(Canvas& c) override;
};

class oSearchPinBox : public Button {
 public:
  TZ_ENTITY(oSearchPinBox)
  void onCreate() override;
  void onClick() override;
  void onDraw(Canvas& c) override;
};

// Controller and SAVE of the keyboard screen: the display name, or the four pin symbols.
class obj_SearchName : public Button, public TextEntryTarget {
 public:
  TZ_ENTITY(obj_SearchName)
  void onCreate() override;
  void onStep() override;
  void onClick() override;
  void onDraw(Canvas& c) override;
  void setEntryActive(bool on) override { active = on; }
  bool active = false;
};

}  // namespace tz
