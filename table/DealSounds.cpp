/*
 * Maps each kind of deal event to the sounds it makes, or to none. with_deal_sounds() wraps a
 * listener so that it hears the event first and the sounds follow.
 */
#include "table/DealSounds.h"

#include "shell/GameState.h"
#include "shell/Sound.h"

namespace tz {

void play_deal_sound(World& w, const DealEvent& e) {
  const int me = int(gs(w).your_number);
  switch (e.kind) {
    case DealEvent::Deal:
      play_sound(w, Sound::Shuffle);
      break;
    case DealEvent::Play: {
      // Each card sounds a little different, and the same card always the same, so a round
      // never sounds mechanical and no random source is touched.
      int c = e.cards.empty() ? 0 : int(e.cards.front());
      // Card and place both count, and unsigned overflow simply wraps. The pitch runs from 0.92 to
      // 1.08: card 0 at place 1 gives h = 40503, 158 after the shift, 5 modulo 17, so 0.97.
      unsigned h = unsigned(c) * 2654435761u + unsigned(e.place) * 40503u;
      double pitch = 0.92 + double((h >> 8) % 17) * 0.01;
      double gain = e.seat == me ? 0.9 : 0.7;
      play_sound(w, Sound::Card, gain, pitch);
      if (e.how == "thola") play_sound(w, Sound::Thola, 0.8);
      break;
    }
    case DealEvent::Pickup:
      play_sound(w, Sound::Pickup, 0.8);
      break;
    case DealEvent::Draw:
      play_sound(w, Sound::Draw, 0.7);
      break;
    case DealEvent::Take:
      play_sound(w, Sound::Take);
      break;
    case DealEvent::Away:
      if (e.seat == me) play_sound(w, Sound::GotAway);
      break;
    case DealEvent::End:
      if (e.seat == me) play_sound(w, Sound::Loser);
      break;
    case DealEvent::Waste:
      break;
  }
}

std::function<void(const DealEvent&)> with_deal_sounds(
    World& w, std::function<void(const DealEvent&)> inner) {
  // Holds the world by reference, so the listener must not be called after the world is gone.
  return [&w, inner = std::move(inner)](const DealEvent& e) {
    if (inner) inner(e);
    play_deal_sound(w, e);
  };
}

}  // namespace tz
