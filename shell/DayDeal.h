#pragma once
#include <cstdint>
#include <string>

#include "engine/Services.h"
#include "shell/Button.h"

namespace tz {

// The deal of the day: every player gets the same cards on a UTC day, from a seed made of the
// date alone.
std::string day_deal_date(const DateTime& utc);   // "2025-01-17"
uint64_t day_deal_seed(const std::string& date);  // never 0

// Its small history, daydeal.ini in the data folder: a section a day with Result, Seed,
// TholaGiven and TholaTaken once the deal ended, and Opened (1) from the moment it was paid for,
// so a deal given up still counts as the day's go.
inline constexpr const char* kDayDealFile = "daydeal.ini";

// What the history holds for one day.
struct DayDealDay {
  bool opened = false;
  std::string result;  // the deal's result text ("YOU#are#TAMZEL", "POPY#is#TAMZEL"), "" if none
  bool played() const { return opened || !result.empty(); }
  // In a player's words: "You got away", "You were TAMZEL", "Given up".
  std::string outcome() const;
};
DayDealDay read_day_deal(IniStore& ini, const std::string& date);

// A second go on the same day is refused with this message.
inline constexpr const char* kDayDealPlayed =
    "Today's Deal of the Day#is played.#A new one comes tomorrow.";

// "Deal of the Day" on the menu: pays and opens the table as Play does, with the day's seed,
// once a UTC day. Once played it is dimmed and shows the day's result under it.
class oButton_DayDeal : public Button {
 public:
  TZ_ENTITY(oButton_DayDeal)
  void onCreate() override;
  void onStep() override;
  void onClick() override;
  void onDraw(Canvas& c) override;

 private:
  void readToday();
  std::string date_;  // the UTC day the history was read for
  DayDealDay today_;
};

// The opponents' board says which deal it opens: its heading for the day's deal. False (nothing
// drawn) for an ordinary deal.
bool draw_day_deal_heading(Canvas& c, World& w, double x, double y);

// On the result screen after the day's deal: the date and the seed under the result.
class oDayDealResult : public Entity {
 public:
  TZ_ENTITY(oDayDealResult)
  void onDraw(Canvas& c) override;
};

}  // namespace tz
