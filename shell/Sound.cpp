/*
 * Plays sounds through the Audio lent to the world and keeps volume and mute in step with
 * sound.ini. The Audio object holds the current state: the file is read into it on loading and
 * written after each change. Without an Audio, playing, loading, saving and stepping do nothing.
 */
#include "shell/Sound.h"

#include <algorithm>
#include <cmath>

#include "engine/Audio.h"

namespace tz {

namespace {
constexpr const char* kFile = "sound.ini";
constexpr double kSteps[3] = {1.0, 0.6, 0.3};
}  // namespace

void play_sound(World& w, Sound s, double gain, double pitch) {
  if (Audio* a = w.lent<Audio>()) a->play(int(s), gain, pitch);
}

void load_sound_settings(World& w) {
  Audio* a = w.lent<Audio>();
  if (!a) return;
  IniStore& ini = *w.services().ini;
  ini.open(kFile);
  double v = ini.readReal("Sound", "Volume", 0.8);
  double m = ini.readReal("Sound", "Muted", 0);
  ini.close();
  // A stored value that is not finite gives 0.8, because clamp would let a NaN through.
  a->setVolume(std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.8);
  a->setMuted(m == 1);
}

void save_sound_settings(World& w) {
  Audio* a = w.lent<Audio>();
  if (!a) return;
  IniStore& ini = *w.services().ini;
  ini.open(kFile);
  ini.writeReal("Sound", "Volume", a->volume());
  ini.writeReal("Sound", "Muted", a->muted() ? 1 : 0);
  ini.close();
}

void toggle_mute(World& w) {
  Audio* a = w.lent<Audio>();
  if (!a) return;
  a->setMuted(!a->muted());
  save_sound_settings(w);
}

// Takes the nearest step: 0.5 is 0.1 from 0.6 and 0.2 from 0.3, so it gives 1. The strict
// comparison leaves a tie with the louder step.
int volume_step(double v) {
  int i = 0;
  for (int k = 1; k < 3; ++k)
    if (std::fabs(v - kSteps[k]) < std::fabs(v - kSteps[i])) i = k;
  return i;
}

void step_volume(World& w) {
  Audio* a = w.lent<Audio>();
  if (!a) return;
  if (a->muted()) {
    a->setMuted(false);
    a->setVolume(kSteps[0]);
  } else {
    // Below the quietest comes silence.
    int i = volume_step(a->volume());
    // Muting leaves the volume at quiet, so toggle_mute can bring it back there, whereas the next
    // step from here starts again at loud.
    if (i == 2)
      a->setMuted(true);
    else
      a->setVolume(kSteps[i + 1]);
  }
  save_sound_settings(w);
}

const char* sound_choice(const World& w) {
  const Audio* a = w.lent<Audio>();
  if (!a) return "No device";
  if (a->muted()) return "Muted";
  static const char* const names[3] = {"Loud", "Medium", "Quiet"};
  return names[volume_step(a->volume())];
}

void sound_key(World& w, int k) {
  if (k == 'M' && !screen_takes_text(w)) toggle_mute(w);
}

// A new screen where names or codes are typed must be added here, or M will mute while the player
// types.
bool screen_takes_text(const World& w) {
  const std::string& s = w.screenName();
  return s == "rEnterName" || s == "rSearchUser" || s == "rLobbySearch";
}

}  // namespace tz
