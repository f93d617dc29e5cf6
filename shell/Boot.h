#pragma once
#include "engine/World.h"

namespace tz {

// The boot entity on the boot screen: fixes the settings, reads the stored state and opens
// the welcome screen on its 10th frame.
class start_game : public Entity {
 public:
  TZ_ENTITY(start_game)
  void onCreate() override;
  void onTimer(int n) override;
  void onKeyPress(int k) override;
};

// Fits the design canvas to the display and publishes the visible rectangle.
class Reset_View : public Entity {
 public:
  TZ_ENTITY(Reset_View)
  void onCreate() override;
  void onStep() override;
  void onDraw(Canvas&) override;

 private:
  // The last fit and what it was worked out from: a window seldom changes size, and the fit's
  // division is most of what a step would cost.
  struct Fit {
    double displayW = -1, displayH = -1, screenW = -1, screenH = -1, viewY = 0;
    View view;
  } fit_;
};

// Developer overlay on every screen: the frame rate and the frame time; F1 shows and hides it.
// Standing on every screen, it also hears the mute key.
class oFPS : public Entity {
 public:
  TZ_ENTITY(oFPS)
  void onCreate() override;
  void onDraw(Canvas& c) override;
  void onKeyPress(int k) override;
};

// Computes the view for a display, as Reset_View does.
View fit_view(double displayW, double displayH, double screenW, double screenH, double screenViewY);

// Day stamp and day text of a UTC date.
double day_stamp(const DateTime& d);
std::string day_string(const DateTime& d);
// True when day stamp `earlier` is the calendar day just before `later`.
bool is_day_before(double earlier, double later);

// Writes the clock into MyTime.ini section Time (app to background, exit).
void stamp_time(World& w);

}  // namespace tz
