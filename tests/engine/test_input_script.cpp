// Input scripts: what a line becomes, and what a malformed line says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/InputScript.h"

using namespace tz;

namespace {

// One event as "frame type x y key", to compare whole scripts at once.
std::string show(const ScriptedEvent& e) {
  // Indexed by the event type's number, so the names must stand in the order of the InputType
  // values.
  const char* names[] = {"move", "press", "release", "rpress", "rrelease", "down", "up"};
  // Coordinates are cut to whole numbers here, so 200.5 in a script shows as 200.
  return std::to_string(e.frame) + " " + names[int(e.ev.type)] + " " + std::to_string(int(e.ev.x)) +
         " " + std::to_string(int(e.ev.y)) + " " + std::to_string(e.ev.key);
}

std::vector<std::string> parsed(const std::string& text) {
  InputScript s;
  std::string err;
  // A fatal assertion can't be used in a function that returns a value, so a failed parse is
  // reported with its message and the comparison still runs.
  EXPECT_TRUE(s.parse(text, err)) << err;
  std::vector<std::string> out;
  for (auto& e : s.events()) out.push_back(show(e));
  return out;
}

}  // namespace

TEST(InputScript, EveryEventKindBecomesThePersonsInput) {
  // A key line gives a down and an up in the same frame, and letters become capitals: q is 81.
  // Text after a # is dropped even behind an event, so "type ab # cd" types just a and b, in
  // frames 8 and 9.
  struct Case {
    std::string text;
    std::vector<std::string> events;
  } cases[] = {
      {"5 press 100 200.5\n6 release 100 200", {"5 press 100 200 0", "6 release 100 200 0"}},
      {"1 right-press -3 4\n1 right-release 7 8", {"1 rpress -3 4 0", "1 rrelease 7 8 0"}},
      {"2 move 10 20", {"2 move 10 20 0"}},
      {"9 key back", {"9 down 0 0 1000", "9 up 0 0 1000"}},
      {"9 key F1\n9 key q", {"9 down 0 0 1008", "9 up 0 0 1008", "9 down 0 0 81", "9 up 0 0 81"}},
      // One key a frame; a later line in those frames keeps its place after the earlier keys.
      {"3 type a 1\n4 press 1 1",
       {"3 down 0 0 65", "3 up 0 0 65", "4 down 0 0 1003", "4 up 0 0 1003", "4 press 1 1 0",
        "5 down 0 0 49", "5 up 0 0 49"}},
      {"# a comment\n\n   \r\n  7 press 1 2  \r\n8 type ab # cd\r\n",
       {"7 press 1 2 0", "8 down 0 0 65", "8 up 0 0 65", "9 down 0 0 66", "9 up 0 0 66"}},
  };
  for (auto& c : cases) EXPECT_EQ(parsed(c.text), c.events) << c.text;
}

TEST(InputScript, AMalformedLineIsNamedByItsNumberAndNothingIsKept) {
  struct Case {
    std::string text;
    std::string says;
  } cases[] = {
      {"1 press 1 2\n2 tap 1 2", "line 2: unknown event 'tap'"},
      {"x press 1 2", "line 1: the line must start with a frame number"},
      {"0 press 1 2", "line 1: the line must start with a frame number from 1"},
      {"-4 press 1 2", "line 1:"},
      {"# fine\n3 press 1", "line 2: press needs two numbers"},
      {"3 release 1 2 3", "line 1: release needs two numbers"},
      {"3 press 1 nan", "line 1: press needs two numbers"},
      {"3 press 1e999 2", "line 1: press needs two numbers"},
      {"3 press 1 2abc", "line 1: press needs two numbers"},
      {"3 key", "line 1: key needs one key name"},
      {"3 key tab", "line 1: key needs one key name"},
      {"3 key a b", "line 1: key needs one key name"},
      {"3 type", "line 1: type needs a text"},
      {"3 type hi!", "line 1: cannot type '!'"},
      {"3", "line 1: an event must follow"},
      {"5 press 1 2\n\n4 press 1 2", "line 3: frame 4 comes before frame 5"},
      {"99999999999999999999999 press 1 2", "line 1:"},
  };
  for (auto& c : cases) {
    InputScript s;
    std::string err;
    // A good script goes in first, so that a failed parse has something it could destroy. The
    // first case also has a valid line before its bad one, and that line must not be kept either.
    ASSERT_TRUE(s.parse("1 press 5 5", err));
    EXPECT_FALSE(s.parse(c.text, err)) << c.text;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(err.rfind(c.says, 0), 0u) << c.text << " -> " << err;
    // A failed parse leaves the script as it was.
    ASSERT_EQ(s.events().size(), 1u) << c.text;
  }
}

TEST(InputScript, FeedHandsOverEachFramesEventsOnce) {
  InputScript s;
  std::string err;
  ASSERT_TRUE(s.parse("2 press 1 1\n2 release 1 1\n4 key enter", err)) << err;
  std::vector<std::pair<uint64_t, InputType>> got;
  // Frames 1, 3, 5 and 6 have no events and must hand over nothing. Frame 4 gives two, from a
  // single key line.
  for (uint64_t f = 1; f <= 6; ++f)
    s.feed(f, [&](const InputEvent& ev) { got.push_back({f, ev.type}); });
  std::vector<std::pair<uint64_t, InputType>> want = {{2, InputType::Press},
                                                      {2, InputType::Release},
                                                      {4, InputType::KeyDown},
                                                      {4, InputType::KeyUp}};
  EXPECT_EQ(got, want);
  // This is the frame of the last event, not the last frame asked for, which was 6.
  EXPECT_EQ(s.lastFrame(), 4u);
}
