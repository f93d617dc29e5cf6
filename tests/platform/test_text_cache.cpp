/*
 * Drives the text cache with counting callbacks in place of a renderer. One callback tallies
 * renders by text and hands out numbered fake textures, the other logs the numbers the cache gives
 * back. The tests look up keys, end frames and compare both records with the cache's size, which
 * shows reuse, idle expiry and the cap.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/sdl/TextCache.h"

using namespace tz;

// Textures are stand-ins: the cache never looks inside them.
class TextCacheTest : public ::testing::Test {
 protected:
  TextCache make(uint64_t idle, size_t cap) {
    return TextCache(
        [this](const TextKey& k) {
          ++made[k.text];
          return TextTex{reinterpret_cast<SDL_Texture*>(uintptr_t(++serial)), int(k.text.size()), k.px};
        },
        [this](TextTex& t) { dropped.push_back(uintptr_t(t.tex)); }, idle, cap);
  }
  std::map<std::string, int> made;
  std::vector<uintptr_t> dropped;
  uintptr_t serial = 0;
};

TEST_F(TextCacheTest, SameKeyRendersOnceDifferentSizeOrFontAgain) {
  TextCache c = make(10, 100);
  for (int f = 0; f < 5; ++f) {
    c.get({0, 20, "Your Turn"});
    c.get({0, 20, "Your Turn"});
    c.endFrame();
  }
  c.get({0, 40, "Your Turn"});
  c.get({1, 20, "Your Turn"});
  // The tally goes by text alone, so the keys {0, 20}, {0, 40} and {1, 20} add up to 3.
  EXPECT_EQ(made["Your Turn"], 3);
  EXPECT_EQ(c.size(), 3u);
  EXPECT_EQ(c.get({0, 20, "Your Turn"}).w, 9);
  EXPECT_TRUE(dropped.empty());
}

TEST_F(TextCacheTest, UnusedEntriesAreDroppedAfterTheIdleFrames) {
  TextCache c = make(3, 100);
  c.get({0, 20, "old"});
  for (int f = 0; f < 6; ++f) {
    c.get({0, 20, "kept"});
    c.endFrame();
  }
  EXPECT_EQ(c.size(), 1u);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0], 1u);  // the texture of "old"
  c.get({0, 20, "old"});
  EXPECT_EQ(made["old"], 2);
}

TEST_F(TextCacheTest, BeyondTheCapTheLeastRecentlyUsedGo) {
  TextCache c = make(1000, 3);
  for (const char* t : {"a", "b", "c", "d", "e"}) {
    c.get({0, 20, t});
    c.get({0, 20, "a"});  // keeps "a" fresh
    c.endFrame();
  }
  EXPECT_EQ(c.size(), 3u);
  for (const char* t : {"a", "d", "e"}) {
    c.get({0, 20, t});
    EXPECT_EQ(made[t], 1) << t;
  }
  c.clear();
  // Five textures were made: "b" and "c" went over the cap, and clear drops the remaining three.
  EXPECT_EQ(dropped.size(), 5u);
}
