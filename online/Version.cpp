/*
 * Decides on the Welcome screen whether to look up the newest version, and leads the player on
 * from there. oCheckVer_Cont keeps a visit counter in check.ini and creates either
 * oButton_Continue or oCheckVersion. The latter sends a request, stores the answer in newver.ini,
 * compares the versions and then puts up the update board with its two buttons or goes to
 * rYesterdayScore; a timeout takes that second way when no answer comes. The buttons take their
 * height from the board's centre in GameState, so they move with it.
 */
#include "online/Version.h"

#include "shell/Draw.h"
#include "shell/GameState.h"
#include "shell/Rating.h"

namespace tz {

double board_x(World& w) {
  return w.screen().width / 2;
}
double board_y(World& w) {
  return gs(w).yy;
}

// Without a system service this is false, and the version text becomes kVersionStringOther.
static bool on_ios(World& w) {
  System* s = w.services().system;
  return s && s->deviceSystem() == "ios";
}

// ---- deciding ----

void oCheckVer_Cont::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  myVersion = kMyVersion;
  g.versionString = on_ios(w) ? kVersionStringIos : kVersionStringOther;
  IniStore& ini = *w.services().ini;
  ini.open("check.ini");
  counter = ini.readReal("data", "check", 0);
  ini.close();
  // From 0, the visits store 1, 2, 3 and 4; the fifth reads 4 and checks. The addition below also
  // runs after a check, so the count restarts at 1 and the next check comes four visits later.
  // Offline the counter goes on growing, so once it is past 3 the first visit with a network
  // checks.
  if (network_present(w) && counter > 3) {
    w.create<oCheckVersion>(x, y);
    counter = 0;
  } else {
    w.create<oButton_Continue>(w.screen().width / 2, w.screen().height / 2 + 160);
  }
  counter += 1;
  ini.open("check.ini");
  ini.writeReal("data", "check", counter);
  ini.close();
}

void oCheckVer_Cont::onDraw(Canvas& c) {
  World& w = world();
  DRAW_15(c);
  c.setColor(col::silver);  // grey did not stand out from the background
  c.drawText(board_x(w), board_y(w) + 230, fmt_number(counter) + "version : " + myVersion);
}

// ---- the check ----

void oCheckVersion::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  // The time limit for the answer; timer 2 leads on if async_done is still empty by then.
  setTimer(2, 120);
  check = 0;
  async_done = "";
  if (auto* cont = w.find<oCheckVer_Cont>()) myVersion = cont->myVersion;
  IniStore& ini = *w.services().ini;
  ini.open("newver.ini");
  // With nothing stored yet, the own version is the default, so the comparison finds no newer one
  // until an answer has come.
  myVerand = ini.readString("Data", "verand", myVersion);
  myVerios = ini.readString("Data", "verios", myVersion);
  myVertest = ini.readString("Data", "vertest", myVersion);
  ini.close();
  pickNewVersion();
  g.BASEURL = g.settings.baseUrl;
  salt = g.settings.salt;
  check_version(w, rq, salt, 0, "TAMZEL");
}

void oCheckVersion::pickNewVersion() {
  System* s = world().services().system;
  std::string os = s ? s->deviceSystem() : "other";
  // Any system other than android and ios, or a missing system service, takes the test version.
  newVersion = os == "android" ? myVerand : os == "ios" ? myVerios : myVertest;
}

void oCheckVersion::onHttp(const HttpEvent& ev) {
  // async_done doubles as the mark that an answer was taken, so later ones are ignored.
  if (!async_done.empty() || !network_present(world())) return;
  handle_answer(rq, ev, [this](const std::string& r) {
    Tags t(r);
    async_done = t.get("score0");
    myVerand = t.get("verand0");
    myVerios = t.get("verios0");
    myVertest = t.get("vertest0");
    // An answer without score0 leaves check at 0, and timer 2 then moves on.
    if (!async_done.empty()) check = 1;
    return true;
  });
}

// newVersion is refreshed on each step, so the drawn line follows a new answer at once. Moving
// check from 1 to 2 starts the storing a single time.
void oCheckVersion::onEndStep() {
  pickNewVersion();
  if (check == 1) {
    check = 2;
    setTimer(0, 1);
  }
}

void oCheckVersion::onTimer(int n) {
  World& w = world();
  switch (n) {
    case 0: {
      IniStore& ini = *w.services().ini;
      ini.open("newver.ini");
      ini.writeString("Data", "verand", myVerand);
      ini.writeString("Data", "verios", myVerios);
      ini.writeString("Data", "vertest", myVertest);
      ini.close();
      // The comparison waits another 60 frames after the storing.
      setTimer(1, 60);
      break;
    }
    case 1:
      pickNewVersion();
      // No update is offered without a store page to open.
      if (version_greater(newVersion, myVersion) && !store_page(w).empty()) {
        w.create<oUpdateBoard>(0, 0);
        w.create<oButton_Update>(board_x(w) + 200, board_y(w) + 160);
        w.create<oButton_UpdateLater>(board_x(w) - 200, board_y(w) + 160);
      } else {
        w.gotoScreen("rYesterdayScore");
      }
      break;
    case 2:
      if (async_done.empty()) w.gotoScreen("rYesterdayScore");
      break;
  }
}

void oCheckVersion::onDraw(Canvas& c) {
  World& w = world();
  double bx = board_x(w), by = board_y(w);
  DRAW_20(c);
  if (!network_present(w))
    draw_text_outline(c, bx, by + 260, kNoNetworkShort, col::red, col::black, 1);
  else if (version_greater(newVersion, myVersion))
    draw_text_outline(c, bx, by + 260, "New version available : " + newVersion, col::yellow,
                      col::black, 1);
  // Either button means that the wait is over.
  if (!w.find<oButton_Update>() && !w.find<oButton_Continue>()) {
    DRAW_18(c);
    c.setColor(col::silver);  // grey did not stand out from the board
    c.drawText(bx, by + 180, "Loading...");
  }
}

// ---- the buttons ----

void oButton_Update::onCreate() {
  Button::onCreate();
  txt = "Update";
  labelPreset = 30;
  respectPause = false;
}

// Only the height is set here; x stays as given at creation.
void oButton_Update::onStep() {
  y = board_y(world()) + 160;
}

// leaving_ lets a single click through, so the store page isn't opened twice during the 30 frames
// before the menu.
void oButton_Update::onClick() {
  if (leaving_) return;
  leaving_ = true;
  gs(world()).pause1 = false;
  open_store_page(world());
  setTimer(0, 30);
}

void oButton_Update::onTimer(int n) {
  if (n == 0) world().gotoScreen("menu");
}

void oUpdateBoard::onDraw(Canvas& c) {
  World& w = world();
  double bx = board_x(w), by = board_y(w);
  // The buttons floated on the background; the board also holds the "New version" line.
  draw_sprite_stretched(c, w.sprites(), w.sprites().find("sBoard"), 0, bx - 340, by + 105, 680,
                        190);
}

void oButton_UpdateLater::onCreate() {
  Button::onCreate();
  txt = "Remind me#Later";
  outline = 0.5;
  // A darker, quieter button for the second choice, where the silver label stays readable.
  tint = Color::hex(0x808080);
  needArm = false;
}

void oButton_UpdateLater::onStep() {
  y = board_y(world()) + 160;
}

void oButton_UpdateLater::onClick() {
  world().gotoScreen("rYesterdayScore");
}

void oButton_Continue::onCreate() {
  Button::onCreate();
  txt = "Continue";
  labelPreset = 30;
  needArm = false;  // a release over it counts, armed or not
  // y already holds the position given at creation. A button created 200 below the board's centre
  // gets 200 here, and onStep keeps that distance when the centre moves.
  below = y - board_y(world());
}

void oButton_Continue::onStep() {
  y = board_y(world()) + below;
}

void oButton_Continue::onPress() {
  if (!gs(world()).pause1) press = 1;
}

// The press mark is cleared even while paused, but the click is not passed on then. This keeps the
// button still under a popup that sets pause1.
void oButton_Continue::onRelease() {
  press = 0;
  if (!gs(world()).pause1) onClick();
}

// The Back key goes through onRelease, so the pause holds for it too.
void oButton_Continue::onKeyRelease(int k) {
  if (k == key::Back) onRelease();
}

// On any screen other than these two a click does nothing.
void oButton_Continue::onClick() {
  World& w = world();
  if (w.screenName() == "rPhotoMenu")
    w.gotoScreen("rYesterdayScore");
  else if (w.screenName() == "rYesterdayScore")
    w.gotoScreen("menu");
}

void oButton_Update_Done::onCreate() {
  Button::onCreate();
  txt = "Already#Done";
  outline = 0.5;
  needArm = false;
}

// The choice goes both into GameState and into records.ini, so the running game and a later
// reading of the file agree.
void oButton_Update_Done::onClick() {
  World& w = world();
  GameState& g = gs(w);
  g.now_pressed = 2;
  IniStore& ini = *w.services().ini;
  ini.open("records.ini");
  ini.writeReal("Records", "nowPressed", 2);
  ini.close();
  g.pause1 = false;
  w.gotoScreen("menu");
}

void oButton_Update_Done::onDraw(Canvas& c) {
  draw_caption_button(c, *this, DRAW_20, col::silver, 0.5);
}

}  // namespace tz
