#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/Canvas.h"
#include "engine/Path.h"
#include "engine/Services.h"

namespace tz {

class World;
using EntityId = uint64_t;

// One object of the game. Handlers are virtual and empty by default; the engine calls them in
// the frame order of the world.
class Entity {
 public:
  static constexpr int kTimers = 12;
  virtual ~Entity() = default;
  virtual const char* typeName() const = 0;

  // Handlers.
  virtual void onCreate() {}
  virtual void onStep() {}
  virtual void onEndStep() {}
  virtual void onTimer(int /*n*/) {}
  virtual void onDraw(Canvas& c) { drawSelf(c); }
  virtual void onPress() {}          // left press over it
  virtual void onHold() {}           // every frame the left button is held over it
  virtual void onRelease() {}        // left release over it
  virtual void onLeave() {}          // the pointer left its area
  virtual void onGlobalRelease() {}  // left release anywhere
  virtual void onRightPress() {}
  virtual void onRightRelease() {}
  virtual void onKeyPress(int /*key*/) {}
  virtual void onKeyRelease(int /*key*/) {}
  virtual void onHttp(const HttpEvent&) {}
  virtual void onAd(const AdEvent&) {}
  virtual void onRemove() {}

  void drawSelf(Canvas& c);

  // Timers count frames; -1 is off. Setting one again before it fires starts it over.
  void setTimer(int n, int frames) { timer[size_t(n)] = frames; }
  int timerLeft(int n) const { return timer[size_t(n)]; }

  // Motion, in degrees counter-clockwise with y growing downward.
  void setSpeed(double s);
  void setDirection(double d);
  void setMotion(double dir, double spd);
  void moveTowards(double tx, double ty, double spd);
  double speed() const { return speed_; }
  double direction() const { return direction_; }
  double hspeed() const { return hspeed_; }
  double vspeed() const { return vspeed_; }
  void setHV(double h, double v);

  void startPath(const Path* p, double spd, PathEnd end, bool absolute);
  void endPath() { path_ = nullptr; }
  bool onPath() const { return path_ != nullptr; }

  // Whether (px, py) is inside its pointer area: the sprite's box (or maskW/maskH around the
  // origin) at its position, scale and angle.
  bool hit(double px, double py) const;

  void remove();
  bool removed() const { return removed_; }
  World& world() const { return *world_; }
  EntityId id() const { return id_; }

  double x = 0, y = 0, xstart = 0, ystart = 0, xprevious = 0, yprevious = 0;
  double depth = 0;
  SpriteId sprite = -1;
  double frame = 0, frameSpeed = 0;
  double xscale = 1, yscale = 1, angle = 0;
  Color tint = col::white;
  double alpha = 1;
  bool visible = true;
  double gravity = 0, gravityDirection = 270;
  // Pointer area when there is no sprite, centred on (x, y); 0 means none.
  double maskW = 0, maskH = 0;
  std::array<int, kTimers> timer{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

 private:
  friend class World;
  void motionStep();
  // Most entities stand still; they skip the motion step.
  bool moving() const {
    return hspeed_ != 0 || vspeed_ != 0 || gravity != 0 || path_ || frameSpeed != 0 ||
           x != xprevious || y != yprevious;
  }
  World* world_ = nullptr;
  EntityId id_ = 0;
  bool removed_ = false;
  bool hovered_ = false;
  uint64_t order_ = 0;
  double speed_ = 0, direction_ = 0, hspeed_ = 0, vspeed_ = 0;
  const Path* path_ = nullptr;
  double pathPos_ = 0, pathSpeed_ = 0, pathDX_ = 0, pathDY_ = 0;
  PathEnd pathEnd_ = PathEnd::Stop;
};

// Gives a class its type name once, so the names stay the map of the game.
#define TZ_ENTITY(T)                                \
  static constexpr const char* kType = #T;          \
  const char* typeName() const override { return kType; }

}  // namespace tz
