#pragma once
#include "engine/Entity.h"

namespace tz {

// The backdrop of the menu screens, stretched over the whole view.
class oBackground : public Entity {
 public:
  TZ_ENTITY(oBackground)
  void onCreate() override;
  void onDraw(Canvas& c) override;

 private:
  SpriteId back_ = -1;  // not the entity's sprite: the backdrop takes no pointer events
};

// Faint emblem behind a screen's content.
class backicon : public Entity {
 public:
  TZ_ENTITY(backicon)
  void onCreate() override;
  void onDraw(Canvas& c) override;
};

// Wide panel across the screen.
class oDraw_Back01 : public Entity {
 public:
  TZ_ENTITY(oDraw_Back01)
  void onCreate() override;
  void onDraw(Canvas& c) override;
};

// Gold frame over the board anchor.
class oGoldFrame : public Entity {
 public:
  TZ_ENTITY(oGoldFrame)
  void onCreate() override;
};

// A face holder that draws nothing.
class oFace : public Entity {
 public:
  TZ_ENTITY(oFace)
  void onDraw(Canvas&) override {}
};

// Congratulations: eleven bursts of falling sparks, 30 frames apart.
class oSparklesCont : public Entity {
 public:
  TZ_ENTITY(oSparklesCont)
  void onCreate() override;
  void onTimer(int n) override;
  void onDraw(Canvas&) override {}
  int bursts = 0;
};

class oSpark : public Entity {
 public:
  TZ_ENTITY(oSpark)
  void onCreate() override;
  void onStep() override;
  double spin = 0;
};

// A flare that circles and changes colour every 2 frames.
class oEff_02 : public Entity {
 public:
  TZ_ENTITY(oEff_02)
  void onCreate() override;
  void onTimer(int n) override;
  void onDraw(Canvas&) override {}
  int stepNo = 0;
};

// The thola star's trail: small flares behind the cards every 3 frames.
class oEff_star : public Entity {
 public:
  TZ_ENTITY(oEff_star)
  void onCreate() override;
  void onTimer(int n) override;
  bool timerWakesWhatItTouches() const override { return true; }
  void onDraw(Canvas&) override {}
  int stepNo = 0;
};

// The game's logo. Tapping it Settings::logoTaps times and once more arms a developer mode
// that lets a tap on the deal-score screen change energy and scores.
class logo : public Entity {
 public:
  TZ_ENTITY(logo)
  void onCreate() override;
  void onRelease() override;
  void onGlobalRelease() override;
  int taps = 0;
  bool devMode = false;

 private:
  bool justArmed_ = false;
};

}  // namespace tz
