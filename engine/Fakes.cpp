/*
 * An INI store held in memory that works on a copy. open copies the file's sections, or starts
 * empty for an unknown file; reads and writes touch that copy, and close puts it back into files
 * if something was written. get and has look at files itself, so they see a write only after
 * close.
 */
#include "engine/Fakes.h"

#include "engine/Value.h"

namespace tz {

// Opening again without close drops the writes still pending.
void MemoryIni::open(const std::string& file) {
  open_ = file;
  auto it = files.find(file);
  pending_ = it == files.end() ? Sections{} : it->second;
  dirty_ = false;
}

double MemoryIni::readReal(const std::string& s, const std::string& k, double def) {
  auto si = pending_.find(s);
  if (si == pending_.end()) return def;
  auto ki = si->second.find(k);
  if (ki == si->second.end()) return def;
  // A value that is not a number (hand-edited, say) reads as the key's default.
  double v = 0;
  return parse_number(ki->second, v) ? v : def;
}

std::string MemoryIni::readString(const std::string& s, const std::string& k, const std::string& def) {
  auto si = pending_.find(s);
  if (si == pending_.end()) return def;
  auto ki = si->second.find(k);
  return ki == si->second.end() ? def : ki->second;
}

void MemoryIni::writeReal(const std::string& s, const std::string& k, double v) {
  pending_[s][k] = exact_number(v);
  dirty_ = true;
}

void MemoryIni::writeString(const std::string& s, const std::string& k, const std::string& v) {
  pending_[s][k] = v;
  dirty_ = true;
}

bool MemoryIni::close() {
  // A session that only read leaves files and the write count alone, so an unknown file is not
  // created by reading it.
  if (dirty_) {
    files[open_] = pending_;
    ++writes;
  }
  open_.clear();
  pending_.clear();
  dirty_ = false;
  return true;
}

std::string MemoryIni::get(const std::string& file, const std::string& s, const std::string& k) const {
  auto f = files.find(file);
  if (f == files.end()) return "";
  auto si = f->second.find(s);
  if (si == f->second.end()) return "";
  auto ki = si->second.find(k);
  return ki == si->second.end() ? "" : ki->second;
}

bool MemoryIni::has(const std::string& file, const std::string& s, const std::string& k) const {
  auto f = files.find(file);
  if (f == files.end()) return false;
  auto si = f->second.find(s);
  return si != f->second.end() && si->second.count(k);
}

}  // namespace tz
