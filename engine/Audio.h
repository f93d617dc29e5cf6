#pragma once
#include <vector>

namespace tz {

// Short sound effects, by number. The game lends one to its world (World::lend<Audio>); a world
// without one is silent. Playing never blocks and never fails loudly.
class Audio {
 public:
  virtual ~Audio() = default;
  // gain 0..1 before the master volume; pitch 1 plays the sound as made, 2 an octave up.
  virtual void play(int sound, double gain = 1, double pitch = 1) = 0;
  virtual void setVolume(double v) = 0;  // 0..1
  virtual double volume() const = 0;
  virtual void setMuted(bool m) = 0;
  virtual bool muted() const = 0;
};

// Keeps what was asked of it, for tests; a muted one keeps nothing, as nothing would be heard.
class RecordingAudio : public Audio {
 public:
  struct Played {
    int sound;
    double gain, pitch;
  };
  void play(int sound, double gain = 1, double pitch = 1) override {
    if (!muted_ && volume_ > 0) played.push_back({sound, gain, pitch});
  }
  void setVolume(double v) override { volume_ = v < 0 ? 0 : v > 1 ? 1 : v; }
  double volume() const override { return volume_; }
  void setMuted(bool m) override { muted_ = m; }
  bool muted() const override { return muted_; }
  int count(int sound) const {
    int n = 0;
    for (const Played& p : played) n += p.sound == sound;
    return n;
  }
  std::vector<Played> played;

 private:
  double volume_ = 1;
  bool muted_ = false;
};

}  // namespace tz
