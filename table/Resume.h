#pragma once
#include <functional>

#include "shell/Button.h"

namespace tz {

// Over the Welcome screen when a deal did not end: "Resume" opens its table again, "New deal"
// drops it and the Welcome screen goes on as usual (goOn).
class oResumeDeal : public Entity {
 public:
  TZ_ENTITY(oResumeDeal)
  void onCreate() override;
  void onStep() override;
  void onRemove() override;
  void onDraw(Canvas& c) override;
  bool holdsPointer() const override { return true; }
  std::function<void()> goOn;
};

class oButton_Resume : public Button {
 public:
  TZ_ENTITY(oButton_Resume)
  void onCreate() override;
  void onClick() override;
};

class oButton_NewDeal : public Button {
 public:
  TZ_ENTITY(oButton_NewDeal)
  void onCreate() override;
  void onClick() override;
};

}  // namespace tz
