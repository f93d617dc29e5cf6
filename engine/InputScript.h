#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/Input.h"

namespace tz {

// Input written down ahead, one event a line, replayed at given frames through the same path
// a person's input takes. A line is `FRAME EVENT ARGS`:
//   FRAME press X Y | release X Y | right-press X Y | right-release X Y | move X Y
//   FRAME key NAME     a key pressed and let go in that frame
//   FRAME type TEXT    letters, digits and spaces, one key a frame from FRAME on
// FRAME counts from 1, the first frame of the run; X and Y are screen units. '#' starts a
// comment; blank lines are skipped.
struct ScriptedEvent {
  uint64_t frame = 0;
  InputEvent ev;
};

// The key code a script names (A..Z, 0..9, Back, Escape, Enter, Space, Left, Right, Up, Down,
// F1; any case), 0 when the name is unknown.
int key_by_name(const std::string& name);

class InputScript {
 public:
  // False with "line N: what is wrong" when a line is malformed; nothing is kept then.
  bool parse(const std::string& text, std::string& error);
  // Hands every event due in frame `frame` to `deliver`, in the script's order.
  void feed(uint64_t frame, const std::function<void(const InputEvent&)>& deliver);
  // The frame of the last event, 0 for an empty script.
  uint64_t lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }
  const std::vector<ScriptedEvent>& events() const { return events_; }

 private:
  std::vector<ScriptedEvent> events_;
  size_t next_ = 0;
};

}  // namespace tz
