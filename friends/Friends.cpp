/*
 * Keeps the player's friends in two linked forms: the slots of friend_, which are written to
 * Friends.ini, and the parallel lists F_Scores, F_Names and F_Photos, which hold the friends met
 * in the loaded world list. Rows loading in the world list and double taps on them fill these. The
 * friend screen then makes one row per counted friend, asks for the world list again and picks the
 * table's opponents from F_Names. Its rows rank themselves through the shared ScoreSort, and Clear
 * empties slots, lists and sort keys together.
 */
#include "friends/Friends.h"

#include <algorithm>
#include <cmath>

#include "profile/Profile.h"
#include "shell/Draw.h"
#include "shell/Faces.h"
#include "shell/GameState.h"

namespace tz {

namespace {

// The loaded list's first score is above 0.
bool list_loaded(const GameState& g) {
  return !g.hiScores.empty() && score_filled(g.hiScores[0]);
}

// Where a double tap is taken: in the list's band, below the top of the screen and above the
// own strip.
bool tappable(World& w, double y) {
  double yy = gs(w).yy;
  return y > yy - kBandAbove && y < yy + kBandBelow && y > 120 && y < yy + 216;
}

}  // namespace

int free_friend_slot(const std::array<std::string, 6>& slots) {
  // Counting starts at 1: slot 0 is stored in the file with the others but never handed out, which
  // leaves 0 free to mean that no slot is empty.
  for (int k = 1; k <= kMaxFriends; ++k)
    if (slots[size_t(k)].empty()) return k;
  return 0;
}

void write_friend_slots(World& w, bool withTotal) {
  GameState& g = gs(w);
  IniStore& ini = *w.services().ini;
  ini.open("Friends.ini");
  if (withTotal) ini.writeReal("Friends", "Total", g.totalFriends);
  for (int k = 0; k < 6; ++k) {
    // Builds the key from the slot number, so k = 3 gives F03; one digit is enough for slots 0 to
    // 5.
    char key[4] = {'F', '0', char('0' + k), 0};
    ini.writeString("Friends", key, g.friend_[size_t(k)]);
  }
  ini.close();
}

// An empty `me` matches no name, so rows 0, 1 and 2 are returned. The result can point past the
// end of `names`, so the caller has to check each row against its size.
std::array<int, 3> friend_opponent_rows(const std::vector<std::string>& names,
                                        const std::string& me) {
  for (int k = 0; k < 3; ++k)
    if (size_t(k) < names.size() && !me.empty() && names[size_t(k)] == me) {
      // With the player at k = 1, r runs from 0 to 3 and skips 1, which gives rows 0, 2 and 3.
      std::array<int, 3> rows{};
      int n = 0;
      for (int r = 0; r < 4; ++r)
        if (r != k) rows[size_t(n++)] = r;
      return rows;
    }
  return {0, 1, 2};
}

// ---- the world list rows ----

void FriendRows::rowLoaded(oScore_Strip_World& row) {
  GameState& g = gs(row.world());
  size_t i = size_t(row.num - 1);
  if (i >= g.dp.size()) return;
  std::string d = g.dp[i].str();
  if (d.empty()) return;
  for (int k = 1; k <= kMaxFriends; ++k) {
    if (g.friend_[size_t(k)] != d) continue;
    row.friend_ = true;
    // A friend is counted once per slot: the flag keeps a row that loads again from raising the
    // total and listing the friend twice.
    if (g.friendAdded[size_t(k)]) continue;
    g.friendAdded[size_t(k)] = true;
    g.totalFriends += 1;
    // The three lists grow together, since the friend rows and the choice of opponents read them
    // by one shared index.
    g.F_Scores.push_back(g.hiScores[i]);
    g.F_Names.push_back(d);
    g.F_Photos.push_back(g.hiPhoto[i]);
  }
}

void FriendRows::doubleTapPress(oScore_Strip_World& row) {
  World& w = row.world();
  row.press = list_loaded(gs(w)) && tappable(w, row.y);
}

void FriendRows::doubleTapRelease(oScore_Strip_World& row) {
  World& w = row.world();
  bool armed = row.press;
  row.press = false;
  // Place and list are tested again because the list may have moved or been reset since the press.
  // The flag was dropped above, so a refused release leaves nothing armed.
  if (!armed || !list_loaded(gs(w)) || !tappable(w, row.y)) return;
  if (add_friend(w, size_t(row.num - 1), row.friend_, w.mouseX())) {
    row.friend_ = true;
    row.clicked = true;
  }
}

bool add_friend(World& w, size_t entry, bool alreadyFriend, double tapX) {
  GameState& g = gs(w);
  bool added = false;
  int slot = free_friend_slot(g.friend_);
  // The total counts friends met in the list, while the slot tells whether storage has room, so
  // both must agree. With five slots stored but two friends found, totalFriends is 2 and slot is
  // 0, and nobody is added.
  if (g.totalFriends < kMaxFriends && !alreadyFriend && slot > 0 && entry < g.dp.size()) {
    std::string d = g.dp[entry].str();
    g.F_Scores.push_back(g.hiScores[entry]);
    g.F_Names.push_back(d);
    g.F_Photos.push_back(g.hiPhoto[entry]);
    g.totalFriends += 1;
    g.friend_[size_t(slot)] = d;
    g.friendAdded[size_t(slot)] = true;
    added = true;
  } else if (!alreadyFriend && !w.find<oMaxFriends>()) {
    // Five friends, or five slots holding friends not found in this list.
    w.create<oMaxFriends>(tapX + 100, w.screen().height / 2);
  }
  // Also runs for a refused tap, which rewrites the slots unchanged. The total is left out here; a
  // caller that wants it stored writes again with withTotal set.
  write_friend_slots(w, false);
  return added;
}

void oMaxFriends::onCreate() {
  depth = -2000000;
  // The notice removes itself when this timer ends; until then add_friend finds it and makes no
  // second one.
  setTimer(0, 120);
}

void oMaxFriends::onTimer(int) {
  remove();
}

void oMaxFriends::onDraw(Canvas& c) {
  World& w = world();
  // Kept inside the view, whatever the tap's place.
  double cx = std::clamp(x, w.view.x + 160, w.view.x + w.view.w - 160);
  draw_sprite_stretched(c, w.sprites(), w.sprites().find("sBoard"), 0, cx - 150, y - 150, 300, 300);
  DRAW_40(c);
  c.setColor(col::yellow);
  c.drawText(cx, y, "Maximum#5 Friends", 50, 300);
}

// ---- the friend screen ----

void submit_Friend::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  x = rows_x(w) + kRowW / 2;  // the list's middle
  y = g.yy;
  depth = 1000;
  // Old sort keys go before the rows are made, since each new row adds its own key and ranks
  // itself by its place among them.
  g.ScoreSort.clear();
  reset_list_fields(g, int(g.lim));
  g.maxLim = 0;
  loaded = false;
  if (network_present(w)) fetch();
  double rx = rows_x(w);
  // One row per counted friend. A row takes its num from the count of rows at its creation, and
  // num - 1 is its index in the F_ lists. The y given here holds until the row has been ranked.
  for (int k = 0; k < int(g.totalFriends); ++k)
    w.create<oScore_Strip_Friends>(rx, g.yy - kRowsTop + kRowStep * k)->depth = depth - 1;
  double cx = rx + kRowW / 2;
  w.create<oClear>(cx - 125, g.yy + kOwnStrip);
  w.create<oSearch>(cx + 125, g.yy + kOwnStrip);
  w.create<submit_Frame>(rx, g.yy)->depth = depth - 200;
}

void FetchedList::fetch() {
  World& w = world();
  GameState& g = gs(w);
  submit_score(w, rq, 0, g.name, g.myPhoto, g.todayScore, g.yesterdayScore, g.versionString);
  setTimer(0, 10);
}

void FetchedList::onTimer(int n) {
  if (n != 0) return;
  World& w = world();
  GameState& g = gs(w);
  // A total above what the service holds goes up now.
  if (g.score > myHiScore) {
    IniStore& ini = *w.services().ini;
    ini.open("records.ini");
    ini.writeReal("Records", "scores", g.score);
    ini.close();
    // A player without a name sends 0 in place of the total.
    submit_score(w, rq, g.name.empty() ? 0 : g.score, g.name, g.myPhoto, g.todayScore,
                 g.yesterdayScore, g.versionString);
  }
}

void FetchedList::onHttp(const HttpEvent& ev) {
  GameState& g = gs(world());
  if (!reading()) return;
  handle_answer(rq, ev, [&](const std::string& r) {
    Tags t(r);
    for (const ScoreRow& row : read_score_list(t, int(g.lim))) {
      if (!row.taken || row.score.empty()) continue;
      size_t i = size_t(row.i);
      if (i >= g.hiNames.size()) break;
      g.hiNames[i] = row.name;
      g.hiScores[i] = row.score;
      g.hiPhoto[i] = row.photo;
      // Ranks are kept from 0 and maxLim as a count: an entry with i = 7 gives rank 7 and maxLim
      // 8.
      g.hiRank[i] = double(i);
      g.maxLim = double(i + 1);
      if (!g.name.empty() && row.name == g.name) {
        g.myRank = double(i);
        myHiScore = score_number(row.score);
      }
    }
    // Set even when no entry was accepted, so an empty list also ends the loading text.
    loaded = true;
    return true;
  });
}

void FetchedList::onKeyPress(int k) {
  // Runs the timer's step directly, so the key resends only while the total is above myHiScore.
  if (k == key::Space || k == 'S') onTimer(0);
}

void FetchedList::onKeyRelease(int k) {
  if (k == 'B') gs(world()).yy -= 10;
}

bool submit_Friend::reading() const {
  const GameState& g = gs(world());
  // The answer that fills the first name shuts out later ones, among them the answer to the total
  // sent by the timer, so the list and myHiScore stay as first read.
  return !g.hiNames.empty() && g.hiNames[0].empty();
}

void submit_Friend::onStep() {
  World& w = world();
  GameState& g = gs(w);
  y = g.yy;
  if (loaded) derive_names(g, g.hiScores, int(g.lim));
  if (!names_Set && network_present(w) && list_loaded(g)) {
    names_Set = true;
    // The three seats are emptied first, so a seat without a friend does not keep an earlier
    // opponent.
    g.n2 = g.n3 = g.n4 = "";
    g.myPhoto2 = g.myPhoto3 = g.myPhoto4 = "";
    auto rows = friend_opponent_rows(g.F_Names, display_name(g.name));
    std::string* names[3] = {&g.n2, &g.n3, &g.n4};
    Value* faces[3] = {&g.myPhoto2, &g.myPhoto3, &g.myPhoto4};
    for (int s = 0; s < 3; ++s) {
      size_t r = size_t(rows[size_t(s)]);
      // With two friends, neither of them the player, the rows are 0, 1 and 2; row 2 is past the
      // end and the third seat gets no friend.
      if (r >= g.F_Names.size()) continue;
      *names[s] = g.F_Names[r];
      double face = r < g.F_Photos.size() ? photo_number(g.F_Photos[r]) : -1;
      *faces[s] = face >= 0 ? Value(face) : Value("");
    }
  }
  default_opponents(g);
}

void submit_Friend::onDraw(Canvas& c) {
  World& w = world();
  GameState& g = gs(w);
  DRAW_30(c);
  if (!network_present(w))
    draw_text_outline(c, x, y - 50, kNoNetworkList, col::red, col::yellow, 1);
  else if (!loaded)
    draw_text_outline(c, x, y - 50, "Loading...", col::white, col::black, 1);
  // Tested apart from the list's state, so this hint can stand beside the loading or the no
  // network text.
  if (g.totalFriends < 1) {
    draw_text_outline(c, x, y - 180, "No Friends", col::orange, col::black, 1);
    DRAW_22(c);
    draw_text_outline(c, x, y + 40, "To add friends#Double click on#The Name in#The World List",
                      col::white, col::black, 1);
  }
}

// ---- friend rows ----

void oScore_Strip_Friends::onCreate() {
  num = world().count<oScore_Strip_Friends>();
  sprite = world().sprites().find("sRow");
  setTimer(0, 1);
}

// Timer 0 reads the row's friend and makes its sort key; timer 1, one frame later, ranks it. The
// gap lets rows created together add their keys before one of them looks up its place.
void oScore_Strip_Friends::onTimer(int n) {
  World& w = world();
  GameState& g = gs(w);
  size_t i = size_t(num - 1);
  if (n == 0) {
    if (i < g.F_Names.size()) {
      f_Name = g.F_Names[i];
      f_Score = i < g.F_Scores.size() ? g.F_Scores[i] : "";
      f_Photo = i < g.F_Photos.size() ? g.F_Photos[i] : "";
    }
    // The score with the row's number written after it: of equal scores the later one leads.
    myScore = std::stod(fmt_number(score_number(f_Score)) + std::to_string(num));
    // Timer 0 can run many times, but the key goes in once; a second copy would push the rows
    // below it down a place.
    if (!keyAdded) {
      keyAdded = true;
      g.ScoreSort.push_back(myScore);
    }
    sorted = false;
    setTimer(1, 1);
    auto* f = w.find<submit_Friend>();
    if (!(f && f->loaded)) setTimer(0, 30);
  } else if (n == 1 && !sorted) {
    sorted = true;
    // Highest first. Two friends with a score of 120 in rows 1 and 3 have the keys 1201 and 1203,
    // so row 3 gets the smaller pos.
    std::sort(g.ScoreSort.begin(), g.ScoreSort.end(), std::greater<>());
    pos = int(std::find(g.ScoreSort.begin(), g.ScoreSort.end(), myScore) - g.ScoreSort.begin());
    y = g.yy - kRowsTop + kRowStep * pos;
  }
}

void oScore_Strip_Friends::onStep() {
  World& w = world();
  GameState& g = gs(w);
  auto* f = w.find<submit_Friend>();
  if (!f || !f->loaded) return;
  size_t i = size_t(num - 1);
  // Once the list is in, the row runs timer 0 one more time, which also ranks it again.
  if (!refilled && network_present(w) && i < g.hiScores.size() && score_filled(g.hiScores[i])) {
    refilled = true;
    setTimer(0, 1);
  }
  // With maxLim at 3, rows 4 and 5 are removed. A maxLim of 0 means that no entry was read, and
  // removes none.
  if (g.maxLim > 0 && num > g.maxLim) remove();
}

void oScore_Strip_Friends::onDraw(Canvas& c) {
  World& w = world();
  GameState& g = gs(w);
  size_t i = size_t(num - 1);
  if (std::abs(y - g.yy) >= kWindowHalf || !network_present(w) || g.ScoreSort.empty()) return;
  if (i >= g.hiScores.size() || !score_filled(g.hiScores[i])) return;
  double cx = x + kRowW / 2;
  // The first three places have frames of their own, pos 0 taking frame 1; lower places share
  // frame 0.
  c.drawSprite(sprite, pos < 3 ? pos + 1 : 0, x, y);
  double face = photo_number(f_Photo);
  if (face >= 0) draw_face(c, w, face, cx - 70, y, 0.7);
  c.setVAlign(VAlign::Middle);
  DRAW_26(c);
  draw_text_outline(c, cx - 156, y, fmt_number(pos + 1), col::white, col::black, 1);
  DRAW_22(c);
  c.setHAlign(HAlign::Right);
  draw_text_outline(c, cx + 175, y - 15, f_Name, col::white, col::black, 1);
  draw_text_outline(c, cx + 175, y + 15, fmt_number(score_number(f_Score)), col::cyan, col::black,
                    1);
}

// ---- Clear and Search ----

void oClear::onCreate() {
  Button::onCreate();
  labelPreset = 22;
  onStep();
}

void oClear::onStep() {
  y = gs(world()).yy + kOwnStrip;
  if (gs(world()).totalFriends < 1)
    txt = "No Friends";
  else if (!clicked)
    txt = "Clear";
  else
    txt = "Click again#to Clear";
}

void oClear::onPress() {
  if (gs(world()).totalFriends > 0) Button::onPress();
}

void oClear::onClick() {
  World& w = world();
  GameState& g = gs(w);
  if (g.pause) return;
  // The first release only changes the label and waits, without a time limit, for the second.
  if (!clicked) {
    clicked = true;
    return;
  }
  clicked = false;
  for (auto* r : w.all<oScore_Strip_Friends>()) r->remove();
  g.F_Scores.clear();
  g.F_Names.clear();
  g.F_Photos.clear();
  g.ScoreSort.clear();
  g.totalFriends = 0;
  // The flags go with the names, so a slot is not marked as counted once its friend has left the
  // lists. Slot 0 is not touched.
  for (int k = 1; k <= kMaxFriends; ++k) {
    g.friend_[size_t(k)] = "";
    g.friendAdded[size_t(k)] = false;
  }
  write_friend_slots(w, true);
}

void oSearch::onCreate() {
  Button::onCreate();
  txt = "Search";
  labelPreset = 22;
}

void oSearch::onStep() {
  y = gs(world()).yy + kOwnStrip;
}

void oSearch::onClick() {
  if (!gs(world()).pause) world().gotoScreen("rFriendsSearch");
}

}  // namespace tz
