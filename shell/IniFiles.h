#pragma once
#include "engine/IniLayout.h"

namespace tz {

// records.ini, save.ini, MyTime.ini, Friends.ini, settings.ini, sound.ini and stats.ini: every
// section and key the game keeps in them, whichever layer writes it.
const IniLayout& shell_ini_files();

}  // namespace tz
