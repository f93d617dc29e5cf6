/*
 * Writes each card's p as a digit at the index of its CardId, and tests strings for that form.
 */
#include "table/SeatMap.h"

#include <algorithm>

#include "table/controller.h"

namespace tz {

std::string seat_map(const controller& table) {
  // Starting from zeros, a card that is missing or has p outside 0 to 5 reads as 0.
  std::string map(kSeatMapLength, '0');
  for (int c = 0; c < kCards; ++c)
    if (const Card* card = table.card(CardId(c)); card && card->p >= 0 && card->p <= 5)
      map[size_t(c)] = char('0' + card->p);
  return map;
}

bool is_seat_map(const std::string& map) {
  return map.size() == kSeatMapLength &&
         std::all_of(map.begin(), map.end(), [](char d) { return d >= '0' && d <= '5'; });
}

bool is_dealt_map(const std::string& map) {
  return is_seat_map(map) &&
         std::any_of(map.begin(), map.end(), [](char d) { return d >= '1' && d <= '4'; });
}

}  // namespace tz
