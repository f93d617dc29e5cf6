#pragma once
#include <string>
#include <variant>

namespace tz {

// The game's number rule: whole numbers print bare, others with two decimals.
std::string fmt_number(double v);

// A field that may hold a number or a text (a face that is -1 or "", a list score).
class Value {
 public:
  Value() : v_(0.0) {}
  Value(double d) : v_(d) {}
  Value(int i) : v_(double(i)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(const char* s) : v_(std::string(s)) {}

  bool isText() const { return std::holds_alternative<std::string>(v_); }
  bool isNumber() const { return !isText(); }
  // A text denotes the number it spells; an empty or non-numeric text is 0.
  double num() const;
  std::string str() const;
  bool operator==(const Value& o) const {
    // Two numbers, as most fields hold, compare without a visit.
    const double *a = std::get_if<double>(&v_), *b = std::get_if<double>(&o.v_);
    return a && b ? *a == *b : v_ == o.v_;
  }

 private:
  std::variant<double, std::string> v_;
};

// The shortest decimal text that reads back to exactly v (how numbers are stored).
std::string exact_number(double v);

// Parses a decimal text; returns false when the whole text is not a number.
bool parse_number(const std::string& s, double& out);

}  // namespace tz
