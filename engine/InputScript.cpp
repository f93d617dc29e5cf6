/*
 * Turns a text script into input events sorted by frame and hands them out as the frames come.
 * parse reads line by line into a list of its own and swaps it in only when the whole text is
 * good; feed then walks that list with next_, which only moves forward until the next good parse.
 * So frames must be fed in rising order, and a second run needs a new parse.
 */
#include "engine/InputScript.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>
#include <utility>

namespace tz {

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The whole text must be the number: '12a', '-1' and a value too big for 64 bits are refused.
bool whole(const std::string& s, uint64_t& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

bool real(const std::string& s, double& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // from_chars also reads 'inf' and 'nan', which are no screen position.
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

const std::pair<const char*, InputType> kPointer[] = {
    {"press", InputType::Press},
    {"release", InputType::Release},
    {"right-press", InputType::RightPress},
    {"right-release", InputType::RightRelease},
    {"move", InputType::Move},
};

}  // namespace

// Returns the upper-case letter for either case, so 'a' gives 'A'. 0 can mean unknown because no
// key has that code.
int key_by_name(const std::string& name) {
  if (name.size() == 1) {
    char c = char(std::toupper(static_cast<unsigned char>(name[0])));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    return 0;
  }
  static const std::pair<const char*, int> named[] = {
      {"back", key::Back},   {"escape", key::Escape}, {"enter", key::Enter},
      {"space", key::Space}, {"left", key::Left},     {"right", key::Right},
      {"up", key::Up},       {"down", key::Down},     {"f1", key::F1},
  };
  std::string l = lower(name);
  for (auto& [n, k] : named)
    if (l == n) return k;
  return 0;
}

bool InputScript::parse(const std::string& text, std::string& error) {
  std::vector<ScriptedEvent> out;
  std::istringstream in(text);
  std::string line;
  uint64_t lastFrame = 0;
  for (int no = 1; std::getline(in, line); ++no) {
    // '#' starts a comment; it is nothing a script can type.
    line = line.substr(0, line.find('#'));
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(no) + ": " + why;
      return false;
    };
    std::istringstream words(line);
    std::string frameText, what;
    if (!(words >> frameText)) continue;
    uint64_t frame = 0;
    if (!whole(frameText, frame) || frame < 1)
      return fail("the line must start with a frame number from 1, not '" + frameText + "'");
    // The same frame may come again; only going back is refused.
    if (frame < lastFrame)
      return fail("frame " + frameText + " comes before frame " + std::to_string(lastFrame) +
                  " of an earlier line");
    lastFrame = frame;
    if (!(words >> what)) return fail("an event must follow the frame number");
    std::vector<std::string> args;
    for (std::string a; words >> a;) args.push_back(a);

    auto pointer = std::find_if(std::begin(kPointer), std::end(kPointer),
                                [&](const auto& p) { return what == p.first; });
    if (pointer != std::end(kPointer)) {
      double x = 0, y = 0;
      if (args.size() != 2 || !real(args[0], x) || !real(args[1], y))
        return fail(what + " needs two numbers, X Y");
      out.push_back({frame, {pointer->second, x, y, 0}});
    } else if (what == "key") {
      int k = args.size() == 1 ? key_by_name(args[0]) : 0;
      if (!k)
        return fail(
            "key needs one key name (A-Z, 0-9, Back, Escape, Enter, Space, Left, Right, "
            "Up, Down, F1)");
      out.push_back({frame, {InputType::KeyDown, 0, 0, k}});
      out.push_back({frame, {InputType::KeyUp, 0, 0, k}});
    } else if (what == "type") {
      // The text is the rest of the line, inner spaces included.
      size_t at = line.find("type", line.find(frameText) + frameText.size()) + 4;
      std::string typed = line.substr(at);
      typed.erase(0, typed.find_first_not_of(" \t"));
      // The carriage return goes too, so a script with Windows line ends types the same text.
      typed.erase(typed.find_last_not_of(" \t\r") + 1);
      if (typed.empty()) return fail("type needs a text");
      // One key a frame: '5 type AB' presses A in frame 5 and B in frame 6. lastFrame stays 5, so
      // a following '5 key C' is allowed and the sort below puts C between them.
      uint64_t f = frame;
      for (char c : typed) {
        // key_by_name knows a space only by its word, so the character is mapped here.
        int k = c == ' ' ? int(key::Space) : key_by_name(std::string(1, c));
        if (!k)
          return fail(std::string("cannot type '") + c + "': letters, digits and spaces only");
        out.push_back({f, {InputType::KeyDown, 0, 0, k}});
        out.push_back({f++, {InputType::KeyUp, 0, 0, k}});
      }
    } else {
      return fail("unknown event '" + what +
                  "' (press, release, right-press, right-release, move, key, type)");
    }
  }
  // Typed text runs on over later frames: keep the lines' order within each frame.
  std::stable_sort(out.begin(), out.end(), [](const ScriptedEvent& a, const ScriptedEvent& b) {
    return a.frame < b.frame;
  });
  events_ = std::move(out);
  next_ = 0;
  return true;
}

// Takes events up to this frame, not just those of it, so the events of a skipped frame come late
// rather than never.
void InputScript::feed(uint64_t frame, const std::function<void(const InputEvent&)>& deliver) {
  while (next_ < events_.size() && events_[next_].frame <= frame) deliver(events_[next_++].ev);
}

}  // namespace tz
