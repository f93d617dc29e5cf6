#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/Canvas.h"
#include "engine/Effects.h"
#include "engine/Entity.h"
#include "engine/Input.h"
#include "engine/Services.h"
#include "engine/Sprites.h"

namespace tz {

// The game's state record; the game derives its own from it.
struct StateRecord {
  virtual ~StateRecord() = default;
};

struct ScreenDef {
  std::string name;
  double width = 1024, height = 832;
  std::function<void(World&)> populate;  // creates the entities the screen starts with
};

struct View {
  double x = 0, y = 0, w = 1024, h = 832;
};

class World {
 public:
  World(const Sprites& sprites, Services services);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- screens ---
  int addScreen(ScreenDef def);
  int screenIndex(const std::string& name) const;
  const ScreenDef& screen() const { return screens_[size_t(current_)]; }
  int screenNo() const { return current_; }
  int screenCount() const { return int(screens_.size()); }
  const ScreenDef& screenAt(int i) const { return screens_[size_t(i)]; }
  const std::string& screenName() const { return screen().name; }
  // Takes effect last in the frame: every entity of the old screen goes.
  void gotoScreen(const std::string& name);
  void gotoScreen(int index);
  // Enters a screen at once; for start-up and tests.
  void enterScreenNow(const std::string& name);

  // --- entities ---
  template <class T, class... A>
  T* create(double x, double y, A&&... args) {
    auto e = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = e.get();
    raw->handlers_ = handlers_of<T>();
    raw->type_ = &typeid(T);
    raw->slot_ = type_slot<T>();
    adopt(std::move(e), x, y);
    return raw;
  }
  void remove(Entity* e);
  Entity* byId(EntityId id) const;

  template <class T>
  std::vector<T*> all() const {
    std::vector<T*> out;
    for (auto& e : entities_)
      if (!e->removed_)
        if (auto t = as<T>(e.get())) out.push_back(t);
    return out;
  }
  // The first made, kept by type until an entity is made or removed: many steps look the same
  // one up every frame.
  template <class T>
  T* find() const {
    if constexpr (std::is_base_of_v<Entity, T>) {
      const uint32_t t = type_slot<T>();
      if (t < found_.size() && found_[t].census == census_) return static_cast<T*>(found_[t].e);
      T* first = scan<T>();
      if (t >= found_.size()) found_.resize(t + 1);
      found_[t] = {census_, first};
      return first;
    } else {
      return scan<T>();
    }
  }
  template <class T>
  int count() const {
    int n = 0;
    for (auto& e : entities_)
      if (!e->removed_ && as<T>(e.get())) ++n;
    return n;
  }
  // The entity as a T, or nullptr: dynamic_cast, with its answer kept per pair of types, since
  // comparing types by name is most of what a frame would cost otherwise.
  template <class T>
  T* as(Entity* e) const {
    if constexpr (!std::is_base_of_v<Entity, T>) {
      return dynamic_cast<T*>(e);  // an interface beside Entity
    } else {
      if (e->type_ == &typeid(T)) return static_cast<T*>(e);
      if (!e->type_) return dynamic_cast<T*>(e);
      const uint32_t t = type_slot<T>();
      if (e->slot_ >= isA_.size()) isA_.resize(e->slot_ + 1);
      std::vector<int8_t>& row = isA_[e->slot_];
      if (t >= row.size()) row.resize(t + 1, 0);
      if (row[t] == 0) row[t] = dynamic_cast<T*>(e) ? 1 : -1;
      return row[t] > 0 ? static_cast<T*>(e) : nullptr;
    }
  }
  // The entity of type T under the point that is drawn in front (lowest depth).
  template <class T>
  T* frontmostAt(double px, double py) const {
    T* best = nullptr;
    for (auto& e : entities_) {
      if (e->removed_) continue;
      auto t = as<T>(e.get());
      if (t && t->hit(px, py) && (!best || t->depth < best->depth)) best = t;
    }
    return best;
  }
  size_t entityCount() const;
  // Whether a press at the point would make some entity act (the pointer turns to a hand).
  bool pressableAt(double px, double py) const {
    for (auto& e : entities_)
      if (!e->removed_ && e->acceptsPress() && e->hit(px, py)) return true;
    return false;
  }

  // Wakes every sleeping entity (see Entity::asleep). A type that reads something the world
  // does not watch calls it when that changes.
  void wakeAll();
  // Wakes those of these that sleep.
  void wakeSome(const std::vector<Entity*>& es);
  // Off, no entity sleeps: every step runs, as a check that sleeping changes nothing.
  bool allowSleep = true;

  // --- the frame ---
  void pushInput(const InputEvent& ev) { input_.push_back(ev); }
  // One whole frame; draws when a canvas is given.
  void frame(Canvas* canvas);
  void draw(Canvas& c);
  uint64_t frameNo() const { return frameNo_; }
  // Changes whenever an entity is made or removed: what was found among them holds until then.
  uint64_t census() const { return census_; }
  // Frames whose logic ran: a frame held by a message counts in frameNo() only.
  uint64_t liveFrames() const { return liveFrames_; }
  // Hears every input event as it is handed to the entities (not those a message swallowed).
  std::function<void(const InputEvent&)> inputSeen;
  double fps() const { return 60; }
  // The window's real frame rate and milliseconds of work a frame, as the platform measured
  // them over the last second; 0 where nothing measures (headless).
  double measuredFps = 0, measuredFrameMs = 0;
  // Ends the current pointer event's delivery: entities behind do not get it.
  void stopPointer() { pointerStopped_ = true; }
  // The next release of this key reaches nobody: the entity that acted on its press had the
  // whole key (Backspace deleting a letter is not also the back key).
  void claimKeyRelease(int key) { claimedKeys_.push_back(key); }
  double mouseX() const { return mouseX_; }
  double mouseY() const { return mouseY_; }
  bool mouseDown() const { return mouseDown_; }

  // --- effects, message, lifecycle ---
  void effect(EffectKind k, double x, double y, EffectSize s, Color c, bool behind);
  const EffectLayer& effects() const { return effects_; }
  // A modal message: the game waits until it is dismissed, then pending input is dropped.
  void showMessage(const std::string& text) { message_ = text; }
  const std::string& message() const { return message_; }
  void setStateFactory(std::function<std::unique_ptr<StateRecord>()> f);
  void restart();  // from the boot screen, with a fresh state record
  void end() { ended_ = true; }
  bool ended() const { return ended_; }

  // Objects the program lends to the game for the world's whole life (a deal recorder, say),
  // found by their type. Not owned; a restart keeps them; nullptr takes one back.
  template <class T>
  void lend(T* obj) {
    lent_[std::type_index(typeid(T))] = obj;
  }
  template <class T>
  T* lent() const {
    auto it = lent_.find(std::type_index(typeid(T)));
    return it == lent_.end() ? nullptr : static_cast<T*>(it->second);
  }

  StateRecord& stateRecord() { return *state_; }
  const Sprites& sprites() const { return sprites_; }
  Services& services() { return services_; }
  Clock& clock() { return *services_.clock; }
  Random& random() { return *services_.random; }
  Random& cosmetic() { return *services_.cosmetic; }

  View view;
  double displayW = 1366, displayH = 832;

 private:
  friend class Entity;
  void adopt(std::unique_ptr<Entity> e, double x, double y);
  void enlistTimed(Entity* e);
  void enlistMoving(Entity* e);
  void sleep(Entity* e);
  void wake(Entity* e);
  // Before an event is handed out or an entity made or removed: every sleeper that does not keep
  // to itself.
  void wakeForEvent();
  // Before one of its handlers runs.
  void handTo(Entity& e) {
    if (e.asleep_) wake(&e);
  }
  void rouse(std::vector<Entity*>& woken);
  // Before timers fire: those due wake, and every sleeper unless all keep to themselves.
  void wakeForTimers();
  // Step phases in which e's turn to step has come, this one included once it has.
  uint64_t stepsPassed(const Entity& e) const {
    return stepsBegun_ - (inSteps_ && e.order_ > stepOrder_ ? 1 : 0);
  }
  void steps();
  void motion();
  void purge();
  void clearEntities();
  void applyScreenChange();
  void dispatchInput(const InputEvent& ev);
  void dispatchPointer(void (Entity::*fn)(), uint32_t bit);
  // The depth of the frontmost shown modal board; what lies behind it gets no pointer events.
  double pointerWall() const;
  void updateHover();
  // Every entity there at the start that is not removed (and overrides the handler of `bit`).
  template <class F>
  void each(F&& f) {
    size_t n = entities_.size();
    for (size_t i = 0; i < n && i < entities_.size(); ++i)
      if (!entities_[i]->removed_) f(*entities_[i]);
  }
  // The same over one of the lists below, which keep the entities' order.
  template <class F>
  void each(const std::vector<Entity*>& list, F&& f) {
    size_t n = list.size();
    for (size_t i = 0; i < n && i < list.size(); ++i)
      if (!list[i]->removed_) f(*list[i]);
  }
  template <class F>
  void each(uint32_t bit, F&& f) {
    size_t n = entities_.size();
    for (size_t i = 0; i < n && i < entities_.size(); ++i) {
      Entity& e = *entities_[i];
      if (!e.removed_ && (e.handlers_ & bit)) f(e);
    }
  }

  template <class T>
  T* scan() const {
    for (auto& e : entities_)
      if (!e->removed_)
        if (auto t = as<T>(e.get())) return t;
    return nullptr;
  }

  const Sprites& sprites_;
  Services services_;
  std::unique_ptr<StateRecord> state_;
  std::function<std::unique_ptr<StateRecord>()> stateFactory_;
  std::vector<ScreenDef> screens_;
  int current_ = 0;
  int pending_ = -1;
  bool restartPending_ = false;
  bool anyRemoved_ = false;
  std::vector<std::unique_ptr<Entity>> entities_;
  std::vector<InputEvent> input_;
  std::vector<Entity*> due_;  // entities with a timer firing this frame
  // Entities that may have a timer running, sorted by order_ when timedSorted_.
  std::vector<Entity*> timed_;
  bool timedSorted_ = true;
  // Those overriding onStep that are awake (and those that fell asleep in this step phase), and
  // those overriding onEndStep; all in creation order.
  std::vector<Entity*> stepping_, endStepping_;
  std::vector<Entity*> steppers_;  // all overriding onStep, asleep or not
  std::vector<Entity*> sleepers_, woken_, merged_;
  std::vector<Entity*> keepers_;  // sleepers that keep to themselves
  // The entities that move by themselves, for the motion pass, in no order; those that stopped
  // or fell asleep leave it at the next pass.
  std::vector<Entity*> moving_;
  bool anyFellAsleep_ = false;
  // The step phase under way: where it is, where it ends, the order of the one stepping.
  bool inSteps_ = false;
  size_t stepAt_ = 0, stepEnd_ = 0;
  uint64_t stepOrder_ = 0, stepsBegun_ = 0;
  std::vector<InputEvent> events_;  // the frame's input being handled
  EffectLayer effects_;
  EntityId nextId_ = 1;
  uint64_t frameNo_ = 0, liveFrames_ = 0, census_ = 0;
  double mouseX_ = -1e9, mouseY_ = -1e9;
  bool mouseDown_ = false;
  bool pointerStopped_ = false;
  bool inInput_ = false;  // handling the frame's input (Entity::setTimer reads it)
  bool ended_ = false;
  std::string message_;
  std::vector<int> claimedKeys_;
  std::unordered_map<std::type_index, void*> lent_;
  // Whether an entity of one type slot is a T of another: 0 not asked yet, 1 yes, -1 no.
  mutable std::vector<std::vector<int8_t>> isA_;
  // What find<T> answered, by T's type slot, and at which census.
  struct Found {
    uint64_t census = ~uint64_t(0);
    void* e = nullptr;
  };
  mutable std::vector<Found> found_;
};

}  // namespace tz
