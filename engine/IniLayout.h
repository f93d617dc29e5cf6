#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>

namespace tz {

// The sections of one of the game's INI files and the keys each holds.
using IniSections = std::map<std::string, std::set<std::string, std::less<>>, std::less<>>;
// The game's INI files by name. Each layer lists the files it keeps; the program hands the
// lists to the reader, which puts a key found under a damaged header back where it belongs.
using IniLayout = std::map<std::string, IniSections, std::less<>>;

}  // namespace tz
