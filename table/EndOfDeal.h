#pragma once
#include <string>
#include <vector>

#include "shell/Button.h"

namespace tz {

struct GameState;

// Opens the quit question at the middle of the table, unless one is open already.
void open_quit_question(World& w, const std::string& text);

// Skip the rest of a deal the local player got away from.
class oSkip : public Button {
 public:
  TZ_ENTITY(oSkip)
  void onCreate() override;
  void onStep() override;
  void onClick() override;
  void onDraw(Canvas& c) override;
};

// "Yes" ends the deal, "No" closes the question; the deal goes on behind it meanwhile.
class oQuit : public Entity {
 public:
  TZ_ENTITY(oQuit)
  void onCreate() override;
  void onRemove() override;
  void onDraw(Canvas& c) override;
  std::string text;
};

class o_Yes3 : public Button {
 public:
  TZ_ENTITY(o_Yes3)
  void onCreate() override;
  void onClick() override;
  void onDraw(Canvas& c) override;
};

class o_No : public Button {
 public:
  TZ_ENTITY(o_No)
  void onCreate() override;
  void onClick() override;
  void onDraw(Canvas& c) override;
};

// The close cross of the question: the same as No.
class oQuitClose : public Button {
 public:
  TZ_ENTITY(oQuitClose)
  void onCreate() override;
  void onClick() override;
};

// The deal in two lines for the result board: who got away in which order, tholas given and
// taken.
std::vector<std::string> result_summary(const GameState& g);

// The result banner of rResult: stores the records, offers Continue after 45 frames.
class oTamzelResult : public Entity {
 public:
  TZ_ENTITY(oTamzelResult)
  void onCreate() override;
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;
};

}  // namespace tz
