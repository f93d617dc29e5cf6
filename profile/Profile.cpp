/*
 * Takes stored names apart, builds their padding and pins, and finds the screen's centre.
 */
#include "profile/Profile.h"

namespace tz {

std::string display_name(const std::string& stored) {
  std::string out;
  for (char ch : stored.substr(0, kDisplayLen))
    if (ch != '-') out += ch;
  return out;
}

std::string pad_display(std::string letters) {
  // "ANNA" gets six dashes; text already at ten or more letters passes unchanged.
  if (letters.size() < kDisplayLen) letters.append(kDisplayLen - letters.size(), '-');
  return letters;
}

std::string draw_pin(Random& r) {
  std::string pin;
  for (size_t k = 0; k < kPinLen; ++k) pin += kPinSymbols[r.below(32)];
  return pin;
}

double mid_x(World& w) { return w.screen().width / 2; }
double mid_y(World& w) { return w.screen().height / 2; }

}  // namespace tz
