#include "table/Card.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/World.h"
#include "shell/GameState.h"
#include "table/Marks.h"
#include "table/Seats.h"
#include "table/controller.h"

namespace tz {

namespace {
constexpr double kDeg = M_PI / 180.0;
// The left hand's depths (-x * y / 100, down to about -2500) lifted above those of the cards in
// play (-1000 and down), so the card it leads lies over it and not under.
constexpr double kLeftHandLift = 3000;

// How far the drawn place still is from its target after n frames of easing, as a share of
// where it started; past the last the remaining way is under a thousandth of a pixel.
constexpr int kEaseFrames = 150;
struct EaseLeft {
  double left[kEaseFrames];
};
const EaseLeft& ease_left() {
  static const EaseLeft e = [] {
    EaseLeft t{};
    double f = 1;
    for (double& v : t.left) {
      v = f;
      f *= 0.9;
    }
    return t;
  }();
  return e;
}

// Where a seat's cards come home to, as seen from seat 1.
void seat_home(int seat, double W, double H, double& tx, double& ty) {
  switch (seat) {
    case 1:
      tx = W / 2, ty = H - 70;
      break;
    case 2:
      tx = 552, ty = H / 2;
      break;
    case 3:
      tx = W / 2, ty = 70;
      break;
    default:
      tx = W - 552, ty = H / 2;
      break;
  }
}

// 0 for the local seat, then 1, 2, 3 round the table in the order of play.
int relative_seat(int p, double local) {
  return ((p - int(local)) % 4 + 4) % 4;
}
}  // namespace

const char* card_name(CardId c) {
  static const char* names[kCards] = {
      "card_01a", "card_02a", "card_03a", "card_04a", "card_05a", "card_06a", "card_07a",
      "card_08a", "card_09a", "card_10a", "card_11a", "card_12a", "card_13a", "card_01b",
      "card_02b", "card_03b", "card_04b", "card_05b", "card_06b", "card_07b", "card_08b",
      "card_09b", "card_10b", "card_11b", "card_12b", "card_13b", "card_01c", "card_02c",
      "card_03c", "card_04c", "card_05c", "card_06c", "card_07c", "card_08c", "card_09c",
      "card_10c", "card_11c", "card_12c", "card_13c", "card_01d", "card_02d", "card_03d",
      "card_04d", "card_05d", "card_06d", "card_07d", "card_08d", "card_09d", "card_10d",
      "card_11d", "card_12d", "card_13d"};
  return names[c];
}

void Card::Ease::toward(double to, uint64_t frames) {
  // Easing after a new target starts from where it is drawn now.
  if (!on_ || !same_bits(to, to_)) {
    from_ = at;
    to_ = to;
    n_ = 0;
    on_ = true;
  }
  n_ += frames;
  at = n_ >= uint64_t(kEaseFrames) ? to_ : to_ + (from_ - to_) * ease_left().left[n_];
}

Card::Card(controller* owner, CardId c, int deckPos) : card(c), pos(deckPos), owner_(owner) {}

void Card::onCreate() {
  GameState& g = gs(world());
  const ScreenDef& s = world().screen();
  suit = card_suit(card);
  img = card_img(card);
  keemat = keemat_of_img(img);
  g.radL = 1270;
  sprite = world().sprites().find("sCards");
  back_ = world().sprites().find("sCardBack");
  faces4_ = world().sprites().find("sCards4");
  frame = img;
  xx = s.width / 2;
  yy = s.height / 2 + 1600 - kFanLift;
  drawX_.put(x);
  drawY_.put(y);
}

void Card::layOut() {
  selected = 0;
  if (p < 1 || p > 4 || !owner_->inPlay(p)) return;
  GameState& g = gs(world());
  const auto& hand = hand_of(g, p);
  auto it = std::find(hand.begin(), hand.end(), id());
  if (it == hand.end()) return;
  double i = double(it - hand.begin()), n = double(hand.size());
  const double W = world().screen().width, H = world().screen().height;
  switch (relative_seat(p, g.your_number)) {
    case 0: {
      // The large cards spread as much wider as they are larger, so each shows as much.
      const double spread = g.options.largeCards ? kLargeCard : 1;
      if (n <= 13) {
        ang_diff = 3.1 * spread;
        card_ang = 90 + ang_diff * n / 2 - ang_diff / 2;
      } else {
        // Past 13 cards the fan keeps its width and the cards close up.
        card_ang = 90 + 18.6 * spread;
        ang_diff = (card_ang - 90) * 2 / (n - 1);
      }
      fanAngle = card_ang - ang_diff * i;
      fanTrig();
      x = xx + g.radL * fanCos_;
      y = fanY() - g.radL * fanSin_;
      break;
    }
    case 1:
      x = 552;
      y = H / 2 - 5 * (n / 2) + 5 * i;
      break;
    case 2:
      x = W / 2 - 5 * (n / 2) + 5 * i;
      y = 70;
      break;
    default:
      x = W - 552;
      y = H / 2 - 5 * (n / 2) + 5 * i;
      break;
  }
}

double Card::fanY() const {
  // The large fan stands higher, so its outer cards' lower corners stay in the view.
  return gs(world()).options.largeCards ? yy - kLargeFanLift : yy;
}

void Card::fanTrig() {
  // The standing-out cards ask for the same angle every frame of seat 1's turn.
  if (fanTrigKnown_ && same_bits(fanAngle, fanTrigAngle_)) return;
  fanTrigKnown_ = true;
  fanTrigAngle_ = fanAngle;
  fanCos_ = std::cos(fanAngle * kDeg);
  fanSin_ = std::sin(fanAngle * kDeg);
}

bool Card::flyTo(double tx, double ty) {
  double step = owner_->flightStep();
  if (std::hypot(tx - x, ty - y) <= step) {
    x = tx;
    y = ty;
    setSpeed(0);
    return true;
  }
  moveTowards(tx, ty, step);
  return false;
}

bool Card::Rest::operator==(const Rest& o) const {
  uint64_t diff = 0;
  for (size_t i = 0; i < std::size(v); ++i)
    diff |= std::bit_cast<uint64_t>(v[i]) ^ std::bit_cast<uint64_t>(o.v[i]);
  return diff == 0;
}

Card::Rest Card::rest() const {
  return {{x, y, angle, depth, xscale, yscale, speed(), direction(), hspeed(), vspeed(), double(p),
           double(dead), double(khich), double(picked), double(selected), double(prev_p),
           double(current_p)}};
}

void Card::onWake() {
  settle();
}

void Card::settle() {
  // Asleep, a card only eases after a place that stays put.
  if (const uint64_t n = stepsSlept()) {
    drawX_.toward(x, n);
    drawY_.toward(y, n);
  }
}

void Card::onStep() {
  GameState& g = gs(world());
  const double W = world().screen().width, H = world().screen().height;
  const bool maySleep = owner_->cardsMaySleep();
  Rest before{};
  if (maySleep) before = rest();

  drawX_.toward(x);

  // The pressed card rises; a chosen one stays up after the release until deselected.
  const bool pressed = g.on_click == id() && g.pick == 1;
  if (pressed) {
    if (dead == 0 && p == int(g.your_number)) {
      picked = 1;
      drawY_.toward(y - 50);
    } else {
      drawY_.hold();
    }
  } else if ((selected == 1 && drawY_.at > y) || selected == 0) {
    drawY_.toward(y);
  } else {
    drawY_.hold();
  }
  selected = y <= drawY_.at ? 0 : selected;

  angle = (W / 2 - x) * 0.05;

  if ((pos == g.pcard && g.move == 0) || p == 0) {
    moveTowards(W / 2, H / 2, owner_->flightStep());
    dead = 1;
    p = 0;
  }
  // Only a card on its way to the middle stops there: a card drawn from the waste pile for
  // seat 1 crosses the middle and must fly on.
  if (dead == 1 && W / 2 - 70 < x && x < W / 2 + 50 && H / 2 - 40 < y && y < H / 2 + 20) {
    setSpeed(0);
    dead = 2;
  }

  if (dead == 1) {
    depth = -g.cardplayed - 1000;
  } else if (dead == 0 && p >= 1 && p <= 4) {
    switch (relative_seat(p, g.your_number)) {
      case 0:
        depth = -x + 512;
        break;
      case 1:
        // The hand keeps its order, lifted behind the cards in play that lie over its edge.
        depth = kLeftHandLift - x * y / 100;
        break;
      default:
        depth = x * y / 100;
        break;
    }
  }
  if (p == kWaste) depth = x * y;

  if (dead == 2) {
    if (g.move == 2 && p >= 1 && p <= 4) {
      double tx, ty;
      seat_home(p, W, H, tx, ty);
      if (flyTo(tx, ty)) dead = 0;
    } else if (g.move == 1 || p == kWaste) {
      depth = 0;
      // The pile lies right of the middle on this table, so it stops on reaching the pile or
      // its height, whichever comes first.
      if (flyTo(760, 150) || y <= 180) {
        setSpeed(0);
        dead = 3;
        p = kWaste;
      }
    }
  }

  if (dead == 3 && khich == 1 && p >= 1 && p <= 4) {
    double tx, ty;
    seat_home(p, W, H, tx, ty);
    if (p == 3) ty = 30;
    if (flyTo(tx, ty)) dead = khich = 0;
  }

  // While the local seat follows, the cards of the led suit stand out of the fan.
  if (g.turnPlayer == g.your_number && p == int(g.your_number) && g.pick == 1 && suit == g.suit &&
      owner_->inPlay(p)) {
    fanTrig();
    x = xx + (g.radL + 20) * fanCos_;
    y = fanY() - (g.radL + 20) * fanSin_;
  }

  // The large fan: its hit area grows with the picture.
  const bool large = g.options.largeCards && p == 1 && dead == 0 && g.your_number == 1;
  xscale = yscale = large ? kLargeCard : 1;

  if (p != current_p && owner_->placeChanged) owner_->placeChanged();
  prev_p = current_p;
  current_p = p;

  // At rest, with only the easing left to run: it sleeps until an event or the table wakes it.
  if (maySleep && selected == 0 && !pressed && rest() == before) sleep();
}

void Card::onTimer(int n) {
  if (n == 0) {
    layOut();
  } else if (n == 1) {
    for (oWrong* w : world().all<oWrong>())
      if (std::abs(w->x - x) < 50 + 40 && std::abs(w->y - y) < 70 + 40) {
        selected = 0;
        break;
      }
  }
}

void Card::onDraw(Canvas& c) {
  GameState& g = gs(world());
  const double W = world().screen().width, H = world().screen().height;
  const SpriteId back = back_;
  if (p >= 1 && p <= 4) {
    switch (relative_seat(p, g.your_number)) {
      case 0:
        break;
      case 1:
        c.drawSprite(back, 0, x, y, 1, 1, H / 2 - (y + 80) * 0.3);
        return;
      case 2:
        c.drawSprite(back, 0, x, y, 1, 1, 180 + x * 0.3 - W / 2);
        return;
      default:
        c.drawSprite(back, 0, x, y, 1, 1, H / 2 + (y - 144) * 0.3 - 45);
        return;
    }
  } else if (p == kWaste) {
    c.drawSprite(back, 0, x, y + 32, 0.7, 0.7, 90);
    return;
  }
  const SpriteId face = g.options.fourColour && faces4_ >= 0 ? faces4_ : sprite;
  if (owner_->keyPick() == id() && p == 1 && dead == 0) {
    // The keys' choice stands up out of the fan with a bright edge.
    const double lift = 60 * yscale, a = angle * kDeg;
    const double cx = drawX() - lift * std::sin(a), cy = drawY() - lift * std::cos(a);
    c.drawSprite(face, img, cx, cy, xscale, yscale, angle);
    const double hw = 52 * xscale, hh = 72 * yscale, ca = std::cos(a), sa = std::sin(a);
    auto corner = [&](double lx, double ly, double& px, double& py) {
      px = cx + lx * ca + ly * sa;
      py = cy - lx * sa + ly * ca;
    };
    double px[4], py[4];
    corner(-hw, -hh, px[0], py[0]);
    corner(hw, -hh, px[1], py[1]);
    corner(hw, hh, px[2], py[2]);
    corner(-hw, hh, px[3], py[3]);
    c.setColor(Color::hex(0xFFD23F));
    for (int k = 0; k < 4; ++k) c.line(px[k], py[k], px[(k + 1) % 4], py[(k + 1) % 4], 4);
    c.setColor(col::white);
    return;
  }
  c.drawSprite(face, img, drawX(), drawY(), xscale, yscale, angle);
}

void Card::onHold() {
  World& w = world();
  if (owner_->frontCardHeld() != this) return;
  GameState& g = gs(w);
  bool mine = (g.your_number == 1 && p == 1) || (g.your_number == 2 && p == 2);
  if (!mine || g.pick != 1 || y <= 530) return;
  owner_->choose(id());
  picked = 1;
  for (Card* other : owner_->cards()) other->selected = 0;
  selected = 1;
}

bool Card::acceptsPress() const {
  const GameState& g = gs(world());
  bool mine = (g.your_number == 1 && p == 1) || (g.your_number == 2 && p == 2);
  return visible && mine && g.pick == 1 && y > 530;
}

void Card::onLeave() {
  gs(world()).on_click = 0;
  picked = 0;
  selected = 0;
}

void Card::onRelease() {
  GameState& g = gs(world());
  if (g.your_number == 1 && g.on_click == id() && p == 1 && picked == 1) {
    owner_->checkAfresh();
    g.on_click = 0;
  } else if (g.your_number != 1 && g.on_click == id() && p == int(g.your_number) && picked == 1 &&
             owner_->localChoice) {
    g.on_click = 0;
    owner_->localChoice(this);
  }
  setTimer(1, 15);
}

}  // namespace tz
