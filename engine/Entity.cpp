/*
 * Keeps an entity's motion, timers and sleep in step with the world's lists, and moves and
 * hit-tests it. The motion setters wake a sleeper first, write their fields, then let noteMotion
 * decide whether it has to join the motion list. motionStep applies gravity, speed, path and
 * sprite frames, in that order. The trigonometry of setMotion, moveTowards and hit is kept and
 * redone only when its inputs change bit for bit.
 */
#include "engine/Entity.h"

#include <atomic>
#include <cmath>

#include "engine/World.h"

namespace tz {

static constexpr double kDeg = M_PI / 180.0;

uint32_t next_type_slot() {
  static std::atomic<uint32_t> next{0};
  return next++;
}

void Entity::drawSelf(Canvas& c) {
  if (sprite < 0) return;
  c.drawSprite(sprite, int(frame), x, y, xscale, yscale, angle, tint, alpha);
}

// Direction comes from the new speeds: (0, -5) gives atan2(5, 0), 90 degrees, straight up. At zero
// speed the old direction stays, so a later setSpeed goes on the same way.
void Entity::setHV(double h, double v) {
  if (asleep_) wake();
  hspeed_ = h;
  vspeed_ = v;
  noteMotion();
  speed_ = std::hypot(h, v);
  if (speed_ > 0) direction_ = std::fmod(std::atan2(-v, h) / kDeg + 360.0, 360.0);
}

void Entity::setMotion(double dir, double spd) {
  if (asleep_) wake();
  direction_ = dir;
  speed_ = spd;
  // Cards stopping or flying on keep their direction frame after frame.
  if (!same_bits(dir, trigDir_)) {
    trigDir_ = dir;
    trigCos_ = std::cos(dir * kDeg);
    trigSin_ = std::sin(dir * kDeg);
  }
  hspeed_ = spd * trigCos_;
  vspeed_ = -spd * trigSin_;
  noteMotion();
}
void Entity::setSpeed(double s) {
  setMotion(direction_, s);
}
void Entity::setDirection(double d) {
  setMotion(d, speed_);
}

void Entity::moveTowards(double tx, double ty, double spd) {
  double dx = tx - x, dy = ty - y;
  // A card lying at its target asks the same every frame.
  if (!towardsKnown_ || !same_bits(dx, towardsDX_) || !same_bits(dy, towardsDY_)) {
    double dir = std::atan2(-dy, dx) / kDeg;
    towardsDX_ = dx;
    towardsDY_ = dy;
    towardsDir_ = std::fmod(dir + 360.0, 360.0);
    towardsKnown_ = true;
  }
  setMotion(towardsDir_, spd);
}

void Entity::startPath(const Path* p, double spd, PathEnd end, bool absolute) {
  if (asleep_) wake();
  path_ = p;
  noteMotion();
  pathSpeed_ = spd;
  pathEnd_ = end;
  pathPos_ = 0;
  pathSeg_ = 0;
  pathDX_ = pathDY_ = 0;
  // A relative path is shifted so that its first point falls on the entity: at (100, 50) with a
  // path from (20, 10) the offset is (80, 40).
  if (p && !p->pts.empty() && !absolute) {
    pathDX_ = x - p->pts.front().x;
    pathDY_ = y - p->pts.front().y;
  }
}

// Only the turn from still to moving enlists; stopping just clears the flag. A write to a field
// read here must be followed by this call, or a moving entity may be left out.
void Entity::noteMotion() {
  const bool was = moves_;
  moves_ =
      (hspeed_ != 0) | (vspeed_ != 0) | (path_ != nullptr) | (gravity_ != 0) | (frameSpeed_ != 0);
  if (moves_ && !was && world_) world_->enlistMoving(this);
}

void Entity::setGravity(double g, double direction) {
  if (asleep_) wake();
  gravity_ = g;
  gravityDirection_ = direction;
  noteMotion();
}

void Entity::setFrameSpeed(double s) {
  if (asleep_) wake();
  frameSpeed_ = s;
  noteMotion();
}

void Entity::motionStep() {
  if (gravity_ != 0) {
    double gh = gravity_ * std::cos(gravityDirection_ * kDeg);
    double gv = -gravity_ * std::sin(gravityDirection_ * kDeg);
    setHV(hspeed_ + gh, vspeed_ + gv);
  }
  x += hspeed_;
  y += vspeed_;
  if (path_) {
    double L = path_->length();
    pathPos_ += pathSpeed_;
    if (L > 0 && (pathPos_ >= L || pathPos_ < 0)) {
      switch (pathEnd_) {
        case PathEnd::Stop:
          pathPos_ = std::clamp(pathPos_, 0.0, L);
          break;
        case PathEnd::Restart:
          // Adding L first brings a negative position back into range: with L 100, -3 becomes 97
          // and 104 becomes 4.
          pathPos_ = std::fmod(pathPos_ + L, L);
          break;
        case PathEnd::Continue: {
          // Lap on from where this lap ended.
          Path::Pt end = path_->at(L), start = path_->at(0);
          pathDX_ += end.x - start.x;
          pathDY_ += end.y - start.y;
          pathPos_ = std::fmod(pathPos_ + L, L);
          break;
        }
        case PathEnd::Reverse:
          pathSpeed_ = -pathSpeed_;
          pathPos_ = std::clamp(pathPos_, 0.0, L);
          break;
      }
    }
    Path::Pt p = path_->at(pathPos_, pathSeg_);
    x = p.x + pathDX_;
    y = p.y + pathDY_;
    // Ended only after the entity was placed, so it rests on the path's last point.
    if (pathEnd_ == PathEnd::Stop && L > 0 && pathPos_ >= L) endPath();
  }
  if (frameSpeed_ != 0 && sprite >= 0) {
    const SpriteInfo* si = world_->sprites().info(sprite);
    int n = si ? si->frames : 1;
    frame += frameSpeed_;
    if (frame >= n) frame = std::fmod(frame, double(n));
  }
}

// A mask with both sizes above 0 is used before the sprite's box. The point is turned back by the
// angle: at 90 degrees a point 10 above the origin becomes (10, 0). The far edges are outside, so
// an unscaled mask 40 wide takes offsets from -20 up to, but not including, 20.
bool Entity::hit(double px, double py) const {
  double w = maskW, h = maskH, ox = maskW / 2, oy = maskH / 2;
  if (w <= 0 || h <= 0) {
    const SpriteInfo* si = sprite >= 0 ? world_->sprites().info(sprite) : nullptr;
    if (!si) return false;
    w = si->w;
    h = si->h;
    ox = si->xorig;
    oy = si->yorig;
  }
  // Into the entity's own unrotated, unscaled frame.
  double dx = px - x, dy = py - y;
  // A fan is hit-tested card by card for every point tried; the cards keep their angles.
  if (!same_bits(angle, hitAngle_)) {
    const double a = angle * kDeg;
    hitAngle_ = angle;
    hitCos_ = std::cos(a);
    hitSin_ = std::sin(a);
  }
  double lx = dx * hitCos_ - dy * hitSin_;
  double ly = dx * hitSin_ + dy * hitCos_;
  if (xscale != 0) lx /= xscale;
  if (yscale != 0) ly /= yscale;
  lx += ox;
  ly += oy;
  return lx >= 0 && lx < w && ly >= 0 && ly < h;
}

// n must be 0 to 11; a count of 0 still turns the timer on.
void Entity::setTimer(int n, int frames) {
  timer[size_t(n)] = frames;
  const auto bit = uint16_t(1u << n);
  if (frames >= 0) {
    timersOn_ |= bit;
    if (world_ && world_->inInput_) fresh_ |= bit;
    if (!timed_ && world_) enlistTimed();
  } else {
    timersOn_ &= uint16_t(~bit);
    fresh_ &= uint16_t(~bit);
  }
}

void Entity::enlistTimed() {
  world_->enlistTimed(this);
}

bool Entity::sleep() {
  if (asleep_) return true;
  if (!world_ || !world_->allowSleep || removed_ || moves_) return false;
  world_->sleep(this);
  return true;
}

void Entity::wake() {
  if (asleep_) world_->wake(this);
}

// Asking moves the mark: asleep since step 100 and asked at 130 it gives 30, and asked again at
// 130 it gives 0, so the caller must use the count it gets.
uint64_t Entity::stepsSlept() {
  if (!asleep_) return 0;
  const uint64_t now = world_->stepsPassed(*this), n = now - sleptAt_;
  sleptAt_ = now;
  return n;
}

void Entity::remove() {
  if (world_)
    world_->remove(this);
  else
    removed_ = true;
}

}  // namespace tz
