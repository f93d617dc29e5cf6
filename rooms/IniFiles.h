#pragma once
#include "engine/IniLayout.h"

namespace tz {

// name.ini and roomname.ini: the lobby codes.
const IniLayout& rooms_ini_files();

}  // namespace tz
