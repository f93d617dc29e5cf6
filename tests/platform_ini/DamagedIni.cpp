/*
 * Holds sample contents for the game's INI files, makes damaged copies of a good text, and
 * measures what a reader still got out of such a copy. A fixture's text goes into damaged_copies;
 * the caller parses each copy and hands the result, with the same good text, to lost_untouched or
 * kept_touched. Damage is recorded by line number of the good text, never of the damaged one, and
 * both halves number lines through lines_of. Passing a different good text to the second step
 * would therefore match the flags to the wrong lines.
 */
#include "tests/platform_ini/DamagedIni.h"

#include <cstdio>

namespace tz::test {

namespace {
FileIni::Sections stats_values() {
  FileIni::Sections s = {
      {"Deals",
       {{"Since", "2026-11-02"},
        {"Played", "64"},
        {"Away", "40"},
        {"First", "14"},
        {"Second", "11"},
        {"Third", "9"},
        {"Tamzel", "24"},
        {"Streak", "3"},
        {"BestStreak", "8"},
        {"BestScore", "315"},
        {"TholaGiven", "71"},
        {"TholaTaken", "52"}}},
      {"Takes", {{"Takes", "6"}, {"TakesAway", "4"}, {"TakesTamzel", "2"}}},
      {"DayDeal",
       {{"DayPlayed", "12"},
        {"DayAway", "7"},
        {"DayTamzel", "5"},
        {"DayBest", "210"},
        {"DayLast", "2026-12-23"},
        {"DayLastAway", "1"},
        {"DayLastPlace", "2"}}},
  };
  // Adds 30 pairs that share an index: k 0 gives Date00=2026-12-01 with Score00=5, and k 29 gives
  // Date29=2026-12-30 with Score29=1020. With k + 1 as the day, more than 31 rounds would run past
  // the end of December.
  for (int k = 0; k < 30; ++k) {
    char date[16], score[16], when[16];
    std::snprintf(date, sizeof date, "Date%02d", k);
    std::snprintf(score, sizeof score, "Score%02d", k);
    std::snprintf(when, sizeof when, "2026-12-%02d", k + 1);
    s["Days"][date] = when;
    s["Days"][score] = std::to_string(5 + 35 * k);
  }
  return s;
}
}  // namespace

const std::vector<IniFixture>& ini_fixtures() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<IniFixture> all = {
      {"records.ini",
       {{"Records",
         {{"gplayed", "31"},
          {"gotaway", "12"},
          {"tamziself", "19"},
          {"tholagiven", "44"},
          {"tholataken", "27"},
          {"scores", "12345"},
          {"todayScore", "120"},
          {"yesterdayScore", "85"},
          {"rateCount", "3"},
          {"nowPressed", "1"},
          {"prevrank", "17"}}}}},
      {"save.ini",
       {{"Energy", {{"MyEnergy", "40"}, {"MaxEnergy", "100"}}},
        {"Name", {{"Name", "ABCD-K7Q2"}, {"Pin", "K7Q2"}, {"MyName", "ABCD"}, {"skip", "2"}}},
        {"Skip", {{"Skip", "0"}}},
        {"Photo", {{"Photo", "12.5"}, {"click", "1"}}},
        {"Face", {{"Face", "61.25"}}}}},
      {"MyTime.ini",
       {{"MyTime", {{"DayString", "23122026"}}},
        {"MyUTCTime", {{"Utime", "20261223"}}},
        {"Time",
         {{"mySec", "7"},
          {"year", "2026"},
          {"month", "11"},
          {"day", "23"},
          {"hour", "18"},
          {"min", "42"},
          {"sec", "9"}}},
        {"Energy", {{"E", "4"}}}}},
      {"Friends.ini",
       {{"Friends",
         {{"F00", "Nadia-X2Q9"},
          {"F01", "Omar-P4L7"},
          {"F02", "Lena-Z8K1"},
          {"F03", "Ivo-M3N6"},
          {"F04", "Sara-Q5T2"},
          {"F05", "Theo-B9W4"},
          {"Total", "6"}}}}},
      {"check.ini", {{"data", {{"check", "3"}}}}},
      {"firstTime.ini", {{"data", {{"FT", "0"}}}}},
      {"newver.ini", {{"Data", {{"verand", "3052"}, {"verios", "3050i"}, {"vertest", "3053t"}}}}},
      {"name.ini", {{"Name", {{"roomName", "QWERTY"}}}}},
      {"roomname.ini", {{"RoomName", {{"RoomName", "ZXCVBN"}}}}},
      {"settings.ini",
       {{"Table", {{"Keys", "1"}, {"FourColour", "5"}, {"LargeCards", "0"}, {"Speed", "Fast"}}}}},
      {"sound.ini", {{"Sound", {{"Volume", "0.6"}, {"Muted", "8"}}}}},
      {"stats.ini", stats_values()},
  };
  return all;
}

namespace {

struct Line {
  size_t start, size;  // without its line feed
};

// Blank lines are kept with size 0, so that indexes match the file; a final line feed starts no
// further line. "[A]\nk=1\n\n" gives {0, 3}, {4, 3} and {8, 0}.
std::vector<Line> lines_of(const std::string& text) {
  std::vector<Line> out;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    out.push_back({at, nl - at});
    at = nl + 1;
  }
  return out;
}

}  // namespace

// Each copy has exactly one piece of damage. A line of 3 bytes yields 30 copies from flips, losses
// and doublings, 28 from insertions and one from joining; on top of that comes one cut for each
// byte of the text. As each copy holds a nearly full text, memory grows with the square of the
// file's size.
std::vector<DamagedIni> damaged_copies(const std::string& good) {
  std::vector<DamagedIni> out;
  const std::vector<Line> lines = lines_of(good);
  auto add = [&](std::string what, std::string text, size_t first, size_t last) {
    // touched has one flag for each good line, and last may lie past the end: the cuts pass
    // lines.size() to mean everything from first on.
    DamagedIni d{std::move(what), std::move(text), std::vector<bool>(lines.size()), first};
    for (size_t i = first; i <= last && i < lines.size(); ++i) d.touched[i] = true;
    // Needs first == last, so a header joined to its neighbour or lost in a cut does not count as
    // header damage.
    d.inHeader = first == last && first < lines.size() && good[lines[first].start] == '[';
    out.push_back(std::move(d));
  };
  // The length is spelled out because the string contains a zero byte, at which the plain
  // constructor would stop.
  const std::string inserted("[]=\n\0 x", 7);
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (l.size == 0) continue;
    const std::string at = " of line " + std::to_string(i);
    for (size_t p = 0; p < l.size; ++p) {
      size_t b = l.start + p;
      const std::string byte = " byte " + std::to_string(p) + at;
      for (int bit = 0; bit < 8; ++bit) {
        std::string t = good;
        // Bit 0 turns 'c' into 'b'; bit 6 turns 'J' into a line feed, which splits the line, yet
        // the damage still belongs to line i of the good text.
        t[b] = char(t[b] ^ (1 << bit));
        add("bit " + std::to_string(bit) + " flipped in" + byte, t, i, i);
      }
      add("lost" + byte, std::string(good).erase(b, 1), i, i);
      add("doubled" + byte, std::string(good).insert(b, 1, good[b]), i, i);
    }
    // Runs to l.size inclusive, so a byte also lands after the last one, just before the line
    // feed.
    for (size_t p = 0; p <= l.size; ++p)
      for (char ch : inserted)
        add("byte " + std::to_string(int(ch)) + " inserted at " + std::to_string(p) + at,
            std::string(good).insert(l.start + p, 1, ch), i, i);
    // Erasing the line feed damages both neighbours. The last line has no successor to run into
    // and is left out.
    if (l.start + l.size < good.size() && i + 1 < lines.size())
      add("joined to the next" + at, std::string(good).erase(l.start + l.size, 1), i, i + 1);
  }
  // Goes from the empty text to one that lacks just its last byte.
  for (size_t n = 0; n < good.size(); ++n) {
    // A line is whole when its line feed survived the cut.
    size_t first = 0;
    while (first < lines.size() && lines[first].start + lines[first].size + 1 <= n) ++first;
    add("cut at " + std::to_string(n), good.substr(0, n), first, lines.size());
    out.back().cutMidLine = first < lines.size() && n > lines[first].start;
  }
  return out;
}

namespace {

// Calls each(touched, section/key, kept) for every key line of `good`.
template <class Each>
void each_record(const std::string& good, const DamagedIni& d, const FileIni::Sections& read,
                 Each each) {
  const std::vector<Line> lines = lines_of(good);
  std::string section;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string l = good.substr(lines[i].start, lines[i].size);
    if (l.empty()) continue;
    if (l.front() == '[') {
      // Strips the two brackets, relying on the good text having nothing after the closing one.
      section = l.substr(1, l.size() - 2);
      continue;
    }
    // Splits at the first '=', so a value may contain more of them.
    size_t eq = l.find('=');
    std::string key = l.substr(0, eq), value = l.substr(eq + 1);
    auto s = read.find(section);
    // Looks before calling at(), so a missing section or key counts as not kept instead of
    // throwing. The value must match as exact text and under its own section.
    bool kept = s != read.end() && s->second.count(key) && s->second.at(key) == value;
    each(bool(d.touched[i]), section + "/" + key, kept);
  }
}

}  // namespace

// Gives names such as Records/gplayed in file order. Keys under a damaged header are themselves
// untouched, so those lost along with their section are listed here.
std::vector<std::string> lost_untouched(const std::string& good, const DamagedIni& d,
                                        const FileIni::Sections& read) {
  std::vector<std::string> lost;
  each_record(good, d, read, [&](bool touched, const std::string& name, bool kept) {
    if (!touched && !kept) lost.push_back(name);
  });
  return lost;
}

// A touched line can still be readable: a cut that takes just the final line feed leaves the last
// value complete.
size_t kept_touched(const std::string& good, const DamagedIni& d, const FileIni::Sections& read) {
  size_t n = 0;
  each_record(good, d, read,
              [&](bool touched, const std::string&, bool kept) { n += touched && kept; });
  return n;
}

}  // namespace tz::test
