/*
 * Turns game values into signed GET requests and turns the tagged answers back into rows. An
 * operation puts its values in an ordered key list, send() builds the URL with its digest and
 * keeps the request id in the caller's RequestState. When the answer event arrives, handle_answer
 * matches it by that id and hands the text to the caller's reader, which can use Tags and the
 * read_ functions. Key order matters: the first two values of each list feed the digest.
 */
#include "online/Protocol.h"

#include "engine/World.h"
#include "shell/GameState.h"

namespace tz {

std::string wire_text(const Value& v) {
  return v.str();
}

std::string query_escape(std::string_view raw) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(raw.size());
  // The unsigned type matters: with a signed char, a byte of 0x80 or above would be negative and c
  // >> 4 would index before the table. A space (0x20) becomes "%20", and the two UTF-8 bytes C3 A9
  // become "%C3%A9".
  for (unsigned char c : raw) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.';
    if (plain) {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The second value goes in front of the first: with a score text "50" and a name "ANN", the hashed
// text is "ANN50" followed by the salt. No separator stands between the parts.
std::string request_digest(Md5& md5, const std::string& second, const std::string& first,
                           const std::string& salt) {
  return md5.hex(second + first + salt);
}

std::string build_request_url(Md5& md5, const std::string& base, const std::string& script,
                              const QueryKeys& keys, const std::string& salt) {
  std::string url = base + script + "?";
  // Keys are written as they stand and just the values are escaped, so a key must already be fit
  // for a URL.
  for (size_t k = 0; k < keys.size(); ++k) {
    if (k) url += '&';
    url += keys[k].first;
    url += '=';
    url += query_escape(keys[k].second);
  }
  // The conditional yields a temporary copy in both cases, and binding it to a const reference
  // keeps it alive to the end of the function. A list with fewer than two keys signs an empty text
  // in place of the missing one.
  const std::string& first = keys.size() > 0 ? keys[0].second : std::string();
  const std::string& second = keys.size() > 1 ? keys[1].second : std::string();
  return url + "&auth=" + request_digest(md5, second, first, salt);
}

// Score and name must stay in front, in this order, because build_request_url signs the first two
// entries by position, not by key.
QueryKeys score_keys(const Value& score, const Value& name, const Value& photo,
                     const Value& todayscore, const Value& yesterdayscore, const Value& version) {
  return {{"score", wire_text(score)},
          {"name", wire_text(name)},
          {"photo", wire_text(photo)},
          {"todayscore", wire_text(todayscore)},
          {"yesterdayscore", wire_text(yesterdayscore)},
          {"version", wire_text(version)}};
}

QueryKeys today_keys(const Value& score, const Value& name, const Value& photo,
                     const Value& todayscore) {
  return {{"score", wire_text(score)},
          {"name", wire_text(name)},
          {"photo", wire_text(photo)},
          {"todayscore", wire_text(todayscore)}};
}

QueryKeys version_keys(const Value& score, const Value& name) {
  return {{"score", wire_text(score)}, {"name", wire_text(name)}};
}

// Here the signed pair is p1timer and roomname, so these two must keep the first places.
QueryKeys room_keys(const Value& p1timer, const Value& roomname, const Value& p2timer,
                    const Value& turn, const Value& p1name, const Value& p2name, const Value& map) {
  return {{"p1timer", wire_text(p1timer)}, {"roomname", wire_text(roomname)},
          {"p2timer", wire_text(p2timer)}, {"turn", wire_text(turn)},
          {"p1name", wire_text(p1name)},   {"p2name", wire_text(p2name)},
          {"map", wire_text(map)}};
}

// A missing System service counts as no network.
bool network_present(World& w) {
  System* sys = w.services().system;
  return sys && sys->networkPresent();
}

namespace {

bool send(World& w, RequestState& rq, const char* script, const QueryKeys& keys,
          const std::string& salt) {
  Services& s = w.services();
  // A run built without the means to sign or send a request has no service to reach, as if
  // the network were away: a score never sent must not end a player's game.
  if (!network_present(w) || !s.md5 || !s.http) return false;
  // Storing the new id drops any request still under way: its answer no longer matches and
  // handle_answer returns NotMine. The texts and flags of the previous answer, apart from
  // `loaded`, stay in `rq` until the new answer arrives.
  rq.get = s.http->get(build_request_url(*s.md5, gs(w).BASEURL, script, keys, salt));
  rq.loaded = false;
  return true;
}

}  // namespace

bool submit_score(World& w, RequestState& rq, const Value& score, const Value& name,
                  const Value& photo, const Value& todayscore, const Value& yesterdayscore,
                  const Value& version) {
  return send(w, rq, kScriptWorld,
              score_keys(score, name, photo, todayscore, yesterdayscore, version), gs(w).salt);
}

bool submit_todayscore(World& w, RequestState& rq, const Value& score, const Value& name,
                       const Value& photo, const Value& todayscore) {
  return send(w, rq, kScriptToday, today_keys(score, name, photo, todayscore), gs(w).salt);
}

bool submit_yesterdayscore(World& w, RequestState& rq, const Value& score, const Value& name,
                           const Value& photo, const Value& todayscore, const Value& yesterdayscore,
                           const Value& version) {
  return send(w, rq, kScriptYesterday,
              score_keys(score, name, photo, todayscore, yesterdayscore, version), gs(w).salt);
}

bool reset_today_yesterday(World& w, RequestState& rq, const Value& score, const Value& name,
                           const Value& photo, const Value& todayscore, const Value& yesterdayscore,
                           const Value& version) {
  return send(w, rq, kScriptReset,
              score_keys(score, name, photo, todayscore, yesterdayscore, version), gs(w).salt);
}

bool check_version(World& w, RequestState& rq, const std::string& salt, const Value& score,
                   const Value& name) {
  return send(w, rq, kScriptVersion, version_keys(score, name), salt);
}

bool pull_tamzel_room(World& w, RequestState& rq, const std::string& salt, const Value& p1timer,
                      const Value& roomname, const Value& p2timer, const Value& turn,
                      const Value& p1name, const Value& p2name, const Value& map,
                      const QueryKeys& more) {
  QueryKeys keys = room_keys(p1timer, roomname, p2timer, turn, p1name, p2name, map);
  // The extra keys go behind the fixed ones, so they cannot shift the two values that are signed.
  keys.insert(keys.end(), more.begin(), more.end());
  return send(w, rq, kScriptPullRoom, keys, salt);
}

bool post_tamzel_room(World& w, RequestState& rq, const std::string& salt, const Value& p1timer,
                      const Value& roomname, const Value& p2timer, const Value& turn,
                      const Value& p1name, const Value& p2name, const Value& map,
                      const QueryKeys& more) {
  QueryKeys keys = room_keys(p1timer, roomname, p2timer, turn, p1name, p2name, map);
  keys.insert(keys.end(), more.begin(), more.end());
  return send(w, rq, kScriptPostRoom, keys, salt);
}

Answer handle_answer(RequestState& rq, const HttpEvent& ev, const RowReader& readRows) {
  // The id is compared before any field is written, so an event for another request leaves `rq`
  // untouched.
  if (ev.id != rq.get) return Answer::NotMine;
  // A good answer also clears the flag left by an earlier TLS failure.
  rq.secureFailed = ev.status != 0 && ev.secureFailed;
  // A failure leaves `success` and `loaded` as they were, so `success` may still hold the text of
  // an older answer.
  if (ev.status != 0) {
    rq.load = "no";
    rq.r_str = "null";
    return Answer::Failed;
  }
  rq.r_str = ev.result;
  // An answer without a success tag gives "" here and still returns Good; a caller that cares has
  // to look at `success` itself.
  rq.success = split(rq.r_str, "success");
  bool complete = readRows ? readRows(rq.r_str) : true;
  if (complete) {
    rq.loaded = true;
    rq.load = "yes";
  }
  return Answer::Good;
}

std::string split(std::string_view text, std::string_view tag) {
  std::string open = "<" + std::string(tag) + ">";
  std::string close = "</" + std::string(tag) + ">";
  // Both searches start at the beginning of the text, so a stray closing tag ahead of the opening
  // one gives "" even if a proper pair follows.
  size_t a = text.find(open), b = text.find(close);
  if (a == std::string_view::npos || b == std::string_view::npos) return "";
  size_t from = a + open.size();
  // Besides an empty element, this catches a closing tag that comes too early; without it b - from
  // would wrap around and the result would run to the end of the text.
  if (b <= from) return "";
  return std::string(text.substr(from, b - from));
}

Tags::Tags(std::string text) : text_(std::move(text)) {
  // Every "<name>" with no "<" or ">" inside is found from its "<": the next "<" or ">" after
  // it is its own ">".
  size_t p = text_.find('<');
  while (p != std::string::npos) {
    size_t q = text_.find_first_of("<>", p + 1);
    if (q == std::string::npos) break;
    if (text_[q] == '>') {
      // try_emplace keeps the first position when a tag repeats, which matches the first-hit
      // search in split. Closing tags are stored too, under a key with its slash, such as
      // "/name0".
      first_.try_emplace(text_.substr(p + 1, q - p - 1), p);
      p = text_.find('<', q + 1);
    } else {
      // Another "<" came before any ">", so the search starts again from it: in "a<b<c>" the "<"
      // at 1 is dropped and "c" is stored at 3.
      p = q;
    }
  }
}

std::string Tags::get(std::string_view tag) const {
  // A tag with an angle bracket in it can't be a key of the map, so the plain search answers for
  // it and the result stays the same as split's.
  if (tag.find_first_of("<>") != std::string_view::npos) return split(text_, tag);
  auto a = first_.find(tag);
  if (a == first_.end()) return "";
  auto b = first_.find("/" + std::string(tag));
  if (b == first_.end()) return "";
  // The 2 stands for the "<" and ">" around the tag. In "<name0>ANN</name0>" the opening tag is at
  // 0, so the content starts at 0 + 5 + 2 = 7, the closing tag is at 10, and the three characters
  // between are returned.
  size_t from = a->second + tag.size() + 2;
  if (b->second <= from) return "";
  return text_.substr(from, b->second - from);
}

// The whole tag text has to match, so row 1 of "name" is not confused with row 12.
std::string Tags::row(std::string_view field, int i) const {
  return get(std::string(field) + std::to_string(i));
}

// Absent fields come back empty and `taken` stays false; each list reader applies its own presence
// test afterwards.
ScoreRow read_score_row(const Tags& t, int i) {
  ScoreRow r;
  r.i = i;
  r.name = t.row("name", i);
  r.score = t.row("score", i);
  r.todayscore = t.row("todayscore", i);
  r.yesterdayscore = t.row("yesterdayscore", i);
  r.photo = t.row("photo", i);
  return r;
}

std::vector<ScoreRow> read_score_list(const Tags& t, int lim) {
  std::vector<ScoreRow> rows;
  for (int i = 0; i < lim; ++i) {
    // Rows that fail the test are kept as well, so a row's place in the vector equals its number.
    rows.push_back(read_score_row(t, i));
    rows.back().taken = rows.back().score != "0";
  }
  return rows;
}

TodayList read_today_list(const Tags& t, int lim) {
  TodayList out;
  for (int i = 0; i < lim; ++i) {
    ScoreRow r = read_score_row(t, i);
    // The marker row itself is left out: today scores "90", "40", "0" give two rows and `ended`
    // true. A row with no tags has an empty score, which is not the marker, so reading goes on to
    // `lim`.
    if (r.todayscore == "0") {
      out.ended = true;
      break;
    }
    r.taken = true;
    out.rows.push_back(std::move(r));
  }
  return out;
}

std::optional<ScoreRow> read_yesterday_champion(const Tags& t) {
  ScoreRow r = read_score_row(t, 0);
  // An answer lacking the tag passes this test and gives a row with empty fields, so a returned
  // row does not prove that a champion was named.
  if (r.yesterdayscore == "0") return std::nullopt;
  r.taken = true;
  return r;
}

std::vector<RoomRow> read_room_list(const Tags& t, int lim) {
  std::vector<RoomRow> rows;
  // The bound is inclusive, unlike the score lists: a `lim` of 9 gives ten rows. No presence test
  // is made, so absent rooms appear as rows with empty texts.
  for (int i = 0; i <= lim; ++i) {
    RoomRow r;
    r.i = i;
    r.roomname = t.row("roomname", i);
    r.p1name = t.row("p1name", i);
    r.p2name = t.row("p2name", i);
    r.map = t.row("map", i);
    r.p1timer = t.row("p1timer", i);
    r.p2timer = t.row("p2timer", i);
    r.turn = t.row("turn", i);
    r.p3name = t.row("p3name", i);
    r.p4name = t.row("p4name", i);
    r.p1face = t.row("p1face", i);
    r.p3face = t.row("p3face", i);
    r.p4face = t.row("p4face", i);
    r.seq = t.row("seq", i);
    r.rev = t.row("rev", i);
    rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace tz
