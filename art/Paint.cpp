/*
 * Paints the sprite art frame by frame: paint_sprites brackets each paint_frame call with
 * beginFrame and endFrame, and paint_frame chooses the painter by the sprite's name.
 */
#include <map>

#include "art/Art.h"
#include "art/PaintKit.h"
#include "art/Painters.h"

namespace tz {

void paint_frame(const Sprites& s, Canvas& c, SpriteId id, int frame) {
  static const std::map<std::string, art::Painter> special = {
      {"sCards", art::card_face}, {"sCards4", art::card_face4}, {"sCardBack", art::card_back},
      {"sUniqFaces", art::face},  {"sFelt", art::felt},         {"sMenuBack", art::menu_back},
      {"sSuit", art::suit_icon},
  };
  const SpriteInfo* si = s.info(id);
  if (!si) return;
  auto it = special.find(si->name);
  // Names missing from the table are drawn by whatever ui_painter returns for them.
  art::Painter p = it != special.end() ? it->second : art::ui_painter(si->name);
  // Painters change alpha and colour as they go, so each frame starts again from opaque white.
  c.setAlpha(1);
  c.setColor(col::white);
  p(c, *si, frame);
}

void paint_sprites(const Sprites& s, Canvas& c) {
  for (size_t id = 0; id < s.size(); ++id) {
    const SpriteInfo* si = s.info(SpriteId(id));
    for (int f = 0; f < si->frames; ++f) {
      c.beginFrame(SpriteId(id), f);
      paint_frame(s, c, SpriteId(id), f);
      c.endFrame();
    }
  }
  c.setAlpha(1);
  c.setColor(col::white);
  c.setHAlign(HAlign::Left);
  c.setVAlign(VAlign::Top);
}

}  // namespace tz
