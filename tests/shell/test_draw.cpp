/*
 * Draws into a RecordingCanvas and checks the recorded items instead of pixels. Each item keeps
 * the position, scale, colour or text of one call, in drawing order, so both geometry and layering
 * can be checked. Sprites are registered with made-up sizes and origins that the expected numbers
 * follow from.
 */
#include <gtest/gtest.h>

#include "shell/Draw.h"
#include "tests/support/Scenario.h"

using namespace tz;
using Op = RecordingCanvas::Op;

TEST(DrawTextOutline, FourDiagonalCopiesThenTheText) {
  RecordingCanvas c;
  draw_text_outline(c, 100, 50, "A#B", col::yellow, col::black, 1);
  ASSERT_EQ(c.items.size(), 5u);
  // The text comes last so that it lies on top of its outline.
  const double expect[5][2] = {{101, 51}, {99, 51}, {101, 49}, {99, 49}, {100, 50}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(c.items[size_t(i)].x, expect[i][0]);
    EXPECT_EQ(c.items[size_t(i)].y, expect[i][1]);
    EXPECT_EQ(c.items[size_t(i)].text, "A#B");
    EXPECT_EQ(c.items[size_t(i)].color, i < 4 ? col::black : col::yellow);
  }
  EXPECT_EQ(c.color(), col::yellow);

  RecordingCanvas z;
  // With an outline of 0 all copies fall on one point, and 42.0 prints without decimals.
  draw_text_outline(z, 10, 10, 42.0, col::white, col::black, 0);
  for (auto& it : z.items) {
    EXPECT_EQ(it.x, 10);
    EXPECT_EQ(it.text, "42");
  }
}

TEST(DrawSprite3PartH, CapsAndStretchedMiddle) {
  Sprites sp;
  SpriteId id = sp.add("panel", 240, 100, 1, 120, 50);  // W 240, H 100
  // The width covers the middle only; the 50 wide caps are added outside it. The middle of the
  // sprite is 240 - 2 * 50 = 140, so a width of 370 scales it by 370 / 140, and at 0 the caps meet
  // at x 500.
  struct Case {
    double w, scale;
  } cases[] = {{140, 1.0}, {370, 370.0 / 140}, {0, 0}};
  for (auto& cs : cases) {
    RecordingCanvas c;
    draw_sprite_3partH(c, sp, id, 0, 500, 300, cs.w);
    ASSERT_EQ(c.items.size(), 3u);
    auto& l = c.items[0];
    auto& m = c.items[1];
    auto& r = c.items[2];
    EXPECT_EQ(l.left, 0);
    EXPECT_EQ(l.w, 50);
    EXPECT_EQ(l.x, 500 - cs.w / 2 - 50);
    EXPECT_EQ(l.y, 250);
    EXPECT_EQ(m.left, 50);
    EXPECT_EQ(m.w, 140);
    EXPECT_EQ(m.x, 500 - cs.w / 2);
    EXPECT_DOUBLE_EQ(m.xscale, cs.scale);
    EXPECT_EQ(m.yscale, 1);
    EXPECT_EQ(r.left, 190);
    EXPECT_EQ(r.x, 500 + cs.w / 2);
  }
}

TEST(Presets, SetFontCentreAndWhite) {
  RecordingCanvas c;
  // Starting from red shows that the preset sets white itself.
  c.setColor(col::red);
  DRAW_24Hack(c);
  EXPECT_EQ(c.font(), fonts::Hack24);
  EXPECT_EQ(c.halign(), HAlign::Center);
  EXPECT_EQ(c.valign(), VAlign::Middle);
  EXPECT_EQ(c.color(), col::white);
  DRAW_40(c);
  EXPECT_EQ(c.font(), fonts::cooper40);
}

TEST(DrawSpriteStretched, CoversExactlyTheRectangleWhateverTheOrigin) {
  Sprites sp;
  SpriteId centred = sp.add("board", 900, 640, 1, 450, 320);
  SpriteId corner = sp.add("strip", 100, 50, 1, 0, 0);
  for (SpriteId id : {centred, corner}) {
    RecordingCanvas c;
    // For the centred sprite xscale is 300 / 900, so x must be 100 + 450 / 3 = 250; the corner
    // sprite is drawn at 100.
    draw_sprite_stretched(c, sp, id, 0, 100, 200, 300, 300);
    ASSERT_EQ(c.items.size(), 1u);
    const auto& it = c.items[0];
    const SpriteInfo* si = sp.info(id);
    // Where the frame's corners land once drawn around its origin.
    EXPECT_DOUBLE_EQ(it.x - si->xorig * it.xscale, 100);
    EXPECT_DOUBLE_EQ(it.y - si->yorig * it.yscale, 200);
    EXPECT_DOUBLE_EQ(si->w * it.xscale, 300);
    EXPECT_DOUBLE_EQ(si->h * it.yscale, 300);
  }
}
