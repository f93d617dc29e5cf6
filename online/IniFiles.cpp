/*
 * Builds on first call one shared table of the sections and keys of three files.
 */
#include "online/IniFiles.h"

namespace tz {

const IniLayout& online_ini_files() {
  static const IniLayout files = {
      {"check.ini", {{"data", {"check"}}}},
      {"firstTime.ini", {{"data", {"FT"}}}},
      {"newver.ini", {{"Data", {"verand", "verios", "vertest"}}}},
  };
  return files;
}

}  // namespace tz
