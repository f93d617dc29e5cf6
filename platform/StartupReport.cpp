/*
 * Writes start-up figures to a stream: the time to the first frame and the resident memory. The
 * memory part walks /proc/self/smaps, where a header line names a mapping and the "Rss:" line
 * after it gives its size, and sums the sizes by file name.
 */
#include "platform/StartupReport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tz {

void report_first_frame(std::ostream& out, std::chrono::steady_clock::time_point mainStarted) {
  using namespace std::chrono;
  out << "first frame after "
      << duration_cast<milliseconds>(steady_clock::now() - mainStarted).count()
      << " ms of main, at "
      << duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() << " us\n";
}

void report_memory(std::ostream& out) {
  std::ifstream smaps("/proc/self/smaps");
  std::map<std::string, long> kb;
  std::string line, where = "[anon]";
  long total = 0;
  while (std::getline(smaps, line)) {
    if (line.empty()) continue;
    // The dash test is needed because a field such as "AnonHugePages:" also starts with a hex
    // digit.
    if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
      std::istringstream ls(line);
      std::string range, perms, offset, dev, inode, path;
      ls >> range >> perms >> offset >> dev >> inode;
      std::getline(ls >> std::ws, path);
      where = path.empty() ? "[anon]" : path.substr(path.rfind('/') + 1);
    } else if (line.rfind("Rss:", 0) == 0) {
      long v = std::strtol(line.c_str() + 4, nullptr, 10);
      kb[where] += v;
      total += v;
    }
  }
  std::vector<std::pair<long, std::string>> big;
  for (auto& [name, v] : kb) big.emplace_back(v, name);
  // Sorting through reverse iterators puts the largest first.
  std::sort(big.rbegin(), big.rend());
  char mb[32];
  // 2560 kB prints as 2.5, while the parts below are cut to whole megabytes.
  std::snprintf(mb, sizeof mb, "%.1f", double(total) / 1024);
  out << "RSS " << mb << " MB:";
  for (size_t i = 0; i < big.size() && i < 8; ++i)
    out << " " << big[i].second << " " << big[i].first / 1024 << " MB" << (i + 1 < 8 ? "," : "");
  out << "\n";
}

}  // namespace tz
