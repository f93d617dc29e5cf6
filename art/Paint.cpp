#include <map>

#include "art/Art.h"
#include "art/Painters.h"

namespace tz {

void paint_sprites(const Sprites& s, Canvas& c) {
  static const std::map<std::string, art::Painter> special = {
      {"sCards", art::card_face},  {"sCardBack", art::card_back}, {"sUniqFaces", art::face},
      {"sFelt", art::felt},        {"sMenuBack", art::menu_back}, {"sSuit", art::suit_icon},
  };
  for (size_t id = 0; id < s.size(); ++id) {
    const SpriteInfo* si = s.info(SpriteId(id));
    auto it = special.find(si->name);
    art::Painter p = it != special.end() ? it->second : art::ui_painter(si->name);
    for (int f = 0; f < si->frames; ++f) {
      c.beginFrame(SpriteId(id), f);
      c.setAlpha(1);
      c.setColor(col::white);
      p(c, *si, f);
      c.endFrame();
    }
  }
  c.setAlpha(1);
  c.setColor(col::white);
  c.setHAlign(HAlign::Left);
  c.setVAlign(VAlign::Top);
}

}  // namespace tz
