#pragma once
#include <vector>

#include "engine/Canvas.h"

namespace tz {

class Random;

enum class EffectKind { Ring, Spark, Flare, Star };
enum class EffectSize { Small, Medium, Large };

// A one-shot particle burst; its look is ours, the game relies on kind, size, colour and place.
struct Effect {
  EffectKind kind;
  EffectSize size;
  Color color;
  double x, y;
  bool behind;
  int age = 0, life = 30;
  std::vector<double> seeds;  // per-particle angles and speeds, from the cosmetic source
};

class EffectLayer {
 public:
  void add(EffectKind k, double x, double y, EffectSize s, Color c, bool behind, Random& cosmetic);
  void step();
  void draw(Canvas& c, bool behind) const;
  void clear() { list_.clear(); }
  const std::vector<Effect>& list() const { return list_; }

 private:
  std::vector<Effect> list_;
};

}  // namespace tz
