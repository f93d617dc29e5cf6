/*
 * Formats doubles for display or for exact storage, parses them back, and lets Value answer as
 * either number or text. exact_number() tests its own output with parse_number(), so the two must
 * keep agreeing on the format.
 */
#include "engine/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tz {

std::string fmt_number(double v) {
  if (std::isnan(v)) return "0";
  double r = std::round(v);
  // Hides tiny rounding errors: 2.9999999999 prints as "3". The size limit keeps the cast within
  // long long.
  if (std::fabs(v - r) < 1e-9 && std::fabs(r) < 1e18) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(r));
    return buf;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  if (s == "-0.00") s = "0.00";
  return s;
}

std::string exact_number(double v) {
  // Whole numbers as plain integers: the files stay readable ("70", not "7e+01").
  if (std::fabs(v) < 1e15 && v == std::floor(v)) return fmt_number(v);
  char buf[40];
  double back = 0;
  // Tries more digits until the text reads back equal: 0.25 fails as "0.2" and stops at "0.25".
  // Seventeen digits are enough for any finite double.
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(buf, sizeof buf, "%.*g", p, v);
    if (parse_number(buf, back) && back == v) break;
  }
  return buf;
}

bool parse_number(const std::string& s, double& out) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  if (b == e) return false;
  const char* first = s.data() + b;
  // from_chars does not accept a leading plus.
  if (*first == '+') ++first;
  auto [p, ec] = std::from_chars(first, s.data() + e, out);
  // "12px" fails because text is left over, and "inf" because it is not finite; out may have been
  // written even so.
  return ec == std::errc() && p == s.data() + e && std::isfinite(out);
}

double Value::num() const {
  if (auto d = std::get_if<double>(&v_)) return *d;
  double out = 0;
  return parse_number(std::get<std::string>(v_), out) ? out : 0.0;
}

std::string Value::str() const {
  if (auto d = std::get_if<double>(&v_)) return fmt_number(*d);
  return std::get<std::string>(v_);
}

}  // namespace tz
