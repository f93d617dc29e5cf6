// libFuzzer target: any bytes read as an INI file, written back and read again, must give the
// same keys, and what is written must read whole.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/FileIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tz::FileIni::Sections once, twice;
  tz::FileIni::parse(text, once);
  std::string written = tz::FileIni::serialise(once);
  if (!tz::FileIni::parse(written, twice)) std::abort();  // our own text has a bad line
  if (once != twice) std::abort();                        // a key changed on the way
  if (tz::FileIni::serialise(twice) != written) std::abort();
  return 0;
}
