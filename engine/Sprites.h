#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Canvas.h"

namespace tz {

struct SpriteInfo {
  std::string name;
  int w = 0, h = 0, frames = 1;
  double xorig = 0, yorig = 0;  // origin: the point drawn at the entity's position
};

// Names, sizes and origins of every sprite; the pixels live in the canvas backend.
class Sprites {
 public:
  SpriteId add(const std::string& name, int w, int h, int frames, double xorig, double yorig) {
    SpriteId id = SpriteId(list_.size());
    list_.push_back({name, w, h, frames, xorig, yorig});
    byName_[name] = id;
    return id;
  }
  SpriteId find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? -1 : it->second;
  }
  const SpriteInfo* info(SpriteId id) const {
    return id >= 0 && size_t(id) < list_.size() ? &list_[size_t(id)] : nullptr;
  }
  size_t size() const { return list_.size(); }

 private:
  std::vector<SpriteInfo> list_;
  std::unordered_map<std::string, SpriteId> byName_;
};

}  // namespace tz
