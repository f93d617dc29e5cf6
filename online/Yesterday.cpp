/*
 * Handles yesterday's results: the player's own figures, the champion in the gold frame, the daily
 * reset and the congratulation for passing a friend. The entities that talk to the service each
 * hold their own RequestState and give answers to handle_answer with a function that reads them.
 * What they learn goes into GameState, where the drawing code and other screens find it. On Your
 * Scores the Continue button comes from timers 1 and 3, so a changed request path must still lead
 * to one of them.
 */
#include "online/Yesterday.h"

#include "online/Version.h"
#include "profile/Profile.h"
#include "scores/DealScore.h"
#include "shell/Decor.h"
#include "shell/Draw.h"
#include "shell/Faces.h"
#include "shell/GameState.h"
#include "shell/Sound.h"

namespace tz {

namespace {

// Text that is no number counts as unfilled, and so does "0", the value the score lists start
// with.
bool filled(const std::string& score) {
  double v = 0;
  return parse_number(score, v) && v > 0;
}

// Text that is no number gives 0, so callers can compare or store the result without a test of
// their own.
double number_of(const std::string& s) {
  double v = 0;
  return parse_number(s, v) ? v : 0;
}

}  // namespace

// Finds the player's row, then searches only the rows below it for a stored friend with a lower,
// positive score. With scores 90, 50, 50 and 20 and the player in the second row, the third row is
// skipped as a tie and the fourth is the first that can match. A player who is not listed, or has
// no positive score, gets an empty text.
std::string friend_passed_yesterday(const std::vector<std::string>& names,
                                    const std::vector<std::string>& yesterdayScores,
                                    const std::string& me,
                                    const std::array<std::string, 6>& friends) {
  size_t n = std::min(names.size(), yesterdayScores.size());
  // n is one past the last index, so it serves as "not found".
  size_t mine = n;
  for (size_t i = 0; i < n; ++i)
    if (!me.empty() && names[i] == me) mine = i;
  if (mine == n || !filled(yesterdayScores[mine])) return "";
  double my = number_of(yesterdayScores[mine]);
  std::string myDisplay = display_name(me);
  for (size_t i = mine + 1; i < n; ++i) {
    if (!filled(yesterdayScores[i]) || number_of(yesterdayScores[i]) >= my) continue;
    // Names are compared in their display form, so a row that would read the same as the player's
    // own name is not taken for a friend.
    std::string d = display_name(names[i]);
    for (size_t k = 1; k < friends.size(); ++k)
      if (!d.empty() && d != myDisplay && friends[k] == d) return d;
  }
  return "";
}

// ---- Your Scores ----

void oGet_YesterdayScore::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  reset_FT = 0;
  IniStore& ini = *w.services().ini;
  ini.open("firstTime.ini");
  first_time = ini.readReal("data", "FT", 1);
  ini.close();
  g.data_loaded_yesterdayScore = false;
  data_error = false;
  g.yesterdayScore = 0;
  myName = "?";
  // One is added for display: a stored 0 becomes rank 1, while a stored -1 becomes 0, which onDraw
  // shows as "-".
  myRank = g.prevRank + 1;
  lim = int(g.lim);
  // readRows uses row numbers as indexes here without a test of its own, so these sizes must match
  // the limit it hands to read_score_list.
  hiNames.assign(size_t(lim), "");
  hiScore.assign(size_t(lim), "0");
  hiYesterdayScores.assign(size_t(lim), "0");
  // When the call returns true, timer 3 still brings the Continue button after 300 steps, so a
  // slow answer does not hold the player here. Otherwise timer 1 brings it at once and stores 0 as
  // yesterday's score.
  if (submit_yesterdayscore(w, rq, 0, g.name, g.myPhoto, g.todayScore, g.yesterdayScore,
                            g.versionString))
    setTimer(3, 300);
  else
    setTimer(1, 1);
}

bool oGet_YesterdayScore::readRows(const std::string& r_str) {
  World& w = world();
  GameState& g = gs(w);
  Tags t(r_str);
  int mine = -1;
  for (const ScoreRow& row : read_score_list(t, lim)) {
    // Rows not taken keep the empty name and the "0" scores from onCreate.
    if (!row.taken) continue;
    size_t i = size_t(row.i);
    hiNames[i] = row.name;
    hiScore[i] = row.score;
    hiYesterdayScores[i] = row.yesterdayscore;
    if (mine < 0 && !g.name.empty() && row.name == g.name) mine = row.i;
  }
  if (mine >= 0) {
    const std::string& ys = hiYesterdayScores[size_t(mine)];
    myName = g.name;
    // An empty score text counts as not loaded, and the screen then leaves out the Yesterday line.
    g.data_loaded_yesterdayScore = !ys.empty();
    g.yesterdayScore = g.data_loaded_yesterdayScore ? number_of(ys) : 0;
    std::string passed = friend_passed_yesterday(hiNames, hiYesterdayScores, g.name, g.friend_);
    if (!passed.empty() && !w.find<oYesterdayWinner>())
      w.create<oYesterdayWinner>(board_x(w), board_y(w))->friendName = passed;
    setTimer(1, 1);
    return true;
  }
  // Not among the rows: the service gets the total once, which puts the player in the list.
  if (reset_FT == 0) {
    data_error = true;
    // The answer to the submission in timer 2 comes back through this method. Without this mark, a
    // list that still lacks the player would start another submission each time.
    reset_FT = 1;
    setTimer(2, 1);
  }
  return true;
}

void oGet_YesterdayScore::onHttp(const HttpEvent& ev) {
  handle_answer(rq, ev, [this](const std::string& r) { return readRows(r); });
}

void oGet_YesterdayScore::continueButton() {
  World& w = world();
  if (!w.find<oButton_Continue>()) w.create<oButton_Continue>(board_x(w), board_y(w) + 200);
}

void oGet_YesterdayScore::onTimer(int n) {
  World& w = world();
  GameState& g = gs(w);
  IniStore& ini = *w.services().ini;
  switch (n) {
    case 1:
      // Timer 1 ends the loading: it saves whatever score is known by now and then offers the way
      // on.
      ini.open("records.ini");
      ini.writeReal("Records", "yesterdayScore", g.yesterdayScore);
      ini.close();
      continueButton();
      break;
    case 2:
      first_time = 1;
      // A player without a name or with a total of 0 has nothing to submit and goes straight on to
      // timer 1.
      if (g.name.empty() || g.score == 0) {
        setTimer(1, 1);
      } else {
        submit_score(w, rq, g.score, g.name, g.myPhoto, g.todayScore, g.yesterdayScore,
                     g.versionString);
        // first_time is cleared only after a submission, and only for a rank within the limit:
        // with a limit of 200, rank 200 clears it and 201 does not.
        if (myRank <= lim) first_time = 0;
        // Leaves the answer 30 steps. One that lists the player sets the same timer to 1 and so
        // ends the wait early.
        setTimer(1, 30);
      }
      ini.open("firstTime.ini");
      ini.writeReal("data", "FT", first_time);
      ini.close();
      break;
    case 3:
      continueButton();
      break;
  }
}

void oGet_YesterdayScore::onDraw(Canvas& c) {
  World& w = world();
  GameState& g = gs(w);
  double bx = board_x(w), by = board_y(w), vx = bx + 50;
  SpriteId panel = w.sprites().find("sBoard");
  if (panel >= 0) c.drawSprite(panel, 0, bx, by + 10, 0.8, 0.92, 0, col::white, 0.9);
  DRAW_40(c);
  draw_text_outline(c, bx, by - 230, "Your Scores", col::orange, col::black, 1);
  // Labels end and values begin at vx, so the two columns meet there whatever the length of the
  // text.
  auto line = [&](double dy, const std::string& label, Color lc, const std::string& value,
                  Color vc) {
    DRAW_30(c);
    c.setHAlign(HAlign::Right);
    draw_text_outline(c, vx, by + dy, label, lc, col::black, 1);
    c.setHAlign(HAlign::Left);
    draw_text_outline(c, vx, by + dy, value, vc, col::black, 1);
  };
  // The rank is the world list's, stored when it was last seen; these rows are yesterday's
  // order. Without one stored (a guest, a player who has not opened the world list) there is
  // no rank to show.
  const bool ranked = myRank >= 1 && myRank <= lim;
  line(-150, "Your Rank : ", col::yellow, ranked ? fmt_number(myRank) : "-", col::yellow);
  // A score of exactly 5 is labelled as the welcome bonus; other values, 0 included, appear as
  // today's.
  if (g.todayScore == 5)
    line(-90, "Welcome Bonus : ", col::green, fmt_number(g.todayScore), col::cyan);
  else
    line(-90, "Today : ", col::white, fmt_number(g.todayScore), col::cyan);
  line(-30, "Total Score : ", col::white, fmt_number(g.score), col::cyan);
  if (g.data_loaded_yesterdayScore && g.yesterdayScore > 0)
    line(30, "Yesterday : ", col::white, fmt_number(g.yesterdayScore), col::cyan);
  // The text stands where continueButton will put the button, so it must go once the button
  // exists.
  if (!w.find<oButton_Continue>()) {
    DRAW_18(c);
    c.setColor(col::silver);  // grey did not stand out from the board
    c.drawText(bx, by + 200, "Loading...");
  }
}

// ---- yesterday's champion ----

static void ensure_row0(GameState& g) {
  // Other methods index row 0 directly, so each list needs at least one entry. Lists that already
  // have one keep it.
  if (g.hiYesterdayNames.empty()) g.hiYesterdayNames.assign(1, "");
  if (g.hiYesterdayScores.empty()) g.hiYesterdayScores.assign(1, "");
  if (g.hiYesterdayPhoto.empty()) g.hiYesterdayPhoto.assign(1, "");
}

void oSubmit_Yesterday::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  ensure_row0(g);
  // Must come before row 0 is cleared below: besides setting the position, it can still take the
  // champion's name from a row left by an earlier visit.
  onStep();
  // Only the champions screen clears the row and asks the service; elsewhere the entity draws what
  // GameState already holds.
  if (w.screenName() != "rChampsRoom") return;
  g.hiYesterdayNames[0] = "";
  g.hiYesterdayScores[0] = "0";
  g.hiYesterdayPhoto[0] = "0";
  rq.loaded = false;
  if (network_present(w) && g.yesterdayChamp.empty()) setTimer(1, 1);
}

void oSubmit_Yesterday::onStep() {
  World& w = world();
  GameState& g = gs(w);
  auto* board = w.find<oBoardScore>();
  x = board ? board->x : board_x(w);
  y = g.yy - 200;
  if (w.screenName() == "rChampsRoom" && g.yesterdayChamp.empty() &&
      !g.hiYesterdayScores[0].empty())
    g.yesterdayChamp = display_name(g.hiYesterdayNames[0]);
}

void oSubmit_Yesterday::onTimer(int n) {
  if (n != 1) return;
  World& w = world();
  GameState& g = gs(w);
  submit_yesterdayscore(w, rq, g.score, g.name, g.myPhoto, g.todayScore, g.yesterdayScore,
                        g.versionString);
}

void oSubmit_Yesterday::onHttp(const HttpEvent& ev) {
  World& w = world();
  GameState& g = gs(w);
  // One answer is enough: a known champion or a name in row 0 makes later ones fall through.
  if (w.screenName() != "rChampsRoom" || !g.yesterdayChamp.empty() ||
      !g.hiYesterdayNames[0].empty())
    return;
  handle_answer(rq, ev, [&g](const std::string& r) {
    auto champ = read_yesterday_champion(Tags(r));
    if (!champ) return false;
    g.hiYesterdayNames[0] = champ->name;
    g.hiYesterdayScores[0] = champ->yesterdayscore;
    g.hiYesterdayPhoto[0] = champ->photo;
    // Photo and score go to the shared champion fields here. The name follows in onStep, which
    // stores its display form.
    g.yesterdayChampPhoto = champ->photo;
    g.yesterdayChampScore = champ->yesterdayscore;
    return true;
  });
}

void oSubmit_Yesterday::onDraw(Canvas& c) {
  World& w = world();
  GameState& g = gs(w);
  bool champs = w.screenName() == "rChampsRoom";
  // Beside a list the medal is drawn smaller, clear of the energy bar.
  double medal = w.find<oBoardScore>() && w.screenName() != "rThisDealScores" ? 0.8 : 1;
  c.drawSprite(w.sprites().find("sGoldChamp"), champs ? 0 : 1, x, y - 88, medal, medal);
  // The champions screen draws the world champion in this frame, although it is the one that
  // fetches yesterday's; other screens draw yesterday's.
  const std::string& name = champs ? g.worldChamp : g.yesterdayChamp;
  const std::string& score = champs ? g.worldChampScore : g.yesterdayChampScore;
  const std::string& photo = champs ? g.worldChampPhoto : g.yesterdayChampPhoto;
  if (!name.empty() && !score.empty() && !photo.empty()) {
    DRAW_20(c);
    c.setHAlign(HAlign::Right);
    draw_text_outline(c, x + 160, y - 20, name, col::white, col::black, 1);
    draw_text_outline(c, x + 160, y + 20, score, col::cyan, col::black, 1);
    draw_face(c, w, number_of(photo), x - 125, y, 0.7);
  }
  if (!network_present(w)) {
    DRAW_20(c);
    draw_text_outline(c, x, y, kNoNetworkList, col::red, col::yellow, 1);
  }
}

// ---- the daily reset ----

void oReset_Today_Score::onCreate() {
  gs(world()).data_reset_done = false;
  data_error = false;
  // Timer 0 sends the request on the next step, while timer 1 records an error if the reset is not
  // confirmed within 120.
  setTimer(1, 120);
  setTimer(0, 1);
}

void oReset_Today_Score::onTimer(int n) {
  World& w = world();
  GameState& g = gs(w);
  if (n == 0)
    reset_today_yesterday(w, rq, g.score, g.name, g.myPhoto, g.todayScore, g.yesterdayScore,
                          g.versionString);
  else if (n == 1 && !g.data_reset_done)
    data_error = true;
}

void oReset_Today_Score::onHttp(const HttpEvent& ev) {
  GameState& g = gs(world());
  handle_answer(rq, ev, [&g](const std::string& r) {
    // Only an answer in which split finds something for name0 confirms the reset. Otherwise the
    // flag stays false and timer 1 can still report the failure.
    g.data_reset_done = !split(r, "name0").empty();
    return true;
  });
}

// ---- the congratulation ----

void oYesterdayWinner::onCreate() {
  // Held for as long as the board exists; onRemove releases it, however the board is removed.
  gs(world()).pause1 = true;
  depth = -999999;
  sprite = world().sprites().find("sBoard");
  world().create<oSparklesCont>(0, 0);
  play_sound(world(), Sound::Popup);
}

void oYesterdayWinner::onStep() {
  y = gs(world()).yy;
}

// A timer reading below 0 is not running, so repeated taps do not prolong the wait.
void oYesterdayWinner::onGlobalRelease() {
  // A few frames' grace, so the release that closes it is not also taken by a button beneath.
  if (timerLeft(0) < 0) setTimer(0, 5);
}

void oYesterdayWinner::onKeyRelease(int k) {
  if (k == key::Back) onGlobalRelease();
}

void oYesterdayWinner::onTimer(int n) {
  if (n == 0) remove();
}

void oYesterdayWinner::onRemove() {
  gs(world()).pause1 = false;
}

void oYesterdayWinner::onDraw(Canvas& c) {
  World& w = world();
  draw_veil(c, w);
  if (sprite >= 0) c.drawSprite(sprite, 0, x, y, 0.8, 0.6);
  DRAW_40(c);
  draw_text_outline(c, x, y - 40, "CONGRATULATIONS", col::yellow, col::black, 1);
  DRAW_26(c);
  draw_text_outline(c, x, y, "YOU JUST HAVE PASSED A FRIEND", col::green, col::black, 1);
  DRAW_30(c);
  if (!friendName.empty()) draw_text_outline(c, x, y + 70, friendName, col::cyan, col::black, 1);
  DRAW_15(c);
  c.setColor(col::silver);
  c.drawText(x, y + 160, "Tap to close");
}

}  // namespace tz
