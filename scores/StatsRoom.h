#pragma once
#include <string>
#include <vector>

#include "scores/Stats.h"
#include "shell/Button.h"

namespace tz {

// The Record screen's way to the statistics page; the right arrow key goes there too.
class oButton_Stats : public Button {
 public:
  TZ_ENTITY(oButton_Stats)
  void onCreate() override;
  void onClick() override;
  void onKeyRelease(int k) override;
};

// The counts of the statistics page, read once when it opens.
class oStatsBoard : public Entity {
 public:
  TZ_ENTITY(oStatsBoard)
  void onCreate() override;
  void onDraw(Canvas& c) override;
  void onKeyRelease(int k) override;
  PlayStats stats;
};

// The daily score of the last kChartDays days as bars over a date axis, today's on the right.
class oScoreChart : public Entity {
 public:
  TZ_ENTITY(oScoreChart)
  void onCreate() override;
  void onDraw(Canvas& c) override;
  std::vector<DayScore> days;
  // The plot's box in screen units: bars stand on `bottom`, the scale's top is `top`.
  double left = 170, right = 900, top = 500, bottom = 700;
};

// "2027-01-02" as the chart and the page show a date: "2 Jan".
std::string short_date(const std::string& iso);

}  // namespace tz
