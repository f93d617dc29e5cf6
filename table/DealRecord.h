#pragma once
#include <array>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/World.h"
#include "table/Card.h"

namespace tz {

// One thing that happened in a deal, as the deal record keeps it.
struct DealEvent {
  enum Kind { Deal, Play, Waste, Pickup, Draw, Away, Take, End };
  Kind kind = Deal;
  int frame = 0;    // frames since the deal opened
  int seat = 0;     // who played, picked up, drew, got away, took, or lost
  int round = 0;    // rounds completed before it (0 throughout the first round)
  int place = 0;    // a play's place in its round, 1 for the lead
  int from = 0;     // a take: the seat whose hand was taken
  std::string how;  // a play: lead, follow, off (first round), thola; a deal: shuffle or map
  std::vector<CardId> cards;
  std::array<std::vector<CardId>, 4> hands;  // a deal: the four hands as dealt
  std::string tamzel;                        // the end: the result text
};

// Keeps every deal as JSON lines: a deal line with the dealt hands, then one line per event.
// The table finds it among the objects lent to its world (lend_recorder).
class DealRecorder {
 public:
  DealRecorder() = default;  // writes nowhere; the listener still hears every event
  explicit DealRecorder(std::ostream& out) : out_(&out) {}
  void writeTo(std::ostream& out) { out_ = &out; }
  // Appends to the file; false with the reason when it cannot be opened.
  bool openFile(const std::string& path, std::string& err);

  void record(const DealEvent& e);
  std::function<void(const DealEvent&)> listener;
  int deals() const { return deals_; }
  // One line of the record, without its line break.
  static std::string json(const DealEvent& e, int deal);

 private:
  std::ofstream file_;
  std::ostream* out_ = nullptr;
  int deals_ = 0;
};

inline void lend_recorder(World& w, DealRecorder* r) {
  w.lend<DealRecorder>(r);
}

}  // namespace tz
