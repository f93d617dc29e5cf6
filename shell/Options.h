#pragma once
#include <string>

namespace tz {

class World;

// How fast the table runs: the computer players' waits and the card flights.
enum class Speed { Normal, Fast, Slow };

// The player's own table options (the settings screen). Every default is the table as it
// always played.
struct TableOptions {
  bool keys = false;        // play from the keyboard; off, Enter and Space stay developer keys
  bool fourColour = false;  // spades black, hearts red, diamonds blue, clubs green
  bool largeCards = false;  // the player's fan drawn larger
  Speed speed = Speed::Normal;
};

// A wait or a flight of `frames` at the chosen speed (never below one frame).
inline int paced(const TableOptions& o, int frames) {
  switch (o.speed) {
    case Speed::Fast:
      return frames > 1 ? (frames + 1) / 2 : frames;
    case Speed::Slow:
      return frames * 2;
    default:
      return frames;
  }
}

// The options live in settings.ini in the data folder, apart from the game's own files; a value
// that does not read as one of the choices counts as its default.
void load_table_options(World& w);
void save_table_options(World& w);
// "Normal", "Fast" or "Slow".
const char* speed_name(Speed s);

}  // namespace tz
