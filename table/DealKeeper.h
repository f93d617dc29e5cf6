#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Value.h"
#include "engine/World.h"

namespace tz {

// Keeps the deal in play in the data folder, so that a game killed or closed mid-deal can deal
// the same table again on its next start and play it up to where it stopped: the game random
// source's state as the deal began, what the deal took from the game state, and every input
// the table heard, by the deal's frame. Only the local player's input is kept: the rest of a
// deal follows from it.
class DealKeeper {
 public:
  static constexpr const char* kFile = "deal.txt";
  // The longest a kept deal can have run, in frames since it opened (a message's too). The
  // table's own waits and flights end a deal within some 17,000 frames at its normal speed
  // and 33,000 slow; only the player's turn and a message wait without limit. A day of frames
  // is 150 times that, and played again it takes well under a second: a file that says more
  // was not written by a deal, and is damaged.
  static constexpr uint64_t kMaxFrames = 24ull * 60 * 60 * 60;

  explicit DealKeeper(DataFiles& files) : files_(files) {}
  // Lends itself to the world and listens to its input.
  void attach(World& w);

  // The Welcome screen asks: whether a deal that did not end is kept. A file that does not
  // read cleanly is kept aside and not offered.
  bool waiting();
  // "Resume": the deal's opponents, options and counts come back and the table opens; false
  // (and nothing changed) when the file is gone or damaged since.
  bool resume(World& w);
  // "New deal": the kept deal is dropped, counted as it stood when it stopped.
  void discard();

  // --- the table's side ---
  // A deal of the local table opened; `r` is the game's random source just before it deals.
  // Fresh, the deal is written down (an unseeded source becomes repeatable first); resumed,
  // `r` gets the kept deal's state back.
  void opened(World& w, Random& r);
  bool resuming() const { return resuming_; }
  // The table's screen ends: nothing more is heard; the file stays for the next start.
  void left(const World& w);
  // The deal ended or was given up: the file goes.
  void over();

  // After every frame of the loop: stores what the frame heard, and plays a resumed deal
  // again up to its last kept input, frame by frame without drawing. True when it did.
  bool afterFrame(World& w);

  // What is kept, and its text form (parse is false for text that is not one, whole).
  struct Heard {
    uint64_t step = 0;   // live frames since the deal opened
    uint64_t frame = 0;  // all frames since, a message's too (the deal record counts those)
    InputEvent ev;
  };
  struct Kept {
    Random::Saved random{};
    int speed = 0;
    bool keys = false;
    std::string n2, n3, n4;
    Value face2, face3, face4;
    std::vector<std::string> others;
    uint64_t daySeed = 0;
    std::string dayDate;
    double played = 0, lost = 0, away = 0;  // the records before this deal
    std::vector<Heard> heard;
  };
  // The deal waiting, as waiting() last read it.
  const Kept& offered() const { return offered_; }
  // The text is made of what the deal began with, one line a heard input, and a closing check.
  static std::string head(const Kept& k);
  static std::string line(const Heard& h);
  static bool parse(const std::string& text, Kept& out);

 private:
  void heard(World& w, const InputEvent& ev);
  void store();
  uint64_t step(const World& w) const { return w.liveFrames() - startLive_; }
  // Frames a message held since the deal opened.
  uint64_t held(const World& w) const { return w.frameNo() - startFrame_ - step(w); }

  DataFiles& files_;
  Kept kept_, offered_;
  // The text of kept_ so far, without its check, and the check's sum over it.
  std::string body_;
  uint64_t sum_ = 0;
  void restart(const std::string& text);
  void append(const std::string& text);
  void rewrite();
  bool listening_ = false, dirty_ = false, resuming_ = false, catchUp_ = false, replaying_ = false;
  uint64_t startLive_ = 0, startFrame_ = 0;
  Audio* quieted_ = nullptr;  // the world's sound, taken back while a resumed deal catches up
};

}  // namespace tz
