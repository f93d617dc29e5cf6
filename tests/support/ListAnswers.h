#pragma once
// Score service answers built for tests: numbered rows in the tagged format.
#include <string>
#include <vector>

namespace tz::test {

struct ListRowText {
  std::string name, score, todayscore, yesterdayscore, photo;
};

// A name and a letter round the alphabet from the row's number, padded and given a pin.
inline std::string row_name(int i) {
  static const char* first[] = {"ANNA", "BORIS", "CLARA", "DEV",  "EMMA", "FELIX", "GRETA",
                                "HUGO", "IRIS",  "JONAS", "KIRA", "LEO",  "MIRA",  "NOAH"};
  std::string d = std::string(first[i % 14]) + char('A' + (i / 14) % 26);
  d = d.substr(0, 10);
  d.append(10 - d.size(), '-');
  // Pins are drawn from symbols without 0: the digits here count from 1 to 9.
  std::string pin = "K";
  for (int div : {81, 9, 1}) pin += char('1' + (i / div) % 9);
  return d + pin + "XYZA";
}

// `n` players, best first: total 10000 - 37 i, today's 900 - 4 i, faces round the set.
inline std::vector<ListRowText> ranked_rows(int n) {
  std::vector<ListRowText> rows;
  for (int i = 0; i < n; ++i)
    rows.push_back({row_name(i), std::to_string(10000 - 37 * i), std::to_string(900 - 4 * i),
                    std::to_string(300 + i), std::to_string((i * 7) % 108)});
  return rows;
}

inline std::string answer(const std::vector<ListRowText>& rows, const std::string& tail = "") {
  std::string a = "<success>1</success>";
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string k = std::to_string(i);
    auto tag = [&](const char* t, const std::string& v) {
      a += "<" + std::string(t) + k + ">" + v + "</" + t + k + ">";
    };
    tag("name", rows[i].name);
    tag("score", rows[i].score);
    tag("todayscore", rows[i].todayscore);
    tag("yesterdayscore", rows[i].yesterdayscore);
    tag("photo", rows[i].photo);
  }
  return a + tail;
}

// A row n carrying the today list's end marker, or a world row with score "0".
inline std::string zero_row(int n, const char* field) {
  std::string k = std::to_string(n);
  return "<" + std::string(field) + k + ">0</" + field + k + ">";
}

}  // namespace tz::test
