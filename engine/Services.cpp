/*
 * Converts between Unix seconds and UTC dates by integer arithmetic, and runs the random
 * generator. Random keeps two engines: gen_ supplies the numbers, while seq_ only supplies new
 * seeds for gen_ when seeded. Both are saved together, so a restored state repeats the later
 * reseeds as well.
 */
#include "engine/Services.h"

#include <sstream>

namespace tz {

// Howard Hinnant's days-from-civil, so the clock never depends on the host's time zone.
static int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

DateTime utc_from_unix(int64_t secs) {
  // Rounds down for negative times too: -1 gives day -1 and a remainder of 86399, which is
  // 23:59:59.
  int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  int64_t rem = secs - days * 86400;
  int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing. The last day of an era, 146096, gives 145999 / 365 =
  // 399; undivided by this correction it would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  DateTime t;
  t.year = int(y + (m <= 2));
  t.month = int(m);
  t.day = int(d);
  t.hour = int(rem / 3600);
  t.minute = int(rem / 60 % 60);
  t.second = int(rem % 60);
  return t;
}

int64_t unix_from_utc(const DateTime& t) {
  return days_from_civil(t.year, unsigned(t.month), unsigned(t.day)) * 86400 + t.hour * 3600 +
         t.minute * 60 + t.second;
}

Random::Random(bool seeded, uint64_t seed) : seeded_(seeded), seq_(seed), gen_(seed) {
  if (!seeded_) reseed();
}

void Random::reseed() {
  if (seeded_) {
    // The new seed does not depend on how many numbers gen_ has handed out since the last reseed.
    gen_.seed(seq_());
  } else {
    std::random_device rd;
    gen_.seed((uint64_t(rd()) << 32) ^ rd());
  }
}

void Random::setSeed(uint64_t seed) {
  seeded_ = true;
  seq_.seed(seed);
  gen_.seed(seed);
}

// gen_ is left alone, so the current stream runs on until the next reseed().
void Random::makeRepeatable() {
  std::random_device rd;
  seeded_ = true;
  seq_.seed((uint64_t(rd()) << 32) ^ rd());
}

std::string Random::text(const Saved& s) {
  std::ostringstream out;
  out << (s.seeded ? 1 : 0) << ' ' << s.seq << ' ' << s.gen;
  return out.str();
}

bool Random::parse(const std::string& text, Saved& out) {
  std::istringstream in(text);
  int seeded = -1;
  Saved s;
  in >> seeded >> s.seq >> s.gen;
  if (!in || (seeded != 0 && seeded != 1)) return false;
  in >> std::ws;
  // Anything but white space after the second engine's state makes the text invalid.
  if (!in.eof()) return false;
  s.seeded = seeded == 1;
  out = s;
  return true;
}

double Random::real(double bound) {
  return std::uniform_real_distribution<double>(0.0, 1.0)(gen_) * bound;
}

int Random::below(int n) {
  // Returns without drawing, so the generator does not advance, and an n of 0 never reaches the
  // distribution as an empty range.
  if (n <= 1) return 0;
  return int(std::uniform_int_distribution<int>(0, n - 1)(gen_));
}

}  // namespace tz
