#pragma once
#include "shell/Button.h"
#include "shell/Draw.h"

namespace tz {

// Whether the rating check's n-th count opens the prompt: 3, 10, every 25 to 200, every 50 to 1000.
bool is_rating_prompt_count(double n);

inline constexpr const char* kNoStore = "No app store is available#on this system";

// The app's store page of the device's system; "" where it has none (a desktop without
// --store-url).
const std::string& store_page(World& w);
// Opens it; where there is none, shows kNoStore instead and returns false.
bool open_store_page(World& w);

// A button's sprite and its caption in the given preset and colour, outlined black.
void draw_caption_button(Canvas& c, Button& b, void (*preset)(Canvas&), Color text, double outline);

// Counts the visits and opens the prompt on its counts, once a deal has been played. Draws
// nothing.
class oRateUs_Cont : public Entity {
 public:
  TZ_ENTITY(oRateUs_Cont)
  void onCreate() override;
  void onDraw(Canvas&) override {}
};

// The prompt board.
class oRateUs : public Entity {
 public:
  TZ_ENTITY(oRateUs)
  void onCreate() override;
  void onStep() override;
  void onDraw(Canvas& c) override;
  void onRemove() override;
  bool holdsPointer() const override { return true; }
};

class oButton_RateNow : public Button {
 public:
  TZ_ENTITY(oButton_RateNow)
  void onCreate() override;
  void onClick() override;
  void onTimer(int n) override;
  void onDraw(Canvas& c) override { draw_caption_button(c, *this, DRAW_30, col::white, 1); }

 private:
  bool answered_ = false;
};

class oButton_RateLater : public Button {
 public:
  TZ_ENTITY(oButton_RateLater)
  void onCreate() override;
  void onClick() override;
  void onDraw(Canvas& c) override { draw_caption_button(c, *this, DRAW_20, col::silver, 0.5); }
};

class oButton_Rate_Done : public Button {
 public:
  TZ_ENTITY(oButton_Rate_Done)
  void onCreate() override;
  void onClick() override;
  void onDraw(Canvas& c) override { draw_caption_button(c, *this, DRAW_22, col::silver, 0.5); }
};

// The rate icon: the store page whenever it is tapped.
class oRate : public Button {
 public:
  TZ_ENTITY(oRate)
  void onCreate() override;
  void onClick() override;
  void onDraw(Canvas& c) override;
};

}  // namespace tz
