#pragma once
// What the world, today, friend and search lists share: the list fields, the opponents taken
// from a list, the scrolling column of rows, the own strip, the frame, the panel and the tabs.
#include <array>
#include <string>
#include <vector>

#include "engine/Entity.h"
#include "engine/World.h"
#include "online/Protocol.h"

namespace tz {

struct GameState;

// Row geometry in screen units: rows 89 apart from 266 above yy, the own strip 266 below.
inline constexpr double kRowStep = 89, kRowsTop = 266, kOwnStrip = 266;
inline constexpr double kRowW = 494;
inline constexpr int kRowsVisible = 7;
// The band rows react in (above and below yy) and how far down they are drawn.
inline constexpr double kBandAbove = 380, kBandBelow = 280, kDrawnBelow = 368;
// The window of the list frame: rows show only inside it.
inline constexpr double kWindowHalf = 311;

// The rows' column: half the screen width less half a row, further left in a view too narrow
// for the board column beside it.
double rows_x(World& w);

// A score text as a number: 0 when empty or unreadable.
double score_number(const std::string& s);
// A score that counts: a number above 0.
bool score_filled(const std::string& s);
// A photo text as a face number; -1 when it is empty, unreadable or outside the face set.
double photo_number(const std::string& s);
// Characters 11 to 14 of a stored name: the head of its pin.
std::string pin_head(const std::string& stored);

// Empties the fetched list fields for `lim` rows (hiScores too unless keepScores).
void reset_list_fields(GameState& g, int lim, bool keepScores = false);
// Gives every row with a filled score in `scores` its display name and pin head.
void derive_names(GameState& g, const std::vector<std::string>& scores, int rows);

// The rows whose players sit at seats 2, 3 and 4 for the player's rank: the three best others.
std::array<int, 3> opponent_rows(double rank);
// Seats 2 to 4 take the display names and faces of those rows.
void opponents_from_rows(GameState& g, double rank);
// Every seat left without a name takes its default: POPY 50, BABBU 30, BALLU 17.
void default_opponents(GameState& g);

// The total the world screen sends: 0 without a name, the total when the player had no rank
// or the yesterday screen found the player on the service, otherwise 0 (a list request).
double world_score_to_send(const GameState& g);
// The same rule for the given rank.
double world_score_to_send(const GameState& g, double rank);

// How far up a list of `filled` rows scrolls, in rows.
int scroll_rows(int limit, int visible);
// A row's height after a drag or a wheel turn: never below its home, never above the top.
double clamp_row(double y, double y1, int rowsUp);

// Two left clicks on one row within 30 frames (half a second) make a desktop's double tap.
class DoubleClick {
 public:
  // Whether this press begins the second click.
  bool press(World& w);
  // Whether this release ends a double click.
  bool release(World& w);

 private:
  uint64_t last_ = 0;  // frame of the last click, 0 for none
  bool second_ = false;
  double pressY_ = 0;
};

// One list row entity: its place in the column, its home and its drag offset.
class ListRow : public Entity {
 public:
  void onCreate() override;
  void onStep() override;
  // Inside the band where rows react and are drawn.
  bool inBand() const;
  bool inWindow() const;
  // Drawn this frame: a loaded row inside the window. Only such a row takes the pointer.
  virtual bool shown() const = 0;
  bool acceptsPress() const override { return Entity::acceptsPress() && shown(); }
  // The row sprite, face, number, name and score, inside the frame's window.
  // needPhoto: the world list draws nothing but the strip for a row without a photo.
  void drawRow(Canvas& c, int frame, const std::string& photo, const std::string& name,
               const std::string& score, bool needPhoto);
  // The row's frame: 1 to 3 for the first three, 4 for the player's own row further down.
  void pickFrame();

  int num = 0;
  double dy = 0, y1 = 0, mDY = 0;
  bool namesAdded = false, clicked = false, press = false;
  int rowFrame = 0;
  EntityId strip = 0;  // the own strip, whose visibility this row may decide

 protected:
  virtual int countMine() const = 0;
  void stripVisibility();
};

// The player's own strip under a list.
class oScore_StripMy : public Entity {
 public:
  TZ_ENTITY(oScore_StripMy)
  void onCreate() override;
  void onStep() override;
  void onDraw(Canvas& c) override;
  bool show = true;
  double rank = 0;
};

// The frame over the list, in front of the rows.
class submit_Frame : public Entity {
 public:
  TZ_ENTITY(submit_Frame)
  void onCreate() override;
  void onStep() override;
  void onDraw(Canvas& c) override;
};

// The list panel without a list (the friend screen's rows stand on it).
class submit_Dummy : public Entity {
 public:
  TZ_ENTITY(submit_Dummy)
  void onCreate() override;
  void onStep() override;
  void onDraw(Canvas& c) override;
};

// Draws the panel the rows stand on, centred on the column.
void draw_list_panel(Canvas& c, World& w, double y);

// The scrolling of a column of rows: a press on the panel starts a drag that every row
// follows, a release anywhere or a wheel turn clamps them.
template <class Row>
class ListScroll {
 public:
  void start(World& w);
  void follow(World& w);
  void wheel(World& w, int clicks, int rowsUp);
  void clamp(World& w, int rowsUp);
  bool press = false;
};

// What the world and today controllers share: their panel, the drag and the wheel over it,
// the row entities with the own strip and the frame, and the B key.
class ListController : public Entity {
 public:
  void onPress() override;
  void onGlobalRelease() override;
  void onWheel(int clicks) override;
  void onKeyRelease(int k) override;
  // How many rows the list scrolls up.
  virtual int rowsUp() const = 0;

 protected:
  // Stands over the list's window.
  void place();
  // `n` rows of type Row down the column, the own strip under them and the frame in front.
  template <class Row>
  void makeRows(int n);
  virtual void startDrag() = 0;
  virtual void endDrag() = 0;
  virtual void turn(int clicks) = 0;
  virtual bool dragging() const = 0;
};

// A controller whose rows are of type Row.
template <class Row>
class ScrollingList : public ListController {
 public:
  ListScroll<Row> scroll;

 protected:
  void startDrag() override { scroll.start(world()); }
  void endDrag() override { scroll.clamp(world(), rowsUp()); }
  void turn(int clicks) override { scroll.wheel(world(), clicks, rowsUp()); }
  bool dragging() const override { return scroll.press; }
};

// The three tabs beside the lists, the word turned upward.
class ListTab : public Entity {
 public:
  void onCreate() override;
  void onStep() override;
  void onPress() override;
  void onRelease() override;
  void onLeave() override;
  void onDraw(Canvas& c) override;
  bool press = false;

 protected:
  virtual const char* label() const = 0;
  virtual const char* target() const = 0;
  virtual double offset() const = 0;  // from yy
  virtual bool canArm() const = 0;
};

class oV_World : public ListTab {
 public:
  TZ_ENTITY(oV_World)
  const char* label() const override { return "WORLD"; }
  const char* target() const override { return "rChampsRoom"; }
  double offset() const override { return -200; }
  bool canArm() const override { return true; }
};

class oV_Today : public ListTab {
 public:
  TZ_ENTITY(oV_Today)
  const char* label() const override { return "TODAY"; }
  const char* target() const override { return "rTodayRoom"; }
  double offset() const override { return 200; }
  bool canArm() const override;
};

class oV_Friend : public ListTab {
 public:
  TZ_ENTITY(oV_Friend)
  const char* label() const override { return "FRIENDS"; }
  const char* target() const override { return "rFriendsRoom"; }
  double offset() const override { return 0; }
  bool canArm() const override;
};

// The entities every list screen stands on: backdrop, board column, energy, PLAY panel,
// champion, back button and the tabs.
void list_screen(World& w);

// Template members.
template <class Row>
void ListScroll<Row>::start(World& w) {
  press = true;
  for (Row* r : w.all<Row>()) r->mDY = w.mouseY() - r->y;
}

template <class Row>
void ListScroll<Row>::follow(World& w) {
  if (!press || !w.mouseDown()) return;
  for (Row* r : w.all<Row>()) r->y = w.mouseY() - r->mDY;
}

template <class Row>
void ListScroll<Row>::wheel(World& w, int clicks, int rowsUp) {
  for (Row* r : w.all<Row>()) r->y += clicks * kRowStep;
  clamp(w, rowsUp);
}

template <class Row>
void ListScroll<Row>::clamp(World& w, int rowsUp) {
  press = false;
  for (Row* r : w.all<Row>()) r->y = clamp_row(r->y, r->y1, rowsUp);
}

void link_rows_to_strip(World& w, const std::vector<ListRow*>& rows, double depth);

template <class Row>
void ListController::makeRows(int n) {
  World& w = world();
  double rx = rows_x(w), yy = y;
  std::vector<ListRow*> rows;
  for (int s = 0; s < n; ++s) {
    auto* r = w.create<Row>(rx, yy - kRowsTop + kRowStep * s);
    r->depth = depth - 1;
    rows.push_back(r);
  }
  link_rows_to_strip(w, rows, depth);
}

}  // namespace tz
