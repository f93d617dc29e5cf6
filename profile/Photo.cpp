/*
 * Shows the player's chosen face and runs the screen where a new one is picked. The picture
 * screen's controller shuffles all face numbers into the shared DispChar list, then adds three
 * displays that each take their face from it. Pressing a display marks it, enables SAVE and stores
 * the number through a timer; SAVE writes it once more and leaves for rPhotoMenu.
 */
#include "profile/Photo.h"

#include <cmath>

#include "profile/Keyboard.h"
#include "profile/Profile.h"
#include "shell/Draw.h"
#include "shell/Faces.h"
#include "shell/GameState.h"
#include "shell/Menu.h"

namespace tz {

// Falls back to 108 when the sprite has no info, so the shuffle and the wrap-around in MORE still
// have a count to work with.
int face_count(World& w) {
  const SpriteInfo* si = w.sprites().info(w.sprites().find("sUniqFaces"));
  return si ? si->frames : 108;
}

// ---- the player's face ----

void oCharacterChosen::onCreate() {
  World& w = world();
  const std::string& s = w.screenName();
  // The picture screen keeps the way back it was opened with.
  if (s != "rPhoto") gs(w).goback = 0;
  scale = s == "rPhotoMenu" ? 1.5 : (s == "room0" || s == "room0_Multi") ? 1 : 0.7;
}

void oCharacterChosen::onGlobalRelease() {
  World& w = world();
  GameState& g = gs(w);
  if (g.pause1) return;
  // The hit area is a fixed 120 by 120 units around the centre, whatever scale the face is drawn
  // at.
  if (std::fabs(w.mouseX() - x) > 60 || std::fabs(w.mouseY() - y) > 60) return;
  const std::string& s = w.screenName();
  if (s == "rPhoto") {
    w.gotoScreen("rPhoto");  // starts over with three new faces, the way back unchanged
    return;
  } else if (s == "rPhotoMenu") {
    g.photo_clicked = 1;
    IniStore& ini = *w.services().ini;
    ini.open("save.ini");
    ini.writeReal("Photo", "click", 1);
    ini.close();
    w.gotoScreen("rPhoto");
  }
  g.goback = w.screenNo();
}

void oCharacterChosen::onDraw(Canvas& c) {
  draw_face(c, world(), gs(world()).myPhoto, x, y, scale);
}

// ---- the picture screen ----

void obj_savePhoto::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  Button::onCreate();
  txt = "SAVE";
  labelPreset = 30;
  w.random().reseed();
  active = false;
  g.DispChar.clear();
  // The list must be full before timer 0 fires, because each display reads its face from it on
  // creation.
  for (int f = 0; f < face_count(w); ++f) g.DispChar.emplace_back(f);
  w.random().shuffle(g.DispChar);
  setTimer(0, 1);
}

void obj_savePhoto::onTimer(int n) {
  World& w = world();
  if (n == 0) {
    // Counted before the new display exists, so k runs 0, 1, 2 and the faces stand at -200, 0 and
    // +200 from the middle.
    int k = w.count<oCharacterDisplay>();
    w.create<oCharacterDisplay>(mid_x(w) + (k - 1) * 200.0, mid_y(w));
    if (k + 1 < 3) setTimer(0, 1);
  } else if (n == 1) {
    w.gotoScreen("rPhotoMenu");
  }
}

void obj_savePhoto::onClick() {
  // saving_ ignores further presses while timer 1 runs down to the screen change.
  if (!active || saving_) return;
  saving_ = true;
  World& w = world();
  IniStore& ini = *w.services().ini;
  ini.open("save.ini");
  ini.writeReal("Face", "Face", gs(w).myPhoto);
  ini.close();
  setTimer(1, 5);
}

void obj_savePhoto::onKeyPress(int k) {
  // Escape leads back as the back button and the back key do.
  if (k != key::Escape) return;
  if (oBacktoMenu* back = world().find<oBacktoMenu>()) back->onClick();
}

void obj_savePhoto::onDraw(Canvas& c) {
  World& w = world();
  DRAW_40(c);
  draw_text_outline(c, mid_x(w), mid_y(w) - 300, "Choose A Display Picture", col::orange,
                    col::black, 1);
  // Button::onDraw reads alpha, so it is dimmed just for that call and then put back.
  double a = alpha;
  alpha = active ? 1 : 0.45;
  Button::onDraw(c);
  alpha = a;
}

void oCharacterDisplay::onCreate() {
  World& w = world();
  GameState& g = gs(w);
  sprite = w.sprites().find("sUniqFaces");
  num = w.count<oCharacterDisplay>();
  // The count grows with each display, so the three read different entries of a list without
  // duplicates.
  face = size_t(num) < g.DispChar.size() ? g.DispChar[size_t(num)].num() : 0;
  picked = false;
  scale = 1.5;
  xscale = yscale = scale;
}

void oCharacterDisplay::onStep() {
  // Closes a tenth of the gap each step: a face picked at 1.5 goes to 1.525 first, then ever
  // slower towards 1.75.
  scale += ((picked ? 1.75 : 1.5) - scale) * 0.1;
  xscale = yscale = scale;
}

// MORE sets timer 0 on all displays together; with 108 faces, 106 becomes 2, and equal steps keep
// the three different.
void oCharacterDisplay::onTimer(int n) {
  World& w = world();
  if (n == 0) {
    // MORE. Counted round the set, so the stored number always names a face the service takes.
    face = std::fmod(face + 4, double(face_count(w)));
    picked = false;
    scale = 2;
  } else if (n == 1) {
    GameState& g = gs(w);
    g.myPhoto = face;
    IniStore& ini = *w.services().ini;
    ini.open("save.ini");
    ini.writeReal("Photo", "Photo", g.myPhoto);
    ini.close();
  }
}

void oCharacterDisplay::onPress() {
  World& w = world();
  // Clearing every display first leaves this one as the single pick.
  for (oCharacterDisplay* d : w.all<oCharacterDisplay>()) d->picked = false;
  picked = true;
  if (auto* save = w.find<obj_savePhoto>()) save->active = true;
  scale = 1.5;
  setTimer(1, 1);
}

void oCharacterDisplay::onKeyPress(int k) {
  if (k == 'R') world().restart();
}

void oCharacterDisplay::onDraw(Canvas& c) {
  // The outline is the face's silhouette, a disc, four times shifted.
  double r = 50 * scale, d = 2 * scale;
  c.setColor(picked ? col::white : col::black);
  c.setAlpha(1);
  c.fillCircle(x - d, y, r);
  c.fillCircle(x + d, y, r);
  c.fillCircle(x, y - d, r);
  c.fillCircle(x, y + d, r);
  draw_face(c, world(), face, x, y, scale);
}

}  // namespace tz
