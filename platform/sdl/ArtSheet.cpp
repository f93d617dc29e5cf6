/*
 * Paints the game's sprites through a hidden window and saves them as one PNG, to look the art
 * over without playing. lay_out() places the frames first, because the height it returns is the
 * height of the picture. A single callback then draws the background, the frames, their labels and
 * three mock screens. The table stands at the top left with the menu and the board to its right,
 * and the frames flow below. The cards, names and scores in the mock screens are fixed values.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "art/Art.h"
#include "platform/sdl/SdlApp.h"

namespace tz {

namespace {

// The width of the picture in pixels, and the space left between neighbouring frames.
constexpr double kSheetW = 2100, kGap = 10;

// One frame on the sheet. x and y are the top-left corner of its box, not the point the sprite's
// origin goes to.
struct Cell {
  SpriteId id = -1;
  int frame = 0;
  double x = 0, y = 0, scale = 1;
};
struct Label {
  std::string text;
  double x, y;
};

// Every frame of every sprite, flowing left to right under its sprite's name; big sprites
// are shown smaller. Returns the bottom edge.
double lay_out(const Sprites& s, double top, std::vector<Cell>& cells, std::vector<Label>& labels) {
  double x = kGap, y = top, rowH = 0;
  char buf[96];
  for (size_t id = 0; id < s.size(); ++id) {
    const SpriteInfo* si = s.info(SpriteId(id));
    double big = std::max(si->w, si->h);
    // The longer side decides: above 700 it is brought down to 420, from 301 to 700 down to 300,
    // and smaller sprites keep their size. A sprite of 1000 x 500 gets 0.42 and takes 420 x 210.
    double scale = big > 700 ? 420 / big : big > 300 ? 300 / big : 1;
    double cw = si->w * scale, ch = si->h * scale;
    std::snprintf(buf, sizeof buf, "%s %dx%d x%d", si->name.c_str(), si->w, si->h, si->frames);
    bool first = true;
    for (int f = 0; f < si->frames; ++f) {
      double need = cw + kGap;
      // A label can be wider than the sprite below it, so the first frame reserves 8 units for
      // each character; otherwise the next sprite's label could run into this one.
      if (first) need = std::max(need, 8.0 * double(std::string(buf).size()));
      if (x + need > kSheetW) {
        x = kGap;
        // rowH leaves out the 20 units of label strip above the frames, so 26 gives 6 units of
        // clear space between rows.
        y += rowH + 26;
        rowH = 0;
      }
      // Added after the wrap test, so the name lands on the same row as its first frame.
      if (first) labels.push_back({buf, x, y});
      cells.push_back({SpriteId(id), f, x, y + 20, scale});
      rowH = std::max(rowH, ch);
      x += need;
      first = false;
    }
    x += 18;
  }
  // The last row needs its 20 units of label strip as well; the other 20 are a margin.
  return y + rowH + 40;
}

// A mock table at full size. What is drawn later covers what came before, so the order of the
// calls is the stacking order.
void sample_table(Canvas& c, const Sprites& s) {
  auto id = [&](const char* n) { return s.find(n); };
  const double W = kTableW, H = kTableH;
  c.drawSprite(id("sFelt"), 0, 0, 0);
  // The player's fan.
  const int hand[13] = {13 * 0 + 1, 13 * 0 + 6, 13 * 0 + 11, 13 * 1 + 3, 13 * 1 + 9, 13 * 1 + 12,
                        13 * 2 + 0, 13 * 2 + 4, 13 * 2 + 10, 13 * 3 + 2, 13 * 3 + 7, 13 * 3 + 11, 13 * 3 + 12};
  for (int i = 0; i < 13; ++i) {
    double a = (i - 6) * 2.2;
    // The cards sit on a circle of radius 1270 centred 1150 below the table's bottom edge, which
    // puts the middle card's origin 120 above that edge. The sine is subtracted because y grows
    // downwards, and card 8 is raised by 40.
    double rad = 1270, cx = W / 2, cy = H + 1270 - 120;
    double t = (90 - a) * M_PI / 180;
    c.drawSprite(id("sCards"), hand[i], cx + rad * std::cos(t), cy - rad * std::sin(t) + (i == 8 ? -40 : 0), 1, 1, a);
  }
  // The other hands.
  for (int i = 0; i < 10; ++i) {
    c.drawSprite(id("sCardBack"), 0, 552 - 350, H / 2 - 90 + i * 18, 1, 1, 90 + (i - 5) * 2.0);
    c.drawSprite(id("sCardBack"), 0, W / 2 - 90 + i * 18, 70, 1, 1, 180 + (i - 5) * 2.0);
    c.drawSprite(id("sCardBack"), 0, W - 552 + 350, H / 2 - 90 + i * 18, 1, 1, -90 + (i - 5) * 2.0);
  }
  // A round in the middle.
  const int played[4] = {13 * 3 + 0, 13 * 3 + 9, 13 * 3 + 4, 13 * 0 + 12};
  for (int i = 0; i < 4; ++i)
    c.drawSprite(id("sCards"), played[i], W / 2 - 60 + i * 40, H / 2 - 10 + (i % 2) * 10, 1, 1, -15 + i * 10);
  c.drawSprite(id("sCardBack"), 0, 760, 150 + 32, 0.7, 0.7, 90);
  c.drawSprite(id("sCardBack"), 0, 764, 150 + 28, 0.7, 0.7, 90);
  // Seats.
  const double px[4] = {W - 75, 75, W / 2 - 200, W - 75}, py[4] = {H - 90, H - 250, 65, 220};
  const char* names[4] = {"YOU", "POPY", "BABBU", "BALLU"};
  const int faces[4] = {7, 50, 30, 17};
  for (int i = 0; i < 4; ++i) {
    c.drawSprite(id("sPlate"), i == 0 ? 1 : 0, px[i], py[i], 1, 1, 0, col::white, 0.9);
    c.drawSprite(id("sUniqFaces"), faces[i], px[i], py[i]);
    c.setFont(fonts::Hack18);
    c.setHAlign(HAlign::Center);
    c.setVAlign(VAlign::Middle);
    c.setColor(col::black);
    // Four black copies, shifted half a unit to each diagonal, make an outline under the cyan
    // name. For k = 0 to 3 the shifts are (-0.5, -0.5), (0.5, -0.5), (-0.5, 0.5) and (0.5, 0.5).
    for (int k = 0; k < 4; ++k) c.drawText(px[i] + (k % 2 ? 0.5 : -0.5), py[i] + 75 + (k / 2 ? 0.5 : -0.5), names[i]);
    c.setColor(col::cyan);
    c.drawText(px[i], py[i] + 75, names[i]);
  }
  c.drawSprite(id("sRing"), 0, px[0] - 60, py[0] - 60);
  c.drawSprite(id("sTurnbox"), 0, W / 2, H / 2 + 150);
  c.setFont(fonts::Hack24);
  c.setColor(col::black);
  // The same outline with a shift of one unit. It relies on the centred alignment set in the seat
  // loop above.
  for (int k = 0; k < 4; ++k) c.drawText(W / 2 + (k % 2 ? 1 : -1), H / 2 + 150 + (k / 2 ? 1 : -1), "Your Turn");
  c.setColor(col::white);
  c.drawText(W / 2, H / 2 + 150, "Your Turn");
  c.drawSprite(id("sStar"), 0, 1262, 260);
  c.drawSprite(id("sWrong"), 0, 900, 640);
  c.drawSprite(id("sTake"), 0, 1210, 560);
  c.drawSprite(id("sClose"), 0, 1262, 40);
  c.drawSprite(id("sSpark"), 3, 1100, 300);
}

// The menu at half size with its corner at (ox, oy). Positions are written at full size and
// multiplied by k, so the second button, at 380 + 120 = 500, lands 250 below oy.
void sample_menu(Canvas& c, const Sprites& s, double ox, double oy) {
  auto id = [&](const char* n) { return s.find(n); };
  const double k = 0.5;
  c.drawSprite(id("sMenuBack"), 0, ox, oy, k, k);
  c.drawSprite(id("sLogo"), 0, ox + 683 * k, oy + 160 * k, k, k);
  const char* labels[3] = {"PLAY", "RECORDS", "FRIENDS"};
  for (int i = 0; i < 3; ++i) {
    double bx = ox + 683 * k, by = oy + (380 + i * 120) * k;
    // The middle button uses the sprite's other frame and has its text 1.5 units lower, so both
    // looks are on the sheet.
    c.drawSprite(id("sbutton500"), i == 1 ? 1 : 0, bx, by, k, k);
    c.setFont(Font{Family::Cooper, 15});
    c.setHAlign(HAlign::Center);
    c.setVAlign(VAlign::Middle);
    c.setColor(col::black);
    c.drawText(bx + 1, by + 1 + (i == 1 ? 1.5 : 0), labels[i]);
    c.setColor(col::white);
    c.drawText(bx, by + (i == 1 ? 1.5 : 0), labels[i]);
  }
  // The energy bar at 80 of 100, as the menu draws it (scaled down here).
  double bx = ox + (683 + 250 - 660) * k, by = oy + (66 - 25) * k;
  c.drawSprite(id("sEnergyBar"), 0, bx, by, 8.2 * k, k);
  // Only the horizontal scale carries the level: 8.2 * 0.5 = 4.1 for the whole bar, and 3.28 for
  // the part drawn over it.
  c.drawSprite(id("sEnergyBar"), 1, bx, by, 8.2 * 0.8 * k, k);
  c.drawSprite(id("sEnergyIcon"), 0, ox + (683 + 250 - 675) * k, oy + 66 * k, k, k);
  c.drawSprite(id("sEnergyPlus"), 0, ox + (683 + 250 + 175) * k, oy + 66 * k, k, k);
  c.setFont(Font{Family::Hack, 8});
  c.setHAlign(HAlign::Right);
  c.setColor(col::yellow);
  c.drawText(ox + (683 + 250 + 140) * k, oy + 66 * k, "80/100");
  c.drawSprite(id("sBackBtn"), 0, ox + 60 * k, oy + 760 * k, k, k);
}

// Unlike in sample_menu(), k scales only the board and row sprites here; the offsets are already
// in sheet units.
void sample_board(Canvas& c, const Sprites& s, double ox, double oy) {
  auto id = [&](const char* n) { return s.find(n); };
  const double k = 0.5;
  c.drawSprite(id("sBoard"), 0, ox + 340, oy + 200, k, k);
  c.setHAlign(HAlign::Center);
  c.setVAlign(VAlign::Middle);
  c.setFont(Font{Family::Cooper, 20});
  c.setColor(col::orange);
  c.drawText(ox + 340, oy + 200 - 85, "Need More Energy?");
  for (int i = 0; i < 3; ++i) {
    c.drawSprite(id("sRow"), i + 2, ox + 340 - 124, oy + 140 + i * 48, k, k);
    c.drawSprite(id("sUniqFaces"), 60 + i * 7, ox + 340 - 95, oy + 140 + i * 48, 0.38, 0.38);
    c.setFont(Font{Family::Hack, 11});
    c.setHAlign(HAlign::Left);
    c.setColor(col::white);
    c.drawText(ox + 340 - 70, oy + 140 + i * 48, std::to_string(i + 1) + ". SANTA   " + std::to_string(2400 - i * 350));
    // Back to centred, which the text below the rows relies on.
    c.setHAlign(HAlign::Center);
  }
  c.drawSprite(id("sFRIEND"), 0, ox + 340 + 80, oy + 140 + 48, 0.8, 0.8);
  c.setFont(Font{Family::Arial, 13});
  c.setColor(Color::hex(0xFFF0BE));
  c.drawText(ox + 340, oy + 310, "Watch a video#Get +25 Energy!", -1, -1);
}

}  // namespace

// Returns false with error filled in when the window cannot be opened or the picture cannot be
// made, read or saved.
bool render_art_sheet(const std::string& png, std::string& error, bool software) {
  SdlApp app;
  SdlOptions o;
  o.software = software;
  o.hidden = true;
  o.vsync = false;
  if (!app.open(o, error)) return false;
  Sprites s;
  register_sprites(s);
  app.buildSprites(s);
  // Painting everything up front lets the time in the info line cover the whole set.
  app.paintAll();
  std::vector<Cell> cells;
  std::vector<Label> labels;
  double bottom = lay_out(s, kTableH + 20, cells, labels);
  char info[160];
  std::snprintf(info, sizeof info, "%zu sprites painted in %.0f ms (%s)", s.size(), app.paintMs(),
                app.rendererName().c_str());
  return app.renderToPng(int(kSheetW), int(bottom), [&](Canvas& c) {
    c.setAlpha(1);
    c.setColor(Color::hex(0x3A3A44));
    c.fillRect(0, 0, kSheetW, bottom);
    // A checker behind the frames shows what is transparent.
    for (auto& cell : cells) {
      const SpriteInfo* si = s.info(cell.id);
      double w = si->w * cell.scale, h = si->h * cell.scale;
      for (double y = 0; y < h; y += 10)
        for (double x = 0; x < w; x += 10) {
          // Tiles are counted from the frame's own corner: (0, 0) sums to 0 and is dark, (10, 0)
          // sums to 1 and is light. The min() calls below trim the last tiles to the frame's edge.
          c.setColor(int(x / 10 + y / 10) % 2 ? Color::hex(0x55555F) : Color::hex(0x4A4A54));
          c.fillRect(cell.x + x, cell.y + y, cell.x + std::min(w, x + 10), cell.y + std::min(h, y + 10));
        }
      // drawSprite() takes the place of the sprite's origin, so the scaled origin is added to
      // bring the frame's corner to the cell's.
      c.drawSprite(cell.id, cell.frame, cell.x + si->xorig * cell.scale, cell.y + si->yorig * cell.scale,
                   cell.scale, cell.scale);
    }
    c.setFont(fonts::Arial15);
    c.setHAlign(HAlign::Left);
    c.setVAlign(VAlign::Top);
    c.setColor(col::white);
    for (auto& l : labels) c.drawText(l.x, l.y, l.text);
    sample_table(c, s);
    sample_menu(c, s, kTableW + 20, 0);
    sample_board(c, s, kTableW + 20, 430);
    c.setFont(fonts::Hack15);
    c.setColor(col::silver);
    c.drawText(kTableW + 30, kTableH - 24, info);
  }, png, error);
}

}  // namespace tz
