// The friend plays seat 2 from his own device: two worlds in one process against the real
// tamzel-server, the host's seat 1 and the friend's seat 2 played through their card input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <thread>

#include "platform/CurlHttp.h"
#include "rooms/FriendSeat.h"
#include "scores/DealScore.h"
#include "shell/Menu.h"
#include "table/DealRecord.h"
#include "table/Players.h"
#include "tests/profile/ScoreService.h"
#include "tests/rooms/RoomsWorld.h"

using namespace tz;
using namespace tz::test;
using Wall = std::chrono::steady_clock;

namespace {

// Every card in exactly one place of the host's table.
std::string one_place_each(Device& d) {
  controller* t = d.table();
  GameState& g = d.g();
  std::array<int, kCards> seen{};
  for (int s = 1; s <= 4; ++s)
    for (EntityId id : hand_of(g, s)) {
      Card* c = t->card(id);
      if (!c || c->p != s) return "a hand lists a card placed elsewhere";
      ++seen[c->card];
    }
  for (EntityId id : g.pile_f) ++seen[t->card(id)->card];
  for (Card* c : t->cards())
    if (c->p == 0) ++seen[c->card];
  for (int c = 0; c < kCards; ++c)
    if (seen[size_t(c)] != 1)
      return std::string(card_name(CardId(c))) + " is in " + std::to_string(seen[size_t(c)]) +
             " places, p " + std::to_string(t->card(CardId(c))->p) + ", frame " +
             std::to_string(d.w().frameNo());
  return "";
}

// Replays the deal record: every card played from its player's hand, the led suit followed
// while the hand held it.
std::string legal_plays(const std::vector<DealEvent>& events) {
  std::array<std::set<CardId>, 5> hands;
  std::vector<CardId> table;
  int led = 0;
  for (const DealEvent& e : events) {
    switch (e.kind) {
      case DealEvent::Deal:
        for (int s = 0; s < 4; ++s)
          hands[size_t(s + 1)] = {e.hands[size_t(s)].begin(), e.hands[size_t(s)].end()};
        break;
      case DealEvent::Play: {
        CardId c = e.cards[0];
        auto& h = hands[size_t(e.seat)];
        if (e.place != 1 && !h.count(c)) return std::string(card_name(c)) + " was not in the hand";
        h.erase(c);
        if (e.place == 1) {
          led = card_suit(c);
        } else if (card_suit(c) != led) {
          for (CardId k : h)
            if (card_suit(k) == led) return std::string(card_name(c)) + " left the led suit";
        }
        table.push_back(c);
        break;
      }
      case DealEvent::Pickup:
        for (CardId c : e.cards) hands[size_t(e.seat)].insert(c);
        break;
      case DealEvent::Draw:
        hands[size_t(e.seat)].insert(e.cards[0]);
        break;
      default:
        break;
    }
  }
  return "";
}

// The name on the plate of each seat, as a device's table draws it.
std::array<std::string, 5> plate_names(Device& d) {
  std::array<std::string, 5> out;
  const oDrawPlayers* dp = d.find<oDrawPlayers>();
  if (!dp) return out;
  for (const auto& it : d.drawn().items)
    for (int s = 1; s <= 4; ++s)
      if (it.op == RecordingCanvas::Op::Text && it.font == fonts::Hack18 &&
          std::abs(it.x - dp->sx[s]) < 1e-6 && std::abs(it.y - dp->sy[s] - 75) < 1e-6)
        out[size_t(s)] = it.text;
  return out;
}

// The face drawn at each seat of a device's table (its frame on the face sheet), -1 for none.
std::array<int, 5> seat_faces(Device& d) {
  std::array<int, 5> out{-1, -1, -1, -1, -1};
  const oDrawPlayers* dp = d.find<oDrawPlayers>();
  if (!dp) return out;
  const SpriteId faces = d.w().sprites().find("sUniqFaces");
  for (const auto& it : d.drawn().items)
    for (int s = 1; s <= 4; ++s)
      if (it.op == RecordingCanvas::Op::Sprite && it.sprite == faces &&
          std::abs(it.x - dp->sx[s]) < 1e-6 && std::abs(it.y - dp->sy[s]) < 1e-6)
        out[size_t(s)] = it.frame;
  return out;
}

// What seat `me` should be told at the end of the host's deal, read from the host's record
// alone: the loser, the order of getting away, its own tholas, and the players still in when it
// got away (those leaving in the same round count, as for the local player).
struct SeatResult {
  int loser = 0, given = 0, taken = 0, others = 0;
  std::vector<int> away;
};
SeatResult result_for(const std::vector<DealEvent>& events, int me) {
  SeatResult r;
  int myRound = -1;
  std::vector<std::pair<int, int>> aways;  // seat, round
  for (const DealEvent& e : events) {
    if (e.kind == DealEvent::End) r.loser = e.seat;
    if (e.kind == DealEvent::Play && e.seat == me && (e.how == "off" || e.how == "thola"))
      ++r.given;
    if (e.kind == DealEvent::Pickup && e.seat == me) ++r.taken;
    if (e.kind == DealEvent::Away) {
      r.away.push_back(e.seat);
      aways.emplace_back(e.seat, e.round);
      if (e.seat == me) myRound = e.round;
    }
  }
  if (r.loser != me)
    for (int s = 1; s <= 4; ++s) {
      if (s == me) continue;
      auto it = std::find_if(aways.begin(), aways.end(), [&](auto& a) { return a.first == s; });
      r.others += it == aways.end() || myRound < 0 || it->second >= myRound;
    }
  return r;
}

class FriendPlays : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!score_service_built()) GTEST_SKIP() << "tamzel-server is not built";
    service_ = std::make_unique<ScoreService>();
    host_ = std::make_unique<LiveDevice>("ASHA", service_->base());
    fr_ = std::make_unique<LiveDevice>("POPY", service_->base());
    rec_.listener = [this](const DealEvent& e) { events_.push_back(e); };
    lend_recorder(host_->d.w(), &rec_);
    frRec_.listener = [this](const DealEvent& e) { frEvents_.push_back(e); };
    lend_recorder(fr_->d.w(), &frRec_);
  }
  void TearDown() override {
    if (host_) lend_recorder(host_->d.w(), nullptr);
    if (fr_) lend_recorder(fr_->d.w(), nullptr);
  }
  // One frame of both devices at 60 a second; `friendOn` false leaves the friend's device
  // silent, as one whose network went.
  void frame(bool friendOn = true) {
    host_->d.botTurn();
    host_->d.step();
    if (friendOn) {
      fr_->d.botTurn();
      fr_->d.step();
    }
    observe();
    next_ += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next_);
  }
  template <class Done>
  bool until(Done done, double seconds, bool friendOn = true) {
    auto give_up = Wall::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (!done()) {
      if (Wall::now() > give_up) return false;
      frame(friendOn);
    }
    return true;
  }
  // Invite, join, both tables open, Start.
  void seat() {
    next_ = Wall::now();
    Device& h = host_->d;
    Device& f = fr_->d;
    h.enter("menu");
    h.tapOn<oButton_Friends>();
    h.step();
    h.tapOn<oButton_P2>();
    ASSERT_TRUE(until([&] { return h.w().screenName() == "rLobbyWait"; }, 10));
    f.enter("rMenu_multi");
    f.tapOn<oButton_PJoin>();
    f.step();
    f.type(h.g().roomname);
    f.tapOn<obj_searchLobby>();
    ASSERT_TRUE(until(
        [&] { return f.find<oMulti_play>() && h.g().hiP2name == "POPY" && h.find<oMulti_play>(); },
        20));
    // Each device has its own computer players; the friend's table shows the host's.
    h.g().n3 = "BHOLA", h.g().n4 = "RAJ2";
    f.g().n3 = "TEJA", f.g().n4 = "KARMA";
    // And its own faces: the friend's table shows the host's.
    h.g().myPhoto = 12.6, h.g().myPhoto3 = 5, h.g().myPhoto4 = 66;
    f.g().myPhoto = 77, f.g().myPhoto2 = 40, f.g().myPhoto3 = 41, f.g().myPhoto4 = 42;
    h.tapOn<oMulti_play>();
    f.tapOn<oMulti_play>();
    ASSERT_TRUE(until([&] { return f.table() && f.table()->cards().size() == 52u; }, 10));
    h.tapOn<oMultiStart>();
    ASSERT_TRUE(h.find<oFriendSeat>() && f.find<oFriendPlay>());
    observe();
  }
  // Both seats' entities go with their tables at the deal's end: they are looked up each frame
  // and their figures kept from the last frame they were there.
  void observe() {
    if (const oFriendSeat* s = host_->d.find<oFriendSeat>()) {
      computerTurns_ = s->computerTurns;
      refusals_ = s->refusals;
      present_ = s->present();
    }
    if (const oFriendPlay* p = fr_->d.find<oFriendPlay>()) refusalsSeen_ = p->refusalsSeen;
  }
  bool hostAtTable() { return host_->d.w().screenName() == "room0_Multi"; }
  int friendPlays() {
    int n = 0;
    for (const DealEvent& e : events_) n += e.kind == DealEvent::Play && e.seat == 2;
    return n - computerTurns_;
  }

  std::unique_ptr<ScoreService> service_;
  std::unique_ptr<LiveDevice> host_, fr_;
  DealRecorder rec_, frRec_;
  std::vector<DealEvent> events_, frEvents_;
  int computerTurns_ = 0, refusals_ = 0, refusalsSeen_ = 0;
  bool present_ = false;
  Wall::time_point next_;
};

}  // namespace

TEST_F(FriendPlays, AWholeDealWithTheFriendAtSeatTwoAndAnIllegalChoiceRefused) {
  seat();
  Device& h = host_->d;
  Device& f = fr_->d;
  EXPECT_EQ(h.g().n2, "POPY") << "the host's seat 2 is the friend";
  // Both tables name every seat alike, each its own player's seat by his own name.
  ASSERT_TRUE(until([&] { return plate_names(f)[3] == "BHOLA"; }, 5));
  const std::array<std::string, 5> names = {"", "ASHA", "POPY", "BHOLA", "RAJ2"};
  std::array<std::string, 5> atFriend = names, atHost = names;
  atFriend[2] = seat1_label(f.g());
  atHost[1] = seat1_label(h.g());
  EXPECT_EQ(plate_names(f), atFriend);
  EXPECT_EQ(plate_names(h), atHost);
  // And the same faces at the same seats, each player's own at his seat.
  const std::array<int, 5> faces = {-1, 12, 77, 5, 66};
  ASSERT_TRUE(until([&] { return seat_faces(f) == faces && seat_faces(h) == faces; }, 5))
      << "friend's table " << seat_faces(f)[1] << " " << seat_faces(f)[2] << " " << seat_faces(f)[3]
      << " " << seat_faces(f)[4] << ", host's " << seat_faces(h)[1] << " " << seat_faces(h)[2]
      << " " << seat_faces(h)[3] << " " << seat_faces(h)[4];
  bool cheated = false;
  std::vector<double> delays;
  int lastAnswered = -1;
  CardId sent = card_01a;
  Wall::time_point sentAt;
  bool pending = false;
  std::string broken;
  auto watch = [&] {
    if (!hostAtTable()) return;
    if (broken.empty()) {
      broken = one_place_each(h);
      if (!broken.empty()) {
        for (auto it = events_.rbegin(); it != events_.rend() && it != events_.rbegin() + 3; ++it)
          broken += " | ev " + std::to_string(int(it->kind)) + " seat " + std::to_string(it->seat) +
                    " f " + std::to_string(it->frame);
      }
    }
    oFriendPlay* play = f.find<oFriendPlay>();
    if (!play || !f.table()) return;
    // Once: a doctored device sends a card of another suit while the hand holds the led one.
    GameState& fg = f.g();
    if (!cheated && play->prompt.seat == 2 && play->prompt.ask > 0 && play->prompt.suit &&
        play->answeredAsk != play->prompt.ask) {
      bool holdsLed = false;
      Card* other = nullptr;
      for (EntityId id : hand_of(fg, 2)) {
        Card* c = f.table()->card(id);
        if (c->suit == play->prompt.suit)
          holdsLed = true;
        else
          other = c;
      }
      if (holdsLed && other) {
        cheated = true;
        play->answer(other->card);
      }
    }
    if (play->answeredAsk != lastAnswered) {
      lastAnswered = play->answeredAsk;
      if (Card* c = f.table()->card(fg.yid)) {
        sent = c->card;
        sentAt = Wall::now();
        pending = true;
      }
    }
    if (pending && h.table()->card(sent)->p != 2) {
      pending = false;
      delays.push_back(std::chrono::duration<double>(Wall::now() - sentAt).count());
    }
  };
  until(
      [&] {
        watch();
        return !hostAtTable();
      },
      400);
  EXPECT_FALSE(hostAtTable()) << "the deal did not end";
  EXPECT_EQ(broken, "");
  EXPECT_EQ(legal_plays(events_), "");
  EXPECT_TRUE(std::any_of(events_.begin(), events_.end(),
                          [](const DealEvent& e) { return e.kind == DealEvent::End; }));
  EXPECT_GE(friendPlays(), 3) << "seat 2 was played from the friend's device";
  EXPECT_EQ(computerTurns_, 0);
  ASSERT_TRUE(cheated) << "the deal gave no turn to try an illegal card";
  EXPECT_GE(refusals_, 1);
  EXPECT_GE(refusalsSeen_, 1) << "the friend's table showed the refusal";
  ASSERT_FALSE(delays.empty());
  std::sort(delays.begin(), delays.end());
  double median = delays[delays.size() / 2], worst = delays.back();
  std::printf(
      "friend's release to his card on the host's table: %zu plays, median %.3f s, worst %.3f s\n",
      delays.size(), median, worst);
  EXPECT_LE(median, 1.5);

  // The friend's table ends with the host's deal, with that deal's result for seat 2.
  ASSERT_TRUE(until([&] { return f.w().screenName() == "rResult"; }, 10));
  const SeatResult want = result_for(events_, 2);
  auto name = [&](int s) { return s == 2 ? std::string("YOU") : names[size_t(s)]; };
  std::vector<std::string> away;
  for (int s : want.away) away.push_back(name(s));
  GameState& fg = f.g();
  EXPECT_EQ(fg.tamzel,
            want.loser == 2 ? "YOU#are#TAMZEL" : names[size_t(want.loser)] + "#is#TAMZEL");
  EXPECT_EQ(fg.awayOrder, away);
  EXPECT_EQ(fg.thisDealTholaGiven, want.given);
  EXPECT_EQ(fg.thisDealTholaTaken, want.taken);
  ASSERT_FALSE(frEvents_.empty());
  EXPECT_EQ(frEvents_.back().kind, DealEvent::End);
  EXPECT_EQ(frEvents_.back().seat, want.loser);
  EXPECT_EQ(fg.n3, "TEJA") << "the friend's own computer players are his again";
  EXPECT_EQ(fg.myPhoto3, Value(41));
  EXPECT_EQ(fg.myPhoto2, Value(40));
  // His deal score is counted by the table's own score screen; the host's counts its seat too.
  EXPECT_EQ(h.g().otherPlaying.size(), size_t(result_for(events_, 1).others));
  ASSERT_TRUE(until([&] { return f.find<oContinue>() != nullptr; }, 3));
  f.tapOn<oContinue>();
  ASSERT_TRUE(until(
      [&] {
        return f.w().screenName() == "rThisDealScores" && f.find<oThisDeal>() &&
               f.find<oThisDeal>()->stored;
      },
      3));
  EXPECT_EQ(fg.GotAwayScore, fg.score_base * want.others);
  EXPECT_EQ(fg.TholaBonus, 5 * want.given);
  std::printf("seat 2: loser %d, %d others in when he left, %d tholas given, %d taken\n",
              want.loser, want.others, want.given, want.taken);
}

TEST_F(FriendPlays, ASilentFriendIsPlayedByTheComputerAndTakesHisSeatBack) {
  seat();
  Device& h = host_->d;
  ASSERT_TRUE(until([&] { return friendPlays() >= 1 || !hostAtTable(); }, 120));
  ASSERT_TRUE(hostAtTable());
  // The friend's device goes quiet: at seat 2's next turn the computer plays it.
  int before = computerTurns_;
  auto quiet = Wall::now();
  ASSERT_TRUE(until([&] { return computerTurns_ > before || !hostAtTable(); }, 60, false));
  ASSERT_TRUE(hostAtTable());
  double took = std::chrono::duration<double>(Wall::now() - quiet).count();
  EXPECT_FALSE(present_);
  EXPECT_TRUE(h.drawn().hasText("POPY is away"));
  std::printf("silent friend replaced after %.1f s\n", took);
  // Back again: the next turn of seat 2 is his.
  int mine = friendPlays(), computer = computerTurns_;
  ASSERT_TRUE(until([&] { return friendPlays() > mine || !hostAtTable(); }, 90));
  if (hostAtTable()) {
    EXPECT_TRUE(present_);
    EXPECT_LE(computerTurns_, computer + 1);
  }
}
