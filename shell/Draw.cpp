/*
 * Shared helpers that draw text, stretched sprites and the veil, and start one-shot effects. The
 * presets and the outlined text leave their font, alignment or colour set on the canvas, while
 * draw_veil puts alpha and colour back. A preset comes before draw_text_outline, which chooses
 * neither font nor alignment.
 */
#include "shell/Draw.h"

#include "shell/GameState.h"

namespace tz {

void draw_text_outline(Canvas& c, double x, double y, const std::string& text, Color text_color,
                       Color outline, double w) {
  c.setColor(outline);
  c.drawText(x + w, y + w, text);
  c.drawText(x - w, y + w, text);
  c.drawText(x + w, y - w, text);
  c.drawText(x - w, y - w, text);
  c.setColor(text_color);
  c.drawText(x, y, text);
}

void draw_sprite_3partH(Canvas& c, const Sprites& sprites, SpriteId s, int frame, double x,
                        double y, double w) {
  const SpriteInfo* si = sprites.info(s);
  // A sprite 100 wide or less has no middle between its caps, and at exactly 100 the scale below
  // would divide by zero.
  if (!si || si->w <= 100) return;
  double W = si->w, H = si->h;
  c.drawSpritePart(s, frame, 0, 0, 50, H, x - w / 2 - 50, y - H / 2);
  c.drawSpritePart(s, frame, 50, 0, W - 100, H, x - w / 2, y - H / 2, w / (W - 100), 1);
  c.drawSpritePart(s, frame, W - 50, 0, 50, H, x + w / 2, y - H / 2);
}

void draw_sprite_stretched(Canvas& c, const Sprites& sprites, SpriteId s, int frame, double left,
                           double top, double w, double h) {
  const SpriteInfo* si = sprites.info(s);
  if (!si || si->w <= 0 || si->h <= 0) return;
  // The sprite is placed by its origin, so the scaled origin is added: 100 wide with xorig 50,
  // stretched to 200 at left 10, gives sx 2 and x 110.
  double sx = w / si->w, sy = h / si->h;
  c.drawSprite(s, frame, left + si->xorig * sx, top + si->yorig * sy, sx, sy);
}

static void preset(Canvas& c, Font f) {
  c.setFont(f);
  c.setHAlign(HAlign::Center);
  c.setVAlign(VAlign::Middle);
  c.setColor(col::white);
}

void DRAW_15(Canvas& c) { preset(c, fonts::Hack15); }
void DRAW_18(Canvas& c) { preset(c, fonts::Hack18); }
void DRAW_20(Canvas& c) { preset(c, fonts::cooper20); }
void DRAW_20Hack(Canvas& c) { preset(c, fonts::Hack20); }
void DRAW_22(Canvas& c) { preset(c, fonts::cooper22); }
void DRAW_24Hack(Canvas& c) { preset(c, fonts::Hack24); }
void DRAW_26(Canvas& c) { preset(c, fonts::cooper26); }
void DRAW_26Hack(Canvas& c) { preset(c, fonts::Hack26); }
void DRAW_30(Canvas& c) { preset(c, fonts::cooper30); }
void DRAW_30Hack(Canvas& c) { preset(c, fonts::Hack30); }
void DRAW_40(Canvas& c) { preset(c, fonts::cooper40); }

void draw_veil(Canvas& c, World& w, double alpha) {
  double a = c.alpha();
  Color col = c.color();
  c.setAlpha(alpha);
  c.setColor(col::black);
  c.fillRect(w.view.x, w.view.y, w.view.x + w.view.w, w.view.y + w.view.h);
  c.setAlpha(a);
  c.setColor(col);
}

void effect_create(Entity& self, EffectKind k, double x, double y, EffectSize s, Color c,
                   bool behind) {
  // With the flag set, (5, -5) from an entity at (100, 200) becomes (105, 195).
  if (gs(self.world()).argument_relative) {
    x += self.x;
    y += self.y;
  }
  self.world().effect(k, x, y, s, c, behind);
}

}  // namespace tz
