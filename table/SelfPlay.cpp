/*
 * Plays deals without a window, pressing seat 1's cards through pushed input and counting how the
 * deals go. startDeal opens the table, and each stepDeal feeds the bot's input, runs one frame and
 * checks the cards, until the screen changes. The recorder's listener runs inside those frames: it
 * fills stats_ and leaves a bad ending in broken_, which stepDeal reads once the table is gone.
 * table_ holds only from startDeal to that screen change, so checkCards and botInput belong
 * between the two.
 */
#include "table/SelfPlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "art/Art.h"
#include "shell/Screens.h"
#include "table/Card.h"
#include "table/Seats.h"
#include "table/controller.h"

namespace tz {

namespace {
constexpr double kDeg = M_PI / 180.0;

// The salt gives the three generators different streams from one seed, so the bot's draws do not
// shift the game's. Without a seed the salt is ignored.
Random make_random(std::optional<uint64_t> seed, uint64_t salt) {
  return seed ? Random(true, *seed ^ salt) : Random();
}

// The card a computer seat would play from seat 1's hand.
Card* bot_choice(controller& t, GameState& g, Random& r) {
  std::vector<Card*> hand;
  for (EntityId id : g.pile1) hand.push_back(t.card(id));
  if (hand.empty()) return nullptr;
  auto by_order = [](Card* a, Card* b) { return a->order() < b->order(); };
  // Past the first turn it plays its highest card of the round's suit, or without that suit its
  // highest card of all.
  if (g.turn > 1) {
    Card* best = nullptr;
    for (Card* c : hand)
      if (c->suit == g.suit && (!best || c->order() > best->order())) best = c;
    return best ? best : *std::max_element(hand.begin(), hand.end(), by_order);
  }
  // On the lead the first card in hand order whose suit is not avoided for the next seat wins. A
  // random number is drawn only when every suit held is avoided.
  int next = next_active_seat(t.world(), 1);
  for (Card* c : hand)
    if (!t.avoided(next, c->suit)) return c;
  return hand[size_t(r.below(int(hand.size())))];
}

}  // namespace

bool reachable_point(World& w, Card* c, double& px, double& py) {
  // Offsets from the card's centre, before rotation. All 50 pairs are tried, the middle row first,
  // and px, py keep the last one tried when none hits.
  static const double lxs[] = {-40, -30, -20, -45, -10, 0, 10, 20, 30, 40};
  static const double lys[] = {0, -40, 40, -60, 60};
  double a = c->angle * kDeg;
  for (double ly : lys)
    for (double lx : lxs) {
      // Turns the offset with the card, y growing downwards: at 90 degrees (-40, 0) becomes (0,
      // 40), a point below the centre.
      px = c->x + lx * std::cos(a) + ly * std::sin(a);
      py = c->y - lx * std::sin(a) + ly * std::cos(a);
      if (w.frontmostAt<Card>(px, py) == c) return true;
    }
  return false;
}

SelfPlay::SelfPlay(std::optional<uint64_t> seed, IniStore* ini)
    : random_(make_random(seed, 0)),
      cosmetic_(make_random(seed, 0x9e3779b97f4a7c15ull)),
      botRandom_(make_random(seed, 0x5851f42d4c957f2dull)),
      ini_(ini ? ini : &memIni_) {
  register_sprites(sprites_);
  // Self-play reaches no score service: its boot is that of a start without network, so no
  // screen asks for a request it could not send.
  system_.network = false;
  Services s;
  s.clock = &clock_;
  s.random = &random_;
  s.cosmetic = &cosmetic_;
  s.ini = ini_;
  s.http = &http_;
  s.adsPrimary = &ads_;
  s.adsSecondary = &ads_;
  s.system = &system_;
  world_ = std::make_unique<World>(sprites_, s);
  world_->setStateFactory([] { return std::make_unique<GameState>(); });
  install_screens(*world_);
  // Only a given store needs the boot, which reads it. The limit of 600 frames keeps the
  // constructor from waiting for ever on a boot that does not leave.
  if (ini) {
    world_->enterScreenNow("boot");
    for (int f = 0; f < 600 && world_->screenName() == "boot"; ++f) world_->frame(nullptr);
  }
  lend_recorder(*world_, &recorder_);
  recorder_.listener = [this](const DealEvent& e) {
    switch (e.kind) {
      case DealEvent::Play:
        if (e.how == "thola") ++stats_.tholas;
        break;
      case DealEvent::Pickup:
        ++stats_.pickups;
        break;
      case DealEvent::Draw:
        ++stats_.draws;
        break;
      case DealEvent::Away:
        if (e.seat == 1) ++stats_.seat1Away;
        break;
      case DealEvent::End: {
        // A deal ends properly with one seat left, the loser. A listener cannot fail the frame it
        // runs in, so the reason waits in broken_.
        int left = 0;
        for (int s = 1; s <= 4; ++s) left += table_ && table_->inPlay(s);
        if (left != 1)
          broken_ = "the deal ended with " + std::to_string(left) + " seats in play";
        else if (e.seat >= 1 && e.seat <= 4)
          ++stats_.losers[size_t(e.seat)];
        break;
      }
      default:
        break;
    }
  };
}

SelfPlay::~SelfPlay() {
  // recorder_ is declared after world_ and so destroyed before it; the world must let go of the
  // pointer first.
  lend_recorder(*world_, nullptr);
}

bool SelfPlay::checkCards(std::string& err) {
  GameState& g = state();
  std::array<int, kCards> seen{};
  if (table_->cards().size() != size_t(kCards)) {
    err = "the deal has " + std::to_string(table_->cards().size()) + " cards";
    return false;
  }
  // Checks one list entry: the card's own p must agree with the list that names it. Only then is
  // it counted.
  auto place = [&](EntityId id, int where) {
    Card* c = table_->card(id);
    if (!c) {
      err = "a list holds something that is not a card";
      return false;
    }
    if (c->p != where) {
      err = std::string(card_name(c->card)) + " is listed at " + std::to_string(where) +
            " but its p is " + std::to_string(c->p);
      return false;
    }
    ++seen[c->card];
    return true;
  };
  // A seat out of play must have an empty hand and no timer running, since its timer would give it
  // a turn.
  for (int s = 1; s <= 4; ++s) {
    if (!table_->inPlay(s)) {
      if (!hand_of(g, s).empty()) {
        err = "seat " + std::to_string(s) + " is out of play but holds cards";
        return false;
      }
      if (table_->timerLeft(s) >= 0) {
        err = "a turn is pending for seat " + std::to_string(s) + ", which got away";
        return false;
      }
      continue;
    }
    for (EntityId id : hand_of(g, s))
      if (!place(id, s)) return false;
  }
  for (EntityId id : g.pile_f)
    if (!place(id, kWaste)) return false;
  // Cards at p 0 are in none of these lists, so they are counted from the table's own. A card
  // named twice in one hand then counts 2, and one whose p names a list that lacks it counts 0.
  for (Card* c : table_->cards())
    if (c->p == 0) ++seen[c->card];
  for (int c = 0; c < kCards; ++c)
    if (seen[size_t(c)] != 1) {
      err = std::string(card_name(CardId(c))) + " is in " + std::to_string(seen[size_t(c)]) +
            " places";
      return false;
    }
  return true;
}

bool SelfPlay::botInput(std::string& err) {
  World& w = world();
  GameState& g = state();
  // The release goes in one call after the press, at the same point, so the two fall in separate
  // frames.
  if (pressed_) {
    w.pushInput({InputType::Release, pressX_, pressY_});
    pressed_ = false;
    return true;
  }
  // A timer at 0 or more is still running; the bot waits for these as well as for its turn and
  // leave to pick.
  if (g.your_turn != 1 || g.pick != 1 || table_->timerLeft(10) >= 0 || table_->timerLeft(11) >= 0 ||
      table_->timerLeft(1) >= 0)
    return true;
  Card* c = bot_choice(*table_, g, botRandom_);
  if (!c) return true;
  if (!reachable_point(w, c, pressX_, pressY_)) {
    err = std::string("seat 1 cannot reach ") + card_name(c->card) + " in its fan";
    return false;
  }
  w.pushInput({InputType::Press, pressX_, pressY_});
  pressed_ = true;
  return true;
}

bool SelfPlay::startDeal(std::string& err) {
  World& w = world();
  GameState& g = state();
  // Names already in the state are kept; the defaults fill in only when seat 2 has none.
  if (g.n2.empty()) g.n2 = "POPY", g.n3 = "BABBU", g.n4 = "BALLU";
  g.n1 = "YOU";
  g.otherPlaying = {g.n2, g.n3, g.n4};
  g.your_number = 1;
  g.multiplayer_mod = false;
  g.thisDealTholaGiven = g.thisDealTholaTaken = 0;
  // Clears what the last deal left: an old reason would fail this one, and an old press would open
  // it with a stray release.
  broken_.clear();
  pressed_ = false;
  w.enterScreenNow("room0");
  tableScreen_ = w.screenNo();
  table_ = w.find<controller>();
  dealStart_ = w.frameNo();
  if (!table_) {
    err = "the table has no controller";
    return false;
  }
  return true;
}

bool SelfPlay::stepDeal(std::string& err, bool& over) {
  World& w = world();
  over = false;
  if (!botInput(err)) return false;
  w.frame(nullptr);
  // While the table's screen number stands, the deal goes on. Input was pushed before the frame,
  // so this check sees its effect.
  if (w.screenNo() == tableScreen_) {
    if (checkEveryFrame && !checkCards(err)) {
      err = "frame " + std::to_string(w.frameNo() - dealStart_) + " of the deal: " + err;
      return false;
    }
    return true;
  }
  over = true;
  // The controller went with its screen, so the pointer is dropped before anything can use it.
  table_ = nullptr;
  if (!broken_.empty()) {
    err = broken_;
    return false;
  }
  if (w.screenName() != "rResult") {
    err = "the table left for " + w.screenName();
    return false;
  }
  ++stats_.deals;
  stats_.frames += w.frameNo() - dealStart_;
  return true;
}

bool SelfPlay::playDeal(std::string& err) {
  if (!startDeal(err)) return false;
  // The cap counts steps, so a deal that never ends is reported as an error instead of looping for
  // ever.
  for (uint64_t f = 0; f < frameCap; ++f) {
    bool over = false;
    if (!stepDeal(err, over)) return false;
    if (over) return true;
  }
  err = "the deal did not end within " + std::to_string(frameCap) + " frames";
  return false;
}

int run_selfplay(int deals, std::optional<uint64_t> seed, const std::string& recordFile,
                 std::ostream& out, std::ostream& err, IniStore* ini) {
  SelfPlay sp(seed, ini);
  std::string why;
  if (!recordFile.empty() && !sp.recorder().openFile(recordFile, why)) {
    err << "tamzel: " << why << "\n";
    return 1;
  }
  // The first broken deal stops the run without a summary; deals are numbered from 1 in the
  // message.
  for (int n = 0; n < deals; ++n)
    if (!sp.playDeal(why)) {
      err << "tamzel: self-play deal " << n + 1 << ": " << why << "\n";
      return 1;
    }
  const SelfPlayStats& s = sp.stats();
  char mean[32];
  // With no deals the mean is 0.0 rather than a division by zero; 3 deals in 10000 frames give
  // 3333.3.
  std::snprintf(mean, sizeof mean, "%.1f", s.deals ? double(s.frames) / s.deals : 0.0);
  out << "selfplay: " << s.deals << " deals, " << mean
      << " frames per deal, loser by seat 1:" << s.losers[1] << " 2:" << s.losers[2]
      << " 3:" << s.losers[3] << " 4:" << s.losers[4] << ", tholas " << s.tholas << ", pick-ups "
      << s.pickups << "\n";
  return 0;
}

}  // namespace tz
