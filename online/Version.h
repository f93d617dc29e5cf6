#pragma once
#include <string>

#include "online/Protocol.h"
#include "shell/Button.h"

namespace tz {

// This build's version as the check compares it, and the version text every submission sends.
inline constexpr const char* kMyVersion = "3051";
inline constexpr const char* kVersionStringIos = "3050i";
inline constexpr const char* kVersionStringOther = "3051a";

// Versions compare as texts, character by character; a beginning is smaller than the whole.
inline bool version_greater(const std::string& a, const std::string& b) {
  return a > b;
}

// Centre of the board the Welcome and Your Scores screens place their parts by.
double board_x(World& w);
double board_y(World& w);

// Decides on each visit of the Welcome screen whether to ask for the newest version.
class oCheckVer_Cont : public Entity {
 public:
  TZ_ENTITY(oCheckVer_Cont)
  void onCreate() override;
  void onDraw(Canvas& c) override;
  std::string myVersion = kMyVersion;
  double counter = 0;
};

// The check itself.
class oCheckVersion : public Entity {
 public:
  TZ_ENTITY(oCheckVersion)
  void onCreate() override;
  void onHttp(const HttpEvent& ev) override;
  void onEndStep() override;
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;
  std::string myVersion = kMyVersion;
  std::string myVerand, myVerios, myVertest, newVersion, async_done;
  int check = 0;  // 0 waiting, 1 answer valid, 2 storing
  std::string salt;
  RequestState rq;

 private:
  void pickNewVersion();
};

// The board the update prompt's two buttons and its line stand on.
class oUpdateBoard : public Entity {
 public:
  TZ_ENTITY(oUpdateBoard)
  void onCreate() override { depth = 1; }
  void onDraw(Canvas& c) override;
};

class oButton_Update : public Button {
 public:
  TZ_ENTITY(oButton_Update)
  void onCreate() override;
  void onStep() override;
  void onClick() override;
  void onTimer(int n) override;

 private:
  bool leaving_ = false;
};

class oButton_UpdateLater : public Button {
 public:
  TZ_ENTITY(oButton_UpdateLater)
  void onCreate() override;
  void onStep() override;
  void onClick() override;
};

// Leads on: from the Welcome screen to Your Scores, from Your Scores to the menu.
class oButton_Continue : public Button {
 public:
  TZ_ENTITY(oButton_Continue)
  void onCreate() override;
  void onStep() override;
  void onPress() override;
  void onRelease() override;
  void onKeyRelease(int k) override;
  void onClick() override;
  double below = 160;  // its distance below the board
};

class oButton_Update_Done : public Button {
 public:
  TZ_ENTITY(oButton_Update_Done)
  void onCreate() override;
  void onClick() override;
  void onDraw(Canvas& c) override;
};

}  // namespace tz
