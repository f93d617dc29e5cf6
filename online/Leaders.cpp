/*
 * Runs the world list: submits the player's score, turns the answer into rows, and works out
 * whether his rank has moved. submit_World resets the shared lists in GameState, submits on timer
 * 1 and reads the answer in onHttp. Once the first row has a score, it picks the opponents and
 * lets timer 2 compare the ranks. The rows and the popup's figures draw from those shared lists by
 * index. Ranks count from 0, and a rank equal to lim means not on the list.
 */
#include "online/Leaders.h"

#include <cmath>

#include "online/Champs.h"
#include "shell/Decor.h"
#include "shell/Draw.h"
#include "shell/Faces.h"
#include "shell/GameState.h"

namespace tz {

namespace {

// Frames to wait before an unanswered request counts as failed and the loading text gives way to
// the error text.
constexpr int kWaitFrames = 120;

// The controller also runs on other screens, where it still submits and compares ranks but neither
// marks the world list as loaded nor opens the popup.
bool on_champs(World& w) {
  return w.screenName() == "rChampsRoom";
}

void store_real(World& w, const char* key, double v) {
  IniStore& ini = *w.services().ini;
  ini.open("records.ini");
  ini.writeReal("Records", key, v);
  ini.close();
}

}  // namespace

// A lower rank is a better one. With lim 100 and 50 rows, a climb from 9 to 4 stores 4 and shows
// the popup. Going from 100, not listed, to 4 stores 4 without it, and a fall from 4 to 9 only
// stores 9.
RankChange rank_change(double myRank, double prevRank, double lim, double rows) {
  RankChange r;
  r.prevRank = prevRank;
  if (myRank < prevRank && myRank >= 1 && myRank < lim - 1) {
    r.store = true;
    r.prevRank = myRank;
    // Only a player who was on the list can have passed someone, and only one with a player
    // below him now: a new player, or the last of the list, passed nobody.
    r.popup = prevRank < lim && myRank + 1 < rows;
  } else if (myRank > prevRank) {
    // A worse rank is stored too, so the next climb is measured from it.
    r.store = true;
    r.prevRank = myRank;
  } else if (myRank < prevRank && myRank >= 0 && myRank < lim && prevRank >= lim) {
    // A player newly on the list at its first or last row: without this the stored rank
    // would stay "not ranked" and Your Scores would show lim + 1 for a listed player.
    r.store = true;
    r.prevRank = myRank;
  }
  return r;
}

// ---- the controller ----

void submit_World::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  place();
  depth = 1000;
  alm = 0;
  // The stored rank stands in until readRows has looked for the player in the answer.
  g.myRank = g.prevRank;
  setTimer(0, kWaitFrames);
  data_error = false;
  g.data_loaded_Champs = false;
  g.worldChamp = g.worldChampScore = g.worldChampPhoto = "";
  g.pause = true;
  g.ScoreSort.clear();
  g.maxLim = 0;
  int lim = int(g.lim);
  // The lists get their size before an answer comes, because readRows stops at the first row past
  // their end.
  reset_list_fields(g, lim);
  rq.loaded = false;
  // Offline neither the submission nor the rows are started, and onDraw shows the network notice.
  if (!network_present(w)) return;
  setTimer(1, 1);
  makeRows<oScore_Strip_World>(lim);
}

// A short list can still move by one row: if kRowsVisible is 4 or more, 3 rows give 4 - 3 = 1. A
// list of 50 rows longer than the window gives 51 - kRowsVisible.
int submit_World::rowsUp() const {
  const GameState& g = gs(world());
  int limit = int(g.maxLim) + 1;
  int visible = limit > kRowsVisible ? kRowsVisible : int(g.maxLim);
  return scroll_rows(limit, visible);
}

void submit_World::onTimer(int n) {
  World& w = world();
  GameState& g = gs(w);
  switch (n) {
    case 0:
      if (!g.data_loaded_Champs) data_error = true;
      break;
    case 1:
      // Counts the submissions, because onHttp reads answers only while this is below 2.
      ++alm;
      store_real(w, "scores", g.score);
      submit_score(w, rq, world_score_to_send(g), g.name, g.myPhoto, g.todayScore, g.yesterdayScore,
                   g.versionString);
      break;
    case 2: {
      RankChange r = rank_change(g.myRank, g.prevRank, g.lim, g.maxLim);
      // Once the new rank is taken over, comparing the same rank again comes out as no change.
      g.prevRank = r.prevRank;
      if (r.popup && on_champs(w) && !w.find<oYoupass>())
        w.create<oYoupass>(w.screen().width / 2, w.screen().height / 2);
      if (r.store) store_real(w, "prevrank", g.prevRank);
      break;
    }
  }
}

bool submit_World::readRows(const std::string& r_str) {
  World& w = world();
  GameState& g = gs(w);
  int lim = int(g.lim);
  Tags t(r_str);
  bool found = false;
  for (const ScoreRow& row : read_score_list(t, lim)) {
    // A row the answer does not hold is no player: a short list stays short.
    if (!row.taken || row.score.empty()) continue;
    size_t i = size_t(row.i);
    if (i >= g.hiNames.size()) break;
    if (on_champs(w)) {
      g.data_loaded_Champs = true;
      // An answer that comes after the wait has run out still takes the error text away.
      data_error = false;
    }
    g.hiNames[i] = row.name;
    g.hiScores[i] = row.score;
    g.hiTodayScores[i] = row.todayscore;
    g.hiYesterdayScores[i] = row.yesterdayscore;
    g.hiPhoto[i] = row.photo;
    g.hiRank[i] = double(i);
    // Row 0 is the champion. Until it has been read, these copy the defaults from
    // reset_list_fields.
    g.worldChampPhoto = g.hiPhoto[0];
    g.worldChampScore = g.hiScores[0];
    // The first row with exactly the player's stored name is his, and a player without a name
    // matches none.
    if (!found && !g.name.empty() && row.name == g.name) {
      g.myRank = double(i);
      myHiScore = score_number(row.score);
      g.yesterdayScore = score_number(row.yesterdayscore);
      found = true;
    }
    // This is the last kept row's index plus one, not a count: rows 0, 1 and 4 give 5.
    g.maxLim = double(i + 1);
  }
  if (!found) g.myRank = lim;
  return true;
}

void submit_World::onHttp(const HttpEvent& ev) {
  if (alm >= 2) return;
  handle_answer(rq, ev, [this](const std::string& r) { return readRows(r); });
}

void submit_World::onStep() {
  World& w = world();
  GameState& g = gs(w);
  place();
  scroll.follow(w);
  bool net = network_present(w);
  if (net && rq.loaded) {
    // Has to come before opponents_from_rows below, which takes its names from dp.
    derive_names(g, g.hiScores, int(g.lim));
    if (!g.dp.empty()) g.worldChamp = g.dp[0].str();
  }
  if (!g.hiScores.empty() && net && !g.hiScores[0].empty()) {
    // The "0" from reset_list_fields is not empty but not filled either, so this waits for a real
    // score and then runs once.
    if (!names_Set && score_filled(g.hiScores[0])) {
      names_Set = true;
      // The tabs ignore releases while pause is set, so they start working here.
      g.pause = false;
      setTimer(2, 1);
      opponents_from_rows(g, g.myRank);
    }
  } else if (on_champs(w)) {
    g.data_loaded_Champs = false;
  }
  // Runs on each step, so the seats have names offline too, and a seat just left empty by
  // opponents_from_rows is filled at once.
  default_opponents(g);
}

void submit_World::onKeyPress(int k) {
  if (k == key::Space) setTimer(1, 1);
}

void submit_World::onDraw(Canvas& c) {
  World& w = world();
  GameState& g = gs(w);
  if (w.screenName() == "rThisDealScores") return;
  if (on_champs(w)) draw_list_panel(c, w, y);
  if (!network_present(w)) {
    DRAW_30(c);
    draw_text_outline(c, x, y - 50, kNoNetworkList, col::red, col::yellow, 1);
  } else if (!g.data_loaded_Champs) {
    if (rq.secureFailed) {
      DRAW_26(c);
      draw_text_outline(c, x, y - 280 + 60, kSecureFailedList, col::red, col::yellow, 1);
    } else if (!data_error) {
      DRAW_30(c);
      draw_text_outline(c, x, y - 50, "Loading...", col::white, col::black, 1);
    } else {
      DRAW_26(c);
      // Lighter than the usual grey, to stand out from the panel.
      c.setColor(col::silver);
      c.drawText(x, y - 280 + 60, "World Data Not Loaded#Try later");
    }
  }
}

// ---- rows ----

int oScore_Strip_World::countMine() const {
  return world().count<oScore_Strip_World>();
}

void oScore_Strip_World::onStep() {
  ListRow::onStep();
  World& w = world();
  GameState& g = gs(w);
  if (!g.data_loaded_Champs) return;
  // num counts from 1. A num of 0 would wrap to a huge index, which the size check below turns
  // away.
  size_t i = size_t(num - 1);
  if (!namesAdded && i < g.hiScores.size() && score_filled(g.hiScores[i]) && network_present(w)) {
    namesAdded = true;
    setTimer(3, 1);
  }
  stripVisibility();
}

void oScore_Strip_World::onTimer(int n) {
  if (n != 3 || clicked) return;
  // The friend lookup runs before the frame is picked, and a clicked row is left alone.
  if (auto* hooks = world().lent<WorldRowHooks>()) hooks->rowLoaded(*this);
  pickFrame();
}

void oScore_Strip_World::onRightPress() {
  if (auto* hooks = world().lent<WorldRowHooks>()) hooks->doubleTapPress(*this);
}

void oScore_Strip_World::onRightRelease() {
  if (auto* hooks = world().lent<WorldRowHooks>()) hooks->doubleTapRelease(*this);
}

// Two quick taps act as a right click: the press and the release halves each ask click_ whether
// this is the second tap.
void oScore_Strip_World::onPress() {
  if (click_.press(world())) onRightPress();
}

void oScore_Strip_World::onRelease() {
  if (click_.release(world())) onRightRelease();
}

bool oScore_Strip_World::shown() const {
  World& w = world();
  const GameState& g = gs(w);
  size_t i = size_t(num - 1);
  if (!g.data_loaded_Champs || g.hiScores.empty() || g.hiScores[0].empty()) return false;
  // Rows show, and take the pointer, while their middle is inside the frame's window.
  if (!inWindow() || std::abs(y - g.yy) >= kWindowHalf || i >= g.hiScores.size() ||
      !score_filled(g.hiScores[i]))
    return false;
  return network_present(w);
}

void oScore_Strip_World::onDraw(Canvas& c) {
  World& w = world();
  GameState& g = gs(w);
  size_t i = size_t(num - 1);
  // Past this check i is inside hiScores, and the other lists were sized along with it.
  if (!shown()) return;
  drawRow(c, rowFrame, g.hiPhoto[i], g.dp[i].str(), g.hiScores[i], true);
  // The mark is not cut at the window's edge as the row is, so it goes 20 units earlier.
  if (friend_ && inBand() && std::abs(y - g.yy) < kWindowHalf - 20)
    c.drawSprite(w.sprites().find("sFRIEND"), 0, x + kRowW / 2 + 30, y + 16);
}

// ---- the popup ----

void oYoupass::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  // The list, the tabs and PLAY all test pause1, so they stay still until onRemove clears it.
  g.pause1 = true;
  depth = -999999;
  // The figures start on opposite sides and cross: the player from 100 below the middle to 100
  // above it, the other from above to below.
  myself = w.create<oMyself>(x + 100, y + 100)->id();
  myFriend = w.create<oMyFriend>(x - 100, y - 100)->id();
  w.create<o_exitYoupass>(x + 300, y + 200);
  w.create<oSparklesCont>(0, 0);
}

void oYoupass::onStep() {
  y = gs(world()).yy;
}

void oYoupass::onDraw(Canvas& c) {
  World& w = world();
  draw_veil(c, w);
  draw_sprite_stretched(c, w.sprites(), w.sprites().find("sBoard"), 0, x - 330, y - 300, 660, 600);
  DRAW_40(c);
  draw_text_outline(c, x, y - 240, "CONGRATULATIONS", col::yellow, col::black, 1);
  DRAW_26(c);
  draw_text_outline(c, x, y - 200, "YOU JUST HAVE PASSED A FRIEND", col::green, col::black, 1);
}

void oYoupass::onRemove() {
  World& w = world();
  w.remove(w.byId(myself));
  w.remove(w.byId(myFriend));
  gs(w).pause1 = false;
}

namespace {

// A face on a name plate, with the rank under the name and an arrow beside it.
void popup_figure(Canvas& c, World& w, double x, double y, double face, const std::string& name,
                  double rank, bool up) {
  c.setAlpha(0.85);
  c.setColor(Color::hex(0x1A1240));
  c.fillRoundRect(x - 70, y + 50, x + 70, y + 120, 12);
  // Without this the border, face and texts would be see-through like the plate.
  c.setAlpha(1);
  c.setColor(Color::hex(0xFFD45C));
  c.outlineRect(x - 70, y + 50, x + 70, y + 120, 2);
  if (face >= 0) draw_face(c, w, face, x, y, 1);
  DRAW_22(c);
  draw_text_outline(c, x, y + 70, name, col::white, col::black, 1);
  DRAW_26(c);
  draw_text_outline(c, x, y + 100, fmt_number(rank), up ? col::green : col::orange, col::black, 1);
  SpriteId arrow = w.sprites().find("sArrow");
  c.drawSprite(arrow, 0, up ? x + 100 : x - 100, y, 0.8, 0.8, up ? 90 : -90,
               up ? col::green : col::orange);
}

}  // namespace

void PopupFigure::onCreate() {
  depth = -1000000;
  setTimer(0, 30);
}

void PopupFigure::onTimer(int) {
  moving = true;
}

void PopupFigure::onStep() {
  // On a screen 720 high the rising figure goes from 460 to 260 by 3 a step. After 66 steps it is
  // at 262, and the clamp ends the next one on 260 instead of 259. There the product is 0 and it
  // rests.
  double stop = world().screen().height / 2 + 100 * dir();
  if (moving && (y - stop) * dir() < 0)
    y = dir() < 0 ? std::max(stop, y - 3) : std::min(stop, y + 3);
}

void oMyself::onDraw(Canvas& c) {
  GameState& g = gs(world());
  popup_figure(c, world(), x, y, g.myPhoto, "YOU", g.myRank + 1, true);
}

void oMyFriend::onDraw(Canvas& c) {
  World& w = world();
  GameState& g = gs(w);
  auto* list = w.find<submit_World>();
  if (!list || !list->rq.loaded) return;
  // The player just below: with myRank 4, shown as 5, this is row 5, shown as 6. rank_change asks
  // for the popup only if that row exists.
  size_t i = size_t(g.myRank + 1);
  double face = i < g.hiPhoto.size() ? photo_number(g.hiPhoto[i]) : -1;
  std::string name = i < g.dp.size() ? g.dp[i].str() : "";
  popup_figure(c, w, x, y, face < 0 ? 0 : face, name, g.myRank + 2, false);
}

void o_exitYoupass::onCreate() {
  sprite = world().sprites().find("sClose");
  // Smaller depths are in front, so the button covers the figures and the figures cover the board.
  depth = -1000001;
  if (world().screenName() == "room0") xscale = yscale = 0.5;
}

void o_exitYoupass::onRelease() {
  // A timer already running is left alone, so more taps or Escape do not put off the closing.
  if (timerLeft(0) < 0) setTimer(0, 5);
}

void o_exitYoupass::onKeyRelease(int k) {
  if (k == key::Escape) onRelease();
}

void o_exitYoupass::onTimer(int) {
  World& w = world();
  gs(w).pause1 = false;
  if (auto* p = w.find<oYoupass>()) w.remove(p);
  remove();
}

}  // namespace tz
