#pragma once
#include <array>
#include <functional>
#include <vector>

#include "engine/World.h"
#include "shell/GameState.h"
#include "table/Card.h"

namespace tz {

class DealKeeper;
class DealRecorder;
class SeatMarker;

// The card table's one controller: it deals, and runs the deal as a chain of its timers.
//  0 deal from a seat map          5 close the round          9 remove the seats that got away,
//  1 the local player's turn       6 end of the deal            open the next round
//  2..4 the computer seats' turns  7 lay out, then timer 9   10, 11 check and play the local
//                                  8 the leader draws           player's chosen card
class controller : public Entity {
 public:
  TZ_ENTITY(controller)
  ~controller() override;
  void onCreate() override;
  // Wakes its sleeping cards when what their steps read beyond their own fields changed.
  void onStep() override;
  void onTimer(int n) override;
  // Its timers wake the cards they change, and its step watches what else the cards read.
  bool timerWakesWhatItTouches() const override { return cardsMaySleep_; }
  void onGlobalRelease() override;
  void onKeyPress(int k) override;
  void onScreenEnd() override;
  void onDraw(Canvas&) override {}

  // --- cards ---
  Card* card(EntityId id) const;
  Card* card(CardId c) const { return byCard_[c]; }
  const std::vector<Card*>& cards() const { return cards_; }
  // The hand of a seat as card identities, in hand order.
  std::vector<CardId> handCards(int seat) const;
  void sortHand(int seat, bool ascending);
  bool inPlay(int seat) const { return markers_[size_t(seat)] != nullptr; }
  // Every card lays its hand out on the next frame.
  void requestLayout();
  // The card in front under the held pointer: each card under it asks, in the same frame.
  Card* frontCardHeld();

  // The ace of spades opens the deal for whoever holds it; a deal leads once, so a second call
  // does nothing.
  void firstLead();
  bool led() const { return led_; }
  // Called by a card whose place changed since the last frame (the shared table listens).
  std::function<void()> placeChanged;

  // --- a seat chosen on another device ---
  // Its turns wait for chooseRemote() or computerTakes(); remoteTurn is told when one begins.
  int remoteSeat = 0;
  std::function<void()> remoteTurn;
  bool awaitingRemote() const { return awaiting_; }
  // Plays the remote seat's card when the rules allow it; false (refused) otherwise.
  bool chooseRemote(CardId c);
  // The computer's rules play this turn of the remote seat.
  void computerTakes();
  // On the device that chooses for a seat played elsewhere: its player released this card.
  std::function<void(Card*)> localChoice;
  // The remote seat's own account of the deal, kept as the local player's is in the game state:
  // its tholas, and the seats gone (bit s for seat s) while it was still in.
  struct SeatAccount {
    int tholasGiven = 0, tholasTaken = 0;
    unsigned gone = 0;
    bool out = false;
  };
  SeatAccount remoteAccount;
  // Seats that left together (got away in one round, or taken): the remote seat, if among them,
  // still counts the others as playing, as the local player does.
  void seatsLeft(const std::vector<int>& seats);

  // --- the end ---
  std::vector<int> awaySeats;  // in the order they got away
  int loserSeat = 0;
  // The deal is over with this loser; `ended` hears it before the table goes.
  void dealOver(int loser);
  std::function<void()> ended;

  // --- playing a card (seat s plays c at place `turn`) ---
  void playLead(int s, Card* c);
  void playFollow(int s, Card* c);
  void playOffSuit(int s, Card* c);

  // --- void-suit memory and lead counters ---
  std::array<int*, 3> voids(int seat);
  int& t(int seat);
  void recordVoid(int seat, int ledSuit);
  void recordPlay(int seat, CardId card, int place, const char* how);
  // The suit a leader avoids when seat m plays next.
  bool avoided(int m, int suit);

  int frames() const { return int(world().frameNo() - startFrame_); }
  // A wait of the computer seats at the chosen game speed, and a card's flight a frame.
  int paced(int frames) const;
  double flightStep() const;
  // Whether its cards may sleep at rest (see Card): set each frame before they step.
  bool cardsMaySleep() const { return cardsMaySleep_; }

  // --- keyboard play (an option) ---
  // The card of seat 1's fan the keys point at; 0 for none.
  EntityId keyPick() const { return keyPick_; }
  // Moves the keys' choice `by` cards along the fan, or to card `index` (from the left).
  void stepKeyPick(int by);
  void keyPickAt(int index);
  // Plays the keys' choice as a press and release on it would.
  void playKeyPick();
  DealRecorder* recorder() const { return recorder_; }

  int al = 60, d = 50, k = 0;
  int t1 = 0, t2 = 0, t3 = 0, t4 = 0;
  int tp11 = 0, tp12 = 0, tp13 = 0, tp21 = 0, tp22 = 0, tp23 = 0;
  int tp31 = 0, tp32 = 0, tp33 = 0, tp41 = 0, tp42 = 0, tp43 = 0;
  int thola_suit = 0, thola_milda = 0;

 private:
  friend class SeatMarker;
  friend class Card;
  Card* makeCard(CardId c, int pos, int seat, int i, int n);
  void dealFromMap();
  void startTurn(int seat, int frames);
  void afterPlay(int s);
  void computerTurn(int n);
  void localTurn();
  // Pressing another card drops the check of the last choice; the released card is checked
  // from the start of the hand, whatever an earlier scan had reached.
  void choose(EntityId card);
  void checkAfresh();
  void checkChosen();
  void playChosenOffSuit();
  void closeRound();
  void drawFromWaste();
  void openRound();
  void endDeal();
  int holderOfHighest() const;
  void refreshTurnbox();
  void writeRecords(bool all);
  void recordDeal(const char* how);

  std::vector<Card*> cards_;
  std::array<Card*, kCards> byCard_{};
  EntityId firstId_ = 0;
  std::vector<Card*> byId_;
  std::array<SeatMarker*, 6> markers_{};
  DealRecorder* recorder_ = nullptr;
  uint64_t startFrame_ = 0;
  bool led_ = false;
  bool awaiting_ = false, computerTurn_ = false;
  void remotePlayed(int s);
  EntityId keyPick_ = 0;
  // The deal of the day deals from its own seed, and a kept deal from a repeatable one; the
  // game's random source gets its state back when the table goes.
  Random* putBack_ = nullptr;
  Random::Saved randomBefore_{};
  bool dayDeal_ = false;
  DealKeeper* keeper_ = nullptr;  // the local table's deal is kept for a restart
  void writeDayDeal();
  bool byKey_ = false;  // the choice being checked came from the keys
  bool cardsMaySleep_ = false;
  struct CardInputs {
    std::array<uint64_t, 7> all;
    uint64_t move;
    std::array<uint64_t, 10> hand;
    uint64_t pcard;
  };
  CardInputs cardInputs_{};
  struct FrontHeld {
    uint64_t frame = 0, census = 0;
    double x = 0, y = 0;
    Card* card = nullptr;
  } frontHeld_;
  std::vector<Entity*> toWake_;
};

// Names of seat N's player (n1 .. n4).
const std::string& player_name(const GameState& g, int seat);
// Takes one copy of a name from a list of names: two players may share a name.
void drop_one(std::vector<std::string>& names, const std::string& name);

}  // namespace tz
