/*
 * Supplies the fixed layout of two small ini files.
 */
#include "rooms/IniFiles.h"

namespace tz {

const IniLayout& rooms_ini_files() {
  // Static, so the returned reference outlives the call.
  static const IniLayout files = {
      {"name.ini", {{"Name", {"roomName"}}}},
      {"roomname.ini", {{"RoomName", {"RoomName"}}}},
  };
  return files;
}

}  // namespace tz
