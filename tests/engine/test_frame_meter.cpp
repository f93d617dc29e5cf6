#include <gtest/gtest.h>

#include "engine/FrameMeter.h"

using namespace tz;

// Frames shown every `every` ms, each taking `work` ms to make, for `seconds`.
TEST(FrameMeter, RateAndFrameTimeOverTheLastSecond) {
  struct Case {
    const char* what;
    double every, work, seconds;
    double fps, ms;
  } cases[] = {
      {"a 60 Hz display", 1000.0 / 60, 4, 3, 60, 4},
      {"a 30 Hz display", 1000.0 / 30, 10, 3, 30, 10},
      {"a fast display, most of each frame spare", 1000.0 / 144, 1.5, 2, 144, 1.5},
      {"less than a second so far", 20, 6, 0.5, 50, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FrameMeter m;
    for (double t = 0; t <= c.seconds * 1000 + 1e-9; t += c.every) m.shown(t, c.work);
    EXPECT_NEAR(m.fps(), c.fps, 0.5);
    EXPECT_NEAR(m.frameMs(), c.ms, 1e-9);
  }
}

// Only the last second counts: a slow stretch shows, and passes.
TEST(FrameMeter, OldFramesLeaveTheWindow) {
  FrameMeter m;
  EXPECT_EQ(m.fps(), 0);
  EXPECT_EQ(m.frameMs(), 0);
  m.shown(0, 2);
  EXPECT_EQ(m.fps(), 0) << "one frame is no rate";
  EXPECT_EQ(m.frameMs(), 2);
  double t = 0;
  for (int i = 0; i < 120; ++i) m.shown(t += 1000.0 / 60, 2);
  for (int i = 0; i < 20; ++i) m.shown(t += 50, 40);  // a second at 20 fps, heavy frames
  EXPECT_NEAR(m.fps(), 20, 0.5);
  EXPECT_NEAR(m.frameMs(), 40, 2);
  for (int i = 0; i < 90; ++i) m.shown(t += 1000.0 / 60, 2);
  EXPECT_NEAR(m.fps(), 60, 0.5);
  EXPECT_NEAR(m.frameMs(), 2, 1e-9);
}
