#pragma once
#include <string>

#include "shell/Button.h"

namespace tz {

// The text of instruction page 1 to 10 (11: the keys), "#" breaking lines.
const std::string& rules_page(int page);

// The heading of help page 1 to 11.
const char* rules_title(int page);

struct GameState;
// The help's pages: the keys' page joins the ten when keyboard play is on.
int rules_pages(const GameState& g);

class o_Next : public Button {
 public:
  TZ_ENTITY(o_Next)
  void onCreate() override;
  void onClick() override;
};

class o_prev : public Button {
 public:
  TZ_ENTITY(o_prev)
  void onCreate() override;
  void onClick() override;
};

// Draws the page that `next` points at.
class o_rules : public Entity {
 public:
  TZ_ENTITY(o_rules)
  void onDraw(Canvas& c) override;
  // The wheel leafs through the pages as the arrows do: towards the player is the next page.
  void onWheel(int notches) override;
};

}  // namespace tz
