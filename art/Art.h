#pragma once
#include "engine/Canvas.h"
#include "engine/Sprites.h"

namespace tz {

// Every sprite of the game, by name, size, frame count and origin. Registration needs no
// pixels, so headless runs and tests know every sprite's geometry.
void register_sprites(Sprites& s);

// Paints every frame of every registered sprite into the canvas (beginFrame/endFrame), once
// at start-up.
void paint_sprites(const Sprites& s, Canvas& c);

// Size of the table screen (wider than the design canvas, as the card table needs).
inline constexpr double kTableW = 1366, kTableH = 832;

}  // namespace tz
