/*
 * Runs a world frame by frame with fake services and checks what its entities were told and in
 * which order. Small entity types write to a shared log or count their own calls; a test sets
 * timers, queues input or asks for a screen change, runs some frames and compares. Queued input is
 * handled by the next frame, while screen changes and restarts wait for the frame's end. Later
 * tests cover motion, lookup by type, and sleep, which lets an entity miss its steps until
 * something wakes it.
 */
#include <gtest/gtest.h>

#include "engine/Fakes.h"
#include "engine/RecordingCanvas.h"
#include "engine/World.h"
#include "tests/engine/EngineWorld.h"

using namespace tz;

namespace {

struct Log {
  std::vector<std::string> lines;
};

// Writes each call as "tag:event" into a log that several probes can share, so the order between
// entities shows too. The fields stop, spawn and killOther are switches a test sets to make it act
// from inside a handler.
struct Probe : Entity {
  TZ_ENTITY(Probe)
  Probe(Log* log, std::string tag) : log(log), tag(std::move(tag)) {}
  void onTimer(int n) override { log->lines.push_back(tag + ":t" + std::to_string(n)); }
  void onPress() override {
    log->lines.push_back(tag + ":press");
    // The line is logged first, so the probe that stops a press is the last one in the log.
    if (stop) world().stopPointer();
  }
  void onRelease() override { log->lines.push_back(tag + ":release"); }
  void onLeave() override { log->lines.push_back(tag + ":leave"); }
  void onDraw(Canvas& c) override { c.drawText(x, y, tag); }
  void onScreenEnd() override {
    log->lines.push_back(tag + ":end on " + world().screenName());
    world().gotoScreen("a");  // too late to change where the world goes
  }
  void onStep() override {
    // Both switches are cleared as they are used: the removed entity is not touched again, and
    // just one child is made.
    if (killOther) {
      killOther->remove();
      killOther = nullptr;
    }
    if (spawn) {
      spawn = false;
      world().create<Probe>(0, 0, log, tag + "-child");
    }
  }
  Log* log;
  std::string tag;
  bool stop = false;
  bool spawn = false;
  Entity* killOther = nullptr;
};

struct WorldTest : ::testing::Test, tz::test::EngineWorld {
  Log log;
  void SetUp() override {
    w->addScreen({"a", 1024, 832, nullptr});
    // Screen b fills itself through its function when entered; screen a starts empty, so tests
    // place their own entities.
    w->addScreen({"b", 1024, 832, [this](World& world) { world.create<Probe>(1, 1, &log, "b0"); }});
    w->enterScreenNow("a");
  }
};

TEST_F(WorldTest, TimerFiresOnceAfterItsFrames) {
  auto* p = w->create<Probe>(0, 0, &log, "p");
  p->setTimer(3, 5);
  frames(4);
  EXPECT_TRUE(log.lines.empty());
  frames(1);
  ASSERT_EQ(log.lines, std::vector<std::string>{"p:t3"});
  frames(20);
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(WorldTest, TimerSetAgainBeforeItFiresStartsOver) {
  auto* p = w->create<Probe>(0, 0, &log, "p");
  p->setTimer(0, 5);
  frames(3);
  p->setTimer(0, 5);
  // Seven frames have now run, more than the first setting of 5, so silence here shows that the
  // second setting replaced it.
  frames(4);
  EXPECT_TRUE(log.lines.empty());
  frames(1);
  EXPECT_EQ(log.lines.size(), 1u);
}

// A timer that one handler sets during the timer phase never fires in that same frame, whether
// the target comes before or after the setter.
struct Chainer : Entity {
  TZ_ENTITY(Chainer)
  std::vector<Entity*> targets;
  void onTimer(int) override {
    for (auto* t : targets) t->setTimer(1, 1);
  }
};

TEST_F(WorldTest, TimersFireInOrderAndChainedTimersWaitAFrame) {
  auto* before = w->create<Probe>(0, 0, &log, "before");
  auto* c = w->create<Chainer>(0, 0);
  auto* after = w->create<Probe>(0, 0, &log, "after");
  // One target stands before the setter and one after. The later one has yet to be visited when
  // its timer is set to 1, so a plain countdown would fire it in the same frame; both must wait
  // for the next.
  c->targets = {before, after};
  after->setTimer(2, 1);
  after->setTimer(0, 1);
  c->setTimer(0, 1);
  frames(1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"after:t0", "after:t2"}));
  frames(1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"after:t0", "after:t2", "before:t1", "after:t1"}));
}

// Sets its timer 0 to 5 frames from the one handler named, and notes the frame it fired in.
struct Setter : Entity {
  TZ_ENTITY(Setter)
  explicit Setter(std::string from) : from(std::move(from)) { maskW = maskH = 10; }
  void set(const char* handler) {
    // Only the first call counts. A step handler runs every frame and would otherwise keep setting
    // the timer back to 5, so it would never fire.
    if (from == handler && setAt == 0) {
      setAt = world().frameNo();
      setTimer(0, 5);
    }
  }
  void onPress() override { set("press"); }
  void onHold() override { set("hold"); }
  void onRelease() override { set("release"); }
  void onGlobalRelease() override { set("release anywhere"); }
  void onRightPress() override { set("right press"); }
  void onKeyPress(int) override { set("key press"); }
  void onKeyRelease(int) override { set("key release"); }
  void onStep() override { set("per frame"); }
  void onEndStep() override { set("end of frame"); }
  void onHttp(const HttpEvent&) override { set("answer"); }
  void onTimer(int n) override {
    // Timer 1 is just the trigger for the "timer" case; timer 0 is the one being measured.
    if (n == 1) set("timer");
    if (n == 0) firedAt = world().frameNo();
  }
  std::string from;
  uint64_t setAt = 0, firedAt = 0;
};

// Input comes before the timers in a frame; a timer set there still waits its full count.
TEST_F(WorldTest, ATimerWaitsItsFramesWhicheverHandlerSetIt) {
  const char* handlers[] = {"press",        "hold",      "release",     "release anywhere",
                            "right press",  "key press", "key release", "per frame",
                            "end of frame", "timer",     "answer"};
  for (const char* h : handlers) {
    SCOPED_TRACE(h);
    auto* e = w->create<Setter>(100, 100, h);
    // Every round supplies the triggers for all the handlers, but the entity arms itself only from
    // the one it was named after.
    e->setTimer(1, 1);
    w->pushInput({InputType::Press, 100, 100});
    w->pushInput({InputType::RightPress, 100, 100});
    w->pushInput({InputType::KeyDown, 0, 0, 'A'});
    http.answer(1, "x");
    frames(1);
    w->pushInput({InputType::Release, 100, 100});
    w->pushInput({InputType::KeyUp, 0, 0, 'A'});
    // The release handlers arm in the round's second frame and are due in its seventh, so the nine
    // frames run here are enough for every case.
    frames(8);
    ASSERT_NE(e->setAt, 0u);
    EXPECT_EQ(e->firedAt - e->setAt, 5u);
    e->remove();
    frames(1);
  }
}

TEST_F(WorldTest, RemovalDuringIterationIsSafeAndCreationRunsAtOnce) {
  auto* a = w->create<Probe>(0, 0, &log, "a");
  auto* b = w->create<Probe>(0, 0, &log, "b");
  auto* c = w->create<Probe>(0, 0, &log, "c");
  // The first probe removes the second during the step pass of frame 1. The second's timer was due
  // in frame 2 and must never be heard.
  a->killOther = b;
  c->spawn = true;
  b->setTimer(0, 2);
  frames(3);
  EXPECT_EQ(w->count<Probe>(), 3);  // a, c and c's child
  EXPECT_TRUE(log.lines.empty());   // b went before its timer fired
}

TEST_F(WorldTest, ScreenChangeRemovesEveryEntityAndPopulatesTheNewOne) {
  w->create<Probe>(0, 0, &log, "x");
  w->create<Probe>(0, 0, &log, "y");
  w->gotoScreen("b");
  EXPECT_EQ(w->count<Probe>(), 2);  // the change waits for the end of the frame
  frames(1);
  EXPECT_EQ(w->screenName(), "b");
  ASSERT_EQ(w->count<Probe>(), 1);
  EXPECT_EQ(w->find<Probe>()->tag, "b0");
  // Each entity of the old screen had its last word once, on that screen.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"x:end on a", "y:end on a"}));
  // Both departing probes asked for screen a in their last handler. Three more frames on b show
  // that the request was dropped, not just delayed.
  frames(3);
  EXPECT_EQ(w->screenName(), "b");
  w->restart();
  frames(1);
  EXPECT_EQ(log.lines.back(), "b0:end on b");
}

TEST_F(WorldTest, DrawingGoesFromHighDepthToLowAndPressesFromLowToHigh) {
  auto* back = w->create<Probe>(100, 100, &log, "back");
  auto* front = w->create<Probe>(100, 100, &log, "front");
  auto* mid = w->create<Probe>(100, 100, &log, "mid");
  // The depths differ from the order of creation, so only depth can explain the result. The lowest
  // depth is drawn last, on top of the others, and hears a press first.
  back->depth = 10;
  front->depth = -10;
  mid->depth = 0;
  for (auto* p : {back, front, mid}) p->maskW = p->maskH = 50;
  RecordingCanvas c;
  w->draw(c);
  ASSERT_EQ(c.texts().size(), 3u);
  EXPECT_EQ(c.texts()[0]->text, "back");
  EXPECT_EQ(c.texts()[2]->text, "front");

  w->pushInput({InputType::Press, 100, 100});
  frames(1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"front:press", "mid:press", "back:press"}));

  log.lines.clear();
  // The switch acts in the press handler alone: the release still reaches all three, while the
  // press ends at the middle one.
  mid->stop = true;
  w->pushInput({InputType::Release, 100, 100});
  w->pushInput({InputType::Press, 100, 100});
  frames(1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"front:release", "mid:release", "back:release",
                                                 "front:press", "mid:press"}));
  log.lines.clear();
  // The pointer was over all three 50-pixel areas at (100, 100), so this one move takes it out of
  // each.
  w->pushInput({InputType::Move, 300, 300});
  frames(1);
  EXPECT_EQ(log.lines.size(), 3u);  // all three left
}

// A modal board, shown or put away; it covers a small corner only, yet holds the whole pointer.
struct Board : Entity {
  TZ_ENTITY(Board)
  bool holdsPointer() const override { return shown; }
  bool shown = true;
};

TEST_F(WorldTest, AShownModalBoardHoldsThePointerFromEverythingBehindIt) {
  // The board's own area is nowhere near the clicks at (100, 100). What counts is depth: the
  // button at -101 lies in front of the board at -100 and still hears, while the probe at 0 does
  // not.
  auto* board = w->create<Board>(0, 0);
  board->depth = -100;
  board->maskW = board->maskH = 10;
  auto* behind = w->create<Probe>(100, 100, &log, "behind");
  auto* button = w->create<Probe>(100, 100, &log, "button");
  behind->depth = 0;
  button->depth = -101;  // on the board
  for (auto* p : {behind, button}) p->maskW = p->maskH = 50;
  struct Case {
    bool shown;
    std::vector<std::string> heard;
  } cases[] = {
      {true, {"button:press", "button:release"}},
      {false, {"button:press", "behind:press", "button:release", "behind:release"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.shown);
    log.lines.clear();
    // The board stays in the world in both cases, so its answer to holdsPointer alone frees the
    // pointer.
    board->shown = tc.shown;
    w->pushInput({InputType::Press, 100, 100});
    frames(1);
    w->pushInput({InputType::Release, 100, 100});
    frames(1);
    EXPECT_EQ(log.lines, tc.heard);
  }
}

TEST_F(WorldTest, RotatedEntityIsHitInItsOwnFrame) {
  auto* p = w->create<Probe>(0, 0, &log, "p");
  // Long in x and thin in y: 45 out along x is inside, 45 out along y is not. A quarter turn swaps
  // the two answers.
  p->maskW = 100;
  p->maskH = 10;
  EXPECT_TRUE(p->hit(45, 0));
  EXPECT_FALSE(p->hit(0, 45));
  p->angle = 90;
  EXPECT_FALSE(p->hit(45, 0));
  EXPECT_TRUE(p->hit(0, 45));
}

TEST_F(WorldTest, MessageHoldsTheGameUntilDismissed) {
  auto* p = w->create<Probe>(0, 0, &log, "p");
  // Due after one frame, yet the five frames under the message don't count it down. It has fired
  // by the second frame after Enter is released.
  p->setTimer(0, 1);
  w->showMessage("Paused");
  frames(5);
  EXPECT_TRUE(log.lines.empty());
  w->pushInput({InputType::KeyUp, 0, 0, key::Enter});
  frames(1);
  EXPECT_TRUE(w->message().empty());
  frames(1);
  EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace

namespace {

struct Mover : Entity {
  TZ_ENTITY(Mover)
};

// The value starts at 0, so a 7 written by the test tells the old record from a new one.
struct Counted : StateRecord {
  int value = 0;
};

TEST(WorldLifecycle, RestartGivesAFreshStateAndTheFirstScreen) {
  tz::test::EngineWorld b;
  World& w = *b.w;
  w.setStateFactory([] { return std::make_unique<Counted>(); });
  int bootEntered = 0;
  w.addScreen({"boot", 1024, 832, [&](World&) { ++bootEntered; }});
  w.addScreen({"other", 1024, 832, nullptr});
  // Enters the second screen directly, so the boot counter can rise only through the restart,
  // which goes to the screen added first.
  w.enterScreenNow("other");
  static_cast<Counted&>(w.stateRecord()).value = 7;
  w.restart();
  EXPECT_EQ(static_cast<Counted&>(w.stateRecord()).value, 7);  // only at the frame's end
  w.frame(nullptr);
  EXPECT_EQ(w.screenName(), "boot");
  EXPECT_EQ(bootEntered, 1);
  EXPECT_EQ(static_cast<Counted&>(w.stateRecord()).value, 0);
  w.end();
  EXPECT_TRUE(w.ended());
}

TEST(WorldMotion, PathsRelativeAndContinuingAndGravity) {
  tz::test::EngineWorld b;
  World& w = *b.w;
  w.addScreen({"a", 1024, 832, nullptr});
  w.enterScreenNow("a");
  // Being closed, the path counts the leg back to its start: four sides of 10 make 40. Distance 25
  // is two sides and 5 along the third, at (5, 10). Beyond the end it stays at the end: 99 gives
  // (0, 0), where wrapping round would give 19, or (10, 9).
  Path loop{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true};
  EXPECT_EQ(loop.length(), 40);
  const double along[][3] = {{0, 0, 0}, {5, 5, 0}, {25, 5, 10}, {35, 0, 5}, {40, 0, 0}, {99, 0, 0}};
  for (auto& a : along) {
    EXPECT_NEAR(loop.at(a[0]).x, a[1], 1e-9) << a[0];
    EXPECT_NEAR(loop.at(a[0]).y, a[2], 1e-9) << a[0];
  }
  Path square{{{0, 0}, {10, 0}}, false};
  auto* m = w.create<Mover>(100, 100);
  // The path is laid from where the entity stands, and each lap starts where the last one ended.
  // Five frames at 4 make two laps, so x goes from 100 to 120 without jumping back.
  m->startPath(&square, 4, PathEnd::Continue, false);
  for (int i = 0; i < 5; ++i) w.frame(nullptr);
  // 20 units along a 10-unit path that laps on from its end.
  EXPECT_NEAR(m->x, 120, 1e-9);
  EXPECT_NEAR(m->y, 100, 1e-9);

  auto* f = w.create<Mover>(0, 0);
  // Gravity raises the speed before the move in each frame, so the steps are 0.5, 1, 1.5 and 2, or
  // 5 in all. Moving first would give only 3.
  f->setGravity(0.5);
  for (int i = 0; i < 4; ++i) w.frame(nullptr);
  EXPECT_NEAR(f->vspeed(), 2.0, 1e-9);  // downwards
  EXPECT_NEAR(f->y, 0.5 + 1 + 1.5 + 2, 1e-9);
}

// Only what moves by itself is in the motion pass: one that stops leaves it and must come back
// whenever something sets it going again, whatever sets it.
TEST(WorldMotion, AnEntityThatStopsAndStartsAgainMovesEveryTime) {
  tz::test::EngineWorld b;
  World& w = *b.w;
  w.addScreen({"a", 1024, 832, nullptr});
  w.enterScreenNow("a");
  auto* m = w.create<Mover>(0, 0);
  m->sprite = b.sprites.add("sFour", 10, 10, 4, 5, 5);
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) w.frame(nullptr);
  };
  m->setHV(2, 0);
  frames(2);
  EXPECT_DOUBLE_EQ(m->x, 4);
  m->setSpeed(0);
  // These idle frames let the entity drop out of the motion pass before the next kind of motion
  // starts it again.
  frames(3);
  EXPECT_DOUBLE_EQ(m->x, 4);
  m->setMotion(270, 1);  // down
  frames(2);
  EXPECT_NEAR(m->y, 2, 1e-12);
  m->setSpeed(0);
  frames(1);
  // Animation alone is enough to bring it back: three frames at 0.5 reach 1.5.
  m->setFrameSpeed(0.5);
  frames(3);
  EXPECT_DOUBLE_EQ(m->frame, 1.5);
  m->setFrameSpeed(0);
  frames(2);
  EXPECT_DOUBLE_EQ(m->frame, 1.5);
  Path line{{{0, 0}, {10, 0}}, false};
  // Laid from x 4, the 10 units take two frames at speed 5. The third frame must add nothing, so x
  // ends at 14.
  m->startPath(&line, 5, PathEnd::Stop, false);
  frames(3);
  EXPECT_NEAR(m->x, 14, 1e-9) << "along the path from where it stood, and stopped at its end";
  EXPECT_FALSE(m->onPath());
  m->setGravity(1);
  frames(2);
  EXPECT_NEAR(m->y, 2 + 1 + 2, 1e-9);
}

}  // namespace

namespace {
// Not an entity itself, so finding one by this type means crossing from the entity to another of
// its bases.
struct Speaker {
  virtual ~Speaker() = default;
  virtual std::string say() const = 0;
};
struct Animal : Entity {
  TZ_ENTITY(Animal)
};
struct Dog : Animal, Speaker {
  TZ_ENTITY(Dog)
  std::string say() const override { return "woof"; }
};
struct Stone : Entity {
  TZ_ENTITY(Stone)
};
}  // namespace

// Lookups by type see through base classes and side interfaces, whichever type was asked
// before, and never see a removed entity.
TEST_F(WorldTest, LookupsByTypeFollowTheClassTree) {
  Animal* cat = w->create<Animal>(0, 0);
  Dog* dog = w->create<Dog>(0, 0);
  Stone* stone = w->create<Stone>(0, 0);
  // The second round repeats each question after other types have been asked about, so an answer
  // must not depend on what was looked up before.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(w->all<Animal>(), (std::vector<Animal*>{cat, dog}));
    EXPECT_EQ(w->find<Dog>(), dog);
    EXPECT_EQ(w->count<Stone>(), 1);
    EXPECT_EQ(w->count<Entity>(), 3);
    ASSERT_EQ(w->all<Speaker>().size(), 1u);
    EXPECT_EQ(w->all<Speaker>()[0]->say(), "woof");
    EXPECT_EQ(w->find<Stone>(), stone);
    EXPECT_EQ(w->count<Dog>(), 1);
  }
  dog->remove();
  // No frame has run since the removal: lookups leave the entity out at once.
  EXPECT_EQ(w->all<Animal>(), (std::vector<Animal*>{cat}));
  EXPECT_EQ(w->find<Speaker>(), nullptr);
  EXPECT_EQ(w->find<Dog>(), nullptr);
  EXPECT_EQ(w->count<Dog>(), 0);
  // What was found before holds only until an entity is made or removed.
  Dog* pup = w->create<Dog>(0, 0);
  EXPECT_EQ(w->find<Dog>(), pup);
  EXPECT_EQ(w->find<Animal>(), cat);
  cat->remove();
  EXPECT_EQ(w->find<Animal>(), pup);
}

namespace {

// Sleeps after every step it is let; notes its steps and the steps it slept through.
struct Sleeper : Entity {
  TZ_ENTITY(Sleeper)
  void onStep() override {
    ++steps;
    // Waking the others comes before its own sleep, so a test can combine both switches.
    if (wakeOthers) world().wakeAll();
    if (sleepy) sleep();
  }
  void onWake() override { slept.push_back(int(stepsSlept())); }
  int steps = 0;
  bool sleepy = true, wakeOthers = false;
  std::vector<int> slept;
};

using SleepTest = WorldTest;

TEST_F(SleepTest, ASleeperIsSkippedAndCatchesUpOnTheStepsItSlept) {
  auto* front = w->create<Sleeper>(0, 0);
  auto* s = w->create<Sleeper>(0, 0);
  auto* back = w->create<Sleeper>(0, 0);
  front->sleepy = back->sleepy = false;
  frames(5);
  EXPECT_EQ(s->steps, 1);
  EXPECT_TRUE(s->asleep());
  // Woken by one stepping before it: it steps in the same frame, having slept through 4.
  front->wakeOthers = true;
  frames(1);
  front->wakeOthers = false;
  // It stepped in frame 1 and slept through frames 2 to 5. The wake in frame 6 came before its
  // turn, so that frame is a step and not a slept one.
  EXPECT_EQ(s->steps, 2);
  EXPECT_EQ(s->slept, std::vector<int>{4});
  // Woken by one stepping after it: its turn in this frame has gone by, and counts as slept.
  frames(2);
  back->wakeOthers = true;
  frames(1);
  back->wakeOthers = false;
  EXPECT_EQ(s->steps, 2);
  // Asleep in frames 7 and 8, and woken in frame 9 after its turn had passed, so 9 counts as the
  // third. Its next step comes in frame 10.
  EXPECT_EQ(s->slept, (std::vector<int>{4, 3}));
  frames(1);
  EXPECT_EQ(s->steps, 3);
  EXPECT_TRUE(s->asleep());
}

TEST_F(SleepTest, EventsMakingAndRemovingWakeEverySleeper) {
  auto* s = w->create<Sleeper>(0, 0);
  auto* other = w->create<Sleeper>(0, 0);
  other->sleepy = false;
  const std::vector<std::function<void()>> events = {
      [&] { other->setTimer(0, 1); },
      [&] {
        w->pushInput({InputType::KeyDown, 0, 0, 'A'});
      },
      [&] { w->create<Sleeper>(0, 0)->sleepy = false; },
      [&] { w->all<Sleeper>().back()->remove(); },
      [&] { s->setSpeed(0); },
  };
  frames(1);
  for (size_t i = 0; i < events.size(); ++i) {
    const int steps = s->steps;
    // Two quiet frames first prove that it is asleep and not stepping, so the one step that
    // follows can only come from the event.
    frames(2);
    ASSERT_TRUE(s->asleep()) << i;
    ASSERT_EQ(s->steps, steps) << i;
    events[i]();
    frames(2);
    EXPECT_EQ(s->steps, steps + 1) << i;
    EXPECT_EQ(s->slept.size(), i + 1) << i;
  }
}

// A sleeper whose own timers keep to itself: they wake it alone.
struct QuietSleeper : Sleeper {
  TZ_ENTITY(QuietSleeper)
  void onTimer(int) override { ++timers; }
  // With true here, a timer that fires wakes its owner and leaves the other sleepers alone.
  bool timerWakesWhatItTouches() const override { return true; }
  int timers = 0;
};

TEST_F(SleepTest, ATimerThatKeepsToItselfWakesOnlyItsOwner) {
  auto* s = w->create<Sleeper>(0, 0);
  auto* quiet = w->create<QuietSleeper>(0, 0);
  frames(2);
  ASSERT_TRUE(s->asleep() && quiet->asleep());
  // Setting the timer does not wake it; firing does. It sleeps through frames 2 and 3, is woken by
  // the timer in frame 4 and steps in that same frame, so it has slept 2.
  quiet->setTimer(0, 2);
  frames(2);
  EXPECT_EQ(quiet->timers, 1);
  EXPECT_EQ(quiet->steps, 2);
  EXPECT_EQ(quiet->slept, std::vector<int>{2});
  EXPECT_EQ(s->steps, 1);
  EXPECT_TRUE(s->asleep());
}

// One that keeps to itself, with a pointer area round its place.
struct KeptSleeper : Sleeper {
  TZ_ENTITY(KeptSleeper)
  KeptSleeper() { maskW = maskH = 10; }
  bool keepsToItself() const override { return true; }
  void onPress() override { awakeWhenPressed.push_back(!asleep()); }
  std::vector<bool> awakeWhenPressed;
};

TEST_F(SleepTest, OneThatKeepsToItselfWakesOnlyForWhatIsHandedToIt) {
  auto* kept = w->create<KeptSleeper>(0, 0);
  // Serves as the control: it must wake on each event below, which proves that the event does wake
  // ordinary sleepers while the kept one sleeps on.
  auto* s = w->create<Sleeper>(500, 500);
  frames(2);
  ASSERT_TRUE(kept->asleep() && s->asleep());
  const std::vector<std::function<void()>> elsewhere = {
      [&] { w->create<Sleeper>(0, 0)->sleepy = false; },
      [&] { w->all<Sleeper>().back()->remove(); },
      [&] {
        w->pushInput({InputType::KeyDown, 0, 0, 'A'});
      },
      [&] {
        w->pushInput({InputType::Press, 500, 500});
      },
      [&] {
        w->pushInput({InputType::Release, 500, 500});
      },
  };
  for (size_t i = 0; i < elsewhere.size(); ++i) {
    const size_t sWoke = s->slept.size();
    elsewhere[i]();
    frames(2);
    EXPECT_GT(s->slept.size(), sWoke) << i;
    EXPECT_EQ(kept->steps, 1) << i;
    ASSERT_TRUE(kept->asleep()) << i;
  }
  // A press on it wakes it before its handler runs; it catches up first and steps that frame.
  w->pushInput({InputType::Press, 0, 0});
  frames(1);
  EXPECT_EQ(kept->awakeWhenPressed, std::vector<bool>{true});
  EXPECT_EQ(kept->steps, 2);
  ASSERT_EQ(kept->slept.size(), 1u);
  // It stepped in frame 1 and slept through the eleven frames up to the press; the test asks only
  // for more than 8.
  EXPECT_GT(kept->slept[0], 8);
  // A release it has no handler for leaves it asleep; a wake for every sleeper does not.
  w->pushInput({InputType::Release, 0, 0});
  frames(2);
  ASSERT_TRUE(kept->asleep());
  EXPECT_EQ(kept->steps, 2);
  w->wakeAll();
  frames(1);
  EXPECT_EQ(kept->steps, 3);
}

TEST_F(SleepTest, NothingSleepsWhileItMovesOrWhileSleepIsOff) {
  auto* moving = w->create<Sleeper>(0, 0);
  // It asks to sleep in every step, but the request has no effect while it has speed, so it steps
  // and moves in all three frames.
  moving->setHV(1, 0);
  frames(3);
  EXPECT_EQ(moving->steps, 3);
  EXPECT_DOUBLE_EQ(moving->x, 3);
  // Switches sleep off for the whole world, so an entity that stands still and asks to sleep keeps
  // stepping.
  w->allowSleep = false;
  auto* still = w->create<Sleeper>(0, 0);
  frames(3);
  EXPECT_EQ(still->steps, 3);
  EXPECT_FALSE(still->asleep());
}

}  // namespace
