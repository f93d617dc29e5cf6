/*
 * Plays the picture screen and the welcome screen through a headless game and checks the game
 * state, the stored files and what is drawn. The picture screen offers three faces; a pick is
 * stored under Photo at once, and SAVE adds the Face key and leads to the welcome screen. The
 * welcome screen shows the name and face, opens the name or picture screen on a tap, and gives the
 * daily bonus when entered. Because the way back depends on where the player came from, some tests
 * boot the game and others enter a screen directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "online/Version.h"
#include "profile/Photo.h"
#include "shell/Menu.h"
#include "tests/profile/Profile.h"

using namespace tz;
using tz::test::ProfileScenario;

namespace {

// A set drops repeats, so a size of 3 means that all three faces differ.
std::set<double> faces(ProfileScenario& s) {
  std::set<double> out;
  for (auto* d : s.w().all<oCharacterDisplay>()) out.insert(d->face);
  return out;
}

// The face frame drawn at a point, or -1.
int face_drawn_at(RecordingCanvas& c, World& w, double x, double y, double* scale = nullptr) {
  // Positions are compared exactly and the first match in drawing order wins. The scale is written
  // only on a match, so the caller's value stays when nothing is found.
  SpriteId faceSet = w.sprites().find("sUniqFaces");
  for (auto& it : c.items)
    if (it.op == RecordingCanvas::Op::Sprite && it.sprite == faceSet && it.x == x && it.y == y) {
      if (scale) *scale = it.xscale;
      return it.frame;
    }
  return -1;
}

}  // namespace

TEST(PictureScreen, ThreeDifferentFacesAndMoreKeepsThemDifferent) {
  ProfileScenario s;
  s.enter("rPhoto");
  s.step(3);
  auto displays = s.w().all<oCharacterDisplay>();
  ASSERT_EQ(displays.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(displays[size_t(k)]->num, k + 1);
    EXPECT_EQ(displays[size_t(k)]->x, 312 + 200 * k);
    // The displays count from 1, so their faces are in slots 1 to 3 of DispChar.
    EXPECT_EQ(displays[size_t(k)]->face, s.g().DispChar[size_t(k + 1)].num());
  }
  EXPECT_EQ(faces(s).size(), 3u);
  // Each tap adds 4 to every face, and 40 taps add 160, so each passes 108 and wraps at least
  // once: 106 becomes 110 and then 2. Equal steps keep the three apart.
  for (int more = 0; more < 40; ++more) {
    std::set<double> before = faces(s);
    s.tapOn<obj_clear>();
    s.step();  // the faces turn on the frame after the tap
    std::set<double> after = faces(s);
    ASSERT_EQ(after.size(), 3u);
    for (double f : before) EXPECT_TRUE(after.count(std::fmod(f + 4, 108))) << f;
    for (double f : after) EXPECT_LT(f, 108) << "every face number is one the service accepts";
  }
  EXPECT_TRUE(s.drawn().hasText("Choose A Display Picture"));
}

TEST(PictureScreen, APickIsStoredAtOnceAndSaveOnlyConfirms) {
  ProfileScenario s;
  s.enter("rPhoto");
  s.step(3);
  // SAVE before a pick does nothing.
  s.tapOn<obj_savePhoto>();
  s.step(10);
  EXPECT_EQ(s.w().screenName(), "rPhoto");
  EXPECT_FALSE(s.ini.has("save.ini", "Face", "Face"));

  auto* middle = s.w().all<oCharacterDisplay>()[1];
  // Only pressed, not released: the pick counts from the press.
  s.press(middle->x, middle->y);
  s.step();
  EXPECT_TRUE(middle->picked);
  EXPECT_EQ(s.g().myPhoto, middle->face);
  EXPECT_EQ(s.stored("save.ini", "Photo", "Photo"), middle->face);
  EXPECT_TRUE(s.find<obj_savePhoto>()->active);
  s.step(30);
  // The face grows over several frames, so it gets 30 of them and a small tolerance.
  EXPECT_NEAR(middle->scale, 1.75, 0.01) << "the picked face grows";

  // A second pick moves the mark.
  auto* left = s.w().all<oCharacterDisplay>()[0];
  s.tap(left->x, left->y);
  EXPECT_TRUE(left->picked);
  EXPECT_FALSE(middle->picked);
  EXPECT_EQ(s.g().myPhoto, left->face);

  s.tapOn<obj_savePhoto>();
  // The Face key is written by SAVE only; the pick itself wrote the Photo key.
  EXPECT_EQ(s.stored("save.ini", "Face", "Face"), left->face);
  EXPECT_TRUE(s.stepUntilScreen("rPhotoMenu", 6));
}

TEST(PictureScreen, LeavingWithoutSaveKeepsThePick) {
  ProfileScenario s;
  s.enter("rPhoto");
  s.step(3);
  auto* d = s.w().all<oCharacterDisplay>()[2];
  double face = d->face;
  s.tap(d->x, d->y);
  // Goes to another screen without SAVE, so only what the pick stored can remain.
  s.enter("menu");
  EXPECT_EQ(s.g().myPhoto, face);
  EXPECT_EQ(s.stored("save.ini", "Photo", "Photo"), face);
}

TEST(PictureScreen, TheBackButtonLeadsToTheWayBack) {
  ProfileScenario s;
  s.enter("rPhoto");
  EXPECT_EQ(s.g().goback, 0) << "the face sets it to the first screen";
  // Has to be set after entering, because entering the picture screen puts it back to 0.
  s.g().goback = s.w().screenIndex("rPhotoMenu");
  s.tapOn<oBacktoMenu>();
  EXPECT_EQ(s.w().screenName(), "rPhotoMenu");
}

TEST(PictureScreen, TheOwnFaceOffersThreeNewFaces) {
  ProfileScenario s;
  s.enter("rPhoto");
  s.step(3);
  std::set<double> first = faces(s);
  auto* me = s.find<oCharacterChosen>();
  EXPECT_EQ(me->scale, 0.7);
  // The square reaches 60 to each side of the centre, so 55 away on both axes is still a hit near
  // the corner.
  s.tap(me->x + 55, me->y - 55);  // within the square of 120
  s.step(3);
  EXPECT_EQ(s.w().screenName(), "rPhoto");
  EXPECT_EQ(s.count<oCharacterDisplay>(), 3);
  // One changed face is enough to make the sets differ.
  EXPECT_NE(faces(s), first);
}

// Escape, the back key and the back button all lead back to where the picture screen was
// opened from, also after the own face offered new faces; none ends the game. R restarts.
TEST(PictureScreen, EveryWayBackLeadsWhereThePlayerCameFrom) {
  enum How { Escape, BackKey, Button };
  struct Case {
    How how;
    bool newFacesFirst;
  };
  for (const Case& c : {Case{Escape, false}, Case{BackKey, false}, Case{Button, false},
                        Case{Escape, true}, Case{BackKey, true}}) {
    SCOPED_TRACE(std::to_string(int(c.how)) + (c.newFacesFirst ? " after new faces" : ""));
    ProfileScenario s;
    // Booting and tapping the face takes the player's real route, which sets the way back.
    // Entering rPhoto directly would leave it at the first screen.
    s.boot();
    ASSERT_EQ(s.w().screenName(), "rPhotoMenu");
    auto* me = s.find<oCharacterChosen>();
    s.tap(me->x, me->y);
    s.step(3);
    ASSERT_EQ(s.w().screenName(), "rPhoto");
    if (c.newFacesFirst) {
      // The face tapped before belonged to the welcome screen, so this screen's own one has to be
      // looked up.
      me = s.find<oCharacterChosen>();
      s.tap(me->x, me->y);
      s.step(3);
      ASSERT_EQ(s.w().screenName(), "rPhoto");
    }
    if (c.how == Escape) s.key(key::Escape);
    if (c.how == BackKey) s.key(key::Back);
    if (c.how == Button) s.tapOn<oBacktoMenu>();
    s.step(3);
    // Checked apart from the screen's name, since a key that ends the game need not change the
    // screen.
    EXPECT_FALSE(s.w().ended());
    EXPECT_EQ(s.w().screenName(), "rPhotoMenu");
  }
  ProfileScenario s;
  s.enter("rPhoto");
  s.step(3);
  s.key('R');
  EXPECT_FALSE(s.w().ended());
  EXPECT_EQ(s.w().screenName(), "boot");
}

TEST(WelcomeScreen, AFirstStartFaceIsDrawnByItsWholePartAndSentWithTwoDecimals) {
  ProfileScenario s;
  s.boot();
  ASSERT_EQ(s.w().screenName(), "rPhotoMenu");
  // The fraction matters twice: the frame drawn is 37, while the address sent carries 37.12.
  s.g().myPhoto = 37.1234;
  double scale = 0;
  EXPECT_EQ(face_drawn_at(s.drawn(), s.w(), 512, 396, &scale), 37);
  EXPECT_EQ(scale, 1.5);
  s.tapOn<oButton_Continue>();
  ASSERT_EQ(s.w().screenName(), "rYesterdayScore");
  ASSERT_FALSE(s.http.urls.empty());
  // The closing "&" pins the end of the number, so 37.1234 would not match.
  EXPECT_NE(s.http.urls.back().find("&photo=37.12&"), std::string::npos) << s.http.urls.back();
}

TEST(WelcomeScreen, NameAndHints) {
  struct Case {
    std::string name;
    double clicked;
    std::string shown;
    bool nameHint, photoHint;
  };
  // The two hints are independent: a click on the photo removes only the photo hint, and a stored
  // name only the name hint.
  const Case cases[] = {
      {"", 0, "GUEST", true, true},
      {"", 1, "GUEST", true, false},
      {"ANNA------ABCD1234", 0, "ANNA", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    ProfileScenario s;
    s.g().name = c.name;
    s.g().photo_clicked = c.clicked;
    s.enter("rPhotoMenu");
    RecordingCanvas& seen = s.drawn();
    EXPECT_TRUE(seen.hasText("Welcome"));
    EXPECT_TRUE(seen.hasText(c.shown));
    EXPECT_EQ(s.g().myName, c.shown);
    EXPECT_EQ(seen.hasText("Click on Name To Change it"), c.nameHint);
    EXPECT_EQ(seen.hasText("Click on Photo To Change it"), c.photoHint);
    // A tap high on the centre line opens the name screen, only for a guest.
    s.tap(560, 230);
    // The point is 48 right of the centre line, inside the tap area, so only the stored name can
    // keep the screen from opening.
    EXPECT_EQ(s.w().screenName(), c.name.empty() ? "rEnterName" : "rPhotoMenu");
  }
}

TEST(WelcomeScreen, TheNameTapNeedsTheCentreLineAndTheHeight) {
  // The points close in on the limits. Sideways, 100 from the centre line at 512 opens the screen
  // and 103 does not; in height, 300 opens it and 310 does not. The last point shows that far
  // higher up still counts.
  for (auto [x, y, opens] : {std::tuple{512.0, 300.0, true}, std::tuple{615.0, 230.0, false},
                             std::tuple{512.0, 310.0, false}, std::tuple{412.0, 100.0, true}}) {
    ProfileScenario s;
    s.enter("rPhotoMenu");
    s.step();
    s.tap(x, y);
    EXPECT_EQ(s.w().screenName() == "rEnterName", opens) << x << "," << y;
  }
}

TEST(WelcomeScreen, TheFirstTapOnTheFaceIsRemembered) {
  ProfileScenario s;
  s.enter("rPhotoMenu");
  s.tapOn<oCharacterChosen>();
  EXPECT_EQ(s.w().screenName(), "rPhoto");
  EXPECT_EQ(s.g().photo_clicked, 1);
  EXPECT_EQ(s.stored("save.ini", "Photo", "click"), 1);
  // Entering the screen afresh shows that the hint stays away on later visits too.
  s.enter("rPhotoMenu");
  EXPECT_FALSE(s.drawn().hasText("Click on Photo To Change it"));
}

TEST(WelcomeScreen, WelcomeBonusAndNewDay) {
  struct Case {
    const char* what;
    double today, score, pre_utime;
    double todayAfter, scoreAfter;
    bool stampWritten;
  };
  // With no score today, the bonus of 5 goes to both numbers: 0 becomes 5 and 100 becomes 105. On
  // a new day, today's 40 is dropped and restarts at 5, but the total stays at 100. The stamp is
  // written only when the stored day differs from the current one.
  const Case cases[] = {
      {"no score today: the bonus", 0, 100, 20270101, 5, 105, false},
      {"same day: nothing", 40, 100, 20270101, 40, 100, false},
      {"new day: today restarts, the total stays", 40, 100, 20261231, 5, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileScenario s;
    GameState& g = s.g();
    // Set before entering, because the screen works out the bonus from these values as it starts.
    g.todayScore = c.today;
    g.score = c.score;
    g.utime = 20270101;
    g.pre_utime = c.pre_utime;
    s.enter("rPhotoMenu");
    s.step(2);
    EXPECT_EQ(g.todayScore, c.todayAfter);
    EXPECT_EQ(g.score, c.scoreAfter);
    EXPECT_EQ(g.pre_utime, 20270101);
    // The stored scores are checked only where a change is expected; in the same-day case nothing
    // needs to be written.
    if (c.todayAfter != c.today) {
      EXPECT_EQ(s.stored("records.ini", "Records", "todayScore"), c.todayAfter);
      EXPECT_EQ(s.stored("records.ini", "Records", "scores"), c.scoreAfter);
    }
    EXPECT_EQ(s.ini.has("MyTime.ini", "MyUTCTime", "Utime"), c.stampWritten);
    if (c.stampWritten) {
      EXPECT_EQ(s.ini.get("MyTime.ini", "MyUTCTime", "Utime"), "20270101");
    }
  }
}
