/*
 * Fetches today's score list, copies it into the lists in GameState and draws it as a panel of
 * rows. Timer 1 of submit_Today sends the request, the answer passes through handle_answer to
 * readRows, and data_loaded_today then lets the row strips appear, each reading the same lists by
 * its own number. Once the first score is filled, the step handler schedules a second request and
 * picks opponents from the rows. Without a network the panel shows a notice instead.
 */
#include "online/Today.h"

#include <cmath>

#include "shell/Draw.h"
#include "shell/GameState.h"

namespace tz {

void submit_Today::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  place();
  depth = 1000;
  // Timer 0 only decides the wording: after 120 steps without data, "Loading..." gives way to the
  // try-later text. A later answer is still read and shown.
  setTimer(0, 120);
  data_error = false;
  g.data_loaded_today = false;
  g.today_lim = g.lim;
  g.today_maxLim = 0;
  int lim = int(g.today_lim);
  reset_list_fields(g, lim, true);
  rq.loaded = false;
  if (network_present(w)) setTimer(1, 1);
  makeRows<oScore_Strip_today>(lim);
}

int submit_Today::rowsUp() const {
  const GameState& g = gs(world());
  int limit = int(g.today_maxLim);
  int visible = limit > kRowsVisible ? kRowsVisible : limit;
  return scroll_rows(limit, visible);
}

void submit_Today::onTimer(int n) {
  World& w = world();
  GameState& g = gs(w);
  if (n == 0 && !g.data_loaded_today) data_error = true;
  if (n == 1) submit_todayscore(w, rq, 0, g.name, g.myPhoto, g.todayScore);
}

bool submit_Today::readRows(const std::string& r_str) {
  GameState& g = gs(world());
  Tags t(r_str);
  TodayList list = read_today_list(t, int(g.today_lim));
  for (const ScoreRow& row : list.rows) {
    size_t i = size_t(row.i);
    // An index past the lists ends the copying; rows stored before it stay.
    if (i >= g.hiNames.size()) break;
    g.hiNames[i] = row.name;
    g.hiPhoto[i] = row.photo;
    g.hiScores[i] = row.score;
    g.hiTodayScores[i] = row.todayscore;
    g.hiRank[i] = double(i);
    if (!g.hiNames[0].empty()) g.data_loaded_today = true;
    if (!g.name.empty() && row.name == g.name) {
      g.myTodayRank = double(i);
      myHiScore = score_number(row.score);
    }
    // The limit stands for a rank outside the list. A matching row further down still replaces it,
    // because the name is compared on each pass.
    if (g.myTodayRank == -1) g.myTodayRank = g.today_lim;
    // One past the last stored row: after rows 0 to 41 it is 42, so strips 43 and up remove
    // themselves.
    g.today_maxLim = double(i + 1);
  }
  return !list.ended;
}

void submit_Today::onHttp(const HttpEvent& ev) {
  GameState& g = gs(world());
  // Once row 0 has a name, further answers are dropped, so the second request cannot overwrite the
  // lists.
  if (!g.hiNames.empty() && !g.hiNames[0].empty()) return;
  handle_answer(rq, ev, [this](const std::string& r) { return readRows(r); });
}

void submit_Today::onStep() {
  World& w = world();
  GameState& g = gs(w);
  place();
  scroll.follow(w);
  derive_names(g, g.hiTodayScores, int(g.today_lim));
  if (g.data_loaded_today && network_present(w) && !g.hiTodayScores.empty() &&
      score_filled(g.hiTodayScores[0]) && !names_Set) {
    // Without this flag each step would set timer 1 and choose the opponents again.
    names_Set = true;
    setTimer(1, 1);
    g.n2 = g.n3 = g.n4 = "";
    opponents_from_rows(g, g.myTodayRank);
  }
  default_opponents(g);
}

void submit_Today::onKeyPress(int k) {
  if (k == key::Space || k == 'S') setTimer(1, 1);
}

void submit_Today::onDraw(Canvas& c) {
  World& w = world();
  GameState& g = gs(w);
  draw_list_panel(c, w, y);
  DRAW_30(c);
  if (!network_present(w)) {
    draw_text_outline(c, x, y - 50, kNoNetworkList, col::red, col::yellow, 1);
  } else if (!g.data_loaded_today) {
    if (rq.secureFailed) {
      draw_text_outline(c, x, y - 50, kSecureFailedList, col::red, col::yellow, 1);
    } else if (!data_error) {
      draw_text_outline(c, x, y - 50, "Loading...", col::white, col::black, 1);
    } else {
      c.setColor(col::silver);
      c.drawText(x, y - 50, "Data not available#Try later");
    }
  }
}

// ---- rows ----

int oScore_Strip_today::countMine() const {
  return world().count<oScore_Strip_today>();
}

void oScore_Strip_today::onStep() {
  ListRow::onStep();
  World& w = world();
  GameState& g = gs(w);
  if (!g.data_loaded_today) return;
  // Strips are numbered from 1, the lists from 0: strip 1 shows entry 0.
  size_t i = size_t(num - 1);
  if (!namesAdded && inBand() && !g.hiTodayScores.empty() &&
      score_number(g.hiTodayScores[0]) >= 1 && i < g.hiTodayScores.size() &&
      score_filled(g.hiTodayScores[i]) && network_present(w)) {
    namesAdded = true;
    setTimer(3, 1);
  }
  if (g.today_maxLim > 0 && num > g.today_maxLim) {
    remove();
    return;
  }
  stripVisibility();
}

void oScore_Strip_today::onTimer(int n) {
  if (n == 3 && !clicked) pickFrame();
}

bool oScore_Strip_today::shown() const {
  World& w = world();
  const GameState& g = gs(w);
  size_t i = size_t(num - 1);
  if (!g.data_loaded_today || g.hiTodayScores.empty() || g.hiTodayScores[0].empty()) return false;
  // Rows show, and take the pointer, while their middle is inside the frame's window.
  if (!inWindow() || std::abs(y - g.yy) >= kWindowHalf || i >= g.hiTodayScores.size() ||
      !score_filled(g.hiTodayScores[i]))
    return false;
  return network_present(w);
}

void oScore_Strip_today::onDraw(Canvas& c) {
  GameState& g = gs(world());
  size_t i = size_t(num - 1);
  if (!shown()) return;
  drawRow(c, rowFrame, g.hiPhoto[i], g.dp[i].str(), g.hiTodayScores[i], false);
}

}  // namespace tz
