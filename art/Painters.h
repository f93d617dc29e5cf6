#pragma once
#include <string>

#include "engine/Canvas.h"
#include "engine/Sprites.h"

// The painters behind paint_sprites, one per kind of art.
namespace tz::art {

using Painter = void (*)(Canvas& c, const SpriteInfo& s, int frame);

void card_face(Canvas& c, const SpriteInfo& s, int img);
void card_face4(Canvas& c, const SpriteInfo& s, int img);  // the four-colour deck
void card_back(Canvas& c, const SpriteInfo& s, int frame);
void suit_icon(Canvas& c, const SpriteInfo& s, int frame);
void face(Canvas& c, const SpriteInfo& s, int n);
void felt(Canvas& c, const SpriteInfo& s, int frame);
void menu_back(Canvas& c, const SpriteInfo& s, int frame);
// Buttons, boards, plates, marks and the rest, by sprite name; a plain panel for unknown names.
Painter ui_painter(const std::string& name);

}  // namespace tz::art
