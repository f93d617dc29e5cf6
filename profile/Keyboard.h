#pragma once
#include <string>

#include "shell/Button.h"

namespace tz {

// The entity a keyboard screen enables when a letter is typed and disables on CLEAR: the SAVE
// of the name screen, the search button, the lobby's JOIN.
class TextEntryTarget {
 public:
  virtual ~TextEntryTarget() = default;
  virtual void setEntryActive(bool on) = 0;
};

// The on-screen keyboard: 26 letter keys in three rows and the typed text above them.
class obj_Keyboard : public Entity {
 public:
  TZ_ENTITY(obj_Keyboard)
  void onCreate() override;
  void onDraw(Canvas& c) override;
  // The physical keyboard types as the keys do: letters, Backspace for the last letter (the
  // back key once nothing is typed), Enter for the screen's SAVE or JOIN.
  void onKeyPress(int k) override;
  static constexpr double kPitch = 78, kKeyW = 70, kKeyH = 56;
};

// One letter key.
class obj_button : public Button {
 public:
  TZ_ENTITY(obj_button)
  explicit obj_button(char letter) : letter(letter) {}
  void onCreate() override;
  void onClick() override;
  void onDraw(Canvas& c) override;
  char letter;
};

// CLEAR on the text-entry screens; on the picture screen the same type is MORE.
class obj_clear : public Button {
 public:
  TZ_ENTITY(obj_clear)
  enum class Role { Clear, More };
  explicit obj_clear(Role role = Role::Clear) : role(role) {}
  void onCreate() override;
  void onClick() override;
  Role role;
};

// The typed letters as the keyboard shows them.
std::string typed_text(const std::string& newName);

}  // namespace tz
