#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/Canvas.h"
#include "engine/Path.h"
#include "engine/Services.h"

namespace tz {

class World;
using EntityId = uint64_t;

// Same bits, so the same result from the same maths (0 and -0 differ here): what a cache of a
// computed value compares its inputs by.
inline bool same_bits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// A small number for each entity type, given out as types are first made or asked for: what
// World::as keeps its answers by.
uint32_t next_type_slot();
template <class T>
uint32_t type_slot() {
  static const uint32_t slot = next_type_slot();
  return slot;
}

// Handlers the engine may skip for a type that leaves them empty.
enum HandlerBit : uint32_t {
  kOnStep = 1u << 0,
  kOnEndStep = 1u << 1,
  kOnTimer = 1u << 2,
  kOnPress = 1u << 3,
  kOnHold = 1u << 4,
  kOnRelease = 1u << 5,
  kOnLeave = 1u << 6,
  kOnGlobalRelease = 1u << 7,
  kOnRightPress = 1u << 8,
  kOnRightRelease = 1u << 9,
  kOnKeyPress = 1u << 10,
  kOnKeyRelease = 1u << 11,
  kOnHttp = 1u << 12,
  kOnAd = 1u << 13,
  kOnWheel = 1u << 14,
  kAllHandlers = ~0u,
};

// One object of the game. Handlers are virtual and empty by default; the engine calls them in
// the frame order of the world.
class alignas(64) Entity {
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
  // The mouse wheel turned; every entity hears it and a list under the pointer scrolls.
  virtual void onWheel(int /*notches*/) {}
  virtual void onHttp(const HttpEvent&) {}
  virtual void onAd(const AdEvent&) {}
  virtual void onRemove() {}
  // The screen is about to go (a change of screen or a restart): the last moment to keep what
  // must not be lost. Rare, so every entity is asked.
  virtual void onScreenEnd() {}
  // A modal board answers true while it is shown: entities drawn behind it get no pointer
  // events, whatever they check themselves.
  virtual bool holdsPointer() const { return false; }
  // Woken: catch up on what the sleep put off, before anything reads or writes it.
  virtual void onWake() {}
  // True for a type whose onTimer wakes whatever sleeper it changes before it does (one that
  // changes only itself and the effects has nothing to do): its timers wake only itself.
  virtual bool timerWakesWhatItTouches() const { return false; }
  // True for a sleeping type whose step reads nothing but its own fields and what its type
  // watches (waking it when that changes): making or removing an entity, and events handed to
  // others, leave it asleep. It still wakes to be handed an event itself, for its timers, on a
  // change of screen, an answer or an ad event, and to wakeAll.
  virtual bool keepsToItself() const { return false; }

  void drawSelf(Canvas& c);

  // Whether a press on it now would make it act: one whose pointer handlers all stay empty never
  // does. A type that sleeps in some states (under a modal board, out of turn) says so here;
  // the layout test asks it.
  virtual bool acceptsPress() const {
    return visible &&
           (handlers_ & (kOnPress | kOnHold | kOnRelease | kOnRightPress | kOnRightRelease));
  }

  // Timers count frames; -1 is off. Setting one again before it fires starts it over.
  // Only setTimer starts a timer; writing `timer` directly may only switch timers off.
  // A timer set while the frame's input is handled starts counting on the next frame, as one set
  // by a timer or a per-frame update does: N frames is N frames from any handler.
  void setTimer(int n, int frames);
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
  void endPath() {
    path_ = nullptr;
    noteMotion();
  }
  bool onPath() const { return path_ != nullptr; }

  // Whether (px, py) is inside its pointer area: the sprite's box (or maskW/maskH around the
  // origin) at its position, scale and angle.
  bool hit(double px, double py) const;

  void remove();
  bool removed() const { return removed_; }

  // Sleep: the world skips the step and motion of a sleeping entity. A type may sleep only when
  // its step would change nothing but what it can work out later (see onWake), and when nothing
  // but an event can change what its step reads: before it hands out any event (input, a timer,
  // an answer, an ad event), makes or removes an entity or changes the screen, the world wakes
  // every sleeper (but see keepsToItself). Whatever else its step reads, its type must watch,
  // and wake it.
  bool asleep() const { return asleep_; }
  void wake();
  // Whether the engine calls the handler of that HandlerBit for this entity.
  bool handles(uint32_t bit) const { return (handlers_ & bit) != 0; }
  World& world() const { return *world_; }
  EntityId id() const { return id_; }

  // Gravity pulls its speed this much a frame toward `direction` degrees; 0 is none.
  void setGravity(double g, double direction = 270);
  double gravity() const { return gravity_; }
  // Sprite frames advanced a frame.
  void setFrameSpeed(double s);
  double frameSpeed() const { return frameSpeed_; }

  // What every pass reads comes first, on the entity's first cache line: a frame touches every
  // entity that is awake.
  double x = 0, y = 0;

 private:
  bool removed_ = false;
  bool asleep_ = false;
  // A speed, a path, gravity or a frame speed: only such an entity takes part in the motion pass.
  bool moves_ = false;
  double hspeed_ = 0, vspeed_ = 0;
  const Path* path_ = nullptr;
  World* world_ = nullptr;
  EntityId id_ = 0;
  uint32_t handlers_ = kAllHandlers;  // HandlerBits of the handlers its type overrides
  uint16_t timersOn_ = 0;             // timers that may be running
  uint16_t fresh_ = 0;                // timers set during this frame's input
  bool hovered_ = false;
  bool timed_ = false;  // in the world's list of entities with timers
  bool towardsKnown_ = false;
  bool rousing_ = false;  // being woken with others
  // In the world's list of awake steppers (a sleeper leaves it after the step).
  bool listed_ = true;
  bool inMoving_ = false;  // in the world's motion list

 public:
  double depth = 0, angle = 0;
  double xstart = 0, ystart = 0;
  SpriteId sprite = -1;
  double frame = 0;
  double xscale = 1, yscale = 1;
  Color tint = col::white;
  double alpha = 1;
  bool visible = true;
  // Pointer area when there is no sprite, centred on (x, y); 0 means none.
  double maskW = 0, maskH = 0;
  std::array<int, kTimers> timer{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

 protected:
  // Goes to sleep after this step; false (and awake) while it moves or the world keeps all awake.
  bool sleep();
  // The steps it slept through since it went to sleep or last asked; it stays asleep.
  uint64_t stepsSlept();

 private:
  friend class World;
  void motionStep();
  void enlistTimed();
  // After any change to what moves it; one that starts to move joins the world's motion list.
  void noteMotion();
  // The last direction whose cosine and sine were worked out, and the last moveTowards.
  double trigDir_ = 0, trigCos_ = 1, trigSin_ = 0;
  mutable double hitAngle_ = 0, hitCos_ = 1, hitSin_ = 0;  // the last angle hit-tested at
  double towardsDX_ = 0, towardsDY_ = 0, towardsDir_ = 0;
  uint64_t order_ = 0;
  uint64_t sleptAt_ = 0;  // the world's steps counted when it last stepped or caught up
  double speed_ = 0, direction_ = 0;
  double pathPos_ = 0, pathSpeed_ = 0, pathDX_ = 0, pathDY_ = 0;
  size_t pathSeg_ = 0;  // where the last point on the path was found
  PathEnd pathEnd_ = PathEnd::Stop;
  const std::type_info* type_ = nullptr;  // the type it was created as
  uint32_t slot_ = 0;                     // type_slot of that type
  double frameSpeed_ = 0, gravity_ = 0, gravityDirection_ = 270;
};

// The handlers type T overrides, worked out from the member each name finds: one still declared
// by Entity is the empty default. Anything unclear (a private override, an ambiguity) counts as
// overridden, so it is called.
template <class T>
constexpr uint32_t handlers_of() {
  uint32_t m = 0;
#define TZ_HANDLER_BIT(fn, bit)                                                       \
  if constexpr (requires { &T::fn; }) {                                               \
    if constexpr (!std::is_same_v<decltype(&T::fn), decltype(&Entity::fn)>) m |= bit; \
  } else {                                                                            \
    m |= bit;                                                                         \
  }
  TZ_HANDLER_BIT(onStep, kOnStep)
  TZ_HANDLER_BIT(onEndStep, kOnEndStep)
  TZ_HANDLER_BIT(onTimer, kOnTimer)
  TZ_HANDLER_BIT(onPress, kOnPress)
  TZ_HANDLER_BIT(onHold, kOnHold)
  TZ_HANDLER_BIT(onRelease, kOnRelease)
  TZ_HANDLER_BIT(onLeave, kOnLeave)
  TZ_HANDLER_BIT(onGlobalRelease, kOnGlobalRelease)
  TZ_HANDLER_BIT(onRightPress, kOnRightPress)
  TZ_HANDLER_BIT(onRightRelease, kOnRightRelease)
  TZ_HANDLER_BIT(onKeyPress, kOnKeyPress)
  TZ_HANDLER_BIT(onKeyRelease, kOnKeyRelease)
  TZ_HANDLER_BIT(onHttp, kOnHttp)
  TZ_HANDLER_BIT(onAd, kOnAd)
  TZ_HANDLER_BIT(onWheel, kOnWheel)
#undef TZ_HANDLER_BIT
  return m;
}

// Gives a class its type name once, so the names stay the map of the game.
#define TZ_ENTITY(T)                       \
  static constexpr const char* kType = #T; \
  const char* typeName() const override {  \
    return kType;                          \
  }

}  // namespace tz
