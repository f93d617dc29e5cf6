/*
 * Plays short sounds by mixing up to twelve voices into one mono float stream. Opening the device
 * fills the table of samples before playback is started, so the audio thread reads a table that no
 * longer changes. Playing a sound claims a voice under the device lock, and the callback then
 * advances it until its samples run out. Volume, mute and suspension are atomics, which the
 * setters change without that lock.
 */
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#include "art/Sounds.h"

namespace tz {

namespace {
// Enough for a round of four cards, a thola and a pick-up at once.
constexpr int kVoices = 12;
}  // namespace

struct SdlAudio::Impl {
  SDL_AudioDeviceID dev = 0;
  bool subsystem = false;
  std::array<std::vector<float>, size_t(Sound::Count)> sounds;
  struct Voice {
    int sound = -1;
    double pos = 0, step = 1, gain = 0;
  };
  std::array<Voice, kVoices> voices;  // guarded by the device lock
  std::atomic<double> volume{0.8};
  std::atomic<bool> muted{false}, suspended{false};

  static void callback(void* self, Uint8* stream, int len) {
    static_cast<Impl*>(self)->mix(reinterpret_cast<float*>(stream), size_t(len) / sizeof(float));
  }

  void mix(float* out, size_t n) {
    std::fill(out, out + n, 0.0f);
    // Read once a buffer, so a change takes effect at the next one. Voices still advance at zero,
    // so a sound muted midway resumes further along.
    const double master = muted || suspended ? 0 : volume.load();
    for (Voice& v : voices) {
      if (v.sound < 0) continue;
      const std::vector<float>& s = sounds[size_t(v.sound)];
      for (size_t i = 0; i < n; ++i) {
        size_t k = size_t(v.pos);
        // Interpolation needs a following sample, so a voice ends on reaching the last one; an
        // empty sound ends here too.
        if (k + 1 >= s.size()) {
          v.sound = -1;
          break;
        }
        // At pos 10.25 this blends 0.75 of sample 10 with 0.25 of sample 11.
        double f = v.pos - double(k);
        out[i] += float((s[k] * (1 - f) + s[k + 1] * f) * v.gain * master);
        v.pos += v.step;
      }
    }
    // Several sounds at once bend gently instead of clipping.
    for (size_t i = 0; i < n; ++i) out[i] = float(std::tanh(out[i]));
  }
};

SdlAudio::SdlAudio() : impl_(std::make_unique<Impl>()) {}

SdlAudio::~SdlAudio() {
  // Closed before impl_ is freed, because the callback holds a raw pointer to it.
  if (impl_->dev) SDL_CloseAudioDevice(impl_->dev);
  if (impl_->subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::open(std::string& why) {
  Impl& m = *impl_;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
    return false;
  }
  // Set before the device is tried, so the destructor balances the init even when opening fails.
  m.subsystem = true;
  SDL_AudioSpec want{}, got{};
  want.freq = kSoundRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;  // about 10 ms: a card is heard as it lands
  want.callback = &Impl::callback;
  want.userdata = &m;
  // Allowing no changes makes SDL convert for the hardware, so mix() can rely on mono floats.
  m.dev = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (!m.dev) {
    why = SDL_GetError();
    return false;
  }
  for (int i = 0; i < int(Sound::Count); ++i) m.sounds[size_t(i)] = make_sound(Sound(i));
  SDL_PauseAudioDevice(m.dev, 0);
  return true;
}

void SdlAudio::play(int sound, double gain, double pitch) {
  Impl& m = *impl_;
  if (!m.dev || sound < 0 || sound >= int(Sound::Count) || m.muted || m.suspended) return;
  SDL_LockAudioDevice(m.dev);
  // A free voice, else the one nearest its end.
  Impl::Voice* pick = &m.voices[0];
  double mostDone = -1;
  for (Impl::Voice& v : m.voices) {
    if (v.sound < 0) {
      pick = &v;
      break;
    }
    // Compared as a fraction: 300 of 400 samples (0.75) is replaced before 500 of 1000 (0.5).
    double done = v.pos / double(std::max<size_t>(1, m.sounds[size_t(v.sound)].size()));
    if (done > mostDone) {
      mostDone = done;
      pick = &v;
    }
  }
  *pick = Impl::Voice{sound, 0, std::clamp(pitch, 0.25, 4.0), std::clamp(gain, 0.0, 1.0)};
  SDL_UnlockAudioDevice(m.dev);
}

void SdlAudio::setVolume(double v) {
  impl_->volume = std::clamp(v, 0.0, 1.0);
}
double SdlAudio::volume() const {
  return impl_->volume;
}
void SdlAudio::setMuted(bool m) {
  impl_->muted = m;
}
bool SdlAudio::muted() const {
  return impl_->muted;
}
void SdlAudio::setSuspended(bool s) {
  impl_->suspended = s;
}

}  // namespace tz
