// The settings screen: each row changes its own choice, stores it in settings.ini at once, and
// the boot reads it back.
#include <gtest/gtest.h>

#include "engine/Audio.h"
#include "shell/About.h"
#include "shell/Menu.h"
#include "shell/SettingsRoom.h"
#include "tests/support/Scenario.h"

namespace tz::test {
namespace {

// Gives the row of this kind on the current screen, or null when there is none, so tests check it
// before they tap.
oSettingRow* row(Scenario& s, oSettingRow::Kind k) {
  for (oSettingRow* r : s.w().all<oSettingRow>())
    if (r->kind == k) return r;
  return nullptr;
}

// The options as one comparable line.
std::string options_line(const TableOptions& o) {
  // Four-colour cards alone, at normal speed, read -4-Normal; comparing the whole line shows a
  // change in any other option too.
  return std::string(o.keys ? "K" : "-") + (o.fourColour ? "4" : "-") + (o.largeCards ? "L" : "-") +
         speed_name(o.speed);
}

TEST(Settings, TheCogOnTheMenuOpensTheScreenAndBackLeavesIt) {
  Scenario s;
  s.enter("menu");
  s.step();
  s.tapOn<oButton_Settings>();
  s.step();
  ASSERT_EQ(s.w().screenName(), "rSettings");
  EXPECT_EQ(s.count<oSettingRow>(), 5);
  s.tapOn<oBacktoMenu>();
  s.step();
  EXPECT_EQ(s.w().screenName(), "menu");
}

// The About screen says which version this is and under which licence, and both ways back
// (the arrow and the back key) return to the settings, not the menu.
TEST(Settings, AboutShowsTheVersionAndLicenceAndLeadsBackToTheSettings) {
  for (bool by_key : {false, true}) {
    SCOPED_TRACE(by_key ? "back key" : "arrow");
    Scenario s;
    s.enter("rSettings");
    s.step();
    s.tapOn<oButton_About>();
    s.step();
    ASSERT_EQ(s.w().screenName(), "rAbout");
    auto& drawn = s.drawn();
    EXPECT_TRUE(drawn.hasText("Version " + s.g().settings.appVersion));
    bool licence = false;
    for (const auto* t : drawn.texts())
      licence |= t->text.find("GPL-3.0-or-later") != std::string::npos;
    EXPECT_TRUE(licence);
    if (by_key)
      s.key(key::Back);
    else
      s.tapOn<oBacktoMenu>();
    s.step();
    EXPECT_EQ(s.w().screenName(), "rSettings");
  }
}

TEST(Settings, EachRowChangesItsChoiceAloneAndStoresIt) {
  struct Case {
    oSettingRow::Kind kind;
    std::vector<std::string> after;  // the options after each tap
    std::vector<std::string> shown;  // the button's text after each tap
  } cases[] = {
      {oSettingRow::Keys, {"K--Normal", "---Normal"}, {"On", "Off"}},
      {oSettingRow::FourColour, {"-4-Normal", "---Normal"}, {"On", "Off"}},
      {oSettingRow::Large, {"--LNormal", "---Normal"}, {"On", "Off"}},
      {oSettingRow::Speed, {"---Fast", "---Slow", "---Normal"}, {"Fast", "Slow", "Normal"}},
  };
  // Taps add up within one Scenario, so each list ends where it began: a switch goes on and off,
  // and the speed runs Normal, Fast, Slow, Normal.
  for (const auto& tc : cases) {
    Scenario s;
    s.enter("rSettings");
    s.step();
    oSettingRow* r = row(s, tc.kind);
    ASSERT_NE(r, nullptr);
    SCOPED_TRACE(r->label());
    EXPECT_EQ(options_line(s.g().options), "---Normal");
    for (size_t i = 0; i < tc.after.size(); ++i) {
      s.tap(r->x, r->y);
      EXPECT_EQ(options_line(s.g().options), tc.after[i]);
      EXPECT_EQ(r->value(), tc.shown[i]);
      // Stored at once, and read back as it was stored.
      Scenario again;
      // The stored files are all that the second game gets from the first, so a matching line has
      // come through them.
      again.ini = s.ini;
      again.boot();
      EXPECT_EQ(options_line(again.g().options), tc.after[i]);
    }
    // Only settings.ini holds them.
    for (const auto& [file, sections] : s.ini.files)
      if (file != "settings.ini") {
        EXPECT_EQ(sections.count("Table"), 0u) << file;
      }
  }
}

// Each value is judged alone and must match exactly: Keys 2 falls back to off while Fast beside it
// is kept, and both fast and Slow with a stray byte after it give Normal.
TEST(Settings, AFileThatDoesNotReadAsAChoiceGivesTheDefaults) {
  struct Case {
    const char* keys;
    const char* speed;
    std::string want;
  } cases[] = {
      {"1", "Slow", "K--Slow"}, {"2", "Fast", "---Fast"},           {"x", "fast", "---Normal"},
      {"", "", "---Normal"},    {"1e300", "Slow\x01", "---Normal"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.keys);
    Scenario s;
    s.ini.files["settings.ini"]["Table"]["Keys"] = tc.keys;
    s.ini.files["settings.ini"]["Table"]["Speed"] = tc.speed;
    // The file has to be in place before the boot, which is when the options are read.
    s.boot();
    EXPECT_EQ(options_line(s.g().options), tc.want);
  }
}

// One row for the one sound choice: it walks the speaker's steps and says the speaker's words.
TEST(Settings, TheSoundRowIsOneRowThatStepsAsTheSpeakerDoes) {
  Scenario s;
  RecordingAudio audio;
  s.w().lend<Audio>(&audio);
  audio.setVolume(0.8);  // a first start's volume: loud
  s.enter("rSettings");
  s.step();
  int soundRows = 0;
  for (oSettingRow* r : s.w().all<oSettingRow>())
    soundRows += std::string(r->label()).find("Sound") != std::string::npos;
  EXPECT_EQ(soundRows, 1);
  oSettingRow* sound = row(s, oSettingRow::Sound);
  ASSERT_NE(sound, nullptr);
  EXPECT_STREQ(sound->label(), "Sound");
  EXPECT_EQ(sound->value(), "Loud");
  struct Step {
    const char* shown;
    double volume;
    bool muted;
  } steps[] = {
      {"Medium", 0.6, false}, {"Quiet", 0.3, false}, {"Muted", 0.3, true}, {"Loud", 1.0, false}};
  for (const Step& st : steps) {
    s.tap(sound->x, sound->y);
    EXPECT_EQ(sound->value(), st.shown);
    EXPECT_DOUBLE_EQ(audio.volume(), st.volume) << st.shown;
    EXPECT_EQ(audio.muted(), st.muted) << st.shown;
    EXPECT_EQ(s.ini.get("sound.ini", "Sound", "Muted"), st.muted ? "1" : "0");
  }
  EXPECT_EQ(options_line(s.g().options), "---Normal");
  s.w().lend<Audio>(nullptr);
  // Without a sound device the row says so and changes nothing.
  s.step();
  EXPECT_EQ(sound->value(), "No device");
  s.tap(sound->x, sound->y);
  EXPECT_EQ(sound->value(), "No device");
}

}  // namespace
}  // namespace tz::test
