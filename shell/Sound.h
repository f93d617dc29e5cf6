#pragma once
#include "art/Sounds.h"
#include "engine/World.h"

namespace tz {

// Plays one of the game's sounds through the world's audio; silent when none was lent.
void play_sound(World& w, Sound s, double gain = 1, double pitch = 1);

// The player's sound choices live in sound.ini in the data folder, apart from the game's own
// files: Volume (0..1) and Muted (0 or 1).
void load_sound_settings(World& w);
void save_sound_settings(World& w);
void toggle_mute(World& w);
// The menu's speaker steps through loud, medium, quiet and muted.
void step_volume(World& w);
// Which of the speaker's steps a volume stands on: 0 loud, 1 medium, 2 quiet. A volume between
// two steps (the first start's 0.8) counts as the nearer, the louder when it is as near to
// both, so the speaker, the settings and the next step agree.
int volume_step(double v);
// The sound choice as the settings show it: "Loud", "Medium", "Quiet", "Muted" or "No device".
const char* sound_choice(const World& w);
// M, heard on every screen: mutes, and unmutes at the step it was on. Not where letters type.
void sound_key(World& w, int k);

// Screens where letter keys type a name or code, so M is a letter there and not mute.
bool screen_takes_text(const World& w);

}  // namespace tz
