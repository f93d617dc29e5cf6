// What of each step's frame reaches the screen: nothing when nothing visible changed, the
// boxes of what changed when something did, and nothing at all while the window is hidden,
// while the steps and their timers go on.
#include <gtest/gtest.h>

#include "engine/FramePresenter.h"
#include "engine/RecordingCanvas.h"
#include "tests/engine/EngineWorld.h"

using namespace tz;

namespace {

// Keeps what would have been drawn, instead of drawing it.
struct FakeSink : FrameSink {
  struct Shown {
    size_t calls;
    std::vector<DrawList::Box> areas;  // empty: drawn whole
  };
  RecordingCanvas measurer, drawn;
  std::vector<Shown> shown;
  Canvas& measure(Layer) override { return measurer; }
  void present(const DrawList& world, const DrawList& overlay,
               const std::vector<DrawList::Box>& areas) override {
    drawn.clear();
    world.replay(drawn);
    overlay.replay(drawn);
    shown.push_back({world.size(), areas});
  }
};

// A marker that moves only when told, a label, and a timer that counts steps.
struct Marker : Entity {
  TZ_ENTITY(Marker)
  void onCreate() override { setTimer(0, 1); }
  void onTimer(int) override {
    ++ticks;
    setTimer(0, 1);
  }
  void onDraw(Canvas& c) override {
    c.drawSprite(sprite, frame, x, y);
    c.setColor(col::yellow);
    c.drawText(20, 20, "Score " + std::to_string(score));
  }
  int ticks = 0, score = 0;
};

struct PresenterTest : ::testing::Test {
  test::EngineWorld e;
  FakeSink sink;
  FramePresenter presenter{sink, e.sprites};
  Marker* m = nullptr;
  void SetUp() override {
    SpriteId s = e.sprites.add("sDot", 10, 10, 2, 5, 5);
    m = e.w->create<Marker>(100, 100);
    m->sprite = s;
  }
  // One step as the window runs it; true when it presented.
  bool step() {
    Canvas* c = presenter.begin();
    e.w->frame(c);
    if (c) presenter.overlay().fillRect(0, 0, 4, 4);
    return presenter.end();
  }
};

}  // namespace

TEST_F(PresenterTest, AStepWithNothingChangedPresentsNothing) {
  EXPECT_TRUE(step());  // the first frame is drawn whole
  ASSERT_EQ(sink.shown.size(), 1u);
  EXPECT_TRUE(sink.shown[0].areas.empty());
  EXPECT_TRUE(sink.drawn.hasText("Score 0"));
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(step()) << i;
  EXPECT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(presenter.presented(), 1u);
  EXPECT_GE(m->ticks, 5);  // the steps ran all the same
}

// Each change presents once, redrawing only around what changed: the old place and the new.
TEST_F(PresenterTest, AChangePresentsTheBoxesOfWhatChanged) {
  step();
  struct Change {
    const char* what;
    std::function<void()> apply;
    double x, y;  // a point inside the boxes
  } changes[] = {
      {"moved", [&] { m->x = 300; }, 300, 100},
      {"other frame", [&] { m->frame = 1; }, 300, 100},
      {"text", [&] { m->score = 7; }, 25, 25},
  };
  for (auto& c : changes) {
    c.apply();
    ASSERT_TRUE(step()) << c.what;
    const auto& areas = sink.shown.back().areas;
    ASSERT_FALSE(areas.empty()) << c.what;
    bool inside = false, farAway = false;
    for (const auto& b : areas) {
      inside |= b.meets({c.x, c.y, c.x + 1, c.y + 1});
      farAway |= b.meets({600, 600, 601, 601});
    }
    EXPECT_TRUE(inside) << c.what;
    EXPECT_FALSE(farAway) << c.what;
    EXPECT_FALSE(step()) << c.what << ": presented again unchanged";
  }
  // The moved marker's old place is redrawn too, or it would stay on screen.
  m->x = 500;
  step();
  bool old = false;
  for (const auto& b : sink.shown.back().areas) old |= b.meets({300, 100, 301, 101});
  EXPECT_TRUE(old);
  EXPECT_TRUE(sink.drawn.hasText("Score 7"));
}

TEST_F(PresenterTest, AHiddenWindowDrawsNothingWhileTimersRun) {
  step();
  presenter.setVisible(false);
  int before = m->ticks;
  m->score = 3;  // changes while hidden are not drawn
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(step());
  EXPECT_EQ(presenter.begin(), nullptr);
  presenter.end();
  EXPECT_EQ(sink.shown.size(), 1u);
  EXPECT_EQ(m->ticks, before + 30);
  // Back in view, even an unchanged picture is drawn, and whole.
  presenter.setVisible(true);
  EXPECT_TRUE(step());
  EXPECT_TRUE(sink.shown.back().areas.empty());
  EXPECT_TRUE(sink.drawn.hasText("Score 3"));
  EXPECT_FALSE(step());
}

TEST_F(PresenterTest, ALostPictureOrAChangedOverlayIsDrawnWhole) {
  step();
  presenter.invalidate();
  EXPECT_TRUE(step());
  EXPECT_TRUE(sink.shown.back().areas.empty());
  Canvas* c = presenter.begin();
  e.w->frame(c);
  presenter.overlay().fillRect(0, 0, 8, 8);
  EXPECT_TRUE(presenter.end());
  EXPECT_TRUE(sink.shown.back().areas.empty());
}

// The canvas state a frame leaves is where the next one starts, as with one real canvas.
TEST(DrawList, KeepsStateAndTellsChangesApart) {
  Sprites sprites;
  SpriteId s = sprites.add("sBox", 20, 10, 1, 0, 0);
  DrawList a(sprites), b(sprites);
  a.setColor(col::red);
  a.drawSprite(s, 0, 10, 10, 1, 1, 0, col::white, 1);
  a.fillRect(0, 0, 5, 5);
  b.keepStateOf(a);
  EXPECT_EQ(b.color(), col::red);
  b.drawSprite(s, 0, 10, 10, 1, 1, 0, col::white, 1);
  b.fillRect(0, 0, 5, 5);
  EXPECT_TRUE(b.sameAs(a));
  EXPECT_TRUE(b.changedSince(a).empty());
  // A sprite added in the middle: its box, not the unchanged calls around it.
  DrawList c(sprites);
  c.keepStateOf(a);
  c.drawSprite(s, 0, 10, 10, 1, 1, 0, col::white, 1);
  c.drawSprite(s, 0, 200, 200, 2, 2, 0, col::white, 1);
  c.fillRect(0, 0, 5, 5);
  auto boxes = c.changedSince(a);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_LE(boxes[0].x1, 200);
  EXPECT_GE(boxes[0].x2, 240);
  EXPECT_GE(boxes[0].y2, 220);
  EXPECT_GT(boxes[0].x1, 30);
  // Turned, the box holds the sprite whichever way it points.
  DrawList d(sprites);
  d.drawSprite(s, 0, 100, 100, 1, 1, 90, col::white, 1);
  auto turned = d.changedSince(DrawList(sprites));
  ASSERT_EQ(turned.size(), 1u);
  EXPECT_LE(turned[0].y1, 80);
  EXPECT_GE(turned[0].y2, 120);
}
