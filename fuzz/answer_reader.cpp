// libFuzzer target: any bytes as a service answer. The one-pass tag index must read every tag
// as the plain search does, and the list readers must take any answer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "online/Protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  tz::Tags tags(text);
  // The tags the game asks for, and whatever the answer itself names.
  std::vector<std::string> names = {"success", "error",     "score0", "name0",
                                    "photo0",  "roomname1", ""};
  for (size_t at = text.find('<'); at != std::string::npos && names.size() < 64;
       at = text.find('<', at + 1)) {
    size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    names.push_back(text.substr(at + 1, end - at - 1));
  }
  for (auto& n : names)
    if (tags.get(n) != tz::split(text, n)) std::abort();
  // Up to the game's 200 rows; short answers ask for fewer, which keeps the runs quick.
  const int lim = int(std::min<size_t>(200, 8 + size / 16));
  tz::read_score_list(tags, lim);
  tz::read_today_list(tags, lim);
  tz::read_yesterday_champion(tags);
  tz::read_room_list(tags, lim);
  return 0;
}
