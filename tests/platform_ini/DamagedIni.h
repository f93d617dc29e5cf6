#pragma once
// Damaged copies of the game's INI files, as a failing disk, a crash or a bad copy makes them: a
// bit flipped, a byte inserted, lost or doubled in a header or a key line, two lines run
// together, the file cut short. Each copy says which of the file's lines it touched.
#include <string>
#include <vector>

#include "platform/FileIni.h"

namespace tz::test {

// One of the game's files, with a value of its own for every key.
struct IniFixture {
  std::string file;
  FileIni::Sections values;
  // As the game writes it.
  std::string text() const { return FileIni::serialise(values); }
};
const std::vector<IniFixture>& ini_fixtures();

struct DamagedIni {
  std::string what;
  std::string text;
  std::vector<bool> touched;  // by line of the good text: its bytes were damaged or cut away
  size_t line = 0;            // the first line touched
  bool inHeader = false;      // bytes of a section header were damaged, no other line's
  bool cutMidLine = false;    // the text ends inside a line
};
std::vector<DamagedIni> damaged_copies(const std::string& good);

// The key lines of `good` that `d` left alone but whose value `read` does not hold.
std::vector<std::string> lost_untouched(const std::string& good, const DamagedIni& d,
                                        const FileIni::Sections& read);
// The key lines of `good` that `d` touched and whose value `read` holds all the same.
size_t kept_touched(const std::string& good, const DamagedIni& d, const FileIni::Sections& read);

}  // namespace tz::test
