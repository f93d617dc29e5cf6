#pragma once
#include <string>

#include "engine/Canvas.h"
#include "engine/Value.h"
#include "engine/World.h"

namespace tz {

// Text with a four-diagonal outline of offset w. Leaves the colour set to the text colour.
void draw_text_outline(Canvas& c, double x, double y, const std::string& text, Color text_color,
                       Color outline, double w);
inline void draw_text_outline(Canvas& c, double x, double y, double number, Color text_color,
                              Color outline, double w) {
  draw_text_outline(c, x, y, fmt_number(number), text_color, outline, w);
}

// A frame of a sprite stretched sideways: 50-unit caps, a middle exactly w wide, centred on (x, y).
void draw_sprite_3partH(Canvas& c, const Sprites& sprites, SpriteId s, int frame, double x,
                        double y, double w);

// A frame of a sprite stretched to w x h with its top-left corner at (left, top).
void draw_sprite_stretched(Canvas& c, const Sprites& sprites, SpriteId s, int frame, double left,
                           double top, double w, double h);

// The text presets: font, centred both ways, white.
void DRAW_15(Canvas& c);
void DRAW_18(Canvas& c);
void DRAW_20(Canvas& c);
void DRAW_20Hack(Canvas& c);
void DRAW_22(Canvas& c);
void DRAW_24Hack(Canvas& c);
void DRAW_26(Canvas& c);
void DRAW_26Hack(Canvas& c);
void DRAW_30(Canvas& c);
void DRAW_30Hack(Canvas& c);
void DRAW_40(Canvas& c);

// The black veil of modal boards over the whole view.
void draw_veil(Canvas& c, World& w, double alpha = 0.7);

// A one-shot effect; while the relative flag is set, (x, y) is taken from the caller's position.
void effect_create(Entity& self, EffectKind k, double x, double y, EffectSize s, Color c,
                   bool behind);

// A sprite id by name, or -1.
inline SpriteId sprite_named(World& w, const char* name) { return w.sprites().find(name); }

}  // namespace tz
