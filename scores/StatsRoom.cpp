/*
 * Draws a statistics page in two parts, a two-column table of counts and a bar chart of daily
 * scores, and handles the moves to it and back to the Record screen. The statistics are read when
 * the entities are created, and drawing works only on the copies they keep. The chart takes its
 * numbers from the board if one exists, so both then show the same read, and loads them itself
 * otherwise. The small helpers above the classes turn raw counts into text and pick the chart's
 * scale.
 */
#include "scores/StatsRoom.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/Input.h"
#include "engine/World.h"
#include "shell/Draw.h"
#include "shell/GameState.h"

namespace tz {

namespace {

constexpr Color kBar = Color::hex(0x4FB4FF);
constexpr Color kToday = Color::hex(0xFFC040);
constexpr Color kAxis = col::silver;
constexpr Color kLabel = Color::hex(0xD0D0D0);
constexpr double kRowTop = 190;
constexpr double kRowStep = 34;

// A count with its share of the deals, once there are deals.
std::string with_share(double part, double whole) {
  // Also keeps the division below from a zero `whole`. With deals, 3 of 8 is 37.5 and shows as
  // 38%; since each share is rounded on its own, shares need not add up to 100.
  if (whole <= 0) return fmt_number(part);
  return fmt_number(part) + " (" + fmt_number(std::round(100 * part / whole)) + "%)";
}

std::string per_deal(double total, double deals) {
  // Rounded to two decimals by way of hundredths: 10 over 3 deals becomes 333, then 3.33.
  return deals > 0 ? fmt_number(std::round(100 * total / deals) / 100) : "-";
}

std::string place_name(double place) {
  static const char* const names[] = {"away", "away 1st", "away 2nd", "away 3rd"};
  // The range is tested before the cast, so a place outside 1 to 3, such as the 0 of an unknown
  // one, falls back to plain "away" and never indexes past the table.
  return names[place >= 1 && place <= 3 ? size_t(place) : 0];
}

// The scale's top: the smallest 1, 2 or 5 times a power of ten that holds the highest day.
double scale_top(double highest) {
  // The logarithm below needs a positive number, and the chart divides by this result, so an empty
  // chart still gets a usable scale.
  if (highest <= 0) return 100;
  // For 340 the step is 100; 100 and 200 are too small, so the top becomes 500.
  double step = std::pow(10, std::floor(std::log10(highest)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * step >= highest) return m * step;
  // Reached only if rounding in log10 or pow left the step too small.
  return 10 * step;
}

}  // namespace

std::string short_date(const std::string& iso) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The month and the day of "YYYY-MM-DD".
  int m = 0;
  int d = 0;
  // The length is tested first so that the pointers stay inside the string. Each parse must end
  // exactly behind its two digits, and the month must fit the table. "2027-01-02" gives "2 Jan";
  // text that fails, the empty string included, comes back unchanged.
  if (iso.size() != 10 ||
      std::from_chars(iso.data() + 5, iso.data() + 7, m).ptr != iso.data() + 7 ||
      std::from_chars(iso.data() + 8, iso.data() + 10, d).ptr != iso.data() + 10 || m < 1 || m > 12)
    return iso;
  return std::to_string(d) + " " + months[m - 1];
}

// --- the way there ---

void oButton_Stats::onCreate() {
  txt = "STATISTICS";
  labelPreset = 18;
  Button::onCreate();
  xscale = 0.8;
  yscale = 0.7;
}

void oButton_Stats::onClick() {
  world().gotoScreen("rStatsRoom");
}

void oButton_Stats::onKeyRelease(int k) {
  if (k == key::Right) world().gotoScreen("rStatsRoom");
}

// --- the counts ---

void oStatsBoard::onCreate() {
  stats = load_stats(world());
}

void oStatsBoard::onKeyRelease(int k) {
  if (k == key::Left) world().gotoScreen("RecordRoom");
}

void oStatsBoard::onDraw(Canvas& c) {
  const double cx = world().screen().width / 2;
  const PlayStats& s = stats;
  DRAW_40(c);
  draw_text_outline(c, cx, 130, "Statistics", col::yellow, col::black, 1);

  // lastPlace counts only when lastAway is set: a last date of "2027-01-02" with lastAway 1 and
  // lastPlace 2 reads "2 Jan, away 2nd".
  const std::string day = s.day.played > 0 && !s.day.last.empty()
                              ? short_date(s.day.last) + ", " +
                                    (s.day.lastAway > 0 ? place_name(s.day.lastPlace) : "TAMZEL")
                              : "-";
  // A row under another ("then", "of them") stands in from its left edge.
  struct Row {
    const char* label;
    std::string value;
    bool under = false;
  };
  // Both columns must fill all seven rows: a missing one would be drawn with a null label, and the
  // note under the table is placed for seven.
  const Row columns[2][7] = {
      {{"Deals played", fmt_number(s.played)},
       {"Got away", with_share(s.away, s.played)},
       {"1st / 2nd / 3rd",
        fmt_number(s.place[0]) + " / " + fmt_number(s.place[1]) + " / " + fmt_number(s.place[2]),
        true},
       {"TAMZEL", with_share(s.tamzel, s.played)},
       {"Streak not TAMZEL", fmt_number(s.streak) + " (best " + fmt_number(s.bestStreak) + ")"},
       {"Best deal score", fmt_number(s.bestScore)},
       {"Tholas given a deal", per_deal(s.tholaGiven, s.played)}},
      {{"Tholas taken a deal", per_deal(s.tholaTaken, s.played)},
       {"Takes made", fmt_number(s.takes)},
       {"then away / TAMZEL", fmt_number(s.takesAway) + " / " + fmt_number(s.takesTamzel), true},
       {"Deals of the Day", fmt_number(s.day.played)},
       {"away / TAMZEL", fmt_number(s.day.away) + " / " + fmt_number(s.day.tamzel), true},
       {"best score", fmt_number(s.day.best), true},
       {"last played", day, true}},
  };
  // Labels start at a column's left edge and values end at its right edge, so each column is 400
  // wide with a gap of 40 between them.
  const double labelX[2] = {cx - 420, cx + 20};
  const double valueX[2] = {cx - 20, cx + 420};
  // The variable `col` does not hide the namespace `col` used below: a name before `::` is looked
  // up only among namespaces and types.
  for (int col = 0; col < 2; ++col) {
    double y = kRowTop;
    for (const Row& r : columns[col]) {
      c.setVAlign(VAlign::Middle);
      c.setFont(fonts::Arial24);
      c.setHAlign(HAlign::Left);
      draw_text_outline(c, labelX[col] + (r.under ? 24 : 0), y, r.label,
                        r.under ? kLabel : col::white, col::black, 1);
      c.setFont(fonts::Hack22);
      c.setHAlign(HAlign::Right);
      draw_text_outline(c, valueX[col], y, r.value, col::cyan, col::black, 1);
      y += kRowStep;
    }
  }
  if (!s.since.empty()) {
    DRAW_15(c);
    c.setColor(kLabel);
    c.drawText(cx, kRowTop + 7 * kRowStep + 4,
               "Places, streaks, best scores and takes are counted since " + s.since);
  }
}

// --- the chart ---

void oScoreChart::onCreate() {
  PlayStats s;
  // Relies on the board's onCreate having run, as that is what fills its `stats`.
  if (auto* board = world().find<oStatsBoard>())
    s = board->stats;
  else
    s = load_stats(world());
  // The dates are fixed here, so a page left open past midnight UTC keeps the days it was opened
  // with.
  days = last_days(s, world().clock().nowUtc());
}

void oScoreChart::onDraw(Canvas& c) {
  const double cx = world().screen().width / 2;
  DRAW_26(c);
  draw_text_outline(c, cx, top - 34, "Daily Score, last " + std::to_string(kChartDays) + " days",
                    col::orange, col::black, 1);

  double highest = 0;
  for (const DayScore& d : days) highest = std::max(highest, d.score);
  const double scale = scale_top(highest);
  const double h = bottom - top;
  // The max avoids dividing by zero when there are no days; 30 days over a width of 730 give slots
  // of about 24.
  const double slot = (right - left) / double(std::max<size_t>(days.size(), 1));

  // The scale: grid lines and their values at the top, the middle and the foot.
  c.setFont(fonts::Hack15);
  c.setHAlign(HAlign::Right);
  c.setVAlign(VAlign::Middle);
  for (int k = 0; k <= 2; ++k) {
    // With the default box and a scale of 500, k = 0, 1, 2 gives y = 700, 600, 500 and the values
    // 0, 250, 500.
    double y = bottom - h * k / 2;
    c.setColor(kAxis);
    c.setAlpha(k == 0 ? 1 : 0.3);
    c.line(left, y, right, y, k == 0 ? 2 : 1);
    // Full opacity again, or the value beside a faint grid line would be faint too.
    c.setAlpha(1);
    c.setColor(kLabel);
    c.drawText(left - 8, y, fmt_number(scale * k / 2));
  }
  c.setColor(kAxis);
  c.line(left, top, left, bottom, 2);

  // One bar a day; a day without a stored deal has none.
  for (size_t i = 0; i < days.size(); ++i) {
    const double x = left + slot * double(i);
    if (days[i].score > 0) {
      c.setColor(i + 1 == days.size() ? kToday : kBar);
      // The bar fills the middle 70% of its slot. A score of 340 on a scale of 500 is 136 high,
      // and as the scale is never below the highest score, no bar passes `top`.
      c.fillRect(x + slot * 0.15, bottom - h * days[i].score / scale, x + slot * 0.85, bottom);
    }
  }
  // Dates under every seventh day, counted back from today.
  c.setHAlign(HAlign::Center);
  c.setVAlign(VAlign::Top);
  c.setColor(kLabel);
  // For 30 days this labels indices 29, 22, 15, 8 and 1. With no days the loop does not start,
  // which keeps the unsigned subtraction below from wrapping.
  for (size_t back = 0; back < days.size(); back += 7) {
    size_t i = days.size() - 1 - back;
    c.drawText(left + slot * (double(i) + 0.5), bottom + 8,
               back == 0 ? "Today" : short_date(days[i].date));
  }
  if (highest <= 0) {
    c.setVAlign(VAlign::Middle);
    c.drawText(cx, bottom - h / 4, "No deals scored in these days");
  }
}

}  // namespace tz
