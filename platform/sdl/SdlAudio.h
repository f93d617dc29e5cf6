#pragma once
#include <memory>
#include <string>

#include "engine/Audio.h"

namespace tz {

// The game's sounds through SDL's own audio: made at open, mixed in SDL's audio thread.
class SdlAudio : public Audio {
 public:
  SdlAudio();
  ~SdlAudio() override;
  // False, with the reason, when no audio device can be opened; the game then stays silent.
  bool open(std::string& why);
  void play(int sound, double gain = 1, double pitch = 1) override;
  void setVolume(double v) override;
  double volume() const override;
  void setMuted(bool m) override;
  bool muted() const override;
  // Silent while the window is minimised, without touching the player's mute.
  void setSuspended(bool s);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tz
