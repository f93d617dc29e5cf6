/*
 * Runs the Welcome screen: it shows the face and the name, grants the day's bonus and lets a guest
 * go on to the name screen. onCreate turns a zero todayScore into the bonus of 5; timer 0 then
 * compares pre_utime with utime and restarts the day's score when they differ. onStep derives
 * myName, which both the release handler and the drawing read.
 */
#include <cmath>

#include "profile/Photo.h"
#include "profile/Profile.h"
#include "shell/Draw.h"
#include "shell/GameState.h"

namespace tz {

void oPhotoMenu::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  w.create<oCharacterChosen>(mid_x(w), mid_y(w) - 20);
  if (g.todayScore == 0) {
    g.todayScore = 5;
    g.score += 5;
    IniStore& ini = *w.services().ini;
    ini.open("records.ini");
    ini.writeReal("Records", "todayScore", g.todayScore);
    ini.writeReal("Records", "scores", g.score);
    ini.close();
  }
  setTimer(0, 1);
}

void oPhotoMenu::onTimer(int n) {
  if (n != 0) return;
  World& w = world();
  GameState& g = gs(w);
  // Once pre_utime has taken over utime, later visits with the same utime stop here.
  if (g.pre_utime == g.utime) return;
  // A new day: today's score starts over from the welcome bonus.
  g.pre_utime = g.utime;
  g.todayScore = 5;
  IniStore& ini = *w.services().ini;
  ini.open("records.ini");
  ini.writeReal("Records", "scores", g.score);
  ini.writeReal("Records", "todayScore", g.todayScore);
  ini.close();
  ini.open("MyTime.ini");
  ini.writeString("MyUTCTime", "Utime", fmt_number(g.utime));
  ini.close();
}

void oPhotoMenu::onStep() {
  GameState& g = gs(world());
  g.myName = display_name(g.name);
  // onGlobalRelease compares with this same word to decide whether a click may open rEnterName.
  if (g.myName.empty()) g.myName = "GUEST";
}

void oPhotoMenu::onGlobalRelease() {
  World& w = world();
  GameState& g = gs(w);
  // Not through a board: the rating prompt stands over the name.
  if (g.pause1 || g.myName != "GUEST") return;
  // The area starts 110 above the centre, while the hit area of the face, centred 20 above,
  // reaches up only to 80.
  if (std::fabs(w.mouseX() - mid_x(w)) <= 100 && w.mouseY() < mid_y(w) - 110)
    w.gotoScreen("rEnterName");
}

void oPhotoMenu::onDraw(Canvas& c) {
  World& w = world();
  GameState& g = gs(w);
  double cx = mid_x(w), cy = mid_y(w);
  DRAW_40(c);
  draw_text_outline(c, cx, cy - 250, "Welcome", col::orange, col::black, 1);
  DRAW_30Hack(c);
  draw_text_outline(c, cx, cy - 180, g.myName, col::yellow, col::black, 1);
  DRAW_18(c);
  if (g.name.empty())
    draw_text_outline(c, cx, cy - 140, "Click on Name To Change it", col::silver, col::black, 1);
  if (g.photo_clicked == 0)
    draw_text_outline(c, cx, cy + 80, "Click on Photo To Change it", col::silver, col::black, 1);
}

}  // namespace tz
