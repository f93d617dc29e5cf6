#pragma once
#include <functional>
#include <string>

#include "engine/Entity.h"
#include "online/Protocol.h"

namespace tz {

struct GameState;

// The 23 capital letters of a lobby code: I, O and Q are read as 1, 0 and O off a screen.
inline constexpr const char kCodeLetters[] = "ABCDEFGHJKLMNPRSTUVWXYZ";
static_assert(sizeof(kCodeLetters) - 1 == 23);
inline constexpr int kCodeLength = 6;

// Six letters, each drawn on its own from the 23.
std::string draw_lobby_code(Random& r);

// The room client: posts the outgoing room record (timer 1) and, on a friend's device, pulls
// the room every 60 frames (timer 0). Every answer selects the room of the player's code.
// One post and one pull at most are in flight: a request asked for while one of its kind is
// out goes when that one is answered, so a slow link never piles up connections and every
// answer still counts unless a newer one was applied before it.
class oSubmit_Room : public Entity {
 public:
  TZ_ENTITY(oSubmit_Room)
  void onCreate() override;
  void onTimer(int n) override;
  void onHttp(const HttpEvent& ev) override;
  void onDraw(Canvas& c) override;

  // What other entities ask of it; both go out on the next frame, or once the request of their
  // kind still out is answered.
  void askPost();
  void askPull(int frames = 1);
  // A post in this frame.
  void postNow();

  RequestState rq;
  std::string salt;
  int place = -1;  // index of the matched entry

  // Where the friend plays his seat: what the two timers of a post carry, and a friend's table
  // that posts (its choice and that it is there) where it would pull.
  std::function<double()> hostTimer, guestTimer;
  bool guestPosts = false;
  // Keeps a pull that the service holds until the room changes, once it reads the key.
  bool holdPulls = false;

  int postOut = -1, pullOut = -1;  // the request of each kind in flight
  long postSentAt = 0, pullSentAt = 0;
  long heardAt = 0;     // the frame of the last answer from the service
  int heldAnswers = 0;  // answers of held pulls taken: the room's changes pushed
  bool reconnecting() const;

 private:
  bool readRooms(const std::string& r_str);
  void pull();
  bool postWanted_ = false, pullWanted_ = false, pullHeld_ = false;
  int appliedId_ = -1;
  double appliedRev_ = -1;
};
inline constexpr int kSilentFrames = 3 * 60;  // a device that heard nothing so long says so
inline constexpr int kHoldSeconds = 10;       // how long the service may hold a pull
inline constexpr const char* kReconnecting = "Reconnecting...";

// Posts the room record with these timers and the host's seat keys; false without a network.
// Every post is counted out in the game state until its answer comes.
bool post_room(World& w, RequestState& rq, const std::string& salt, double p1timer, double turn);

// The host's last word to the friend's table, carried past the table: it waits for the room
// posts still out (one answered later would overwrite it), then posts the deal's end again until
// an answer shows the room holding it.
class oRoomEnd : public Entity {
 public:
  TZ_ENTITY(oRoomEnd)
  void onCreate() override;
  void onTimer(int n) override;
  void onHttp(const HttpEvent& ev) override;

  RequestState rq;
  int posts = 0;

 private:
  long since_ = 0;
};
inline constexpr int kPostsOutFrames = 10 * 60;  // the longest wait for the posts still out
inline constexpr int kEndPosts = 30;

// The host's computer seats' names and the faces of the host and those seats as extra post
// keys, for the friend's table.
QueryKeys host_seat_keys(const GameState& g);

// The room client of the current screen, or nullptr.
oSubmit_Room* room_client(World& w);

}  // namespace tz
