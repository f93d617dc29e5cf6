#pragma once
#include <array>
#include <string>
#include <vector>

#include "online/Protocol.h"
#include "shell/Button.h"

namespace tz {

// The Your Scores screen: yesterday's score from the service, rank, total and today's score.
class oGet_YesterdayScore : public Entity {
 public:
  TZ_ENTITY(oGet_YesterdayScore)
  void onCreate() override;
  void onHttp(const HttpEvent& ev) override;
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;

  int reset_FT = 0;
  double first_time = 1;
  bool data_error = false;
  int lim = 200;
  std::string myName = "?";
  double myRank = 0;
  std::vector<std::string> hiNames, hiScore, hiYesterdayScores;
  RequestState rq;

 private:
  bool readRows(const std::string& r_str);
  void continueButton();
};

// Yesterday's champion in the gold frame of the list screens.
class oSubmit_Yesterday : public Entity {
 public:
  TZ_ENTITY(oSubmit_Yesterday)
  void onCreate() override;
  void onStep() override;
  void onTimer(int n) override;
  void onHttp(const HttpEvent& ev) override;
  void onDraw(Canvas& c) override;
  RequestState rq;
};

// Sends the player's current values to the service's daily reset.
class oReset_Today_Score : public Entity {
 public:
  TZ_ENTITY(oReset_Today_Score)
  void onCreate() override;
  void onTimer(int n) override;
  void onHttp(const HttpEvent& ev) override;
  void onDraw(Canvas&) override {}
  bool data_error = false;
  RequestState rq;
};

// Congratulates a player whose yesterday's score beat a friend's; a tap puts it away.
class oYesterdayWinner : public Entity {
 public:
  TZ_ENTITY(oYesterdayWinner)
  void onCreate() override;
  void onStep() override;
  void onGlobalRelease() override;
  void onKeyRelease(int k) override;
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;
  void onRemove() override;
  bool holdsPointer() const override { return true; }
  std::string friendName;
};

// The first stored friend whose row the yesterday list ranks below the player's, or "".
std::string friend_passed_yesterday(const std::vector<std::string>& names,
                                    const std::vector<std::string>& yesterdayScores,
                                    const std::string& me, const std::array<std::string, 6>& friends);

}  // namespace tz
