#pragma once
// The world list screen: its controller, rows, the rank change and the passed-a-friend popup.
#include <string>

#include "online/Lists.h"
#include "online/Protocol.h"

namespace tz {

class oScore_Strip_World;

// What the friend list does with world list rows. The friends folder lends one to the world
// (World::lend); without it the rows find no friends and a double tap does nothing.
class WorldRowHooks {
 public:
  virtual ~WorldRowHooks() = default;
  // Timer 3 of a loaded row: finding stored friends; it may set the row's friend_.
  virtual void rowLoaded(oScore_Strip_World& row) = 0;
  // The press and the release half of a double tap on a row.
  virtual void doubleTapPress(oScore_Strip_World& row) = 0;
  virtual void doubleTapRelease(oScore_Strip_World& row) = 0;
};

// What the rank change does: the popup is shown, prevRank is stored.
struct RankChange {
  bool popup = false, store = false;
  double prevRank = 0;
};
RankChange rank_change(double myRank, double prevRank, double lim, double rows);

class submit_World : public ScrollingList<oScore_Strip_World> {
 public:
  TZ_ENTITY(submit_World)
  void onCreate() override;
  void onStep() override;
  void onTimer(int n) override;
  void onHttp(const HttpEvent& ev) override;
  void onKeyPress(int k) override;
  void onDraw(Canvas& c) override;

  int alm = 0;
  bool names_Set = false, data_error = false;
  double myHiScore = 0;
  RequestState rq;

  int rowsUp() const override;

 private:
  bool readRows(const std::string& r_str);
};

class oScore_Strip_World : public ListRow {
 public:
  TZ_ENTITY(oScore_Strip_World)
  void onStep() override;
  void onTimer(int n) override;
  void onRightPress() override;
  void onRightRelease() override;
  void onPress() override;
  void onRelease() override;
  void onDraw(Canvas& c) override;
  bool shown() const override;
  bool friend_ = false;

 private:
  DoubleClick click_;

 protected:
  int countMine() const override;
};

// Congratulates the player on passing the player just below.
class oYoupass : public Entity {
 public:
  TZ_ENTITY(oYoupass)
  void onCreate() override;
  void onStep() override;
  void onDraw(Canvas& c) override;
  void onRemove() override;
  // Nothing behind the popup takes the pointer; its close button stands in front.
  bool holdsPointer() const override { return true; }
  EntityId myself = 0, myFriend = 0;
};

// The popup's two figures: after 30 frames one rises, the other sinks, to 100 units from the
// middle of the screen.
class PopupFigure : public Entity {
 public:
  void onCreate() override;
  void onTimer(int n) override;
  void onStep() override;
  bool moving = false;

 protected:
  virtual double dir() const = 0;  // -1 up, +1 down
};

// The player's face, rising.
class oMyself : public PopupFigure {
 public:
  TZ_ENTITY(oMyself)
  void onDraw(Canvas& c) override;
  double dir() const override { return -1; }
};

// The face of the player just passed, sinking.
class oMyFriend : public PopupFigure {
 public:
  TZ_ENTITY(oMyFriend)
  void onDraw(Canvas& c) override;
  double dir() const override { return 1; }
};

class o_exitYoupass : public Entity {
 public:
  TZ_ENTITY(o_exitYoupass)
  void onCreate() override;
  void onRelease() override;
  void onKeyRelease(int k) override;
  void onTimer(int n) override;
};

}  // namespace tz
