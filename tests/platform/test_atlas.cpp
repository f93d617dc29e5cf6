/*
 * Fills an atlas packer whose pages are 512 by 256 with a 6 by 6 corner reserved, then checks each
 * placed box against its page, that corner and the earlier boxes on the same page.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/Atlas.h"

using namespace tz;

TEST(AtlasPacker, BoxesNeverOverlapStayOnTheirPageAndSpillToNewPages) {
  AtlasPacker p(512, 256, 6, 6);
  struct Placed {
    AtlasPlace at;
    int w, h;
  };
  std::vector<Placed> placed;
  // Sizes in the order a screen might first draw them: faces, cards, strips, specks.
  const int sizes[][2] = {{202, 202}, {202, 282 - 60}, {90, 30},  {26, 26}, {202, 202}, {500, 40},
                          {3, 3},     {202, 202},      {120, 90}, {26, 26}, {202, 202}, {64, 200}};
  // One round covers 255721 pixels and a page has 131072, so three rounds cannot fit without
  // further pages.
  for (int round = 0; round < 3; ++round)
    for (auto& s : sizes) {
      AtlasPlace at;
      ASSERT_TRUE(p.add(s[0], s[1], at));
      placed.push_back({at, s[0], s[1]});
    }
  EXPECT_GT(p.pages(), 1);
  for (size_t i = 0; i < placed.size(); ++i) {
    const Placed& a = placed[i];
    EXPECT_GE(a.at.x, 0);
    EXPECT_GE(a.at.y, 0);
    EXPECT_LE(a.at.x + a.w, 512);
    EXPECT_LE(a.at.y + a.h, 256);
    EXPECT_FALSE(a.at.x < 6 && a.at.y < 6) << "box " << i << " covers the reserved corner";
    for (size_t j = 0; j < i; ++j) {
      const Placed& b = placed[j];
      if (a.at.page != b.at.page) continue;
      // Touching edges count as apart: a box ending at x 202 may have a neighbour starting there.
      bool apart = a.at.x + a.w <= b.at.x || b.at.x + b.w <= a.at.x || a.at.y + a.h <= b.at.y ||
                   b.at.y + b.h <= a.at.y;
      EXPECT_TRUE(apart) << "boxes " << j << " and " << i << " overlap";
    }
  }
  AtlasPlace at;
  // One past the page in either direction is refused.
  EXPECT_FALSE(p.add(513, 10, at));
  EXPECT_FALSE(p.add(10, 257, at));
}
