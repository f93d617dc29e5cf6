#pragma once
// The friend list: friends found and added in the world list, the friend screen and its rows.
#include <array>
#include <string>

#include "online/Leaders.h"
#include "online/Lists.h"
#include "online/Protocol.h"
#include "shell/Button.h"

namespace tz {

struct GameState;

inline constexpr int kMaxFriends = 5;

// The first empty slot of 1 to 5, or 0 when all hold a friend: a new friend never replaces a
// stored one, also when that one was not found in this run's list.
int free_friend_slot(const std::array<std::string, 6>& slots);
// Friends.ini: F00 to F05 as the slots hold them, and Total when asked.
void write_friend_slots(World& w, bool withTotal);
// The rows of the friends to seat at the table, passing over the player's own name among the
// first three.
std::array<int, 3> friend_opponent_rows(const std::vector<std::string>& names,
                                        const std::string& me);

// The friend list's part in the world list rows: finding stored friends and the double tap.
class FriendRows : public WorldRowHooks {
 public:
  void rowLoaded(oScore_Strip_World& row) override;
  void doubleTapPress(oScore_Strip_World& row) override;
  void doubleTapRelease(oScore_Strip_World& row) override;
};
// Adds the player of a loaded list entry as a friend by the rules of the world list's double
// tap; `tapX` places the limit notice. Returns whether the player became a friend.
bool add_friend(World& w, size_t entry, bool alreadyFriend, double tapX);

// The notice that five friends are the most.
class oMaxFriends : public Entity {
 public:
  TZ_ENTITY(oMaxFriends)
  void onCreate() override;
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;
};

// What the friend and search screens share: they ask for the top of the world list with a
// score of 0, send the total 10 frames later when it is above the player's listed score, read
// name, score and photo of each entry, and resend on space or S.
class FetchedList : public Entity {
 public:
  void onTimer(int n) override;
  void onHttp(const HttpEvent& ev) override;
  void onKeyPress(int k) override;
  void onKeyRelease(int k) override;
  bool loaded = false;
  double myHiScore = 0;
  RequestState rq;

 protected:
  // Sends the list request, and the total 10 frames later.
  void fetch();
  // Whether this answer is still read.
  virtual bool reading() const { return true; }
};

// Controller of the friend screen: the world list asked for again, the opponents from friends.
class submit_Friend : public FetchedList {
 public:
  TZ_ENTITY(submit_Friend)
  void onCreate() override;
  void onStep() override;
  void onDraw(Canvas& c) override;
  bool names_Set = false;

 protected:
  // Only the first answer of the visit, while the first name is still empty.
  bool reading() const override;
};

// One friend's row, placed by its rank among the friends.
class oScore_Strip_Friends : public Entity {
 public:
  TZ_ENTITY(oScore_Strip_Friends)
  void onCreate() override;
  void onStep() override;
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;
  int num = 0, pos = 0;
  double myScore = 0;
  std::string f_Name, f_Score, f_Photo;
  bool keyAdded = false, sorted = false, refilled = false;
};

// Clear: two releases empty the friend list.
class oClear : public Button {
 public:
  TZ_ENTITY(oClear)
  void onCreate() override;
  void onStep() override;
  void onPress() override;
  void onClick() override;
  bool clicked = false;
};

// Search: opens the search screen.
class oSearch : public Button {
 public:
  TZ_ENTITY(oSearch)
  void onCreate() override;
  void onStep() override;
  void onClick() override;
};

}  // namespace tz
