#pragma once
#include <array>
#include <string>

#include "engine/Entity.h"
#include "engine/Value.h"
#include "table/Card.h"

namespace tz {

class controller;
struct GameState;

// What the host's timer tells a friend who plays seat 2: whose turn it is and, while seat 2 is
// asked (ask above 0), the led suit (0 when it leads), the first round, and whether the last
// answer was refused. A post that asks nothing carries 10, as a host that plays alone.
struct HostPrompt {
  int seat = 0, suit = 0, first = 0, refused = 0, ask = 0;
};
double host_timer(const HostPrompt& p);
HostPrompt read_host_timer(double t);

// What the friend's timer tells the host: the chosen card (its deck index + 1, 0 for none), the
// question it answers (ask mod 100), a count that moves with every post (so the host hears the
// device), and the friend's face.
struct GuestAnswer {
  int card = 0, ask = 0, beat = 0, face = 0;
};
double guest_timer(const GuestAnswer& a);
GuestAnswer read_guest_timer(double t);

// What the host's last post tells the friend once the deal is over: in `p1timer` (20 in its last
// two digits) the loser, the seats still in when seat 2 left (bit k for the k-th other seat in
// seat order), up to three seats in the order they got away and seat 2's tholas taken; in `turn`
// seat 2's tholas given.
struct HostEnd {
  int loser = 0, others = 0;
  std::array<int, 3> away{};
  int taken = 0, given = 0;
};
double host_end_timer(const HostEnd& e);
double host_end_turn(const HostEnd& e);
// False when the timer is no end of a deal.
bool read_host_end(double timer, double turn, HostEnd& e);
// The three seats other than `seat`, in seat order.
std::array<int, 3> other_seats(int seat);

inline constexpr const char* kPlayedForYou = "Played for you while you were away";
inline constexpr int kChooseFrames = 20 * 60;  // a friend who has not chosen by then is played
inline constexpr int kAbsentFrames = 10 * 60;  // a device not heard for so long is away

// On the host's shared table: seat 2 waits for the friend's choice, checks it, and gives the
// turn to the computer when the friend is slow or away.
class oFriendSeat : public Entity {
 public:
  TZ_ENTITY(oFriendSeat)
  void onCreate() override;
  // Each frame from its timer 0, before the cards' steps, as the controller's own turns.
  void onTimer(int n) override;
  void onDraw(Canvas& c) override;

  bool present() const;
  int ask = 0, refused = 0;
  long askedAt = 0, lastHeard = -1000000;
  int refusals = 0, computerTurns = 0;  // for the table's own account

 private:
  controller* table() const;
  void begin();
  void post();
  void dealOver();
  double lastGuest_ = -1;
  int consumedAsk_ = -1;
};

// On the friend's table: his fan is playable while the host asks for seat 2; the choice goes
// out with his next post, which also tells the host the device is there.
class oFriendPlay : public Entity {
 public:
  TZ_ENTITY(oFriendPlay)
  void onCreate() override;
  void onStep() override;
  void onScreenEnd() override;

  // The release of one of his cards while asked; false when the local rules refuse it.
  bool choose(Card* c);
  // Sends a card as the answer whatever the local rules say (a stale or a doctored device).
  void answer(CardId c);
  // His choice, sent and on its way to the table while the host has not answered it.
  bool holds(CardId c) const;
  // A card of his hand the host's table played while his device was not heard.
  void playedForHim(CardId c);
  void onDraw(Canvas& c) override;
  int sentCard = -1;
  long playedForHimAt = -1000000;
  HostPrompt prompt;
  int answeredAsk = -1, beat = 0;
  int refusalsSeen = 0;

 private:
  controller* table() const;
  GuestAnswer answer_;
  int refusalShownFor_ = -1;
  // The host's deal is heard once its table posts; its end then ends this table the same way.
  bool heardDeal_ = false, ended_ = false;
  void followNames();
  void dealOver(const HostEnd& e);
  void lift(Card* c);
  void settleSent(const HostPrompt& p);
  // The names and faces of this device's own opponents, given back when the table goes.
  std::string ownNames_[4];
  Value ownFaces_[3];
  static std::array<Value*, 3> host_face_fields(GameState& g);
};

}  // namespace tz
