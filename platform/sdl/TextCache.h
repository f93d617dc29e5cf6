#pragma once
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace tz {

struct TextKey {
  int family = 0;
  int px = 0;  // the pixel size it is rendered at
  std::string text;
  bool operator==(const TextKey&) const = default;
};

struct TextKeyHash {
  size_t operator()(const TextKey& k) const {
    return std::hash<std::string>()(k.text) ^ (size_t(k.family) * 0x9E3779B97F4A7C15ull) ^
           (size_t(k.px) << 20);
  }
};

// One rendered line of text, white, to be colour-modulated when drawn.
struct TextTex {
  SDL_Texture* tex = nullptr;
  int w = 0, h = 0;
};

// Rendered lines by font, pixel size and text. Most texts of a screen are the same every frame
// (and outlined ones are drawn five times), so each is rendered once and dropped when it has
// not been drawn for a while.
class TextCache {
 public:
  using Make = std::function<TextTex(const TextKey&)>;
  using Drop = std::function<void(TextTex&)>;
  TextCache(Make make, Drop drop, uint64_t maxIdleFrames = 120, size_t maxEntries = 1500);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  const TextTex& get(const TextKey& k);
  // Ends a frame: drops what was not used for maxIdleFrames, then the oldest beyond maxEntries.
  void endFrame();
  void clear();
  size_t size() const { return map_.size(); }
  uint64_t renders() const { return renders_; }

 private:
  struct Entry {
    TextTex t;
    uint64_t used = 0;
  };
  Make make_;
  Drop drop_;
  uint64_t maxIdle_;
  size_t maxEntries_;
  uint64_t frame_ = 0, renders_ = 0;
  std::unordered_map<TextKey, Entry, TextKeyHash> map_;
};

}  // namespace tz
