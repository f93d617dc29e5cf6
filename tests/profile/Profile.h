#pragma once
// The headless game and the verbs of the profile screens.
#include <cmath>
#include <string>

#include "profile/Keyboard.h"
#include "tests/support/Scenario.h"

namespace tz::test {

struct ProfileScenario : Scenario {
  // Types on the on-screen keyboard by tapping its keys.
  void type(const std::string& letters) {
    for (char ch : letters)
      for (obj_button* k : world->all<obj_button>())
        if (k->letter == ch) {
          tap(k->x, k->y);
          break;
        }
  }
  // A stored number, whichever way the store wrote it; NaN when absent.
  double stored(const std::string& file, const std::string& section, const std::string& key) {
    double v = 0;
    if (!ini.has(file, section, key) || !parse_number(ini.get(file, section, key), v)) return NAN;
    return v;
  }
  std::string save(const std::string& section, const std::string& key) {
    return ini.get("save.ini", section, key);
  }
  // Steps until the screen is `name`, at most `frames` frames; true when it got there.
  bool stepUntilScreen(const std::string& name, int frames) {
    for (int i = 0; i < frames && world->screenName() != name; ++i) step();
    return world->screenName() == name;
  }
};

}  // namespace tz::test
