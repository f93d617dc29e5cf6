#include "platform/sdl/Icon.h"

#include "art/Art.h"
#include "platform/sdl/SdlApp.h"

namespace tz {

void draw_icon(Canvas& c, const Sprites& s, double size) {
  const double k = size / 256.0;
  // A rounded piece of felt with a darker rim, so the icon reads on light and dark menus.
  c.setAlpha(1);
  c.setColor(Color::hex(0x0B3D1E));
  c.fillRoundRect(6 * k, 6 * k, 250 * k, 250 * k, 44 * k);
  c.setColor(Color::hex(0x1F7A3F));
  c.fillRoundRect(14 * k, 14 * k, 242 * k, 242 * k, 38 * k);
  c.setColor(Color::hex(0x2C9450));
  c.fillCircle(128 * k, 140 * k, 92 * k, 48);
  // Three cards fanned from one point, the ace of spades in front.
  const SpriteId cards = s.find("sCards");
  const int faces[3] = {13 * 1 + 12, 13 * 0 + 11, 13 * 3 + 0};
  const double angles[3] = {18, 0, -18}, dx[3] = {-44, 0, 44}, dy[3] = {14, 0, 14};
  const double scale = 0.98 * k;
  for (int i = 0; i < 3; ++i)
    c.drawSprite(cards, faces[i], (128 + dx[i]) * k, (124 + dy[i]) * k, scale, scale, angles[i]);
}

bool render_icon(int size, const std::string& png, std::string& error, bool software) {
  SdlApp app;
  SdlOptions o;
  o.software = software;
  o.hidden = true;
  o.vsync = false;
  if (!app.open(o, error)) return false;
  Sprites s;
  register_sprites(s);
  app.buildSprites(s);
  return app.renderToPng(
      size, size, [&](Canvas& c) { draw_icon(c, s, size); }, png, error, false);
}

void set_window_icon(SdlApp& app, const Sprites& s) {
  constexpr int kSize = 64;
  std::vector<uint32_t> px;
  std::string ignored;
  if (app.renderToPixels(
          kSize, kSize, [&](Canvas& c) { draw_icon(c, s, kSize); }, px, ignored, false))
    app.setWindowIcon(px, kSize, kSize);
}

}  // namespace tz
