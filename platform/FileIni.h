#pragma once
#include <map>
#include <string>

#include "engine/Services.h"

namespace tz {

// INI files in one data folder. Every close that changed something rewrites the whole file
// through a temporary file, flushed and renamed over the old one, so a crash or a full disk
// leaves the old file or the new one, never a torn one.
class FileIni : public IniStore {
 public:
  explicit FileIni(std::string dir);
  ~FileIni() override;
  void open(const std::string& file) override;
  double readReal(const std::string& section, const std::string& key, double def) override;
  std::string readString(const std::string& section, const std::string& key,
                         const std::string& def) override;
  void writeReal(const std::string& section, const std::string& key, double v) override;
  void writeString(const std::string& section, const std::string& key, const std::string& v) override;
  bool close() override;

  // The last failure to store a file, "" when none; cleared by taking it.
  std::string takeError();
  const std::string& dir() const { return dir_; }

  // Creates the folder if needed and proves that a file can be written there.
  static bool prepareDir(const std::string& dir, std::string& error);
  // $XDG_DATA_HOME/tamzel, else ~/.local/share/tamzel.
  static std::string defaultDir();

 private:
  using Sections = std::map<std::string, std::map<std::string, std::string>>;
  static bool parse(const std::string& text, Sections& out);
  static std::string serialise(const Sections& s);
  std::string dir_, open_, error_;
  Sections data_;
  bool dirty_ = false;
};

}  // namespace tz
