#pragma once
// Grid geometry of a stage: world units, x right and y up, cells 2 wide and 1 high.
#include <glm/glm.hpp>

namespace Spanfolk::Data {

// Nearest whole number, halves to the even neighbour (2.5 → 2, 3.5 → 4, −2.5 → −2).
float RoundHalfEven(float v);
// A position as a map key: x and y rounded half to even; −0 is written as 0 so keys compare equal.
glm::vec2 RoundToKey(const glm::vec2& p);
// Each coordinate truncated toward zero (3.7 → 3, −3.7 → −3): a stage's grid origin.
glm::vec2 TruncateTowardZero(const glm::vec2& p);
// m of the cell-corner lattice x = m + 2k: startPos.x modulo 2 with the sign of startPos.x (−1, 0 or 1).
int CornerColumnOffset(float startPosX);
// True when p lies on a cell corner of the grid whose origin x is startPosX.
bool IsCellCorner(const glm::vec2& p, float startPosX);

// Direct position comparison: equal when the squared distance is below 1e-10.
bool SamePosition(const glm::vec2& a, const glm::vec2& b);
inline bool SamePosition(const glm::vec3& a, const glm::vec2& b) { return SamePosition(glm::vec2(a), b); }

// Map keys compare exactly, coordinate by coordinate.
struct PositionKeyHash {
  size_t operator()(const glm::vec2& k) const noexcept;
};

}  // namespace Spanfolk::Data
