#include "table/DealKeeper.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "shell/GameState.h"

namespace tz {

namespace {

constexpr const char* kHeader = "tamzel-deal 1";

// FNV-1a over the text: one stray or missing byte anywhere shows. It runs on as the text grows.
constexpr uint64_t kFnvBasis = 14695981039346656037ull;
uint64_t fnv(uint64_t h, const std::string& text) {
  for (unsigned char ch : text) h = (h ^ ch) * 1099511628211ull;
  return h;
}
std::string check_line(uint64_t sum) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "check %016" PRIx64 "\n", sum);
  return buf;
}

// A line of the file holds no control byte: a name with one loses it.
std::string one_line(const std::string& s) {
  std::string out;
  for (unsigned char ch : s)
    if (ch >= 0x20 && ch != 0x7F) out += char(ch);
  return out;
}

std::string value_text(const Value& v) {
  return v.isText() ? "t " + one_line(v.str()) : "n " + exact_number(v.num());
}

bool parse_value(const std::string& s, Value& out) {
  if (s.rfind("t ", 0) == 0) {
    out = Value(s.substr(2));
    return true;
  }
  double d = 0;
  if (s.rfind("n ", 0) != 0 || !parse_number(s.substr(2), d)) return false;
  out = Value(d);
  return true;
}

bool whole_number(const std::string& s, uint64_t& out) {
  if (s.empty() || s.size() > 20) return false;
  for (char ch : s)
    if (ch < '0' || ch > '9') return false;
  char* end = nullptr;
  out = std::strtoull(s.c_str(), &end, 10);
  return *end == 0;
}

}  // namespace

std::string DealKeeper::head(const Kept& k) {
  std::string t = std::string(kHeader) + "\n";
  t += "random " + Random::text(k.random) + "\n";
  t += "speed " + std::to_string(k.speed) + "\n";
  t += std::string("keys ") + (k.keys ? "1" : "0") + "\n";
  t += "n2 " + one_line(k.n2) + "\nn3 " + one_line(k.n3) + "\nn4 " + one_line(k.n4) + "\n";
  t += "face2 " + value_text(k.face2) + "\nface3 " + value_text(k.face3) + "\nface4 " +
       value_text(k.face4) + "\n";
  for (const std::string& o : k.others) t += "other " + one_line(o) + "\n";
  t += "day " + std::to_string(k.daySeed) + " " + one_line(k.dayDate) + "\n";
  t += "records " + exact_number(k.played) + " " + exact_number(k.lost) + " " +
       exact_number(k.away) + "\n";
  return t;
}

std::string DealKeeper::line(const Heard& h) {
  return "in " + std::to_string(h.step) + " " + std::to_string(h.frame) + " " +
         std::to_string(int(h.ev.type)) + " " + exact_number(h.ev.x) + " " + exact_number(h.ev.y) +
         " " + std::to_string(h.ev.key) + " " + std::to_string(h.ev.wheel) + "\n";
}

void DealKeeper::restart(const std::string& text) {
  body_.clear();
  sum_ = kFnvBasis;
  append(text);
}

void DealKeeper::append(const std::string& text) {
  body_ += text;
  sum_ = fnv(sum_, text);
}

void DealKeeper::rewrite() {
  restart(head(kept_));
  for (const Heard& h : kept_.heard) append(line(h));
}

bool DealKeeper::parse(const std::string& text, Kept& out) {
  // The check closes the file: anything after it, or a file cut before it, is not ours.
  if (text.size() < 24 || text.back() != '\n') return false;
  size_t last = text.rfind('\n', text.size() - 2);
  if (last == std::string::npos) return false;
  std::string body = text.substr(0, last + 1);
  if (text.substr(last + 1) != check_line(fnv(kFnvBasis, body))) return false;

  Kept k;
  std::istringstream in(body);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return false;
  int seen = 0;  // one bit a required line
  auto once = [&](int bit) {
    if (seen & bit) return false;
    seen |= bit;
    return true;
  };
  while (std::getline(in, line)) {
    size_t sp = line.find(' ');
    if (sp == std::string::npos) return false;
    std::string key = line.substr(0, sp), rest = line.substr(sp + 1);
    std::istringstream f(rest);
    if (key == "random") {
      if (!once(1) || !Random::parse(rest, k.random)) return false;
    } else if (key == "speed") {
      if (!once(2) || (rest != "0" && rest != "1" && rest != "2")) return false;
      k.speed = rest[0] - '0';
    } else if (key == "keys") {
      if (!once(4) || (rest != "0" && rest != "1")) return false;
      k.keys = rest == "1";
    } else if (key == "n2" || key == "n3" || key == "n4") {
      if (!once(key == "n2" ? 8 : key == "n3" ? 16 : 32)) return false;
      (key == "n2" ? k.n2 : key == "n3" ? k.n3 : k.n4) = rest;
    } else if (key == "face2" || key == "face3" || key == "face4") {
      if (!once(key == "face2" ? 64 : key == "face3" ? 128 : 256)) return false;
      if (!parse_value(rest, key == "face2" ? k.face2 : key == "face3" ? k.face3 : k.face4))
        return false;
    } else if (key == "other") {
      k.others.push_back(rest);
    } else if (key == "day") {
      size_t sp2 = rest.find(' ');
      if (!once(512) || sp2 == std::string::npos || !whole_number(rest.substr(0, sp2), k.daySeed))
        return false;
      k.dayDate = rest.substr(sp2 + 1);
    } else if (key == "records") {
      std::string a, b, c, more;
      f >> a >> b >> c;
      if (!once(1024) || !f || (f >> more) || !parse_number(a, k.played) ||
          !parse_number(b, k.lost) || !parse_number(c, k.away))
        return false;
    } else if (key == "in") {
      std::string st, fr, ty, x, y, kk, wh, more;
      f >> st >> fr >> ty >> x >> y >> kk >> wh;
      Heard h;
      uint64_t type = 0, keyCode = 0;
      double wheel = 0;
      if (!f || (f >> more) || !whole_number(st, h.step) || !whole_number(fr, h.frame) ||
          h.frame < h.step || h.frame > kMaxFrames || !whole_number(ty, type) ||
          type > uint64_t(InputType::Wheel) || !parse_number(x, h.ev.x) ||
          !parse_number(y, h.ev.y) || !whole_number(kk, keyCode) || keyCode > 100000 ||
          !parse_number(wh, wheel))
        return false;
      // Frames only go forward.
      if (!k.heard.empty() && (h.step < k.heard.back().step || h.frame < k.heard.back().frame ||
                               h.frame - h.step < k.heard.back().frame - k.heard.back().step))
        return false;
      h.ev.type = InputType(type);
      h.ev.key = int(keyCode);
      h.ev.wheel = int(wheel);
      k.heard.push_back(h);
    } else {
      return false;
    }
  }
  if (seen != 2047) return false;
  out = std::move(k);
  return true;
}

void DealKeeper::attach(World& w) {
  w.lend<DealKeeper>(this);
  w.inputSeen = [this, &w](const InputEvent& ev) { heard(w, ev); };
}

bool DealKeeper::waiting() {
  std::string bytes;
  if (!files_.readFile(kFile, bytes)) return false;
  if (!parse(bytes, offered_)) {
    files_.keepAside(kFile, "The unfinished deal");
    return false;
  }
  return true;
}

bool DealKeeper::resume(World& w) {
  std::string bytes;
  if (!files_.readFile(kFile, bytes) || !parse(bytes, kept_)) return false;
  GameState& g = gs(w);
  // What the menu's Play set for the deal, without its price: the deal was paid for.
  g.multiplayer_mod = false;
  g.your_number = 1;
  g.n1 = "YOU";
  g.thisDealScore = g.GotAwayScore = g.TholaBonus = 0;
  g.thisDealTholaGiven = g.thisDealTholaTaken = 0;
  g.n2 = kept_.n2;
  g.n3 = kept_.n3;
  g.n4 = kept_.n4;
  g.myPhoto2 = kept_.face2;
  g.myPhoto3 = kept_.face3;
  g.myPhoto4 = kept_.face4;
  g.otherPlaying = kept_.others;
  g.dayDealSeed = kept_.daySeed;
  g.dayDealDate = kept_.dayDate;
  g.options.speed = Speed(kept_.speed);
  g.options.keys = kept_.keys;
  // The table counts the deal again as it opens and as it is played: from the counts before it.
  g.gamesplayed = kept_.played;
  g.becametamzel = kept_.lost;
  g.gotaway = kept_.away;
  resuming_ = true;
  // Dealt and played again in silence up to where it stopped: it was heard the first time.
  quieted_ = w.lent<Audio>();
  w.lend<Audio>(nullptr);
  w.gotoScreen("room0");
  return true;
}

void DealKeeper::discard() {
  files_.removeFile(kFile);
}

void DealKeeper::opened(World& w, Random& r) {
  GameState& g = gs(w);
  startLive_ = w.liveFrames();
  startFrame_ = w.frameNo();
  listening_ = true;
  dirty_ = false;
  if (resuming_) {
    r.restore(kept_.random);
    // Kept as it is read; what the table hears from here on is added.
    rewrite();
    catchUp_ = true;
    return;
  }
  if (!r.seeded()) r.makeRepeatable();
  Kept k;
  k.random = r.save();
  k.speed = int(g.options.speed);
  k.keys = g.options.keys;
  k.n2 = g.n2;
  k.n3 = g.n3;
  k.n4 = g.n4;
  k.face2 = g.myPhoto2;
  k.face3 = g.myPhoto3;
  k.face4 = g.myPhoto4;
  k.others = g.otherPlaying;
  k.daySeed = g.dayDealSeed;
  k.dayDate = g.dayDealDate;
  // The table has counted this deal as played and lost already.
  k.played = g.gamesplayed - 1;
  k.lost = g.becametamzel - 1;
  k.away = g.gotaway;
  kept_ = std::move(k);
  restart(head(kept_));
  store();
}

void DealKeeper::heard(World& w, const InputEvent& ev) {
  if (!listening_ || replaying_) return;
  kept_.heard.push_back({step(w), w.frameNo() - startFrame_, ev});
  append(line(kept_.heard.back()));
  // A pointer moving with no button down changes nothing yet: it goes with the next store.
  if (ev.type != InputType::Move || w.mouseDown()) dirty_ = true;
}

void DealKeeper::store() {
  dirty_ = false;
  files_.writeFile(kFile, body_ + check_line(sum_));
}

void DealKeeper::left(const World& w) {
  // What the table heard in its last frame made it go (the developer's restart): played again,
  // it would end the resumed deal at the same place.
  if (listening_ && !replaying_) {
    while (!kept_.heard.empty() && kept_.heard.back().step == step(w)) {
      kept_.heard.pop_back();
      dirty_ = true;
    }
    if (dirty_) rewrite();
  }
  if (dirty_) store();
  listening_ = false;
  resuming_ = catchUp_ = false;
}

void DealKeeper::over() {
  listening_ = dirty_ = resuming_ = catchUp_ = false;
  kept_ = {};
  body_.clear();
  files_.removeFile(kFile);
}

bool DealKeeper::afterFrame(World& w) {
  // A whole frame's input at once: a kill never keeps half of what one frame heard.
  if (dirty_ && listening_) store();
  if (!catchUp_) return false;
  catchUp_ = false;
  replaying_ = true;
  const auto& heard = kept_.heard;
  size_t i = 0;
  while (listening_ && !w.ended() && i < heard.size()) {
    // A message holds the game as long as it held the first run, whose frames the deal record
    // counts; the release that closed it reached nobody, so here it closes by itself.
    if (!w.message().empty()) {
      if (held(w) < heard[i].frame - heard[i].step) {
        w.frame(nullptr);
        continue;
      }
      w.showMessage("");
    }
    const uint64_t next = step(w) + 1;
    for (; i < heard.size() && heard[i].step <= next; ++i) w.pushInput(heard[i].ev);
    w.frame(nullptr);
  }
  w.lend<Audio>(quieted_);
  replaying_ = false;
  resuming_ = false;
  return true;
}

}  // namespace tz
