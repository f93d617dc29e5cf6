// What a person sees around the cards: places, plates, names, faces, the turn and the marks.
#include <cmath>
#include <utility>

#include "profile/Photo.h"
#include "shell/Decor.h"
#include "shell/Menu.h"
#include "tests/table/TableFixture.h"

namespace tz::test {
namespace {

// Home places on a 1366 x 832 view; seat 1 sits right of the fan's last card, not on it.
const double kPlaceX[5] = {0, 1234, 153, 483, 1213};
const double kPlaceY[5] = {0, 742, 582, 65, 220};

std::vector<const RecordingCanvas::Item*> sprites_drawn(RecordingCanvas& c, World& w,
                                                        const char* name) {
  std::vector<const RecordingCanvas::Item*> out;
  SpriteId id = w.sprites().find(name);
  for (auto& it : c.items)
    if (it.op == RecordingCanvas::Op::Sprite && it.sprite == id) out.push_back(&it);
  return out;
}

const RecordingCanvas::Item* sprite_at(RecordingCanvas& c, World& w, const char* name, double x,
                                       double y) {
  for (auto* it : sprites_drawn(c, w, name))
    if (std::abs(it->x - x) < 1e-6 && std::abs(it->y - y) < 1e-6) return it;
  return nullptr;
}

// An outlined text is drawn outline first: the last copy is the text itself.
const RecordingCanvas::Item* text_drawn(RecordingCanvas& c, const std::string& text,
                                        Font font = fonts::Hack18) {
  for (auto it = c.items.rbegin(); it != c.items.rend(); ++it)
    if (it->op == RecordingCanvas::Op::Text && it->text == text && it->font == font) return &*it;
  return nullptr;
}

TEST(Presentation, SeatsSitAtThePlacesOfTheLocalSeat) {
  struct Case {
    int yourNumber;
    int placeOfSeat[5];
  } cases[] = {
      {1, {0, 1, 2, 3, 4}},
      {2, {0, 4, 1, 2, 3}},
      {3, {0, 3, 4, 1, 2}},
      {4, {0, 2, 3, 4, 1}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.yourNumber);
    Table tb;
    tb.g().name = "ASHA------12345678";
    tb.g().skipName = 0;
    tb.g().your_number = tc.yourNumber;
    tb.g().turnPlayer = 3;
    tb.g().n1 = "HOST";  // the host's name, at a shared deal
    auto& seen = tb.drawn();
    oDrawPlayers* dp = tb.find<oDrawPlayers>();
    Entity* faces[5] = {nullptr, tb.find<oCharacterChosen>(), tb.find<oCharacterChosen2>(),
                        tb.find<oCharacterChosen3>(), tb.find<oCharacterChosen4>()};
    // The player's own name and picture at his seat; the seat he took gives its face to seat 1.
    std::string labels[5] = {"", "HOST", "POPY", "BABBU", "BALLU"};
    labels[tc.yourNumber] = "ASHA";
    Entity* faceAt[5] = {nullptr, faces[1], faces[2], faces[3], faces[4]};
    std::swap(faceAt[1], faceAt[tc.yourNumber]);
    for (int seat = 1; seat <= 4; ++seat) {
      SCOPED_TRACE(seat);
      int place = tc.placeOfSeat[seat];
      EXPECT_EQ(place_of_seat(seat, tc.yourNumber), place);
      EXPECT_EQ(dp->px[place], kPlaceX[place]);
      EXPECT_EQ(dp->py[place], kPlaceY[place]);
      EXPECT_EQ(faceAt[seat]->x, kPlaceX[place]);
      EXPECT_EQ(faceAt[seat]->y, kPlaceY[place]);
      const auto* label = text_drawn(seen, labels[seat]);
      ASSERT_TRUE(label);
      EXPECT_EQ(label->x, kPlaceX[place]);
      EXPECT_EQ(label->y, kPlaceY[place] + 75);
      EXPECT_EQ(label->color, col::cyan);
      EXPECT_EQ(label->font, fonts::Hack18);
      // The plate of the seat whose turn it is is lit, wherever it sits.
      const auto* plate = sprite_at(seen, tb.w(), "sPlate", kPlaceX[place], kPlaceY[place]);
      ASSERT_TRUE(plate);
      EXPECT_EQ(plate->frame, seat == 3 ? 1 : 0);
      EXPECT_EQ(plate->alpha, 0.9);
    }
    // The one ring shown circles the place of the seat to play.
    auto rings = sprites_drawn(seen, tb.w(), "sRing");
    ASSERT_EQ(rings.size(), 1u);
    int place = tc.placeOfSeat[3];
    EXPECT_NEAR(std::hypot(rings[0]->x - kPlaceX[place], rings[0]->y - kPlaceY[place]),
                std::hypot(60, 60), 0.5);
  }
}

// The faces keep to their seats frame after frame: a seat that got away fades, a face moved
// away goes back, and a seat told late moves its face to its place.
TEST(Presentation, TheFacesFollowTheirSeatsFrameByFrame) {
  Table tb;
  tb.step(2);
  Entity* face3 = tb.find<oCharacterChosen3>();
  ASSERT_EQ(face3->x, kPlaceX[3]);
  EXPECT_EQ(face3->alpha, 1);
  remove_marker(tb.w(), 3);
  tb.step(1);
  EXPECT_EQ(face3->alpha, 0.4);
  face3->x = 0;
  tb.step(1);
  EXPECT_EQ(face3->x, kPlaceX[3]);
  tb.g().your_number = 2;
  tb.step(1);
  EXPECT_EQ(face3->x, kPlaceX[place_of_seat(3, 2)]);
  EXPECT_EQ(face3->y, kPlaceY[place_of_seat(3, 2)]);
}

TEST(Presentation, TheTurnRingGoesRoundItsPlateHeadingAlongTheCircle) {
  Table tb;
  tb.g().your_number = 1;
  tb.g().turnPlayer = 2;
  const double r = std::hypot(60, 60);
  double lastX = 0, lastY = 0, around = 0;
  int lastPlace = 0;
  // Over a few laps, as the turn goes round: every frame on the circle of the place to play,
  // moved on from the frame before, heading along the circle.
  for (int f = 0; f < 800; ++f) {
    auto rings = sprites_drawn(tb.drawn(), tb.w(), "sRing");
    const int place = int(tb.g().turnPlayer);  // seat 1 sits at place 1
    if (place < 1 || place > 4) {
      EXPECT_TRUE(rings.empty());
      lastPlace = 0;
      continue;
    }
    ASSERT_EQ(rings.size(), 1u) << "frame " << f;
    const double dx = rings[0]->x - kPlaceX[place], dy = rings[0]->y - kPlaceY[place];
    ASSERT_NEAR(std::hypot(dx, dy), r, 0.5) << "frame " << f;
    // Its heading (degrees counter-clockwise, y down) is square to the radius.
    const double a = rings[0]->angle * M_PI / 180;
    EXPECT_NEAR((std::cos(a) * dx - std::sin(a) * dy) / r, 0, 0.05) << "frame " << f;
    if (place == lastPlace) {
      const double step = std::hypot(rings[0]->x - lastX, rings[0]->y - lastY);
      EXPECT_NEAR(step, 2, 0.1) << "frame " << f;
      around += step;
    }
    lastX = rings[0]->x, lastY = rings[0]->y, lastPlace = place;
  }
  EXPECT_GT(around, 2 * M_PI * r);
}

TEST(Presentation, SeatOneIsLabelledWithTheDisplayNameOrYou) {
  struct Case {
    double skipName;
    const char* name;
    const char* label;
  } cases[] = {
      {1, "ASHA------12345678", "YOU"},  {0, "----------12345678", "YOU"},        {0, "", "YOU"},
      {0, "ASHA------12345678", "ASHA"}, {0, "RAVINDERPA12345678", "RAVINDERPA"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Table tb;
    tb.g().skipName = tc.skipName;
    tb.g().name = tc.name;
    EXPECT_EQ(seat1_label(tb.g()), tc.label);
    const auto* label = text_drawn(tb.drawn(), tc.label);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->x, kPlaceX[1]);
    EXPECT_EQ(label->y, kPlaceY[1] + 75);
  }
}

TEST(Presentation, ComputerFacesByNameOrBySeatDefault) {
  struct Case {
    int seat;
    Value field;
    const char* name;
    Value stored;
    int shown;  // -1: the face set's behaviour for an unknown name, the seat's default
  } cases[] = {
      {3, -1, "TEJA", 46, 46}, {2, -1, "POPY", 50, 50},   {4, -1, "BIKAR", 102, 102},
      {3, -1, "ASHA", -1, 68}, {4, "", "TEJA", 107, 107}, {2, "", "ASHA", 92, 92},
      {3, "", "", 68, 68},     {2, 12, "TEJA", 12, 12},   {4, "33", "POPY", "33", 33},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(std::string(tc.name) + " at seat " + std::to_string(tc.seat));
    Scenario s;
    seat_face_field(s.g(), tc.seat) = tc.field;
    (tc.seat == 2 ? s.g().n2 : tc.seat == 3 ? s.g().n3 : s.g().n4) = tc.name;
    s.enter("room0");
    EXPECT_EQ(seat_face_field(s.g(), tc.seat), tc.stored);
    auto& seen = s.drawn();
    const auto* face = sprite_at(seen, s.w(), "sUniqFaces", kPlaceX[tc.seat], kPlaceY[tc.seat]);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->frame, tc.shown);
    EXPECT_EQ(face->xscale, 1);
  }
}

TEST(Presentation, TheTurnBoxAndPlatesFollowTheTurn) {
  Table tb;
  tb.lay(
      {{{card_02a, card_09b}, {card_05a, card_03c}, {card_13a, card_04c}, {card_08a, card_05c}}});
  tb.g().turnPlayer = 0;
  auto& before = tb.drawn();
  EXPECT_TRUE(text_drawn(before, "", fonts::Hack24));
  for (auto* plate : sprites_drawn(before, tb.w(), "sPlate")) EXPECT_EQ(plate->frame, 0);
  EXPECT_TRUE(sprites_drawn(before, tb.w(), "sRing").empty());

  // Seat 4 leads, seat 1 follows, then seats 2 and 3.
  const struct {
    int seat;
    const char* box;
  } turns[] = {{4, "BALLU"}, {1, "Your Turn"}, {2, "POPY"}, {3, "BABBU"}};
  tb.leadBy(4);
  for (const auto& turn : turns) {
    SCOPED_TRACE(turn.box);
    ASSERT_TRUE(tb.until([&] { return tb.g().turnPlayer == turn.seat; }));
    tb.step();
    EXPECT_EQ(tb.find<oTurnbox>()->name, turn.box);
    auto& seen = tb.drawn();
    const auto* text = text_drawn(seen, turn.box, fonts::Hack24);
    ASSERT_TRUE(text);
    // On the box, which stands right of the cards in play, clear of the fan (the layout test).
    EXPECT_EQ(text->x, tb.find<oTurnbox>()->x);
    EXPECT_EQ(text->y, tb.find<oTurnbox>()->y);
    EXPECT_GT(text->x, kTableW / 2);
    EXPECT_EQ(text->color, col::white);
    int lit = 0;
    for (auto* plate : sprites_drawn(seen, tb.w(), "sPlate")) lit += plate->frame;
    EXPECT_EQ(lit, 1);
    EXPECT_EQ(sprite_at(seen, tb.w(), "sPlate", kPlaceX[turn.seat], kPlaceY[turn.seat])->frame, 1);
    if (turn.seat == 1) tb.play1(card_02a);
  }
}

// Once a round closes it is nobody's turn until the next leader's begins: the sign and the lit
// plate of whoever played last do not stay, whoever that was.
TEST(Presentation, BetweenRoundsTheTurnSignWaitsForTheNextLeader) {
  struct Case {
    int leader;  // seat 2 leads: seat 1 closes the round; seat 1 leads: seat 4 does
  } cases[] = {{2}, {1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leader);
    Table tb;
    tb.lay(
        {{{card_02a, card_09b}, {card_05a, card_03c}, {card_13a, card_04c}, {card_08a, card_05c}}});
    if (c.leader == 1)
      tb.seat1WillLead();
    else
      tb.leadBy(c.leader);
    ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }));
    tb.tapCard(tb.g().turn > 1 && int(tb.g().suit) == card_suit(card_09b) ? card_09b : card_02a);
    ASSERT_TRUE(tb.until([&] { return tb.g().turn == 6; })) << "the round never closed";
    int looked = 0;
    for (; looked < 200 && tb.g().turn == 6; ++looked) {
      auto& seen = tb.drawn();
      EXPECT_FALSE(text_drawn(seen, "Your Turn", fonts::Hack24)) << looked;
      for (const char* n : {"POPY", "BABBU", "BALLU"})
        EXPECT_FALSE(text_drawn(seen, n, fonts::Hack24)) << n << " " << looked;
      for (auto* plate : sprites_drawn(seen, tb.w(), "sPlate")) EXPECT_EQ(plate->frame, 0);
      EXPECT_TRUE(sprites_drawn(seen, tb.w(), "sRing").empty()) << looked;
    }
    EXPECT_GT(looked, 30) << "the cards lie and fly between rounds";
    // The next leader's turn lights its sign again.
    ASSERT_TRUE(tb.until([&] { return tb.g().turnPlayer != 0; }));
    tb.step();
    EXPECT_FALSE(tb.find<oTurnbox>()->name.empty());
  }
}

TEST(Presentation, TwoRefusalsWithinFiftyFramesShowTwoMarks) {
  Table tb;
  tb.lay(
      {{{card_02a, card_03b, card_09a}, {card_03d, card_13b}, {card_04d, card_07d}, {card_06a}}});
  tb.leadBy(4);
  ASSERT_TRUE(tb.until([&] { return tb.plays().size() == 1 && tb.myTurn(); }));
  tb.tapCard(card_03b);
  tb.step();
  ASSERT_EQ(tb.count<oWrong>(), 1);
  uint64_t first = tb.w().frameNo();
  ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }, 10));
  tb.step(20);
  tb.tapCard(card_03b);
  tb.step();
  ASSERT_EQ(tb.count<oWrong>(), 2);
  uint64_t second = tb.w().frameNo();
  auto& seen = tb.drawn();
  EXPECT_EQ(sprites_drawn(seen, tb.w(), "sWrong").size(), 2u);
  // Each lives 50 frames from its own creation.
  tb.step(int(first + 50 - tb.w().frameNo()) - 1);
  EXPECT_EQ(tb.count<oWrong>(), 2);
  tb.step();
  EXPECT_EQ(tb.count<oWrong>(), 1);
  tb.step(int(second + 50 - tb.w().frameNo()) - 1);
  EXPECT_EQ(tb.count<oWrong>(), 1);
  tb.step();
  EXPECT_EQ(tb.count<oWrong>(), 0);
}

TEST(Presentation, TholaStarAndItsTrailLastTheRound) {
  Table tb;
  tb.lay(
      {{{card_09a, card_02c}, {card_05a, card_07b}, {card_04b, card_06b}, {card_03a, card_05b}}});
  tb.leadBy(1);
  tb.play1(card_09a);
  ASSERT_TRUE(tb.until([&] { return tb.count<othola>() == 1; }));
  othola* star = tb.find<othola>();
  EXPECT_EQ(star->x, kTableW / 2);
  EXPECT_EQ(star->y, kTableH / 2);
  ASSERT_EQ(tb.count<oEff_star>(), 1);
  EXPECT_EQ(tb.find<oEff_star>()->xstart, kTableW / 2 - 5);
  EXPECT_EQ(tb.find<oEff_star>()->ystart, kTableH / 2 - 55);
  EXPECT_TRUE(sprite_at(tb.drawn(), tb.w(), "sStar", kTableW / 2, kTableH / 2));
  ASSERT_TRUE(tb.until([&] { return tb.count<othola>() == 0; }));
  EXPECT_EQ(tb.count<oEff_star>(), 0);
}

TEST(Presentation, TheLocalTurnPulsesUntilItsCardIsDown) {
  Table tb;
  tb.lay(
      {{{card_02a, card_09b}, {card_05a, card_03c}, {card_13a, card_04c}, {card_08a, card_05c}}});
  tb.leadBy(4);
  ASSERT_TRUE(tb.until([&] { return tb.myTurn(); }));
  ASSERT_EQ(tb.count<yourturn>(), 1);
  ASSERT_EQ(tb.count<o_Ring>(), 1);
  o_Ring* ring = tb.find<o_Ring>();
  EXPECT_EQ(ring->x, kTableW / 2);
  EXPECT_EQ(ring->y, kTableH);
  EXPECT_EQ(ring->depth, -99999);
  auto rings = [&] {
    int n = 0;
    for (auto& e : tb.w().effects().list())
      n += e.kind == EffectKind::Ring && e.size == EffectSize::Large && e.x == kTableW / 2;
    return n;
  };
  EXPECT_EQ(rings(), 1);
  tb.step(50);
  EXPECT_GE(rings(), 1);
  EXPECT_EQ(ring->timerLeft(0), 50);  // it rang again
  tb.tapCard(card_02a);
  tb.step();
  EXPECT_EQ(tb.count<yourturn>(), 0);
  EXPECT_EQ(tb.count<o_Ring>(), 0);
}

TEST(Presentation, PullingMarkSlidesAndGoes) {
  Table tb;
  auto* p = tb.w().create<oPulling>(0, 0);
  EXPECT_EQ(p->x, 50);
  EXPECT_EQ(p->y, 20);
  int frames = 0;
  while (tb.count<oPulling>() && frames < 100) {
    tb.step();
    ++frames;
  }
  EXPECT_EQ(frames, 26);
}

}  // namespace
}  // namespace tz::test

namespace tz::test {
namespace {

// A window resized during a deal lays the seats out again for the new view: nothing stays
// where only the old, wider view showed it.
TEST(Presentation, AResizeDuringADealLaysTheSeatsOutAgain) {
  Table tb;
  tb.step(60);
  oDrawPlayers* dp = tb.find<oDrawPlayers>();
  ASSERT_EQ(dp->px[2], kPlaceX[2]);
  tb.w().displayW = 1024;
  tb.w().displayH = 768;
  tb.step(2);
  GameState& g = tb.g();
  ASSERT_GT(g.left, 100) << "a 4:3 view is narrower than the table";
  EXPECT_EQ(dp->px[2], g.left + 75);
  EXPECT_EQ(dp->px[4], g.right - 75);
  // Too narrow to sit right of the fan: seat 1 moves up, above seat 2 on the other side.
  EXPECT_EQ(dp->px[1], g.right - 75);
  EXPECT_LT(dp->py[1], dp->py[2]);
  EXPECT_EQ(tb.find<oCharacterChosen2>()->x, dp->px[2]);
  auto rings = tb.w().all<oTurnRing>();
  ASSERT_EQ(rings.size(), 4u);
  for (int place = 1; place <= 4; ++place)
    EXPECT_NEAR(std::hypot(rings[size_t(place - 1)]->x - dp->px[place],
                           rings[size_t(place - 1)]->y - dp->py[place]),
                std::hypot(60, 60), 3)
        << "ring " << place << " circles its place";
  EXPECT_EQ(tb.find<oBacktoMenu>()->x, g.left + 60);
  // And back: the wide view's places return.
  tb.w().displayW = 1366;
  tb.w().displayH = 832;
  tb.step(2);
  EXPECT_EQ(dp->px[2], kPlaceX[2]);
  EXPECT_EQ(dp->px[1], kPlaceX[1]);
  EXPECT_EQ(dp->py[1], kPlaceY[1]);
}

}  // namespace
}  // namespace tz::test
