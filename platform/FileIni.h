#pragma once
#include <map>
#include <string>
#include <string_view>

#include "engine/IniLayout.h"
#include "engine/Services.h"

namespace tz {

// INI files in one data folder. Every close that changed something rewrites the whole file
// through a temporary file, flushed and renamed over the old one, so a crash or a full disk
// leaves the old file or the new one, never a torn one.
//
// A file is read line by line: a line that cannot be read (a control byte, no "=", an unclosed
// section, longer than kMaxLine) is skipped and the rest is kept. In a file whose sections are
// known, a key found outside its own section (its header damaged or lost) is put back there,
// and a key it does not know, one byte from a key no line gives, is taken for that key.
// Before a damaged file is replaced, its bytes are kept aside as NAME.bad-DATE and a notice is
// queued for the player.
class FileIni : public IniStore, public DataFiles {
 public:
  using Sections = std::map<std::string, std::map<std::string, std::string>>;
  // Longer lines are not ours; values are cut on writing so that every line reads back.
  static constexpr size_t kMaxLine = 256 * 1024;

  explicit FileIni(std::string dir);
  ~FileIni() override;
  // The game's files, sections and keys; added to those known before.
  void know(const IniLayout& files);
  void open(const std::string& file) override;
  double readReal(const std::string& section, const std::string& key, double def) override;
  std::string readString(const std::string& section, const std::string& key,
                         const std::string& def) override;
  void writeReal(const std::string& section, const std::string& key, double v) override;
  void writeString(const std::string& section, const std::string& key,
                   const std::string& v) override;
  bool close() override;

  // The program's own whole files, in the same folder and written the same way.
  bool readFile(const std::string& name, std::string& out) override;
  bool writeFile(const std::string& name, const std::string& text) override;
  void keepAside(const std::string& name, const std::string& what) override;
  void removeFile(const std::string& name) override;

  // The last failure to store a file, "" when none; cleared by taking it.
  std::string takeError();
  // What the player should hear about damaged files kept aside, "" when nothing; cleared by
  // taking it. Lines are separated by "#".
  std::string takeNotice();
  const std::string& dir() const { return dir_; }

  // Creates the folder if needed and proves that a file can be written there.
  static bool prepareDir(const std::string& dir, std::string& error);
  // $XDG_DATA_HOME/tamzel, else ~/.local/share/tamzel.
  static std::string defaultDir();
  // $XDG_CONFIG_HOME/tamzel (~/.config/tamzel) and $XDG_STATE_HOME/tamzel (~/.local/state/tamzel).
  static std::string defaultConfigDir();
  static std::string defaultStateDir();

  // Keeps `file` in `dir` instead of the data folder. A copy left in the data folder by an
  // older version, with none in `dir` yet, is moved there first. False, with the folder
  // unchanged, when it cannot be moved.
  bool place(const std::string& file, const std::string& dir, std::string& error);
  // Where `file` is read and written.
  std::string path(const std::string& file) const;

  // The text form. parse keeps every readable line and returns false when the text was damaged
  // (a line skipped or cut short, a key out of its section, misspelt or given twice); `known` are
  // the file's sections, if it is one of the game's. serialise writes what parse reads back
  // unchanged.
  static bool parse(std::string_view text, Sections& out, const IniSections* known = nullptr);
  static std::string serialise(const Sections& s);
  // A value as it will be stored: control bytes dropped, cut to fit one line.
  static std::string cleanValue(const std::string& key, const std::string& v);

 private:
  bool keepAside(std::string& err);
  // `aside` is the name the bytes were kept under, "" when there was no file.
  bool keepAside(const std::string& file, std::string& aside, std::string& err);
  std::string dir_, open_, error_, notice_;
  std::map<std::string, std::string> places_;  // files kept outside dir_
  Sections data_;
  IniLayout known_;
  bool dirty_ = false;
  bool damaged_ = false;
};

}  // namespace tz
