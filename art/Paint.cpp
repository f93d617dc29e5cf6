#include "art/Art.h"

namespace tz {

// Placeholder painter: flat frames until the real art lands.
void paint_sprites(const Sprites& s, Canvas& c) {
  for (size_t id = 0; id < s.size(); ++id) {
    const SpriteInfo* si = s.info(SpriteId(id));
    for (int f = 0; f < si->frames; ++f) {
      c.beginFrame(SpriteId(id), f);
      c.setAlpha(1);
      c.setColor(Color::hex(0x808080));
      c.fillRect(0, 0, si->w, si->h);
      c.endFrame();
    }
  }
}

}  // namespace tz
