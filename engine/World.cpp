#include "engine/World.h"

#include <bit>
#include <limits>
#include <stdexcept>

namespace tz {

World::World(const Sprites& sprites, Services services)
    : sprites_(sprites), services_(services), state_(std::make_unique<StateRecord>()) {}

World::~World() = default;

int World::addScreen(ScreenDef def) {
  screens_.push_back(std::move(def));
  return int(screens_.size()) - 1;
}

int World::screenIndex(const std::string& name) const {
  for (size_t i = 0; i < screens_.size(); ++i)
    if (screens_[i].name == name) return int(i);
  return -1;
}

void World::gotoScreen(const std::string& name) {
  int i = screenIndex(name);
  if (i < 0) throw std::runtime_error("no screen named " + name);
  pending_ = i;
}

void World::gotoScreen(int index) {
  if (index < 0 || size_t(index) >= screens_.size()) throw std::runtime_error("no such screen");
  pending_ = index;
}

void World::enterScreenNow(const std::string& name) {
  gotoScreen(name);
  applyScreenChange();
}

void World::adopt(std::unique_ptr<Entity> e, double x, double y) {
  wakeForEvent();
  ++census_;
  Entity* raw = e.get();
  raw->world_ = this;
  raw->id_ = nextId_++;
  raw->order_ = raw->id_;
  raw->x = raw->xstart = x;
  raw->y = raw->ystart = y;
  entities_.push_back(std::move(e));
  if (raw->handlers_ & kOnStep) {
    stepping_.push_back(raw);
    steppers_.push_back(raw);
  }
  if (raw->handlers_ & kOnEndStep) endStepping_.push_back(raw);
  if (raw->moves_) enlistMoving(raw);
  if (raw->timersOn_) enlistTimed(raw);
  raw->onCreate();
}

void World::enlistTimed(Entity* e) {
  if (!timed_.empty() && timed_.back()->order_ > e->order_) timedSorted_ = false;
  e->timed_ = true;
  timed_.push_back(e);
}

void World::remove(Entity* e) {
  if (!e || e->removed_) return;
  wakeForEvent();
  handTo(*e);
  ++census_;
  e->removed_ = true;
  anyRemoved_ = true;
  e->onRemove();
}

Entity* World::byId(EntityId id) const {
  if (id == 0) return nullptr;
  // Entities stay in the order they were made, so their ids ascend.
  auto it =
      std::lower_bound(entities_.begin(), entities_.end(), id,
                       [](const std::unique_ptr<Entity>& e, EntityId v) { return e->id_ < v; });
  if (it == entities_.end() || (*it)->id_ != id) return nullptr;
  return (*it)->removed_ ? nullptr : it->get();
}

size_t World::entityCount() const {
  size_t n = 0;
  for (auto& e : entities_) n += !e->removed_;
  return n;
}

void World::purge() {
  if (!anyRemoved_) return;
  anyRemoved_ = false;
  auto gone = [](const Entity* e) { return e->removed_; };
  std::erase_if(timed_, gone);
  std::erase_if(stepping_, gone);
  std::erase_if(steppers_, gone);
  std::erase_if(endStepping_, gone);
  std::erase_if(moving_, gone);
  std::erase_if(keepers_, gone);
  std::erase_if(entities_, [](const std::unique_ptr<Entity>& e) { return e->removed_; });
}

void World::clearEntities() {
  // Leaving a screen is not a removal: the entities just go, without their handlers.
  ++census_;
  for (auto& e : entities_) e->removed_ = true;
  timed_.clear();
  timedSorted_ = true;
  stepping_.clear();
  steppers_.clear();
  endStepping_.clear();
  sleepers_.clear();
  keepers_.clear();
  moving_.clear();
  anyFellAsleep_ = false;
  entities_.clear();
  effects_.clear();
}

void World::applyScreenChange() {
  if (!restartPending_ && pending_ < 0) return;
  wakeAll();
  // The old screen's last word, before its entities go; a change asked for now is too late.
  int asked = pending_;
  bool restart = restartPending_;
  each([](Entity& e) { e.onScreenEnd(); });
  pending_ = asked;
  restartPending_ = restart;
  if (restartPending_) {
    restartPending_ = false;
    if (stateFactory_) state_ = stateFactory_();
    pending_ = 0;
    message_.clear();
  }
  if (pending_ < 0) return;
  int to = pending_;
  pending_ = -1;
  clearEntities();
  claimedKeys_.clear();
  current_ = to;
  if (screens_[size_t(to)].populate) screens_[size_t(to)].populate(*this);
}

void World::setStateFactory(std::function<std::unique_ptr<StateRecord>()> f) {
  stateFactory_ = std::move(f);
  if (stateFactory_) state_ = stateFactory_();
}

void World::restart() {
  restartPending_ = true;
}

void World::effect(EffectKind k, double x, double y, EffectSize s, Color c, bool behind) {
  effects_.add(k, x, y, s, c, behind, *services_.cosmetic);
}

void World::updateHover() {
  // Only onLeave reads the hover state.
  each(kOnLeave, [&](Entity& e) {
    bool now = e.hit(mouseX_, mouseY_);
    if (e.hovered_ && !now) {
      e.hovered_ = false;
      handTo(e);
      e.onLeave();
    } else {
      e.hovered_ = now;
    }
  });
}

double World::pointerWall() const {
  double wall = std::numeric_limits<double>::infinity();
  for (auto& e : entities_)
    if (!e->removed_ && e->holdsPointer()) wall = std::min(wall, e->depth);
  return wall;
}

void World::dispatchPointer(void (Entity::*fn)(), uint32_t bit) {
  wakeForEvent();
  std::vector<Entity*> under;
  const double wall = pointerWall();
  // An entity whose handler is empty neither acts nor stops the event.
  each(bit, [&](Entity& e) {
    if (e.depth <= wall && e.hit(mouseX_, mouseY_)) under.push_back(&e);
  });
  std::stable_sort(under.begin(), under.end(),
                   [](const Entity* a, const Entity* b) { return a->depth < b->depth; });
  pointerStopped_ = false;
  for (Entity* e : under) {
    if (e->removed_) continue;
    handTo(*e);
    (e->*fn)();
    if (pointerStopped_) break;
  }
  pointerStopped_ = false;
}

void World::dispatchInput(const InputEvent& ev) {
  wakeForEvent();
  switch (ev.type) {
    case InputType::Move:
      mouseX_ = ev.x;
      mouseY_ = ev.y;
      updateHover();
      break;
    case InputType::Press:
      mouseX_ = ev.x;
      mouseY_ = ev.y;
      updateHover();
      mouseDown_ = true;
      dispatchPointer(&Entity::onPress, kOnPress);
      break;
    case InputType::Release:
      mouseX_ = ev.x;
      mouseY_ = ev.y;
      updateHover();
      mouseDown_ = false;
      dispatchPointer(&Entity::onRelease, kOnRelease);
      each(kOnGlobalRelease, [&](Entity& e) {
        handTo(e);
        e.onGlobalRelease();
      });
      break;
    case InputType::RightPress:
      mouseX_ = ev.x;
      mouseY_ = ev.y;
      dispatchPointer(&Entity::onRightPress, kOnRightPress);
      break;
    case InputType::RightRelease:
      mouseX_ = ev.x;
      mouseY_ = ev.y;
      dispatchPointer(&Entity::onRightRelease, kOnRightRelease);
      break;
    case InputType::KeyDown:
      each(kOnKeyPress, [&](Entity& e) {
        handTo(e);
        e.onKeyPress(ev.key);
      });
      break;
    case InputType::KeyUp: {
      auto claimed = std::find(claimedKeys_.begin(), claimedKeys_.end(), ev.key);
      if (claimed != claimedKeys_.end()) {
        claimedKeys_.erase(claimed);
        break;
      }
      each(kOnKeyRelease, [&](Entity& e) {
        handTo(e);
        e.onKeyRelease(ev.key);
      });
      break;
    }
    case InputType::Wheel:
      mouseX_ = ev.x;
      mouseY_ = ev.y;
      each(kOnWheel, [&](Entity& e) {
        handTo(e);
        e.onWheel(ev.wheel);
      });
      break;
  }
}

void World::frame(Canvas* canvas) {
  ++frameNo_;
  if (!message_.empty()) {
    // The message holds the game; a press, a key or a release dismisses it and the rest
    // of the input goes with it.
    for (auto& ev : input_)
      if (ev.type == InputType::Release || ev.type == InputType::KeyUp) {
        message_.clear();
        if (ev.type == InputType::Release) mouseDown_ = false;
        break;
      }
    input_.clear();
    if (canvas) draw(*canvas);
    return;
  }

  // 1. input
  ++liveFrames_;
  events_.swap(input_);
  inInput_ = true;
  for (auto& ev : events_) {
    if (inputSeen) inputSeen(ev);
    dispatchInput(ev);
  }
  events_.clear();
  if (mouseDown_) dispatchPointer(&Entity::onHold, kOnHold);
  inInput_ = false;

  // 2. timers: count all down first, then fire, so a timer set during this phase never
  // fires in the same frame, whatever the order of the entities. One set during the input
  // above is left alone until the next frame likewise.
  // One pass over the entities that may have a timer running counts down and notes who is
  // due; one left with none drops out of the list.
  if (!timedSorted_) {
    std::sort(timed_.begin(), timed_.end(),
              [](const Entity* a, const Entity* b) { return a->order_ < b->order_; });
    timedSorted_ = true;
  }
  due_.clear();
  size_t kept = 0;
  for (Entity* e : timed_) {
    if (!e->removed_) {
      bool due = false;
      for (unsigned m = e->timersOn_ & ~unsigned(e->fresh_); m; m &= m - 1) {
        int n = std::countr_zero(m);
        int& t = e->timer[size_t(n)];
        t -= t > 0;
        if (t == 0)
          due = true;
        else if (t < 0)
          e->timersOn_ &= uint16_t(~(1u << n));
      }
      if (due) due_.push_back(e);
      e->fresh_ = 0;
    }
    if (e->timersOn_ || e->removed_)
      timed_[kept++] = e;  // a removed one goes at the purge
    else
      e->timed_ = false;
  }
  timed_.resize(kept);
  if (!due_.empty()) wakeForTimers();
  for (Entity* e : due_)
    for (int n = 0; n < Entity::kTimers && !e->removed_; ++n)
      if (e->timer[size_t(n)] == 0) {
        e->timer[size_t(n)] = -1;
        e->timersOn_ &= uint16_t(~(1u << n));
        if (e->handlers_ & kOnTimer) e->onTimer(n);
      }

  // 3. per-frame update, then motion
  steps();
  motion();

  // 4. end of frame
  each(endStepping_, [](Entity& e) { e.onEndStep(); });
  effects_.step();

  // 5. draw
  if (canvas) draw(*canvas);

  // 6. answers and ad events between frames
  std::vector<HttpEvent> answers;
  if (services_.http) services_.http->poll(answers);
  if (!answers.empty()) wakeAll();
  for (auto& a : answers) each(kOnHttp, [&](Entity& e) { e.onHttp(a); });
  std::vector<AdEvent> ads;
  if (services_.adsPrimary) services_.adsPrimary->poll(ads);
  if (services_.adsSecondary && services_.adsSecondary != services_.adsPrimary)
    services_.adsSecondary->poll(ads);
  if (!ads.empty()) wakeAll();
  for (auto& a : ads) each(kOnAd, [&](Entity& e) { e.onAd(a); });

  // 7. change of screen last
  purge();
  if (restartPending_ || pending_ >= 0) applyScreenChange();
}

void World::steps() {
  ++stepsBegun_;
  inSteps_ = true;
  // An entity woken during the phase is stepped in it when its turn is still to come (rouse
  // moves the bounds); one made during the phase waits for the next.
  stepEnd_ = stepping_.size();
  for (stepAt_ = 0; stepAt_ < stepEnd_ && stepAt_ < stepping_.size(); ++stepAt_) {
    Entity& e = *stepping_[stepAt_];
    if (e.removed_ || e.asleep_) continue;
    stepOrder_ = e.order_;
    e.onStep();
  }
  inSteps_ = false;
  if (anyFellAsleep_) {
    anyFellAsleep_ = false;
    std::erase_if(stepping_, [](Entity* e) {
      if (!e->asleep_) return false;
      e->listed_ = false;
      return true;
    });
  }
}

void World::enlistMoving(Entity* e) {
  if (e->inMoving_ || e->asleep_ || e->removed_) return;
  e->inMoving_ = true;
  moving_.push_back(e);
}

void World::motion() {
  // Each moves only itself, so the order of the list does not matter. One that stopped, fell
  // asleep or went leaves it here (a new one waits for the next frame).
  size_t kept = 0;
  const size_t n = moving_.size();
  for (size_t i = 0; i < n; ++i) {
    Entity* e = moving_[i];
    if (!e->removed_ && !e->asleep_ && e->moves_) e->motionStep();
    if (e->removed_ || e->asleep_ || !e->moves_)
      e->inMoving_ = false;
    else
      moving_[kept++] = e;
  }
  // Any that joined during the pass stay for the next.
  for (size_t i = n; i < moving_.size(); ++i) moving_[kept++] = moving_[i];
  moving_.resize(kept);
}

void World::sleep(Entity* e) {
  e->asleep_ = true;
  e->sleptAt_ = stepsPassed(*e);
  (e->keepsToItself() ? keepers_ : sleepers_).push_back(e);
  anyFellAsleep_ = true;
}

void World::wake(Entity* e) {
  woken_.clear();
  std::erase(e->keepsToItself() ? keepers_ : sleepers_, e);
  woken_.push_back(e);
  rouse(woken_);
}

void World::wakeForTimers() {
  for (Entity* e : due_)
    if (!e->timerWakesWhatItTouches()) return wakeAll();
  wakeSome(due_);
}

void World::wakeSome(const std::vector<Entity*>& es) {
  woken_.clear();
  for (Entity* e : es)
    if (e->asleep_ && !e->rousing_) {
      e->rousing_ = true;
      woken_.push_back(e);
    }
  if (woken_.empty()) return;
  auto rousing = [](const Entity* e) { return e->rousing_; };
  std::erase_if(sleepers_, rousing);
  std::erase_if(keepers_, rousing);
  for (Entity* e : woken_) e->rousing_ = false;
  rouse(woken_);
}

void World::wakeAll() {
  sleepers_.insert(sleepers_.end(), keepers_.begin(), keepers_.end());
  keepers_.clear();
  wakeForEvent();
}

void World::wakeForEvent() {
  if (sleepers_.empty()) return;
  woken_.clear();
  woken_.swap(sleepers_);
  rouse(woken_);
}

void World::rouse(std::vector<Entity*>& woken) {
  // Each catches up while still asleep, before anything else can touch it.
  for (Entity* e : woken) e->onWake();
  for (Entity* e : woken) {
    e->asleep_ = false;
    if (e->moves_) enlistMoving(e);
  }
  std::erase_if(woken, [](Entity* e) { return e->listed_ || !(e->handlers_ & kOnStep); });
  for (Entity* e : woken) e->listed_ = true;
  if (woken.empty()) return;
  if (inSteps_) {
    // All were there when the phase began, so all land before its end; those before the one
    // stepping now have had their turn.
    size_t before = 0;
    for (Entity* e : woken) before += e->order_ < stepOrder_;
    stepAt_ += before;
    stepEnd_ += woken.size();
  }
  // Those listed, in creation order: the ones there before and the ones woken.
  merged_.clear();
  for (Entity* e : steppers_)
    if (e->listed_) merged_.push_back(e);
  stepping_.swap(merged_);
}

void World::draw(Canvas& c) {
  std::vector<Entity*> order;
  order.reserve(entities_.size());
  for (auto& e : entities_)
    if (!e->removed_) order.push_back(e.get());
  std::stable_sort(order.begin(), order.end(),
                   [](const Entity* a, const Entity* b) { return a->depth > b->depth; });
  effects_.draw(c, true);
  for (Entity* e : order)
    if (e->visible && !e->removed_) e->onDraw(c);
  effects_.draw(c, false);
  if (!message_.empty()) {
    // The message box sits on top of everything, centred on the view.
    double cx = view.x + view.w / 2, cy = view.y + view.h / 2;
    c.setAlpha(0.7);
    c.setColor(col::black);
    c.fillRect(view.x, view.y, view.x + view.w, view.y + view.h);
    c.setAlpha(1);
    c.setColor(Color::hex(0x203040));
    c.fillRoundRect(cx - 260, cy - 110, cx + 260, cy + 110, 18);
    c.setColor(col::white);
    c.outlineRect(cx - 260, cy - 110, cx + 260, cy + 110, 2);
    c.setFont(fonts::Arial24);
    c.setHAlign(HAlign::Center);
    c.setVAlign(VAlign::Middle);
    c.drawText(cx, cy - 10, message_, -1, 480);
    c.setFont(fonts::Arial15);
    c.setColor(col::silver);
    c.drawText(cx, cy + 80, "(click to continue)");
  }
}

}  // namespace tz
