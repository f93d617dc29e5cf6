// The engine skips handlers a type leaves empty and counts down only timers that were set.
#include <gtest/gtest.h>

#include "engine/Fakes.h"
#include "engine/World.h"
#include "tests/engine/EngineWorld.h"

using namespace tz;

namespace {

struct Steps : Entity {
  TZ_ENTITY(Steps)
  void onStep() override { ++steps; }
  int steps = 0;
};
// Overrides nothing itself: what it inherits from Steps must still run.
struct MoreSteps : Steps {
  TZ_ENTITY(MoreSteps)
};
// Notes timer numbers in the order they fire, so a test can compare both which fired and when.
struct Ends : Entity {
  TZ_ENTITY(Ends)
  void onEndStep() override { ++ends; }
  void onTimer(int n) override { fired.push_back(n); }
  int ends = 0;
  std::vector<int> fired;
};
struct Still : Entity {
  TZ_ENTITY(Still)
};
// A timer set before the entity joins a world.
struct EarlyTimer : Ends {
  TZ_ENTITY(EarlyTimer)
  EarlyTimer() { setTimer(4, 2); }
};

// Logs its own tag instead of the timer number, so a shared log shows which entity fired. The log
// must be set before a timer runs out, as the handler uses it unchecked.
struct Orderly : Ends {
  TZ_ENTITY(Orderly)
  void onTimer(int) override { log->push_back(tag); }
  std::vector<int>* log = nullptr;
  int tag = 0;
};

// The handler mask is known at compile time, one bit for each handler overridden by the type or a
// base. Giving one of these types another handler stops the build here until its mask is updated.
static_assert(handlers_of<Steps>() == kOnStep);
static_assert(handlers_of<MoreSteps>() == kOnStep);
static_assert(handlers_of<Ends>() == (kOnEndStep | kOnTimer));
static_assert(handlers_of<Still>() == 0);

struct HandlerTest : ::testing::Test, tz::test::EngineWorld {
  void SetUp() override {
    w->addScreen({"a", 1024, 832, nullptr});
    w->enterScreenNow("a");
  }
};

TEST_F(HandlerTest, InheritedOverridesRunAndEmptyOnesAreSkipped) {
  auto* a = w->create<Steps>(0, 0);
  auto* b = w->create<MoreSteps>(0, 0);
  auto* e = w->create<Ends>(0, 0);
  auto* s = w->create<Still>(0, 0);
  EXPECT_TRUE(b->handles(kOnStep));
  EXPECT_FALSE(b->handles(kOnEndStep));
  EXPECT_FALSE(s->handles(kOnStep));
  frames(3);
  EXPECT_EQ(a->steps, 3);
  EXPECT_EQ(b->steps, 3);
  EXPECT_EQ(e->ends, 3);
  // Skipping its handlers does not stop it moving.
  s->setMotion(0, 2);
  // Direction 0 at speed 2 adds 2 to x in each frame.
  frames(2);
  EXPECT_DOUBLE_EQ(s->x, 4);
}

TEST_F(HandlerTest, TimersSwitchedOffDirectlyStayOffAndCanBeSetAgain) {
  auto* e = w->create<Ends>(0, 0);
  auto* early = w->create<EarlyTimer>(0, 0);
  e->setTimer(3, 2);
  e->setTimer(1, 0);  // fires at the next timer phase
  frames(1);
  EXPECT_EQ(e->fired, (std::vector<int>{1}));
  // Writes past setTimer straight into the array, where -1 means off. Timer 3 still had a frame to
  // go and must not fire in the next three.
  e->timer.fill(-1);
  frames(3);
  EXPECT_EQ(e->fired, (std::vector<int>{1}));
  EXPECT_EQ(early->fired, (std::vector<int>{4}));
  // Set in the order 3, 2 but due in the same frame: one entity's timers fire by rising number.
  e->setTimer(3, 1);
  e->setTimer(2, 1);
  frames(1);
  EXPECT_EQ(e->fired, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(e->timerLeft(3), -1);
}

// Timers of entities made later still fire in the entities' order.
TEST_F(HandlerTest, TimersFireInTheEntitiesOrder) {
  std::vector<Ends*> es;
  for (int i = 0; i < 4; ++i) es.push_back(w->create<Ends>(0, 0));
  std::vector<int> order;
  std::vector<Orderly*> os;
  for (int i = 0; i < 4; ++i) {
    auto* o = w->create<Orderly>(0, 0);
    o->log = &order;
    o->tag = i;
    os.push_back(o);
  }
  // Neither the order of setting (3, 1, 0, 2) nor the timer number (one uses 5) decides who fires
  // first; the order of creation does.
  os[3]->setTimer(0, 1);
  os[1]->setTimer(0, 1);
  os[0]->setTimer(0, 1);
  os[2]->setTimer(5, 1);
  frames(1);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace

namespace {
struct Wheeled : Entity {
  TZ_ENTITY(Wheeled)
  void onWheel(int n) override { turns.push_back({n, world().mouseX(), world().mouseY()}); }
  void onKeyRelease(int k) override { released.push_back(k); }
  struct Turn {
    int notches;
    double x, y;
  };
  std::vector<Turn> turns;
  std::vector<int> released;
};
}  // namespace

TEST(Handlers, TheWheelReachesEveryListenerWithThePointerWhereItTurned) {
  test::EngineWorld ew;
  ew.w->addScreen({"s", 1024, 832, {}});
  ew.w->enterScreenNow("s");
  auto* a = ew.w->create<Wheeled>(0, 0);
  auto* b = ew.w->create<Wheeled>(500, 500);
  // Both turns are handled in one frame, yet each handler call sees the pointer of its own event:
  // the first reads x 300 although the pointer ends at 310. Neither entity lies under the pointer.
  ew.w->pushInput({InputType::Wheel, 300, 400, 0, -2});
  ew.w->pushInput({InputType::Wheel, 310, 420, 0, 1});
  ew.frames(1);
  for (auto* e : {a, b}) {
    ASSERT_EQ(e->turns.size(), 2u);
    EXPECT_EQ(e->turns[0].notches, -2);
    EXPECT_EQ(e->turns[0].x, 300);
    EXPECT_EQ(e->turns[1].notches, 1);
    EXPECT_EQ(e->turns[1].y, 420);
  }
}

TEST(Handlers, AClaimedKeyReleaseReachesNobodyOnceAndALeftScreenForgetsTheClaim) {
  test::EngineWorld ew;
  ew.w->addScreen({"s", 1024, 832, {}});
  ew.w->enterScreenNow("s");
  auto* e = ew.w->create<Wheeled>(0, 0);
  // One claim swallows one release. Two are queued, so exactly one is heard.
  ew.w->claimKeyRelease(key::Back);
  ew.w->pushInput({InputType::KeyUp, 0, 0, key::Back});
  ew.w->pushInput({InputType::KeyUp, 0, 0, key::Back});
  ew.frames(1);
  EXPECT_EQ(e->released, std::vector<int>{key::Back});
  ew.w->claimKeyRelease(key::Enter);
  // Entering a screen, even the same one, drops the open claim, so the new entity hears Enter.
  ew.w->enterScreenNow("s");
  auto* f = ew.w->create<Wheeled>(0, 0);
  ew.w->pushInput({InputType::KeyUp, 0, 0, key::Enter});
  ew.frames(1);
  EXPECT_EQ(f->released, std::vector<int>{key::Enter});
}
