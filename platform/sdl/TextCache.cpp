/*
 * Looks lines up by key and stamps each lookup with the frame number; endFrame and clear hand
 * textures to drop_, so a reference from get lasts until one of them removes its entry.
 */
#include "platform/sdl/TextCache.h"

#include <algorithm>
#include <vector>

namespace tz {

TextCache::TextCache(Make make, Drop drop, uint64_t maxIdleFrames, size_t maxEntries)
    : make_(std::move(make)), drop_(std::move(drop)), maxIdle_(maxIdleFrames),
      maxEntries_(maxEntries) {}

TextCache::~TextCache() { clear(); }

const TextTex& TextCache::get(const TextKey& k) {
  auto it = map_.find(k);
  if (it == map_.end()) {
    ++renders_;
    it = map_.emplace(k, Entry{make_(k), frame_}).first;
  }
  it->second.used = frame_;
  return it->second.t;
}

void TextCache::endFrame() {
  ++frame_;
  for (auto it = map_.begin(); it != map_.end();) {
    // With maxIdle_ at 120, a line last used in frame 0 survives while frame_ is 120 and goes at
    // 121.
    if (frame_ - it->second.used > maxIdle_) {
      drop_(it->second.t);
      it = map_.erase(it);
    } else {
      ++it;
    }
  }
  if (map_.size() <= maxEntries_) return;
  std::vector<std::pair<uint64_t, TextKey>> byAge;
  byAge.reserve(map_.size());
  for (auto& [k, e] : map_) byAge.push_back({e.used, k});
  std::sort(byAge.begin(), byAge.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // The early return above keeps this unsigned subtraction from wrapping.
  for (size_t i = 0; i < byAge.size() - maxEntries_; ++i) {
    auto it = map_.find(byAge[i].second);
    drop_(it->second.t);
    map_.erase(it);
  }
}

void TextCache::clear() {
  for (auto& [k, e] : map_) drop_(e.t);
  map_.clear();
}

}  // namespace tz
