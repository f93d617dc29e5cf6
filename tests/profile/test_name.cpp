/*
 * Plays the name screen through a headless game: taps and keys go in, and the tests read the
 * shared game state, the stored save.ini and the drawn text. Typed letters gather in newName; SAVE
 * turns them into an 18-character name with a fresh pin, stores it and moves on to the picture
 * screen. Skipping goes through a warning board that pauses part of the screen. The later tests
 * cover the physical keyboard, where Backspace deletes text first and acts as the back key only
 * when there is none.
 */
#include <gtest/gtest.h>

#include <set>

#include "profile/EnterName.h"
#include "profile/Profile.h"
#include "tests/profile/Profile.h"

using namespace tz;
using tz::test::ProfileScenario;

namespace {

// Nine digits and 23 letters make 32 symbols; 0, I, O and Q are left out.
const std::string kAllowed = "123456789ABCDEFGHJKLMNPRSTUVWXYZ";

// An empty pin holds no wrong symbol, so the length test is what refuses it.
bool pin_ok(const std::string& pin) {
  return pin.size() == 8 && pin.find_first_not_of(kAllowed) == std::string::npos;
}

}  // namespace

TEST(NameScreen, KeyboardLayout) {
  ProfileScenario s;
  // Text left from an earlier keyboard, which entering the screen has to clear.
  s.g().newName = "LEFTOVER";
  s.enter("rEnterName");
  auto keys = s.w().all<obj_button>();
  ASSERT_EQ(keys.size(), 26u);
  EXPECT_EQ(s.g().newName, "") << "opening a keyboard starts from an empty text";
  std::set<char> letters;
  for (auto* k : keys) letters.insert(k->letter);
  EXPECT_EQ(letters.size(), 26u);
  // A missing key gives (0, 0), which is none of the expected places, so it fails the comparison.
  auto at = [&](char ch) {
    for (auto* k : keys)
      if (k->letter == ch) return std::pair{k->x, k->y};
    return std::pair{0.0, 0.0};
  };
  // Rows centred on the middle (512, 416), 78 apart, 80 above and below.
  EXPECT_EQ(at('Q'), std::pair(512 - 4.5 * 78, 336.0));
  // Ten keys have nine gaps, so the row's ends lie 4.5 × 78 = 351 from the middle: Q at 161 and P
  // at 863. Nine keys put the fifth, G, on the middle itself, and seven put Z and M 234 away.
  EXPECT_EQ(at('P'), std::pair(512 + 4.5 * 78, 336.0));
  EXPECT_EQ(at('G'), std::pair(512.0, 416.0));
  EXPECT_EQ(at('Z'), std::pair(512 - 3 * 78.0, 496.0));
  EXPECT_EQ(at('M'), std::pair(512 + 3 * 78.0, 496.0));
  EXPECT_TRUE(s.drawn().hasText("----------"));
}

TEST(NameScreen, SavingTheTypedName) {
  struct Case {
    const char* what;
    std::string typed;
    bool clearFirst;
    std::string display;  // "" : SAVE does nothing
  };
  const Case cases[] = {
      {"no key pressed", "", false, ""},
      {"typed then cleared", "ABC", true, ""},
      {"four letters", "ABCD", false, "ABCD"},
      {"exactly ten", "QWERTYUIOP", false, "QWERTYUIOP"},
      {"an eleventh is dropped", "QWERTYUIOPA", false, "QWERTYUIOP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileScenario s;
    s.enter("rEnterName");
    s.type(c.typed);
    if (c.clearFirst) {
      s.tapOn<obj_clear>();
      EXPECT_EQ(s.g().newName, "");
    }
    // SAVE is active exactly when there is text to save.
    EXPECT_EQ(s.find<obj_saveName>()->active, !c.display.empty());
    s.tapOn<obj_saveName>();
    // Leaving may take some frames. When SAVE must do nothing, all 30 pass and the screen is still
    // the same.
    bool left = s.stepUntilScreen("rPhoto", 30);
    if (c.display.empty()) {
      EXPECT_FALSE(left);
      EXPECT_EQ(s.g().name, "");
      EXPECT_FALSE(s.ini.has("save.ini", "Name", "Name"));
      continue;
    }
    ASSERT_TRUE(left);
    const std::string& name = s.g().name;
    ASSERT_EQ(name.size(), 18u);
    // Ten places filled up with dashes, then the eight of the pin: "ABCD" gives "ABCD------" and
    // the pin. A name of ten letters has no dash, so display_name cannot rely on finding one.
    EXPECT_EQ(name.substr(0, 10), c.display + std::string(10 - c.display.size(), '-'));
    EXPECT_EQ(name.substr(10), s.g().pin);
    EXPECT_TRUE(pin_ok(s.g().pin)) << s.g().pin;
    EXPECT_EQ(display_name(name), c.display);
    EXPECT_EQ(s.save("Name", "Name"), name);
    EXPECT_EQ(s.save("Name", "Pin"), s.g().pin);
    EXPECT_EQ(s.save("Name", "MyName"), c.display);
    EXPECT_EQ(s.save("Skip", "Skip"), "0");
    EXPECT_EQ(s.g().goback, s.w().screenIndex("rEnterName"))
        << "the picture screen leads back to the name screen";
  }
}

TEST(NameScreen, PinsUseAllThirtyTwoSymbolsAndNeverTheConfusingFour) {
  Random r(true, 77);
  std::set<char> seen;
  // 2000 pins hold 16000 symbols, about 500 of each if drawn evenly, so a symbol that never
  // appears is no accident.
  for (int k = 0; k < 2000; ++k) {
    std::string pin = draw_pin(r);
    ASSERT_TRUE(pin_ok(pin)) << pin;
    seen.insert(pin.begin(), pin.end());
  }
  EXPECT_EQ(seen.size(), 32u);
  for (char bad : std::string("0IOQ")) EXPECT_FALSE(seen.count(bad)) << bad;
}

TEST(NameScreen, AStoredNameIsNeverTypedAgain) {
  ProfileScenario s;
  s.g().name = "ANNA------ABCD1234";
  s.enter("rEnterName");
  EXPECT_EQ(s.count<obj_Keyboard>(), 0);
  // The screen builds no keyboard for a stored name and passes on by itself within one frame.
  s.step();
  EXPECT_EQ(s.w().screenName(), "rPhotoMenu");
}

TEST(NameScreen, TheWarningBlocksSkipAndClearButNotLettersAndSave) {
  ProfileScenario s;
  s.enter("rEnterName");
  s.type("AB");
  auto* board = s.find<oBoard_SkipName>();
  ASSERT_NE(board, nullptr);
  EXPECT_LT(board->y, 0) << "the board waits above the screen";
  s.tapOn<oSkipName>();
  EXPECT_EQ(board->y, 416);
  EXPECT_TRUE(s.g().pause1);
  RecordingCanvas& seen = s.drawn();
  for (const char* t :
       {"Warning!", "No Name", "No Online Rank", "With Display Name", "Compete with friends"})
    EXPECT_TRUE(seen.hasText(t)) << t;

  // The warning sets pause1, which CLEAR obeys while the letters and SAVE do not.
  s.tapOn<obj_clear>();
  EXPECT_EQ(s.g().newName, "AB") << "CLEAR is blocked";
  s.type("C");
  EXPECT_EQ(s.g().newName, "ABC") << "letters still type";

  // The close button puts it away; SKIP and CLEAR work again.
  s.tapOn<name_screen::o_exitTake>();
  // The board is moved off the screen, not destroyed, so the pointer stays valid and SKIP can
  // bring it down again.
  EXPECT_EQ(board->y, -500);
  EXPECT_FALSE(s.g().pause1);
  s.tapOn<obj_clear>();
  EXPECT_EQ(s.g().newName, "");

  s.type("ABC");
  s.tapOn<oSkipName>();
  s.tapOn<obj_saveName>();
  EXPECT_TRUE(s.stepUntilScreen("rPhoto", 30)) << "SAVE works behind the warning";
  EXPECT_EQ(s.g().name.substr(0, 10), "ABC-------");
  // pause1 lives in the game state and outlasts the screen, so leaving by SAVE has to reset it.
  EXPECT_FALSE(s.g().pause1) << "the next screen is not left paused";
}

TEST(NameScreen, SkippingLeavesForYourScoresWithoutAName) {
  ProfileScenario s;
  s.enter("rEnterName");
  EXPECT_EQ(s.g().skipName, 0) << "the name screen reads its own skip key, default false";
  // The first button only brings up the warning; the second one confirms and leaves.
  s.tapOn<oSkipName>();
  s.tapOn<oSkipName2>();
  EXPECT_EQ(s.w().screenName(), "rYesterdayScore");
  EXPECT_EQ(s.g().skipName, 1);
  EXPECT_EQ(s.save("Name", "skip"), "1");
  EXPECT_FALSE(s.g().pause1);
  EXPECT_EQ(s.g().name, "");
}

// The physical keyboard types as the keys do; Backspace is the back key only once nothing is
// typed, so a slip of one letter never leaves the screen.
TEST(NameScreen, ThePhysicalKeyboardTypesDeletesAndSaves) {
  ProfileScenario s;
  s.enter("rEnterName");
  for (int k : {'A', 'S', 'H', 'A'}) s.key(k);
  EXPECT_EQ(s.g().newName, "ASHA");
  EXPECT_TRUE(s.find<obj_saveName>()->active);
  s.key(key::Back);
  s.step(5);
  EXPECT_EQ(s.g().newName, "ASH");
  ASSERT_EQ(s.w().screenName(), "rEnterName") << "Backspace on typed text is no back key";
  // The press and the release of one Backspace arrive in different frames.
  s.w().pushInput({InputType::KeyDown, 0, 0, key::Back});
  s.step();
  // The press has already deleted the H. The release must neither delete a second letter nor count
  // as the back key.
  s.keyUp(key::Back);
  EXPECT_EQ(s.g().newName, "AS");
  EXPECT_EQ(s.w().screenName(), "rEnterName");
  s.key(key::Enter);
  ASSERT_TRUE(s.stepUntilScreen("rPhoto", 30));
  EXPECT_EQ(display_name(s.g().name), "AS");
}

// Whatever answers the back key on a keyboard screen (the search and lobby screens have one).
struct BackListener : Entity {
  TZ_ENTITY(BackListener)
  void onKeyRelease(int k) override { backs += k == key::Back; }
  // Counts releases of the back key that reach the other entities on the screen.
  int backs = 0;
};

TEST(NameScreen, BackspaceEmptiesTheTextThenPassesAsTheBackKey) {
  ProfileScenario s;
  s.enter("rEnterName");
  auto* back = s.w().create<BackListener>(0, 0);
  s.key('Q');
  s.key(key::Back);
  EXPECT_EQ(s.g().newName, "");
  // This Backspace emptied the text, so it is used up although nothing is left by the time it is
  // released. Only the next one reaches the listener.
  EXPECT_EQ(back->backs, 0);
  EXPECT_FALSE(s.find<obj_saveName>()->active) << "nothing left to save";
  s.key(key::Enter);
  s.step(5);
  EXPECT_EQ(s.w().screenName(), "rEnterName") << "Enter with nothing typed saves nothing";
  s.key(key::Back);
  EXPECT_EQ(back->backs, 1);
}
