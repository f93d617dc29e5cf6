#pragma once
// The client side of the score service: the seven requests, their digest, the tagged answer
// reader and the numbered rows of a list answer.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Services.h"
#include "engine/Value.h"

namespace tz {

class World;

// Texts shown while the device reports no network.
inline constexpr const char* kNoNetworkList = "No network!";       // lists, champion frame
inline constexpr const char* kNoNetworkShort = "No Network";       // version check, lobby search
inline constexpr const char* kCheckNetworkRow = "Check network";   // own row under a list
inline constexpr const char* kCheckNetworkWait = "Check Network";  // lobby wait screen
// Shown where a list would be when the service's certificate did not verify.
inline constexpr const char* kSecureFailedList = "Secure connection failed#Nothing was sent";

// Script names after BASEURL.
inline constexpr const char* kScriptWorld = "Tamzel_Submit_World_200.php";
inline constexpr const char* kScriptToday = "Tamzel_Submit_Today_200.php";
inline constexpr const char* kScriptYesterday = "Tamzel_Submit_Yesterday_200.php";
inline constexpr const char* kScriptReset = "Tamzel_Reset_Today_Yesterday_200.php";
inline constexpr const char* kScriptVersion = "TamzelWorld_VersionCheck.php";
inline constexpr const char* kScriptPullRoom = "pull_tamzel_room.php";
inline constexpr const char* kScriptPostRoom = "post_tamzel_room.php";

// The request fields of a requesting entity; an entity holds one per request it tracks.
struct RequestState {
  int get = -1;  // id of the latest request; -1 before the first
  bool loaded = false;
  std::string r_str;
  std::string success;
  std::string load;
  bool secureFailed = false;  // the latest answer failed in TLS: no list is coming
};

// ---- text on the wire ----

// A value as it enters a URL or a digest: a text unchanged, a number by the number rule.
std::string wire_text(const Value& v);
// Percent-encodes every byte outside letters, digits, "-" and ".", so a value can never add or
// change a query key; the values the game makes itself pass through unchanged.
std::string query_escape(std::string_view raw);
// md5hex(second + first + salt), over the raw (unescaped) texts.
std::string request_digest(Md5& md5, const std::string& second, const std::string& first,
                           const std::string& salt);
// base + script + "?k=v&k=v..." + "&auth=" + digest of the first two values.
using QueryKeys = std::vector<std::pair<std::string, std::string>>;  // key, raw value text
std::string build_request_url(Md5& md5, const std::string& base, const std::string& script,
                              const QueryKeys& keys, const std::string& salt);

// Query keys of each operation, in order (auth comes last and is added by build_request_url).
QueryKeys score_keys(const Value& score, const Value& name, const Value& photo,
                     const Value& todayscore, const Value& yesterdayscore, const Value& version);
QueryKeys today_keys(const Value& score, const Value& name, const Value& photo,
                     const Value& todayscore);
QueryKeys version_keys(const Value& score, const Value& name);
QueryKeys room_keys(const Value& p1timer, const Value& roomname, const Value& p2timer,
                    const Value& turn, const Value& p1name, const Value& p2name, const Value& map);

// ---- the operations ----
// Each one asks System::networkPresent() first; without network, or without the Md5 and
// HttpClient services, it sends nothing, leaves `rq` alone and returns false. Otherwise it
// sends the GET with BASEURL from the game state, stores the request id in rq.get, sets
// rq.loaded false and returns true. The four score operations use the global salt; the other
// three take the caller's own `salt` field.

bool network_present(World& w);

bool submit_score(World& w, RequestState& rq, const Value& score, const Value& name,
                  const Value& photo, const Value& todayscore, const Value& yesterdayscore,
                  const Value& version);
bool submit_todayscore(World& w, RequestState& rq, const Value& score, const Value& name,
                       const Value& photo, const Value& todayscore);
bool submit_yesterdayscore(World& w, RequestState& rq, const Value& score, const Value& name,
                           const Value& photo, const Value& todayscore, const Value& yesterdayscore,
                           const Value& version);
bool reset_today_yesterday(World& w, RequestState& rq, const Value& score, const Value& name,
                           const Value& photo, const Value& todayscore, const Value& yesterdayscore,
                           const Value& version);
bool check_version(World& w, RequestState& rq, const std::string& salt, const Value& score,
                   const Value& name);
bool pull_tamzel_room(World& w, RequestState& rq, const std::string& salt, const Value& p1timer,
                      const Value& roomname, const Value& p2timer, const Value& turn,
                      const Value& p1name, const Value& p2name, const Value& map,
                      const QueryKeys& more = {});
// `more`: keys that follow the map, such as the host's computer seats (p3name, p4name, p1face…).
bool post_tamzel_room(World& w, RequestState& rq, const std::string& salt, const Value& p1timer,
                      const Value& roomname, const Value& p2timer, const Value& turn,
                      const Value& p1name, const Value& p2name, const Value& map,
                      const QueryKeys& more = {});

// ---- answers ----

enum class Answer {
  NotMine,  // another entity's, or an older request of this one: ignored
  Good,     // status 0: r_str, success set; rows read
  Failed,   // any other status: load "no", r_str "null", secureFailed from the event
};

// Reads the rows of a good answer. Returns false when it stopped at an end marker, which leaves
// `loaded` and `load` as they were.
using RowReader = std::function<bool(const std::string& r_str)>;

// The shared answer handling of every requesting entity; call it from onHttp.
Answer handle_answer(RequestState& rq, const HttpEvent& ev, const RowReader& readRows = {});

// ---- the reader ----

// The text between the first "<tag>" and the first "</tag>"; "" when either is absent or the
// closing one stands before the end of the opening one.
std::string split(std::string_view text, std::string_view tag);

// The same reading for many tags of one answer: one pass over the text instead of one search
// per tag, since a list of 200 rows asks for 1,000 of them.
class Tags {
 public:
  explicit Tags(std::string text);
  std::string get(std::string_view tag) const;
  std::string row(std::string_view field, int i) const;  // field + i in decimal
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::map<std::string, size_t, std::less<>> first_;  // text between "<" and ">" -> first "<"
};

// ---- numbered rows ----

struct ScoreRow {
  int i = 0;
  bool taken = false;  // passed its list's presence test
  std::string name, score, todayscore, yesterdayscore, photo;
};

struct RoomRow {
  int i = 0;
  std::string roomname, p1name, p2name, map, p1timer, p2timer, turn, p3name, p4name;
  std::string p1face, p3face, p4face;  // the host's face and its computer seats'
  // The host's sequence of the stored post and the room's change count: empty from a service
  // that keeps neither.
  std::string seq, rev;
};

ScoreRow read_score_row(const Tags& t, int i);

// World, friend and search lists, own row in the yesterday list, reset answer: rows 0 to lim-1,
// each taken when its score text is not "0" (an absent row is taken, with empty fields).
std::vector<ScoreRow> read_score_list(const Tags& t, int lim);

// Today list: rows 0 to lim-1 up to the first whose todayscore is "0", which ends the reading.
struct TodayList {
  std::vector<ScoreRow> rows;  // all taken
  bool ended = false;          // stopped at the "0" marker
};
TodayList read_today_list(const Tags& t, int lim);

// Yesterday's champion: row 0 only; none when yesterdayscore0 is "0".
std::optional<ScoreRow> read_yesterday_champion(const Tags& t);

// Room list: every row 0 to lim inclusive.
std::vector<RoomRow> read_room_list(const Tags& t, int lim);

}  // namespace tz
