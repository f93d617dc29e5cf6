/*
 * Finds a player in the fetched world list by displayed name and a four-character pin, and lets
 * the result be added as a friend. The two fields open a keyboard screen, which writes searchName
 * and searchPin into GameState. Back on the search screen the button has submit_Search look the
 * player up, and the result row reads the index left in `found`. A double tap on that row goes
 * through add_friend, the same path the world list takes.
 */
#include "friends/Search.h"

#include <cmath>

#include "friends/Friends.h"
#include "profile/Profile.h"
#include "shell/Draw.h"
#include "shell/Faces.h"
#include "shell/GameState.h"

namespace tz {

namespace {

constexpr int kSearchLim = 50;
constexpr size_t kPinHead = 4;

submit_Search* controller(World& w) {
  return w.find<submit_Search>();
}

}  // namespace

// Name and pin must both match exactly, and the first hit wins. A pin of another length than four
// gives -1 without a look at the list. Names are compared with dp, the displayed form, so the name
// passed in must have that form too.
int search_player(const GameState& g, const std::string& name, const std::string& pinHead) {
  if (name.empty() || pinHead.size() != kPinHead) return -1;
  // The shortest of the three bounds the loop, so an index is valid in dp and hiPin alike; a
  // maxLim of 8 allows entries 0 to 7. A negative maxLim is raised to 0 before the cast to an
  // unsigned size.
  size_t n = std::min({size_t(std::max(g.maxLim, 0.0)), g.dp.size(), g.hiPin.size()});
  for (size_t i = 0; i < n; ++i)
    if (g.dp[i].str() == name && g.hiPin[i] == pinHead) return int(i);
  return -1;
}

// ---- the search screen ----

void submit_Search::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  x = rows_x(w) + kRowW / 2;  // the list's middle
  y = g.yy;
  depth = 1000;
  for (size_t i = 0; i < 10 && i < g.dp.size(); ++i) g.dp[i] = Value("");
  // The search reads the top 50, and every list after it in this run does too.
  g.lim = kSearchLim;
  reset_list_fields(g, kSearchLim);
  g.maxLim = 0;
  loaded = false;
  // -2 stands for no search yet, which lets the row stay blank; -1 would make it say that nobody
  // was found.
  found = -2;
  if (network_present(w)) fetch();
  double rx = rows_x(w), cx = rx + kRowW / 2;
  w.create<oSearchNameBox>(cx, g.yy - 250);
  w.create<oSearchPinBox>(cx, g.yy - 175);
  w.create<oScore_Strip_Search>(rx, g.yy - 90);
  w.create<oSearchFriend>(cx, g.yy + kOwnStrip);
  w.create<submit_Frame>(rx, g.yy)->depth = depth - 200;
}

void submit_Search::onStep() {
  GameState& g = gs(world());
  y = g.yy;
  if (loaded) derive_names(g, g.hiScores, int(g.lim));
  default_opponents(g);
}

void submit_Search::search() {
  GameState& g = gs(world());
  // A search made before the list has loaded ends as -1, the same as a name that is not listed.
  found = loaded ? search_player(g, g.searchName, g.searchPin) : -1;
}

void submit_Search::onDraw(Canvas& c) {
  World& w = world();
  draw_list_panel(c, w, y);
  DRAW_30(c);
  if (!network_present(w)) {
    draw_text_outline(c, x, y + 60, kNoNetworkList, col::red, col::yellow, 1);
  } else if (!loaded) {
    draw_text_outline(c, x, y + 60, "Loading...", col::white, col::black, 1);
  } else {
    DRAW_22(c);
    draw_text_outline(c, x, y + 110, "To search a friends#Enter#User name#and pin", col::white,
                      col::black, 1);
  }
}

// ---- the result row ----

void oScore_Strip_Search::onCreate() {
  sprite = world().sprites().find("sRow");
  num = 1;
}

void oScore_Strip_Search::onStep() {
  x = rows_x(world());
}

// Drawing and taps both rely on this check. It gives an index only when the controller exists, its
// search found someone and that entry has a filled score; in other cases it gives -1.
int oScore_Strip_Search::entry() const {
  World& w = world();
  auto* s = controller(w);
  const GameState& g = gs(w);
  if (!s || s->found < 0 || size_t(s->found) >= g.hiScores.size()) return -1;
  return score_filled(g.hiScores[size_t(s->found)]) ? s->found : -1;
}

bool oScore_Strip_Search::acceptsPress() const {
  return Entity::acceptsPress() && entry() >= 0;
}

void oScore_Strip_Search::onRightPress() {
  World& w = world();
  auto* s = controller(w);
  // Arms the row only while it shows a result. The lower limit hangs on the controller's y, which
  // follows yy, so it moves with the screen's own strip.
  press = entry() >= 0 && y > 120 && s && y < s->y + 216;
}

void oScore_Strip_Search::onRightRelease() {
  World& w = world();
  GameState& g = gs(w);
  bool armed = press;
  press = false;
  // Looked up again because `found` or the list may have changed since the press. The flag is
  // already cleared, so an early return leaves the row unarmed.
  int e = entry();
  if (!armed || e < 0) return;
  std::string d = g.dp[size_t(e)].str();
  bool already = false;
  // A name held in a slot counts as a friend even if friendAdded is not set for it, so it cannot
  // take a second slot.
  for (int k = 1; k <= kMaxFriends; ++k) already |= !d.empty() && g.friend_[size_t(k)] == d;
  add_friend(w, size_t(e), already, w.mouseX());
  // The row's double tap stores the count of friends with the slots.
  write_friend_slots(w, true);
}

void oScore_Strip_Search::onPress() {
  // click_ decides which presses count; only those it accepts arm the row, and onRelease filters
  // in the same way before a friend is added.
  if (click_.press(world())) onRightPress();
}

void oScore_Strip_Search::onRelease() {
  if (click_.release(world())) onRightRelease();
}

void oScore_Strip_Search::onDraw(Canvas& c) {
  World& w = world();
  GameState& g = gs(w);
  auto* s = controller(w);
  if (!s || !network_present(w)) return;
  double cx = x + kRowW / 2;
  int e = entry();
  if (e < 0) {
    // A `found` of -2 draws nothing, and neither does a found entry whose score is not filled.
    if (s->found == -1) {
      DRAW_30(c);
      draw_text_outline(c, cx, y, "Not found", col::orange, col::black, 1);
    }
    return;
  }
  size_t i = size_t(e);
  c.drawSprite(sprite, 0, x, y);
  double face = photo_number(g.hiPhoto[i]);
  if (face >= 0) draw_face(c, w, face, cx - 70, y, 0.7);
  c.setVAlign(VAlign::Middle);
  DRAW_26(c);
  // hiRank counts from 0, so the leader shows as 1.
  draw_text_outline(c, cx - 156, y, fmt_number(g.hiRank[i] + 1), col::white, col::black, 1);
  DRAW_22(c);
  c.setHAlign(HAlign::Right);
  draw_text_outline(c, cx + 175, y - 15, g.dp[i].str(), col::white, col::black, 1);
  draw_text_outline(c, cx + 175, y + 15, g.hiScores[i], col::cyan, col::black, 1);
  // Compared anew on each draw, so the mark appears as soon as add_friend has filled a slot.
  bool friendRow = false;
  for (int k = 1; k <= kMaxFriends; ++k) friendRow |= g.friend_[size_t(k)] == g.dp[i].str();
  if (friendRow) c.drawSprite(w.sprites().find("sFRIEND"), 0, cx + 30, y + 16);
}

// ---- the fields and the button ----

void oSearchFriend::onCreate() {
  spriteName = "sbutton500";
  Button::onCreate();
  txt = "Search Friend";
  labelPreset = 26;
}

void oSearchFriend::onClick() {
  if (gs(world()).pause) return;
  if (auto* s = controller(world())) s->search();
}

namespace {

// A field: its caption left, the typed text right, on a light strip.
void draw_field(Canvas& c, World& w, double x, double y, const std::string& label,
                const std::string& text, const std::string& empty) {
  draw_sprite_3partH(c, w.sprites(), w.sprites().find("sPanel"), 0, x, y, 300);
  DRAW_22(c);
  c.setHAlign(HAlign::Left);
  draw_text_outline(c, x - 180, y, label, col::orange, col::black, 1);
  c.setHAlign(HAlign::Right);
  DRAW_24Hack(c);
  c.setHAlign(HAlign::Right);
  if (text.empty())
    draw_text_outline(c, x + 180, y, empty, col::silver, col::black, 1);
  else
    draw_text_outline(c, x + 180, y, text, col::yellow, col::black, 1);
  // The alignment stays on the canvas after this call, so it is put back to the centre for
  // whatever is drawn next.
  c.setHAlign(HAlign::Center);
}

}  // namespace

void oSearchNameBox::onCreate() {
  spriteName = "sPanel";
  Button::onCreate();
  xscale = 400.0 / 240;
}

void oSearchNameBox::onClick() {
  // Set before the screen changes: obj_SearchName reads it when created, to decide on the digit
  // row, and again on each step, to choose the field that receives the typing.
  gs(world()).searchingPin = false;
  world().gotoScreen("rSearchUser");
}

void oSearchNameBox::onDraw(Canvas& c) {
  draw_field(c, world(), x, y, "Name", gs(world()).searchName, "tap to type");
}

void oSearchPinBox::onCreate() {
  spriteName = "sPanel";
  Button::onCreate();
  xscale = 400.0 / 240;
}

void oSearchPinBox::onClick() {
  gs(world()).searchingPin = true;
  world().gotoScreen("rSearchUser");
}

void oSearchPinBox::onDraw(Canvas& c) {
  draw_field(c, world(), x, y, "PIN", gs(world()).searchPin, "first 4");
}

// ---- the keyboard screen ----

void obj_SearchName::onCreate() {
  World& w = world();
  Button::onCreate();
  txt = "SAVE";
  labelPreset = 30;
  // SAVE ignores clicks until `active` is set. onClick clears it again, so one activation gives
  // one change of screen.
  active = false;
  w.create<obj_Keyboard>(0, 0);
  if (gs(w).searchingPin) {
    // Pins hold digits too: a row of them under the letters.
    double cx = mid_x(w), cy = mid_y(w);
    // Centred on d = 5: digit 1 sits four pitches left of the middle and digit 9 four pitches
    // right.
    for (int d = 1; d <= 9; ++d)
      w.create<obj_button>(cx + (d - 5) * obj_Keyboard::kPitch, cy + 160, char('0' + d));
  }
}

void obj_SearchName::onStep() {
  GameState& g = gs(world());
  if (g.searchingPin) {
    // Typing past four characters is cut on each step, so 12345 becomes 1234, the length
    // search_player demands.
    if (g.newName.size() > kPinHead) g.newName.resize(kPinHead);
    g.searchPin = g.newName;
  } else {
    // Stored while typing and not on SAVE, in the displayed form that search_player compares with.
    g.searchName = display_name(g.newName);
  }
}

void obj_SearchName::onClick() {
  GameState& g = gs(world());
  if (!active) return;
  active = false;
  // Only a name is padded; a pin stays as typed, since padding would change its length.
  if (!g.searchingPin) g.newName = pad_display(g.newName);
  world().gotoScreen("rFriendsSearch");
}

void obj_SearchName::onDraw(Canvas& c) {
  Button::onDraw(c);
  World& w = world();
  DRAW_40(c);
  draw_text_outline(c, mid_x(w), mid_y(w) - 220, gs(w).searchingPin ? "PIN" : "User Name",
                    col::orange, col::black, 1);
}

}  // namespace tz
