// Layer arrows point down: a folder includes only its own headers and those of the folders
// below it; what it needs from above comes through GameState or a service interface.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

TEST(Layers, TheLowerFoldersIncludeNothingFromAbove) {
  struct Case {
    std::string folder;
    std::set<std::string> may;  // folders whose headers it may include, besides its own
  } cases[] = {
      {"engine", {}},
      {"art", {"engine"}},
      {"platform", {"engine", "art"}},
      {"shell", {"engine", "art"}},
  };
  const std::regex include("^\\s*#\\s*include\\s+\"([a-z_]+)/");
  for (const Case& c : cases) {
    int files = 0;
    for (auto& e : fs::recursive_directory_iterator(fs::path(TAMZEL_SOURCE_DIR) / c.folder)) {
      std::string ext = e.path().extension().string();
      if (ext != ".h" && ext != ".cpp") continue;
      ++files;
      std::ifstream in(e.path());
      int no = 0;
      for (std::string line; std::getline(in, line);) {
        ++no;
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        std::string to = m[1];
        EXPECT_TRUE(to == c.folder || c.may.count(to))
            << e.path().lexically_relative(TAMZEL_SOURCE_DIR).string() << ":" << no << " includes "
            << to << "/";
      }
    }
    EXPECT_GT(files, 0) << c.folder;
  }
}
