#pragma once
#include <string>

#include "profile/Keyboard.h"
#include "shell/Button.h"

namespace tz {

// "Invite 1 Friend": draws a code, stores and posts it, then opens the waiting room.
class oButton_P2 : public Button {
 public:
  TZ_ENTITY(oButton_P2)
  void onCreate() override;
  void onClick() override;
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;

 private:
  bool inviting_ = false;  // a second tap while the invitation runs draws no second code
};

// "Invite 2 Friends" and "Invite 3 Friends": drawn only, they never arm.
class InertInvite : public Button {
 public:
  explicit InertInvite(const char* label) { txt = label; }
  void onCreate() override;
};
class oButton_P3 : public InertInvite {
 public:
  TZ_ENTITY(oButton_P3)
  oButton_P3() : InertInvite("Invite 2 Friends") {}
};
class oButton_P4 : public InertInvite {
 public:
  TZ_ENTITY(oButton_P4)
  oButton_P4() : InertInvite("Invite 3 Friends") {}
};

// "Join A Friend": on to the code entry as seat 2.
class oButton_PJoin : public Button {
 public:
  TZ_ENTITY(oButton_PJoin)
  void onCreate() override;
  void onClick() override;
};

// The code entry's controller and its JOIN button.
class obj_searchLobby : public Button, public TextEntryTarget {
 public:
  TZ_ENTITY(obj_searchLobby)
  void onCreate() override;
  void onStep() override;
  void onClick() override;
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;
  void setEntryActive(bool) override {}  // enabled by the typed code itself, every frame
  bool enabled = false;
};

class obj_clear_Search : public Button {
 public:
  TZ_ENTITY(obj_clear_Search)
  void onCreate() override;
  void onClick() override;
};

// The search for the typed code on rLobbyJoin.
class oLobbySearching : public Entity {
 public:
  TZ_ENTITY(oLobbySearching)
  void onCreate() override;
  void onStep() override;
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;
  bool posted = false;
  std::string text;
};

// The waiting room.
class oLobbyWait : public Entity {
 public:
  TZ_ENTITY(oLobbyWait)
  void onCreate() override;
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;

 private:
  bool playShown_ = false;
};

// "M Play": on to the shared table.
class oMulti_play : public Button {
 public:
  TZ_ENTITY(oMulti_play)
  void onCreate() override;
  void onClick() override;
};

// The text the search shows: what it found, or why it cannot go on.
std::string lobby_search_text(World& w, const oLobbySearching& s);

}  // namespace tz
