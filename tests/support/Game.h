#pragma once
// Short set-ups for the score and energy tests: a booted game standing on one screen.
#include <cmath>
#include <string>

#include "tests/support/Scenario.h"

namespace tz::test {

// Boots (so the stored state and the board centre are real), then enters `screen`.
inline void start_on(Scenario& s, const std::string& screen) {
  s.boot();
  s.enter(screen);
}

// The last text drawn with exactly this content: the text itself, after its outline copies.
inline const RecordingCanvas::Item* shown(const RecordingCanvas& c, const std::string& text) {
  const RecordingCanvas::Item* last = nullptr;
  for (auto& i : c.items)
    if (i.op == RecordingCanvas::Op::Text && i.text == text) last = &i;
  return last;
}

// A number as stored in an INI file (NaN when absent).
inline double stored(Scenario& s, const std::string& file, const std::string& sec,
                     const std::string& key) {
  if (!s.ini.has(file, sec, key)) return std::nan("");
  double v = 0;
  parse_number(s.ini.get(file, sec, key), v);
  return v;
}

inline DateTime at(int y, int mo, int d, int h, int mi, int sec) {
  return {y, mo, d, h, mi, sec};
}

}  // namespace tz::test
