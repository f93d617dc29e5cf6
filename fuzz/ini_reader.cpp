// libFuzzer target: any bytes read as an INI file, written back and read again, must give the
// same keys, and what is written must read whole, whether the file is one of the game's (its
// keys put back into their sections) or not: a damaged file is told once, never again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "online/IniFiles.h"
#include "platform/FileIni.h"
#include "rooms/IniFiles.h"
#include "shell/IniFiles.h"

namespace {

void read_write_read(std::string_view text, const tz::IniSections* known) {
  tz::FileIni::Sections once, twice;
  tz::FileIni::parse(text, once, known);
  std::string written = tz::FileIni::serialise(once);
  if (!tz::FileIni::parse(written, twice, known)) std::abort();  // our own text has a bad line
  if (once != twice) std::abort();                               // a key changed on the way
  if (tz::FileIni::serialise(twice) != written) std::abort();
}

// Every section and key of the game's files as one file's: each way a key is put back.
const tz::IniSections& all_sections() {
  static const tz::IniSections all = [] {
    tz::IniSections out;
    for (auto* files : {&tz::shell_ini_files(), &tz::online_ini_files(), &tz::rooms_ini_files()})
      for (auto& [name, sections] : *files)
        for (auto& [section, keys] : sections) out[section].insert(keys.begin(), keys.end());
    return out;
  }();
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  read_write_read(text, nullptr);
  read_write_read(text, &all_sections());
  return 0;
}
