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
// TholaGiven and TholaTaken.
inline constexpr const char* kDayDealFile = "daydeal.ini";

// "Deal of the Day" on the menu: pays and opens the table as Play does, with the day's seed.
class oButton_DayDeal : public Button {
 public:
  TZ_ENTITY(oButton_DayDeal)
  void onCreate() override;
  void onClick() override;
};

// On the result screen after the day's deal: the date and the seed under the result.
class oDayDealResult : public Entity {
 public:
  TZ_ENTITY(oDayDealResult)
  void onDraw(Canvas& c) override;
};

}  // namespace tz
