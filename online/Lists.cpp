/*
 * Holds what the online list screens share: where the list stands, how scores and stored names are
 * read, who the opponents are, how far rows scroll, and the rows, own strip, frame and tabs. The
 * fetched columns are parallel vectors in GameState, sized by reset_list_fields; derive_names then
 * fills the display names and pin heads that rows and opponents use. Places come from rows_x
 * across and g.yy down, so a change of yy moves the list's parts together. list_screen makes the
 * common parts, and link_rows_to_strip adds the strip and frame to a screen's rows.
 */
#include "online/Lists.h"

#include <algorithm>
#include <cmath>

#include "online/Champs.h"
#include "online/Yesterday.h"
#include "profile/Profile.h"
#include "scores/DealScore.h"
#include "scores/Energy.h"
#include "shell/AdsLayer.h"
#include "shell/Decor.h"
#include "shell/Draw.h"
#include "shell/Faces.h"
#include "shell/GameState.h"
#include "shell/Menu.h"

namespace tz {

namespace {
// The board column right of a list: its place, and how far it must keep from the view's right
// edge (half the PLAY panel, and a margin).
constexpr double kColumnX = 508, kColumnClear = 185;

// With a half width of 640 and right at 1280, the column would stand at 1148 but is held at 1280 -
// 185 = 1095. rows_x then moves the list left by the same 53 units.
double column_x(World& w) {
  return std::min(w.screen().width / 2 + kColumnX, gs(w).right - kColumnClear);
}
}  // namespace

double rows_x(World& w) {
  // A view too narrow for the board column beside the list (4:3) moves the list left with it.
  return w.screen().width / 2 - kRowW / 2 - (w.screen().width / 2 + kColumnX - column_x(w));
}

// Text that does not parse counts as 0, which score_filled treats as no score.
double score_number(const std::string& s) {
  double v = 0;
  return parse_number(s, v) ? v : 0;
}

bool score_filled(const std::string& s) {
  return score_number(s) > 0;
}

// Faces run from 0 to 107. The -1 tells callers to draw none or to use a default.
double photo_number(const std::string& s) {
  double v = 0;
  if (!parse_number(s, v) || v < 0 || v >= 108) return -1;
  return v;
}

// A stored name is kDisplayLen characters of display name with the pin after them. This takes up
// to four characters of the pin, and none if the text ends before it.
std::string pin_head(const std::string& stored) {
  return stored.size() > kDisplayLen ? stored.substr(kDisplayLen, 4) : "";
}

// Gives the columns room for lim rows, so an index below lim is valid in each. keepScores spares
// the scores already there unless they are fewer than lim, and a negative lim counts as 0.
void reset_list_fields(GameState& g, int lim, bool keepScores) {
  size_t n = size_t(std::max(lim, 0));
  g.hiNames.assign(n, "");
  g.hiPin.assign(n, "");
  g.dp.assign(n, Value(""));
  if (!keepScores || g.hiScores.size() < n) g.hiScores.assign(n, "0");
  g.hiTodayScores.assign(n, "0");
  g.hiYesterdayScores.assign(n, "0");
  g.hiPhoto.assign(n, "0");
  g.hiRank.assign(n, 0);
}

void derive_names(GameState& g, const std::vector<std::string>& scores, int rows) {
  size_t n = std::min(
      {size_t(std::max(rows, 0)), scores.size(), g.hiNames.size(), g.dp.size(), g.hiPin.size()});
  for (size_t i = 0; i < n; ++i) {
    // Rows without a score are passed over, so their dp and hiPin stay as they were.
    if (!score_filled(scores[i])) continue;
    g.dp[i] = display_name(g.hiNames[i]);
    g.hiPin[i] = pin_head(g.hiNames[i]);
  }
}

// The best three rows other than the player's own, counted from 0: rank 1 gives rows 0, 2 and 3. A
// rank of 3 or more, listed or not, gives the first three.
std::array<int, 3> opponent_rows(double rank) {
  if (rank == 0) return {1, 2, 3};
  if (rank == 1) return {0, 2, 3};
  if (rank == 2) return {0, 1, 3};
  return {0, 1, 2};
}

void opponents_from_rows(GameState& g, double rank) {
  auto rows = opponent_rows(rank);
  std::string* names[3] = {&g.n2, &g.n3, &g.n4};
  Value* faces[3] = {&g.myPhoto2, &g.myPhoto3, &g.myPhoto4};
  for (int s = 0; s < 3; ++s) {
    // A row the list does not have ends as an empty name, which default_opponents takes as a free
    // seat.
    size_t r = size_t(rows[size_t(s)]);
    *names[s] = r < g.dp.size() ? g.dp[r].str() : "";
    double face = r < g.hiPhoto.size() ? photo_number(g.hiPhoto[r]) : -1;
    // A face that cannot be read is left to the seat's default.
    *faces[s] = face >= 0 ? Value(face) : Value("");
  }
}

void default_opponents(GameState& g) {
  // The references let the loop below write straight into GameState. An empty name marks a free
  // seat, and then name and face are replaced together.
  struct Seat {
    std::string& name;
    Value& face;
    const char* def;
    double defFace;
  } seats[] = {{g.n2, g.myPhoto2, "POPY", 50},
               {g.n3, g.myPhoto3, "BABBU", 30},
               {g.n4, g.myPhoto4, "BALLU", 17}};
  for (Seat& s : seats)
    if (s.name.empty()) {
      s.name = s.def;
      s.face = s.defFace;
    }
}

double world_score_to_send(const GameState& g) {
  return world_score_to_send(g, g.myRank);
}

// A named player who is not listed sends his score at once, while a listed one sends 0 until
// yesterday's score is loaded. With lim 100, rank 100 sends the score, and rank 4 waits for
// data_loaded_yesterdayScore. oSubmit_Deal passes the stored rank here, the world list the current
// one.
double world_score_to_send(const GameState& g, double rank) {
  if (g.name.empty()) return 0;
  // A rank past the end of the list is none: the list may have been shortened since it was
  // stored.
  if (rank >= g.lim) return g.score;
  if (g.data_loaded_yesterdayScore) return g.score;
  return 0;
}

int scroll_rows(int limit, int visible) {
  return std::max(limit - visible, 0);
}

// y1 is the row's place at rest and the largest y allowed. With rowsUp 2 the row moves between y1
// - 2 * kRowStep and y1.
double clamp_row(double y, double y1, int rowsUp) {
  if (y > y1) return y1;
  double top = y1 - rowsUp * kRowStep;
  return y < top ? top : y;
}

// ---- rows ----

bool DoubleClick::press(World& w) {
  pressY_ = w.mouseY();
  // last_ is the frame of the last click, 0 for none. After a release at frame 100, a press up to
  // frame 130 is a second tap.
  second_ = last_ > 0 && w.frameNo() - last_ <= 30;
  return second_;
}

bool DoubleClick::release(World& w) {
  if (second_) {
    second_ = false;
    // Forgetting the click makes a third quick tap start a new pair.
    last_ = 0;
    return true;
  }
  // A drag of the list is no click.
  last_ = std::abs(w.mouseY() - pressY_) < 10 ? w.frameNo() : 0;
  return false;
}

void ListRow::onCreate() {
  GameState& g = gs(world());
  // A row's number is the count of its kind at creation, so rows have to be made from the top of
  // the list down.
  num = countMine();
  // dy keeps the row's distance from yy. At yy 360 a row at 200 has dy 160; when yy goes to 340,
  // onStep moves its resting place y1 to 180.
  dy = g.yy - y;
  y1 = g.yy - dy;
  sprite = world().sprites().find("sRow");
}

void ListRow::onStep() {
  y1 = gs(world()).yy - dy;
}

bool ListRow::inBand() const {
  double yy = gs(world()).yy;
  return y > yy - kBandAbove && y < yy + kBandBelow;
}

bool ListRow::inWindow() const {
  double yy = gs(world()).yy;
  return y > yy - kBandAbove && y < yy + kDrawnBelow;
}

void ListRow::stripVisibility() {
  // The cast holds only if strip is the id of an oScore_StripMy, as link_rows_to_strip sets it.
  auto* s = static_cast<oScore_StripMy*>(world().byId(strip));
  if (s && num == s->rank) s->show = !(y < 595);
}

namespace {

// A text and its black copy one unit lower right.
void shadowed(Canvas& c, double x, double y, const std::string& t, Color col) {
  c.setColor(col::black);
  c.drawText(x + 1, y + 1, t);
  c.setColor(col);
  c.drawText(x, y, t);
}

// A sprite frame drawn only where it lies inside [top, bottom]: the list's frame window.
void draw_clipped(Canvas& c, const Sprites& sp, SpriteId s, int frame, double x, double y,
                  double scale, double top, double bottom) {
  const SpriteInfo* si = sp.info(s);
  if (!si) return;
  double y0 = y - si->yorig * scale, x0 = x - si->xorig * scale;
  double h = si->h * scale;
  double a = std::max(top, y0), b = std::min(bottom, y0 + h);
  if (b <= a) return;
  if (a == y0 && b == y0 + h) {
    c.drawSprite(s, frame, x, y, scale, scale);
    return;
  }
  // The source part is in unscaled sprite units, hence the divisions. At scale 0.5, a sprite 100
  // high with y0 75 covers 75 to 125; with top at 85 it is read from 20 on, 80 high, and drawn at
  // 85.
  c.drawSpritePart(s, frame, 0, (a - y0) / scale, si->w, (b - a) / scale, x0, a, scale, scale);
}

}  // namespace

// Frames 1 to 3 go to the top rows even when one is the player's; 4 marks his row further down, 0
// the rest. It compares hiNames, so it has to run after the names are read.
void ListRow::pickFrame() {
  GameState& g = gs(world());
  size_t i = size_t(num - 1);
  if (num >= 1 && num <= 3)
    rowFrame = num;
  else if (i < g.hiNames.size() && !g.name.empty() && g.hiNames[i] == g.name)
    rowFrame = 4;
  else
    rowFrame = 0;
}

void ListRow::drawRow(Canvas& c, int frame, const std::string& photo, const std::string& name,
                      const std::string& score, bool needPhoto) {
  World& w = world();
  double yy = gs(w).yy, top = yy - kWindowHalf, bottom = yy + kWindowHalf;
  draw_clipped(c, w.sprites(), sprite, frame, x, y, 1, top, bottom);
  // The plate is already drawn here, so a row without a score shows an empty plate.
  if (score.empty() || (needPhoto && photo.empty())) return;
  double cx = x + kRowW / 2;
  double face = photo_number(photo);
  if (face >= 0) {
    static const char* kFaces = "sUniqFaces";
    draw_clipped(c, w.sprites(), w.sprites().find(kFaces), int(face), cx - 70, y, 0.7, top, bottom);
  }
  // Texts show only while their line is inside the window.
  auto inside = [&](double ty) { return ty > top + 10 && ty < bottom - 10; };
  c.setVAlign(VAlign::Middle);
  if (inside(y)) {
    DRAW_26(c);
    shadowed(c, cx - 156, y, fmt_number(num), col::white);
  }
  DRAW_22(c);
  c.setHAlign(HAlign::Right);
  if (inside(y - 15)) shadowed(c, cx + 175, y - 15, name, col::white);
  if (inside(y + 15)) shadowed(c, cx + 175, y + 15, score, col::cyan);
  // Other texts count on centring, so the right alignment must not outlast the row.
  c.setHAlign(HAlign::Center);
}

// ---- own strip ----

void oScore_StripMy::onCreate() {
  GameState& g = gs(world());
  sprite = world().sprites().find("sRow");
  // A rank past the list's end shows no place, which holds on screens where onStep sets no rank.
  rank = g.lim + 1;
  show = true;
  onStep();
}

void oScore_StripMy::onStep() {
  World& w = world();
  GameState& g = gs(w);
  x = rows_x(w);
  y = g.yy + kOwnStrip;
  frame = g.myRank == 0 ? 1 : g.myRank == 1 ? 2 : g.myRank == 2 ? 3 : 4;
  if (w.screenName() == "rChampsRoom") rank = g.myRank;
  if (w.screenName() == "rTodayRoom") rank = g.myTodayRank;
}

void oScore_StripMy::onDraw(Canvas& c) {
  if (!show) return;
  World& w = world();
  GameState& g = gs(w);
  double cx = x + kRowW / 2;
  if (!network_present(w)) {
    DRAW_22(c);
    draw_text_outline(c, cx, y, kCheckNetworkRow, col::red, col::black, 1);
    return;
  }
  c.drawSprite(sprite, int(frame), x, y);
  draw_face(c, w, g.myPhoto, cx - 70, y, 0.7);
  c.setVAlign(VAlign::Middle);
  DRAW_26(c);
  // A rank below 0 is not known yet, and one past the list's end is no place on it: nothing is
  // shown rather than a made-up place.
  if (rank >= 0 && rank < g.lim)
    draw_text_outline(c, cx - 156, y, fmt_number(rank + 1), col::white, col::black, 1);
  DRAW_22(c);
  c.setHAlign(HAlign::Right);
  draw_text_outline(c, cx + 175, y - 15, g.myName, col::white, col::black, 1);
  double s = w.screenName() == "rTodayRoom" ? g.todayScore : g.score;
  draw_text_outline(c, cx + 175, y + 15, fmt_number(s), col::cyan, col::black, 1);
}

// ---- frame and panel ----

void submit_Frame::onCreate() {
  sprite = world().sprites().find("sChamps_Frame2");
  onStep();
}

void submit_Frame::onStep() {
  y = gs(world()).yy;
}

void submit_Frame::onDraw(Canvas& c) {
  World& w = world();
  const SpriteInfo* si = w.sprites().info(sprite);
  if (!si) return;
  // Edge by edge: the middle of the frame is clear and is not drawn at all.
  double left = rows_x(w) + kRowW / 2 - si->xorig, top = y - si->yorig;
  // The side pieces leave out the corners, which the top and bottom pieces already hold. On a
  // frame 400 high they run 332 units, from 34 to 366.
  const double band = 34;
  c.drawSpritePart(sprite, 0, 0, 0, si->w, band, left, top);
  c.drawSpritePart(sprite, 0, 0, si->h - band, si->w, band, left, top + si->h - band);
  c.drawSpritePart(sprite, 0, 0, band, band, si->h - 2 * band, left, top + band);
  c.drawSpritePart(sprite, 0, si->w - band, band, band, si->h - 2 * band, left + si->w - band,
                   top + band);
}

void draw_list_panel(Canvas& c, World& w, double y) {
  double cx = rows_x(w) + kRowW / 2, hw = kRowW / 2 + 10;
  c.setAlpha(0.55);
  c.setColor(Color::hex(0x0B0620));
  c.fillRoundRect(cx - hw, y - kWindowHalf, cx + hw, y + kWindowHalf, 18);
  c.setAlpha(1);
}

void submit_Dummy::onCreate() {
  depth = 2000;  // behind the rows that stand on it
  onStep();
}

void submit_Dummy::onStep() {
  x = rows_x(world());
  y = gs(world()).yy;
}

void submit_Dummy::onDraw(Canvas& c) {
  draw_list_panel(c, world(), y);
}

// ---- controllers ----

void link_rows_to_strip(World& w, const std::vector<ListRow*>& rows, double depth) {
  double rx = rows_x(w), yy = gs(w).yy;
  auto* mine = w.create<oScore_StripMy>(rx, yy + kOwnStrip);
  // Smaller depths are in front, so the frame, at 200 less, also covers the strip.
  mine->depth = depth - 100;
  for (auto* r : rows) r->strip = mine->id();
  w.create<submit_Frame>(rx, yy)->depth = depth - 200;
}

// The area that takes presses and the wheel is the list's window, a little wider than a row. It
// has to be set again as yy moves.
void ListController::place() {
  x = rows_x(world()) + kRowW / 2;  // the list's middle
  y = gs(world()).yy;
  maskW = kRowW + 20;
  maskH = 2 * kWindowHalf;
}

void ListController::onPress() {
  if (!gs(world()).pause1) startDrag();
}

void ListController::onGlobalRelease() {
  // pause1 is not asked here, so a drag still ends if a popup opened meanwhile or the pointer left
  // the list.
  if (dragging()) endDrag();
}

void ListController::onWheel(int clicks) {
  World& w = world();
  if (!gs(w).pause1 && hit(w.mouseX(), w.mouseY())) turn(clicks);
}

void ListController::onKeyRelease(int k) {
  if (k == 'B') gs(world()).yy -= 10;
}

// ---- tabs ----

void ListTab::onCreate() {
  sprite = world().sprites().find("sTab");
  onStep();
}

void ListTab::onStep() {
  World& w = world();
  x = rows_x(w) - 44;
  y = gs(w).yy + offset();
  frame = w.screenName() == target() ? 0 : 1;
}

void ListTab::onPress() {
  if (canArm()) press = true;
}

void ListTab::onLeave() {
  press = false;
}

void ListTab::onRelease() {
  World& w = world();
  GameState& g = gs(w);
  bool armed = press;
  // Cleared before the checks, so a refused release does not leave the tab armed.
  press = false;
  // Not while the list is loading, nor under a popup.
  if (!armed || g.pause || g.pause1) return;
  const std::string& s = w.screenName();
  bool fromList = s == "rChampsRoom" || s == "rTodayRoom" || s == "rFriendsRoom";
  if (fromList && s != target()) w.gotoScreen(target());
}

void ListTab::onDraw(Canvas& c) {
  c.drawSprite(sprite, int(frame), x, y);
  DRAW_26(c);
  c.setColor(col::black);
  c.drawTextTransformed(x + 1, y + 1, label(), 1, 1, 90);
  c.setColor(frame == 0 ? col::white : col::silver);
  c.drawTextTransformed(x, y, label(), 1, 1, 90);
}

// With no scores at all this tab can be armed, unlike oV_Friend. A first score of empty text arms
// neither.
bool oV_Today::canArm() const {
  const GameState& g = gs(world());
  return g.hiScores.empty() || !g.hiScores[0].empty();
}

bool oV_Friend::canArm() const {
  const GameState& g = gs(world());
  return !g.hiScores.empty() && !g.hiScores[0].empty();
}

// ---- the screens' common frame ----

void list_screen(World& w) {
  GameState& g = gs(w);
  double H = w.screen().height;
  // The board column stands right of the list; the red board only lifts yy above a banner.
  double bx = w.screen().width / 2 + kColumnX;
  w.create<oBackground>(0, 0);
  w.create<o_red>(g.xx, H / 2)->visible = false;
  // The board is made before oPlayChamp, whose oBeAChamp looks it up on creation. The panel also
  // takes its x from the board on each step.
  w.create<oBoardScore>(bx, H / 2)->clearOfRight = kColumnClear;
  w.create<oEnergyBar>(0, 0);
  w.create<oPlayChamp>(bx, g.yy + 236);
  w.create<oSubmit_Yesterday>(bx, g.yy - 200);
  w.create<oBacktoMenu>(rows_x(w) - 330, g.yy + 240);
  // ListTab places itself in onCreate, so the zeros here do not matter.
  w.create<oV_World>(0, 0);
  w.create<oV_Friend>(0, 0);
  w.create<oV_Today>(0, 0);
}

}  // namespace tz
