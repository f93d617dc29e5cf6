#pragma once
#include <functional>
#include <string>

#include "shell/Button.h"

namespace tz {

// The big buttons of the main menu: the wide frame and a DRAW_40 label.
class MenuButton : public Button {
 public:
  MenuButton(std::string label, std::string target);
  void onClick() override;
  std::string target;  // screen opened on release; "" for none
};

// Play: pays for a deal, sends the energy icons and shows the opponents.
class oButton_play : public MenuButton {
 public:
  TZ_ENTITY(oButton_play)
  oButton_play() : MenuButton("Play", "") {}
  void onCreate() override;
  void onRelease() override;
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;
  int energyReq = 20;
};

class oButton_help : public MenuButton {
 public:
  TZ_ENTITY(oButton_help)
  oButton_help() : MenuButton("Help", "rules_room") {}
};

class oButton_Records : public MenuButton {
 public:
  TZ_ENTITY(oButton_Records)
  oButton_Records() : MenuButton("Record", "RecordRoom") {}
};

class oButton_Champ : public MenuButton {
 public:
  TZ_ENTITY(oButton_Champ)
  oButton_Champ() : MenuButton("Champions", "rChampsRoom") {}
};

class oButton_Online : public MenuButton {
 public:
  TZ_ENTITY(oButton_Online)
  oButton_Online() : MenuButton("1 Player", "menu") {}
};

// Opens the name screen for a player without a name, with skip stored false so it asks.
void ask_for_name(World& w);

// "Play With Friends": the way to the invitation screen (or first to the name screen).
class oButton_Friends : public MenuButton {
 public:
  TZ_ENTITY(oButton_Friends)
  oButton_Friends() : MenuButton("", "") {}
  void onClick() override;
  void onDraw(Canvas& c) override;
};

// "Other Players": the three coming opponents; a tap opens the table.
class oLetsPlay : public Entity {
 public:
  TZ_ENTITY(oLetsPlay)
  void onCreate() override;
  void onStep() override;
  void onRelease() override;
  void onDraw(Canvas& c) override;
  bool holdsPointer() const override { return true; }
};

class oContinue : public Button {
 public:
  TZ_ENTITY(oContinue)
  void onCreate() override;
  void onClick() override;
};

// Back: to the menu, to the picture screen's caller, or at the table the quit question.
class oBacktoMenu : public Button {
 public:
  TZ_ENTITY(oBacktoMenu)
  void onCreate() override;
  void onClick() override;
  void onKeyRelease(int k) override;
  void onEndStep() override;
  // Set by the table: opens its quit question with the given text.
  std::function<void(const std::string& question)> askQuestion;

 private:
  int scrolls_ = -1;  // whether it follows a scrolled list: 1 or 0, -1 until its first step
};

class omenu100 : public Button {
 public:
  TZ_ENTITY(omenu100)
  void onCreate() override;
  void onClick() override;
  void onKeyRelease(int k) override;
  void onDraw(Canvas& c) override;
};

// Stands above the visible area so that only the back key reaches it: asks "Quit Tamzel?",
// and ends the program on Yes.
class oExit : public Entity {
 public:
  TZ_ENTITY(oExit)
  void onCreate() override;
  void onRelease() override;
  void onKeyRelease(int k) override;
  void onTimer(int n) override;
  void onDraw(Canvas&) override {}
  bool leaving = false;
  void leave();

 private:
  void ask();
};

// The question before the program ends; the back key again, No or the veil's outside keep it.
class oQuitGame : public Entity {
 public:
  TZ_ENTITY(oQuitGame)
  void onCreate() override;
  void onRemove() override;
  void onDraw(Canvas& c) override;
  bool holdsPointer() const override { return true; }
};

class oQuitGame_Yes : public Button {
 public:
  TZ_ENTITY(oQuitGame_Yes)
  void onCreate() override;
  void onClick() override;
};

class oQuitGame_No : public Button {
 public:
  TZ_ENTITY(oQuitGame_No)
  void onCreate() override;
  void onClick() override;
};

}  // namespace tz
