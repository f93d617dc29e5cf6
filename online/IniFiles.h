#pragma once
#include "engine/IniLayout.h"

namespace tz {

// check.ini, firstTime.ini and newver.ini: the markers of the version check and of yesterday's
// score.
const IniLayout& online_ini_files();

}  // namespace tz
