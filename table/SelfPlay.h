#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "engine/Fakes.h"
#include "engine/World.h"
#include "shell/GameState.h"
#include "table/DealRecord.h"

namespace tz {

class Card;
class controller;

// A point of the card that no card in front of it covers: where a person would press it.
bool reachable_point(World& w, Card* c, double& px, double& py);

struct SelfPlayStats {
  int deals = 0;
  uint64_t frames = 0;
  std::array<int, 5> losers{};  // by seat, 1..4
  int tholas = 0, pickups = 0, draws = 0;
  int seat1Away = 0;  // deals in which seat 1 got away
};

// Whole deals on a headless table. Seat 1 is played by a bot with the computer seats' rules,
// through the same press and release on a card that a person uses.
class SelfPlay {
 public:
  // With a seed every reseed of the game's random source follows a sequence fixed by it.
  // Without an IniStore the records go to memory; with one, the boot reads it first, as a
  // start of the game does, so the deals add to what it holds.
  explicit SelfPlay(std::optional<uint64_t> seed, IniStore* ini = nullptr);
  ~SelfPlay();

  // Plays one deal to its end; false with the reason when it broke.
  bool playDeal(std::string& err);
  // The same in pieces: opens the table, then plays one frame at a time until `over`.
  bool startDeal(std::string& err);
  bool stepDeal(std::string& err, bool& over);

  // Each frame checks that every card is in exactly one place and that no turn is pending for
  // a seat out of play; off, only the end of the deal is checked.
  bool checkEveryFrame = true;
  uint64_t frameCap = 400000;

  World& world() { return *world_; }
  GameState& state() { return gs(*world_); }
  DealRecorder& recorder() { return recorder_; }
  MemoryIni& memoryIni() { return memIni_; }
  const SelfPlayStats& stats() const { return stats_; }

 private:
  bool checkCards(std::string& err);
  // Presses or releases for seat 1 when it is to play; false when it cannot reach its card.
  bool botInput(std::string& err);

  FakeClock clock_;
  Random random_, cosmetic_, botRandom_;
  MemoryIni memIni_;
  IniStore* ini_;
  FakeHttp http_;
  FakeAds ads_;
  FakeSystem system_;
  Sprites sprites_;
  std::unique_ptr<World> world_;
  DealRecorder recorder_;
  SelfPlayStats stats_;
  controller* table_ = nullptr;
  int tableScreen_ = -1;  // the table's screen, asked every frame
  std::string broken_;
  bool pressed_ = false;
  uint64_t dealStart_ = 0;
  double pressX_ = 0, pressY_ = 0;
};

// --headless --selfplay N [--seed S] [--record FILE] [--data-dir DIR]: plays N deals, prints one
// summary line to out and returns 0; a deal that breaks returns 1 with the reason on err. With
// `ini` the records are read from it and written to it as the game does; without, to memory.
int run_selfplay(int deals, std::optional<uint64_t> seed, const std::string& recordFile,
                 std::ostream& out, std::ostream& err, IniStore* ini = nullptr);

}  // namespace tz
