#pragma once
#include <string>
#include <vector>

namespace tz {

// The game's sound effects. Like the art they are made by code at start-up.
enum class Sound {
  Shuffle,  // a deal opens
  Card,     // a card is played
  Thola,    // a thola is given
  Pickup,   // a round is picked up
  Draw,     // a card is drawn from the waste pile
  Take,     // a neighbour's hand is taken
  GotAway,  // the player got away
  Loser,    // the player is TAMZEL
  Button,   // a button acts
  Bonus,    // energy given
  Popup,    // a list popup opens
  Count
};

inline constexpr int kSoundRate = 48000;

// One sound as mono samples in -1..1 at kSoundRate.
std::vector<float> make_sound(Sound s);
const char* sound_name(Sound s);

// 16-bit mono WAV of the samples; false with the reason when the file cannot be written.
bool write_wav(const std::string& path, const std::vector<float>& samples, std::string& err);

}  // namespace tz
