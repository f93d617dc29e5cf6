/*
 * Synthesises short mono sound effects from arithmetic alone and can save samples as a 16-bit WAV
 * file. make_sound picks a recipe; the recipe allocates a silent buffer of fixed length, mixes
 * ticks, knocks, swooshes and notes into it by start time, and scales the result to its own peak.
 * Layers are summed, so their amplitudes matter only relative to each other, and normalise has to
 * come last. Recipes using noise pass one seeded generator through their layers, so adding or
 * reordering a noisy layer changes the ones after it.
 */
#include "art/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace tz {

namespace {

constexpr double kRate = kSoundRate;
constexpr double kTwoPi = 6.283185307179586;

// A fixed noise source per sound, so every start makes the same sounds.
struct Noise {
  // Must start nonzero: the shifts and xors would keep a zero at zero for good.
  uint32_t s;
  explicit Noise(uint32_t seed) : s(seed) {}
  double next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // A nonzero 32-bit state maps to strictly between -1 and 1.
    return double(s) / 2147483648.0 - 1.0;
  }
};

// A band-pass filter whose centre may move sample by sample.
struct BandPass {
  double q, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  explicit BandPass(double q_) : q(q_) {}
  // Coefficients are worked out afresh for each sample, while the state holds only past inputs and
  // outputs, so the centre can move without a reset. freq must stay between 0 and half of kRate;
  // beyond that alpha turns negative and the filter blows up.
  double step(double x, double freq) {
    double w = kTwoPi * freq / kRate, alpha = std::sin(w) / (2 * q), cw = std::cos(w);
    double a0 = 1 + alpha;
    double y = (alpha * x - alpha * x2 + 2 * cw * y1 - (1 - alpha) * y2) / a0;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// One-pole smoother: each step moves y a fixed fraction of the way to the input.
struct LowPass {
  double a, y = 0;
  explicit LowPass(double cutoff) : a(1 - std::exp(-kTwoPi * cutoff / kRate)) {}
  double step(double x) { return y += a * (x - y); }
};

using Buf = std::vector<float>;

Buf silence(double secs) {
  return Buf(size_t(secs * kRate), 0.0f);
}

// Mixes into what is there and drops samples past the end, so a layer may ring longer than its
// buffer.
void add(Buf& b, size_t at, double v) {
  if (at < b.size()) b[at] += float(v);
}

// A card's edge meeting the felt: a short band of noise over a soft low knock.
void tick(Buf& b, double start, double amp, double centre, double decay, Noise& n) {
  BandPass bp(1.1);
  LowPass soft(5000);  // felt, not a snare
  // Seven decay times bring the envelope down to about 0.001. A decay of 0.010 gives 0.074 s.
  size_t s0 = size_t(start * kRate), len = size_t((decay * 7 + 0.004) * kRate);
  for (size_t i = 0; i < len; ++i) {
    double t = double(i) / kRate;
    double env = std::min(1.0, t / 0.0008) * std::exp(-t / decay);
    add(b, s0 + i, amp * env * soft.step(bp.step(n.next(), centre)) * 3.0);
  }
}

void knock(Buf& b, double start, double amp, double freq, double decay) {
  size_t s0 = size_t(start * kRate), len = size_t(decay * 6 * kRate);
  for (size_t i = 0; i < len; ++i) {
    double t = double(i) / kRate;
    double env = std::min(1.0, t / 0.002) * std::exp(-t / decay);
    // The pitch sags: the phase's slope falls linearly to 70% of freq at the end, so 170 Hz
    // finishes near 119 Hz.
    add(b, s0 + i, amp * env * std::sin(kTwoPi * freq * t * (1 - 0.15 * t / (decay * 6))));
  }
}

// Filtered noise whose centre slides from f0 to f1: a card sliding over cloth.
void swoosh(Buf& b, double start, double secs, double amp, double f0, double f1, Noise& n) {
  BandPass bp(0.8);
  LowPass soft(3500), softer(3500);
  size_t s0 = size_t(start * kRate), len = size_t(secs * kRate);
  for (size_t i = 0; i < len; ++i) {
    double u = double(i) / double(len);
    // Zero at both ends, so the swoosh needs no separate attack; the last factor leans the swell
    // towards its start.
    double env = std::sin(M_PI * u) * std::sin(M_PI * u) * (1 - 0.4 * u);
    add(b, s0 + i, amp * env * softer.step(soft.step(bp.step(n.next(), f0 + (f1 - f0) * u))) * 2.5);
  }
}

// A struck note with a few harmonics; `bell` gives the inharmonic partials of a small bell.
void note(Buf& b, double start, double freq, double amp, double decay, bool bell = false) {
  static const double harm[4] = {1, 2, 3, 4}, bellRatio[4] = {1, 2.0, 2.76, 5.4};
  static const double weight[4] = {1, 0.32, 0.12, 0.05}, bellWeight[4] = {1, 0.45, 0.3, 0.12};
  size_t s0 = size_t(start * kRate), len = size_t(decay * 6 * kRate);
  for (size_t i = 0; i < len; ++i) {
    double t = double(i) / kRate, v = 0;
    for (int k = 0; k < 4; ++k) {
      double r = bell ? bellRatio[k] : harm[k], w = bell ? bellWeight[k] : weight[k];
      // Higher partials die sooner: the fourth decays 3.4 times as fast as the first. The highest
      // bell partial, 5.4 times freq, should stay below half of kRate or it folds back; 2637 Hz
      // puts it near 14240 Hz.
      v += w * std::exp(-t * (1 + k * 0.8) / decay) * std::sin(kTwoPi * freq * r * t);
    }
    add(b, s0 + i, amp * std::min(1.0, t / 0.003) * v);
  }
}

// Scales so the loudest sample reaches peak. The maximum is taken before the fade, so the fade can
// only lower the result.
void normalise(Buf& b, double peak) {
  double m = 0;
  for (float v : b) m = std::max(m, double(std::fabs(v)));
  // Silent or empty buffers stop here, which avoids dividing by zero.
  if (m <= 0) return;
  // A short fade at the end keeps a trimmed tail from clicking.
  size_t fade = std::min(b.size(), size_t(0.01 * kRate));
  // Runs backwards from the end: i = 0 is the last sample and becomes exactly zero.
  for (size_t i = 0; i < fade; ++i) b[b.size() - 1 - i] *= float(double(i) / double(fade));
  for (float& v : b) v = float(v * peak / m);
}

Buf card() {
  Buf b = silence(0.12);
  Noise n(11);
  tick(b, 0, 1.0, 2600, 0.010, n);
  tick(b, 0.007, 0.35, 1800, 0.008, n);
  knock(b, 0, 0.55, 170, 0.018);
  normalise(b, 0.5);
  return b;
}

Buf shuffle() {
  Buf b = silence(0.95);
  Noise n(23);
  // A riffle: the clicks come closer together, then the halves are squared up.
  double t = 0.02;
  for (int i = 0; i < 26; ++i) {
    // The gap shrinks from about 34 ms to 14 ms, give or take 4 ms, so it stays positive. The 26
    // gaps add up to roughly 0.62 s, leaving room for the swoosh.
    double gap = 0.034 - 0.0008 * i + 0.004 * n.next();
    tick(b, t, 0.55 + 0.25 * n.next(), 3200 + 500 * n.next(), 0.004, n);
    t += gap;
  }
  swoosh(b, t, 0.16, 0.8, 900, 2200, n);
  knock(b, t + 0.15, 0.7, 140, 0.03);
  normalise(b, 0.6);
  return b;
}

Buf thola() {
  Buf b = silence(1.1);
  note(b, 0, 783.99, 0.9, 0.16, true);
  note(b, 0.1, 1046.5, 0.8, 0.2, true);
  normalise(b, 0.6);
  return b;
}

Buf pickup() {
  Buf b = silence(0.55);
  Noise n(37);
  swoosh(b, 0, 0.3, 0.9, 700, 1600, n);
  for (int i = 0; i < 5; ++i) tick(b, 0.04 + 0.045 * i, 0.5, 2400 + 200 * i, 0.005, n);
  knock(b, 0.3, 0.8, 120, 0.035);
  normalise(b, 0.6);
  return b;
}

Buf draw_card() {
  Buf b = silence(0.25);
  Noise n(41);
  swoosh(b, 0, 0.13, 0.9, 1500, 3500, n);
  tick(b, 0.12, 0.6, 2600, 0.008, n);
  normalise(b, 0.5);
  return b;
}

Buf take() {
  Buf b = silence(0.6);
  Noise n(53);
  swoosh(b, 0, 0.38, 1.0, 800, 2600, n);
  for (int i = 0; i < 3; ++i) tick(b, 0.3 + 0.05 * i, 0.55, 2500, 0.006, n);
  normalise(b, 0.6);
  return b;
}

Buf got_away() {
  Buf b = silence(1.3);
  const double up[4] = {523.25, 659.25, 783.99, 1046.5};
  for (int i = 0; i < 4; ++i) note(b, 0.09 * i, up[i], 0.8, i == 3 ? 0.16 : 0.07);
  note(b, 0.27, 1318.5, 0.25, 0.14, true);
  normalise(b, 0.65);
  return b;
}

Buf loser() {
  Buf b = silence(1.4);
  const double down[3] = {196.0, 155.56, 130.81};
  for (int i = 0; i < 3; ++i) note(b, 0.2 * i, down[i], 0.9, i == 2 ? 0.14 : 0.06);
  // Softened, so the sting does not bite.
  LowPass lp(1400);
  // Filtering the whole mix lowers its level, so it comes before normalise.
  for (float& v : b) v = float(lp.step(v));
  normalise(b, 0.65);
  return b;
}

Buf button() {
  Buf b = silence(0.06);
  Noise n(61);
  tick(b, 0, 0.4, 4000, 0.0015, n);
  note(b, 0, 1400, 0.7, 0.006);
  normalise(b, 0.4);
  return b;
}

Buf bonus() {
  Buf b = silence(0.9);
  note(b, 0, 1318.5, 0.7, 0.06, true);
  note(b, 0.07, 1975.5, 0.7, 0.09, true);
  note(b, 0.14, 2637.0, 0.3, 0.08, true);
  normalise(b, 0.55);
  return b;
}

Buf popup() {
  Buf b = silence(0.5);
  size_t len = size_t(0.08 * kRate);
  double phase = 0;
  for (size_t i = 0; i < len; ++i) {
    double t = double(i) / kRate, f = 900 - 550 * t / 0.08;
    // Phase is summed step by step because the frequency moves from 900 to 350 Hz. Using f * t
    // instead would make the pitch fall twice as fast.
    phase += kTwoPi * f / kRate;
    add(b, i, 0.8 * std::min(1.0, t / 0.002) * std::exp(-t / 0.03) * std::sin(phase));
  }
  note(b, 0.05, 1046.5, 0.35, 0.05, true);
  normalise(b, 0.5);
  return b;
}

}  // namespace

// Synthesises anew on each call; Count or an unlisted value gives an empty vector.
std::vector<float> make_sound(Sound s) {
  switch (s) {
    case Sound::Shuffle:
      return shuffle();
    case Sound::Card:
      return card();
    case Sound::Thola:
      return thola();
    case Sound::Pickup:
      return pickup();
    case Sound::Draw:
      return draw_card();
    case Sound::Take:
      return take();
    case Sound::GotAway:
      return got_away();
    case Sound::Loser:
      return loser();
    case Sound::Button:
      return button();
    case Sound::Bonus:
      return bonus();
    case Sound::Popup:
      return popup();
    case Sound::Count:
      break;
  }
  return {};
}

const char* sound_name(Sound s) {
  // Indexed by the enum's value, so the order must match Sound, with one entry for each value
  // below Count.
  static const char* const names[] = {"shuffle",  "card",  "thola",  "pickup", "draw", "take",
                                      "got-away", "loser", "button", "bonus",  "popup"};
  int i = int(s);
  return i >= 0 && i < int(Sound::Count) ? names[i] : "none";
}

// Returns false and sets err on failure; err is left alone on success.
bool write_wav(const std::string& path, const std::vector<float>& samples, std::string& err) {
  std::ofstream f(path, std::ios::binary);
  if (!f) {
    err = "cannot write " + path;
    return false;
  }
  // Bytes go out lowest first by shifting, whatever the machine's own byte order.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) f.put(char(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    f.put(char(v));
    f.put(char(v >> 8));
  };
  uint32_t bytes = uint32_t(samples.size() * 2);
  f.write("RIFF", 4);
  // The size leaves out the first 8 bytes of the 44-byte header: 100 samples give 200 data bytes
  // and 236 here.
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kSoundRate);
  u32(kSoundRate * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(bytes);
  // Clamping first keeps loud samples from wrapping round; -1 and 1 become -32767 and 32767.
  for (float v : samples) u16(uint16_t(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))));
  if (!f) {
    err = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace tz
