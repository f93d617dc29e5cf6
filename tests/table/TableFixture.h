#pragma once
// A table whose hands are laid out directly, bypassing the shuffle.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "table/Card.h"
#include "table/DealRecord.h"
#include "table/EndOfDeal.h"
#include "table/Marks.h"
#include "table/Players.h"
#include "table/Seats.h"
#include "table/SelfPlay.h"
#include "table/Take.h"
#include "table/controller.h"
#include "tests/support/Scenario.h"

namespace tz::test {

using Hands = std::array<std::vector<CardId>, 4>;

struct Table : Scenario {
  controller* t = nullptr;
  DealRecorder rec;
  std::vector<DealEvent> events;
  int seatsLeftAtEnd = -1;

  Table() {
    g().n2 = "POPY";
    g().n3 = "BABBU";
    g().n4 = "BALLU";
    g().otherPlaying = {"POPY", "BABBU", "BALLU"};
    rec.listener = [this](const DealEvent& e) {
      events.push_back(e);
      if (e.kind == DealEvent::End) {
        seatsLeftAtEnd = 0;
        for (int s = 1; s <= 4; ++s) seatsLeftAtEnd += t->inPlay(s);
      }
    };
    lend_recorder(w(), &rec);
    enter("room0");
    t = find<controller>();
  }

  Card* c(CardId id) { return t->card(id); }

  // Seat s holds hands[s - 1]; a seat given no cards is out of play; every other card lies in
  // the waste pile. `rounds` rounds are over and nothing is on the table. The waste marker
  // stays as the deal made it.
  void lay(const Hands& hands, int rounds = 1) {
    GameState& st = g();
    t->timer.fill(-1);
    st.pile_f.clear();
    for (Card* k : t->cards()) {
      k->timer.fill(-1);
      k->setSpeed(0);
      k->dead = 3;
      k->khich = 0;
      k->p = kWaste;
      k->x = 760;
      k->y = 180;
    }
    for (int s = 1; s <= 4; ++s) {
      auto& h = hand_of(st, s);
      h.clear();
      for (CardId id : hands[size_t(s - 1)]) {
        h.push_back(c(id)->id());
        c(id)->p = s;
        c(id)->dead = 0;
      }
    }
    for (Card* k : t->cards())
      if (k->p == kWaste) st.pile_f.push_back(k->id());
    for (int s = 1; s <= 4; ++s)
      if (hands[size_t(s - 1)].empty()) remove_marker(w(), s);
    st.rounds = rounds;
    st.turn = 1;
    st.cardplayed = 0;
    st.p1 = st.p2 = st.p3 = st.p4 = 0;
    st.pcard = -1;
    st.move = st.thola = st.pick = st.your_turn = 0;
    st.suit = 0;
    t->requestLayout();
    step();
    events.clear();
  }

  // The first round as the deal opens it: the ace of spades led for its holder.
  void openFirstRound(const Hands& hands) {
    lay(hands, 0);
    for (int s = 1; s <= 4; ++s)
      for (CardId id : hands[size_t(s - 1)])
        if (id == card_01d) t->playLead(s, c(card_01d));
  }

  // Seat s leads the next round, its turn timer firing on the next frame.
  void leadBy(int s) {
    g().turn = 1;
    if (s == 1) g().suit = 0;
    t->setTimer(s, 1);
  }

  // Steps until pred holds; false after `limit` frames.
  bool until(const std::function<bool()>& pred, int limit = 3000) {
    for (int f = 0; f < limit; ++f) {
      if (pred()) return true;
      step();
    }
    return pred();
  }

  bool myTurn() { return g().your_turn == 1 && g().pick == 1 && t->timerLeft(10) < 0; }

  // Seat 1 won the round just closed: the next one opens with its lead and the take offer.
  void seat1WillLead() {
    g().p1 = 14;
    g().p2 = g().p3 = g().p4 = 0;
    g().obj_h = 14;
    t->setTimer(9, 1);
    step();
  }

  // Presses and releases over a card of seat 1, as a person would.
  void tapCard(CardId id) {
    double px = 0, py = 0;
    ASSERT_TRUE(reachable_point(w(), c(id), px, py)) << card_name(id);
    press(px, py);
    release(px, py);
  }

  // Waits for seat 1's turn and plays the card.
  void play1(CardId id) {
    ASSERT_TRUE(until([&] { return myTurn(); })) << "seat 1 never got its turn";
    tapCard(id);
  }

  std::vector<DealEvent> plays() const {
    std::vector<DealEvent> out;
    for (auto& e : events)
      if (e.kind == DealEvent::Play) out.push_back(e);
    return out;
  }
  const DealEvent* last(DealEvent::Kind k) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->kind == k) return &*it;
    return nullptr;
  }
  int countOf(DealEvent::Kind k) const {
    int n = 0;
    for (auto& e : events) n += e.kind == k;
    return n;
  }
  bool playedBy(int seat, CardId id) const {
    for (auto& e : events)
      if (e.kind == DealEvent::Play && e.seat == seat && e.cards[0] == id) return true;
    return false;
  }
};

}  // namespace tz::test
