/*
 * Declares a list whose controller stores the answer in GameState, from where the row entities
 * read their entries.
 */
#pragma once
// The today list screen: its controller and rows.
#include <string>

#include "online/Lists.h"
#include "online/Protocol.h"

namespace tz {

class oScore_Strip_today;

class submit_Today : public ScrollingList<oScore_Strip_today> {
 public:
  TZ_ENTITY(submit_Today)
  void onCreate() override;
  void onStep() override;
  void onTimer(int n) override;
  void onHttp(const HttpEvent& ev) override;
  void onKeyPress(int k) override;
  void onDraw(Canvas& c) override;

  // names_Set limits the choice of opponents to one time. data_error affects only the text drawn
  // while nothing is loaded.
  bool names_Set = false, data_error = false;
  double myHiScore = 0;
  RequestState rq;

  int rowsUp() const override;

 private:
  bool readRows(const std::string& r_str);
};

class oScore_Strip_today : public ListRow {
 public:
  TZ_ENTITY(oScore_Strip_today)
  void onStep() override;
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;
  bool shown() const override;

 protected:
  // Counts the entities of this row type.
  int countMine() const override;
};

}  // namespace tz
