/*
 * Rounds positions into exact map keys, finds cell corners and hashes the keys.
 */
#include "game/data/grid_geometry.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace Spanfolk::Data {

float RoundHalfEven(float v) {
  if (!std::isfinite(v)) return v;
  // Adding 0.5 in float could round up just below a half: 0.49999997 would reach 1. Double keeps
  // it under.
  double x = v;
  double r = std::floor(x + 0.5);
  // 2.5 first gives 3, exactly 0.5 above and odd, so it steps back to 2; 3.5 gives 4, which is
  // even and stays.
  if (r - x == 0.5 && std::fmod(r, 2.0) != 0.0) r -= 1.0;
  return static_cast<float>(r) + 0.0f;
}

glm::vec2 RoundToKey(const glm::vec2& p) { return {RoundHalfEven(p.x) + 0.0f, RoundHalfEven(p.y) + 0.0f}; }

glm::vec2 TruncateTowardZero(const glm::vec2& p) { return {std::trunc(p.x) + 0.0f, std::trunc(p.y) + 0.0f}; }

int CornerColumnOffset(float startPosX) { return static_cast<int>(std::fmod(std::trunc(startPosX), 2.0f)); }

bool IsCellCorner(const glm::vec2& p, float startPosX) {
  if (p.y != std::floor(p.y) || p.x != std::floor(p.x)) return false;
  // With startPosX 3.7 the offset is 1: x = 5 gives 2, a corner, but x = 4 gives 1.5, not one.
  float k = (p.x - static_cast<float>(CornerColumnOffset(startPosX))) / 2.0f;
  return k == std::floor(k);
}

bool SamePosition(const glm::vec2& a, const glm::vec2& b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy < 1e-10f;
}

size_t PositionKeyHash::operator()(const glm::vec2& k) const noexcept {
  // +0.0f folds −0 into 0, which compares equal to it.
  uint64_t x = std::bit_cast<uint32_t>(k.x + 0.0f), y = std::bit_cast<uint32_t>(k.y + 0.0f);
  uint64_t h = (x << 32) ^ y;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return static_cast<size_t>(h);
}

}  // namespace Spanfolk::Data
