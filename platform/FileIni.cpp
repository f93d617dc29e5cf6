#include "platform/FileIni.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "engine/Value.h"

namespace tz {

FileIni::FileIni(std::string dir) : dir_(std::move(dir)) {}
FileIni::~FileIni() = default;

// $VAR/tamzel, else ~/FALLBACK/tamzel, as the XDG base directory rules have it.
static std::string xdg_dir(const char* var, const char* fallback) {
  const char* xdg = std::getenv(var);
  if (xdg && *xdg) return std::string(xdg) + "/tamzel";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/" + fallback + "/tamzel";
}

std::string FileIni::defaultDir() {
  return xdg_dir("XDG_DATA_HOME", ".local/share");
}

std::string FileIni::defaultConfigDir() {
  return xdg_dir("XDG_CONFIG_HOME", ".config");
}

std::string FileIni::defaultStateDir() {
  return xdg_dir("XDG_STATE_HOME", ".local/state");
}

std::string FileIni::path(const std::string& file) const {
  auto at = places_.find(file);
  return (at == places_.end() ? dir_ : at->second) + "/" + file;
}

// Creates each parent in turn: "/a/b" tries "/a", then "/a/b", and the empty prefix before the
// first slash is skipped. EEXIST is also given for a plain file, so the closing stat decides
// whether the path is really a folder.
static bool mkdirs(const std::string& dir) {
  std::string cur;
  for (size_t i = 0; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      if (!cur.empty() && ::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (i < dir.size()) cur += dir[i];
  }
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The temporary file sits next to its target because a rename replaces atomically only within one
// file system.
static bool writeAtomically(const std::string& path, const std::string& text, std::string& err) {
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    err = "cannot write " + tmp + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  // write() may take only part of the text, so the loop goes on from `done`; an interrupted call
  // is simply repeated.
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = "cannot write " + tmp + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    done += size_t(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    err = "cannot flush " + tmp + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    err = "cannot replace " + path + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

bool FileIni::prepareDir(const std::string& dir, std::string& error) {
  if (!mkdirs(dir)) {
    error = "cannot create the data folder " + dir + ": " + std::strerror(errno);
    return false;
  }
  // The probe takes the same create, flush and rename path as real saves, so a folder that fails
  // any of these steps is found at the start.
  std::string probe = dir + "/.write-test";
  if (!writeAtomically(probe, "ok\n", error)) {
    error = "the data folder " + dir + " is not writable (" + error + ")";
    return false;
  }
  ::unlink(probe.c_str());
  return true;
}

namespace {

// Tabs pass, and so do bytes from 0x80 up, which keeps UTF-8 text whole.
bool is_control(unsigned char ch) {
  return (ch < 0x20 && ch != '\t') || ch == 0x7F;
}
bool is_blank(char ch) {
  return ch == ' ' || ch == '\t';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool has_control(std::string_view s) {
  for (unsigned char ch : s)
    if (is_control(ch)) return true;
  return false;
}

// Spaces at either end, or quotes that the reader would strip, need quotes to survive.
bool needs_quotes(std::string_view v) {
  if (v.empty()) return false;
  if (is_blank(v.front()) || is_blank(v.back())) return true;
  return v.size() >= 2 && v.front() == '"' && v.back() == '"';
}

// One byte changed, added or lost turns a into b.
bool one_edit(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  size_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  if (a.size() == b.size()) return i == a.size() || a.substr(i + 1) == b.substr(i + 1);
  return a.substr(i) == b.substr(i + 1);
}

// Reads lines as they come, in chunks of any size; an over-long line is dropped as it streams
// past, so a huge file costs no more memory than the keys it holds.
//
// A line that cannot be read costs only itself. With the file's sections known, a key found
// where it does not belong (under a header that was damaged, or none) goes back to its own
// section. The game writes each section's keys in order, once: of two lines naming one key, the
// one that took the place of a key now missing is the damaged one; a key one byte from a
// missing one is that key. Lines that tell alike of
// where they stood are kept as one, so a key given a million times costs no more than once.
class LineReader {
 public:
  LineReader(FileIni::Sections& out, const IniSections* known) : out_(out), known_(known) {
    if (!known_) return;
    for (auto& [section, keys] : *known_)
      for (auto& k : keys) {
        auto [it, fresh] = home_.emplace(k, &section);
        if (!fresh) it->second = nullptr;  // in two sections: no telling which
      }
  }

  // A chunk may end in the middle of a line: the piece waits in line_ until a later chunk brings
  // the line feed, or until finish() ends it.
  void feed(std::string_view chunk) {
    while (!chunk.empty()) {
      size_t nl = chunk.find('\n');
      std::string_view part = chunk.substr(0, nl);
      if (!overlong_) {
        // One byte over the limit for a CR before the line feed.
        if (line_.size() + part.size() > FileIni::kMaxLine + 1) {
          overlong_ = true;
          // line_ can still be empty when a single part is over the limit, so one byte is added to
          // give first_char something to judge the line by.
          line_.append(part.substr(0, 1));
          kept_ = first_char(line_);
          line_.clear();
        } else {
          line_.append(part);
        }
      }
      if (nl == std::string_view::npos) return;
      endLine();
      chunk.remove_prefix(nl + 1);
    }
  }

  // True when every line could be read where it stood.
  bool finish() {
    if (!line_.empty() || overlong_) {
      // Every line the game writes ends in a line feed: without one the file was cut short.
      endLine();
      whole_ = false;
    }
    endBlock();
    settle();
    return whole_;
  }

 private:
  // A line for a key, told by where it stood: put back into its own section or not, in order
  // with its neighbours, and which of the section's keys would fit between them.
  struct Kept {
    bool moved, inOrder;
    uint64_t gap;
    size_t seq;
    std::string value;
  };
  struct Waiting {
    std::string key, value;
    std::optional<std::string> lo;  // the key of the line before, under the same header
    bool moved;
  };

  static char first_char(std::string_view l) {
    l = trim(l);
    return l.empty() ? ' ' : l.front();
  }

  void endLine() {
    std::string_view l = line_;
    if (first_ && l.substr(0, 3) == "\xEF\xBB\xBF") l.remove_prefix(3);
    first_ = false;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (overlong_) {
      // Too long to be ours: a comment costs nothing, anything else is a line lost.
      overlong_ = false;
      if (kept_ != ';' && kept_ != '#') bad(kept_ == '[');
    } else {
      take(l);
    }
    line_.clear();
  }

  bool holds(const std::string& section, std::string_view key) const {
    auto s = known_->find(section);
    return s != known_->end() && s->second.count(key) > 0;
  }

  void take(std::string_view raw) {
    std::string_view l = trim(raw);
    if (l.empty() || l.front() == ';' || l.front() == '#') return;
    if (l.front() == '[') {
      endBlock();
      // The keys under a section we cannot name belong nowhere, unless the file's keys say where.
      if (has_control(l) || l.size() < 2 || l.back() != ']') return bad(true);
      section_ = std::string(trim(l.substr(1, l.size() - 2)));
      inSection_ = true;
      return;
    }
    size_t eq = l.find('=');
    if (has_control(l) || eq == std::string_view::npos) return bad(false);
    std::string_view key = trim(l.substr(0, eq));
    if (key.empty()) return bad(false);
    std::string_view v = trim(l.substr(eq + 1));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (known_ && !(inSection_ && holds(section_, key))) {
      auto home = home_.find(key);
      if (home != home_.end() && home->second) return add(*home->second, key, v, true);
    }
    if (!inSection_) return bad(false);
    add(section_, key, v, false);
  }

  // After a bad section header, the keys below it are rejected too, until the next good header
  // sets inSection_ again.
  void bad(bool section) {
    whole_ = false;
    if (section) inSection_ = false;
  }

  // A line waits for the next one under the same header and for the same section, which
  // tells whether it stood in order.
  void add(const std::string& section, std::string_view key, std::string_view v, bool moved) {
    auto w = waiting_.find(section);
    if (w != waiting_.end()) {
      std::string k(key), lo = w->second.key;
      keep(section, w->second, &k);
      w->second = {std::move(k), std::string(v), std::move(lo), moved};
    } else {
      waiting_.emplace(section, Waiting{std::string(key), std::string(v), std::nullopt, moved});
    }
  }

  void endBlock() {
    for (auto& [section, w] : waiting_) keep(section, w, nullptr);
    waiting_.clear();
  }

  // Bit i: the section's i-th known key would fit strictly between lo and hi.
  uint64_t gap(const std::string& section, const std::optional<std::string>& lo,
               const std::string* hi) const {
    if (!known_) return 0;
    auto s = known_->find(section);
    if (s == known_->end()) return 0;
    uint64_t bits = 0, bit = 1;
    for (auto& k : s->second) {
      if ((!lo || *lo < k) && (!hi || k < *hi)) bits |= bit;
      bit <<= 1;
      if (!bit) break;
    }
    return bits;
  }

  void keep(const std::string& section, Waiting& w, const std::string* hi) {
    bool inOrder = (!w.lo || *w.lo <= w.key) && (!hi || w.key <= *hi);
    Kept k{w.moved, inOrder, gap(section, w.lo, hi), seq_++, std::move(w.value)};
    if (w.moved) whole_ = false;
    auto& all = keys_[{section, std::move(w.key)}];
    if (!all.empty()) whole_ = false;
    for (auto& o : all)
      if (o.moved == k.moved && o.inOrder == k.inOrder && o.gap == k.gap) {
        o = std::move(k);  // told alike: the later stands for both
        return;
      }
    all.push_back(std::move(k));
  }

  // How much a line looks like the one the game wrote for its key: in its own section, not
  // standing where a key now missing would stand, in order. Ties go to the later line, as a
  // hand edit below an old one means.
  static int trust(const Kept& k, uint64_t missing) {
    return (k.moved ? 0 : 4) + ((k.gap & missing) ? 0 : 2) + (k.inOrder ? 1 : 0);
  }

  // A key the file does not know, one byte from a known key of its section that no line gives,
  // is that key damaged: its value is put back under it.
  void mend() {
    if (!known_) return;
    for (auto& [section, keys] : *known_) {
      auto first = keys_.lower_bound({section, ""});
      std::map<std::string_view, std::vector<std::string>> near;  // missing key -> stray keys
      std::map<std::string, int> matches;                         // stray key -> missing keys
      for (auto& k : keys) {
        if (keys_.count({section, k})) continue;
        for (auto it = first; it != keys_.end() && it->first.first == section; ++it)
          if (!keys.count(it->first.second) && one_edit(it->first.second, k)) {
            near[k].push_back(it->first.second);
            ++matches[it->first.second];
          }
      }
      for (auto& [k, strays] : near) {
        if (strays.size() != 1 || matches[strays[0]] != 1) continue;
        auto node = keys_.extract({section, strays[0]});
        node.key().second = std::string(k);
        keys_.insert(std::move(node));
        whole_ = false;
      }
    }
  }

  void settle() {
    mend();
    std::map<std::string, uint64_t, std::less<>> missing;
    if (known_)
      for (auto& [section, keys] : *known_) {
        uint64_t bits = 0, bit = 1;
        for (auto& k : keys) {
          if (!keys_.count({section, k})) bits |= bit;
          bit <<= 1;
          if (!bit) break;
        }
        missing[section] = bits;
      }
    // Taken out one by one, so that a large file is not held twice.
    while (!keys_.empty()) {
      auto node = keys_.extract(keys_.begin());
      auto& [section, key] = node.key();
      auto m = missing.find(section);
      uint64_t gone = m == missing.end() ? 0 : m->second;
      Kept* pick = &node.mapped().front();
      for (auto& k : node.mapped())
        if (std::pair(trust(k, gone), k.seq) > std::pair(trust(*pick, gone), pick->seq)) pick = &k;
      out_[std::move(section)][std::move(key)] = std::move(pick->value);
    }
  }

  FileIni::Sections& out_;
  const IniSections* known_;
  std::map<std::string_view, const std::string*, std::less<>> home_;
  std::map<std::string, Waiting, std::less<>> waiting_;
  std::map<std::pair<std::string, std::string>, std::vector<Kept>> keys_;
  std::string line_, section_;
  bool inSection_ = true;  // keys before any section header go under ""
  bool overlong_ = false, whole_ = true, first_ = true;
  char kept_ = ' ';
  size_t seq_ = 0;
};

// Drops what the reader would reject or trim away from a section or key name.
std::string clean_name(const std::string& s) {
  std::string out;
  for (unsigned char ch : s)
    if (!is_control(ch)) out += char(ch);
  return std::string(trim(out));
}

// The day is in UTC, so the name does not depend on the local time zone.
std::string day_text() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

// Appends to `out` without clearing it. The loop ends with n at 0 only at the end of the file, so
// a read error gives false.
bool read_all(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[65536];
  ssize_t n = 0;
  while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) out.append(buf, size_t(n));
  ::close(fd);
  return n == 0;
}

std::string base_name(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool FileIni::parse(std::string_view text, Sections& out, const IniSections* known) {
  LineReader r(out, known);
  r.feed(text);
  return r.finish();
}

std::string FileIni::cleanValue(const std::string& key, const std::string& v) {
  std::string out;
  out.reserve(v.size());
  for (unsigned char ch : v)
    if (!is_control(ch)) out += char(ch);
  if (key.size() + 1 + out.size() + (needs_quotes(out) ? 2 : 0) > kMaxLine) {
    // Three bytes are set aside for "=" and a pair of quotes: a key of 10 bytes leaves 262144 - 10
    // - 3 = 262131 for the value. The trimming below also drops a multi-byte character that
    // happens to end exactly at the cut.
    size_t room = kMaxLine > key.size() + 3 ? kMaxLine - key.size() - 3 : 0;
    out.resize(room);
    // Never half a UTF-8 character.
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
  }
  return out;
}

std::string FileIni::serialise(const Sections& s) {
  std::string out;
  for (auto& [section, keys] : s) {
    // The section "" is written as "[]", which the reader takes back as the same empty name.
    out += "[" + clean_name(section) + "]\n";
    for (auto& [k, v] : keys) {
      std::string key = clean_name(k);
      // The reader refuses a line with an empty key, and one such line would mark the whole file
      // as damaged.
      if (key.empty()) continue;
      std::string clean = cleanValue(key, v);
      out += key + "=";
      out += needs_quotes(clean) ? "\"" + clean + "\"" : clean;
      out += "\n";
    }
    out += "\n";
  }
  return out;
}

void FileIni::open(const std::string& file) {
  open_ = file;
  data_.clear();
  dirty_ = false;
  damaged_ = false;
  int fd = ::open(path(file).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Absent is the normal first start; anything else is a file we must not replace blindly.
    damaged_ = errno != ENOENT;
    return;
  }
  auto known = known_.find(file);
  LineReader r(data_, known == known_.end() ? nullptr : &known->second);
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) damaged_ = true;
    if (n <= 0) break;
    r.feed(std::string_view(buf, size_t(n)));
  }
  ::close(fd);
  if (!r.finish()) damaged_ = true;
}

double FileIni::readReal(const std::string& s, const std::string& k, double def) {
  // find() rather than [] keeps a read from adding empty sections or keys that would later be
  // saved.
  auto si = data_.find(s);
  if (si == data_.end()) return def;
  auto ki = si->second.find(k);
  if (ki == si->second.end()) return def;
  // A value that is not a number (hand-edited, say) reads as the key's default.
  double v = 0;
  return parse_number(ki->second, v) ? v : def;
}

std::string FileIni::readString(const std::string& s, const std::string& k,
                                const std::string& def) {
  auto si = data_.find(s);
  if (si == data_.end()) return def;
  auto ki = si->second.find(k);
  return ki == si->second.end() ? def : ki->second;
}

void FileIni::writeReal(const std::string& s, const std::string& k, double v) {
  data_[s][k] = exact_number(v);
  dirty_ = true;
}

void FileIni::writeString(const std::string& s, const std::string& k, const std::string& v) {
  // Cleaned already here, so a readString before close() gives the same text that will be stored.
  data_[s][k] = cleanValue(k, v);
  dirty_ = true;
}

bool FileIni::close() {
  bool ok = true;
  if (dirty_ && !open_.empty()) {
    std::string err;
    ok = (!damaged_ || keepAside(err)) && writeAtomically(path(open_), serialise(data_), err);
    if (!ok) error_ = err;
  }
  open_.clear();
  data_.clear();
  dirty_ = false;
  return ok;
}

// The damaged file keeps its bytes under a second name: a hard link costs no space, so it
// works on a full disk too; a copy where links are not allowed.
bool FileIni::keepAside(const std::string& file, std::string& aside, std::string& err) {
  const std::string path = this->path(file);
  aside.clear();
  if (::access(path.c_str(), F_OK) != 0) return true;  // nothing left to keep
  std::string base = path + ".bad-" + day_text();
  for (int n = 1; n < 1000; ++n) {
    std::string name = n == 1 ? base : base + "-" + std::to_string(n);
    bool kept = ::link(path.c_str(), name.c_str()) == 0;
    if (!kept && errno == EEXIST) continue;
    std::string bytes;
    if (!kept && ::access(name.c_str(), F_OK) != 0 && read_all(path, bytes))
      kept = writeAtomically(name, bytes, err);
    if (!kept) {
      if (err.empty()) err = "cannot keep the damaged " + path + " aside: " + std::strerror(errno);
      return false;
    }
    aside = base_name(name);
    return true;
  }
  err = "cannot keep the damaged " + path + " aside: too many copies";
  return false;
}

bool FileIni::keepAside(std::string& err) {
  std::string aside;
  if (!keepAside(open_, aside, err)) return false;
  // An empty `aside` means the file had vanished, so there is nothing to tell the player.
  if (!aside.empty()) {
    if (!notice_.empty()) notice_ += "#";
    notice_ += open_ + " was damaged; what could be read was kept.#The old file is " + aside + ".";
  }
  damaged_ = false;
  return true;
}

bool FileIni::readFile(const std::string& name, std::string& out) {
  out.clear();
  return read_all(path(name), out);
}

bool FileIni::writeFile(const std::string& name, const std::string& text) {
  std::string err;
  if (writeAtomically(path(name), text, err)) return true;
  error_ = err;
  return false;
}

void FileIni::keepAside(const std::string& name, const std::string& what) {
  std::string aside, err;
  if (keepAside(name, aside, err)) {
    // The link holds the bytes now: the damaged name goes, so it is not read again.
    ::unlink(path(name).c_str());
    if (aside.empty()) return;
    if (!notice_.empty()) notice_ += "#";
    notice_ += what + " could not be read.#The old file is " + aside + ".";
  } else {
    error_ = err;
  }
}

void FileIni::know(const IniLayout& files) {
  for (auto& [name, sections] : files) known_[name] = sections;
}

void FileIni::removeFile(const std::string& name) {
  ::unlink(path(name).c_str());
}

std::string FileIni::takeNotice() {
  std::string n;
  // The swap hands over the text and empties the member together, so a notice is delivered once.
  n.swap(notice_);
  return n;
}

std::string FileIni::takeError() {
  std::string e;
  e.swap(error_);
  return e;
}

bool FileIni::place(const std::string& file, const std::string& dir, std::string& error) {
  const std::string from = dir_ + "/" + file, to = dir + "/" + file;
  struct stat st {};
  if (::stat(to.c_str(), &st) != 0 && ::stat(from.c_str(), &st) == 0) {
    // Where an older version kept it: moved once, so nothing the player chose is lost.
    if (::rename(from.c_str(), to.c_str()) != 0) {
      std::string bytes, err;
      if (!read_all(from, bytes) || !writeAtomically(to, bytes, err)) {
        error = "cannot move " + from + " to " + dir + (err.empty() ? "" : ": " + err);
        return false;
      }
      ::unlink(from.c_str());
    }
  }
  places_[file] = dir;
  return true;
}

}  // namespace tz
