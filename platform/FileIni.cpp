#include "platform/FileIni.h"

// Plain char storage; the files are ASCII or UTF-8 and need no conversion.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/Value.h"

namespace tz {

// Anything bigger is not one of ours.
static constexpr size_t kMaxFile = 1 << 20;

FileIni::FileIni(std::string dir) : dir_(std::move(dir)) {}
FileIni::~FileIni() = default;

std::string FileIni::defaultDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/tamzel";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/tamzel";
}

static bool mkdirs(const std::string& dir) {
  std::string cur;
  for (size_t i = 0; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      if (!cur.empty() && ::mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (i < dir.size()) cur += dir[i];
  }
  struct stat st{};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool writeAtomically(const std::string& path, const std::string& text, std::string& err) {
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    err = "cannot write " + tmp + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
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
  std::string probe = dir + "/.write-test";
  if (!writeAtomically(probe, "ok\n", error)) {
    error = "the data folder " + dir + " is not writable (" + error + ")";
    return false;
  }
  ::unlink(probe.c_str());
  return true;
}

bool FileIni::parse(const std::string& text, Sections& out) {
  // Binary content is not an INI file; it reads as defaults.
  for (unsigned char ch : text)
    if (ch == 0 || (ch < 32 && ch != '\n' && ch != '\r' && ch != '\t')) return false;
  CSimpleIniCaseA ini(false, false, false);
  if (ini.LoadData(text.data(), text.size()) < 0) return false;
  CSimpleIniCaseA::TNamesDepend sections;
  ini.GetAllSections(sections);
  for (auto& s : sections) {
    CSimpleIniCaseA::TNamesDepend keys;
    ini.GetAllKeys(s.pItem, keys);
    auto& dst = out[s.pItem];
    for (auto& k : keys) {
      const char* v = ini.GetValue(s.pItem, k.pItem, "");
      dst[k.pItem] = v ? v : "";
    }
  }
  return true;
}

std::string FileIni::serialise(const Sections& s) {
  std::string out;
  for (auto& [section, keys] : s) {
    out += "[" + section + "]\n";
    for (auto& [k, v] : keys) {
      // Values are one line: a line break would start a new key.
      std::string clean;
      for (char ch : v)
        if (ch != '\n' && ch != '\r') clean += ch;
      out += k + "=" + clean + "\n";
    }
    out += "\n";
  }
  return out;
}

void FileIni::open(const std::string& file) {
  open_ = file;
  data_.clear();
  dirty_ = false;
  std::ifstream in(dir_ + "/" + file, std::ios::binary);
  if (!in) return;
  std::string text;
  char buf[8192];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, size_t(in.gcount()));
    if (text.size() > kMaxFile) return;
  }
  if (!parse(text, data_)) data_.clear();
}

double FileIni::readReal(const std::string& s, const std::string& k, double def) {
  auto si = data_.find(s);
  if (si == data_.end()) return def;
  auto ki = si->second.find(k);
  if (ki == si->second.end()) return def;
  double v = 0;
  return parse_number(ki->second, v) ? v : 0;
}

std::string FileIni::readString(const std::string& s, const std::string& k, const std::string& def) {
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
  data_[s][k] = v;
  dirty_ = true;
}

bool FileIni::close() {
  bool ok = true;
  if (dirty_ && !open_.empty()) {
    std::string err;
    ok = writeAtomically(dir_ + "/" + open_, serialise(data_), err);
    if (!ok) error_ = err;
  }
  open_.clear();
  data_.clear();
  dirty_ = false;
  return ok;
}

std::string FileIni::takeError() {
  std::string e;
  e.swap(error_);
  return e;
}

}  // namespace tz
