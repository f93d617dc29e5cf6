#pragma once
#include <string>

#include "engine/Services.h"
#include "engine/World.h"

namespace tz {

// A stored name is the display name padded with "-" to 10 characters, then the pin.
inline constexpr size_t kDisplayLen = 10, kPinLen = 8;
// No 0, I, O or Q: a pin is read off a screen and typed again, and those four get mixed up.
inline constexpr const char kPinSymbols[] = "123456789ABCDEFGHJKLMNPRSTUVWXYZ";
static_assert(sizeof(kPinSymbols) - 1 == 32);

// Characters 1 to 10 of a stored name, every "-" left out.
std::string display_name(const std::string& stored);
// Pads typed letters with "-" up to the display length.
std::string pad_display(std::string letters);
// Eight symbols, each drawn on its own from the 32.
std::string draw_pin(Random& r);

// The screen's centre, where the boards of the profile screens stand.
double mid_x(World& w);
double mid_y(World& w);

}  // namespace tz
