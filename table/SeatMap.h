#pragma once
#include <string>

namespace tz {

class controller;

// The seat map: 52 digits in the fixed deck order, each the place of that card (0 on the
// table or not dealt, 1 to 4 in that seat's hand, 5 in the waste pile).
inline constexpr size_t kSeatMapLength = 52;

std::string seat_map(const controller& table);
// 52 digits, each 0 to 5.
bool is_seat_map(const std::string& map);
// A seat map with at least one card in a hand: the boot map of 52 "0" is not one.
bool is_dealt_map(const std::string& map);

}  // namespace tz
