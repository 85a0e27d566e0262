/*
 * Pins the rounding and parity rules that turn world positions into grid keys and cell corners.
 * Dictionary lookups compare keys exactly, so positions have to go through the same rounding
 * before they are stored or looked up, while SamePosition allows for tiny float errors.
 */
#include "game/data/grid_geometry.h"

#include <gtest/gtest.h>

#include "game/data/dictionary.h"

using namespace Spanfolk::Data;
using namespace Spanfolk::Data::Dictionary;

TEST(GridGeometry, RoundsHalvesToEven) {
  struct Case {
    float in, out;
  } cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-3.5f, -4}, {0.5f, 0}, {1.5f, 2}, {4.49f, 4}, {-0.4f, 0}, {6.0000004f, 6}};
  // A half goes to its even neighbour, so 2.5 gives 2 but 3.5 gives 4. The -0.4 case may give -0,
  // which compares equal to 0.
  for (auto c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(GridGeometry, AnchorKeysRoundHalvesToEven) {
  EXPECT_EQ(RoundToKey({4.5f, 1.5f}), glm::vec2(4, 2));
  EXPECT_EQ(RoundToKey({5.5f, 2.4f}), glm::vec2(6, 2));
  // A key rounded from a small negative value must find the entry stored under 0.
  FixedHinge map;
  map[RoundToKey({2, 0})] = {};
  EXPECT_TRUE(map.Has(RoundToKey({2.2f, -0.3f})));
  map[TruncateTowardZero({-0.4f, 1.2f})] = {};
  EXPECT_TRUE(map.Has({0, 1}));
  EXPECT_TRUE(map.Has({-0.0f, 1}));
}

TEST(GridGeometry, StageOriginTruncatesTowardZero) {
  EXPECT_EQ(TruncateTowardZero({3.7f, -2.4f}), glm::vec2(3, -2));
  EXPECT_EQ(TruncateTowardZero({-3.7f, 2.9f}), glm::vec2(-3, 2));
}

TEST(GridGeometry, CellCornersFollowTheOriginParity) {
  // These match the C++ remainder by 2, which keeps the sign of the origin: 3 gives 1, -3 gives
  // -1.
  EXPECT_EQ(CornerColumnOffset(3), 1);
  EXPECT_EQ(CornerColumnOffset(-4), 0);
  EXPECT_EQ(CornerColumnOffset(-3), -1);
  // A corner's x less the offset must be even: 5 - 1 = 4 passes, 4 - 1 = 3 does not. An odd y such
  // as -1 is fine, but 0.5 is refused.
  EXPECT_TRUE(IsCellCorner({5, 2}, 3));
  EXPECT_FALSE(IsCellCorner({4, 2}, 3));
  EXPECT_TRUE(IsCellCorner({-2, -1}, -4));
  EXPECT_FALSE(IsCellCorner({-1, 0}, -4));
  EXPECT_TRUE(IsCellCorner({-1, 0}, -3));
  EXPECT_FALSE(IsCellCorner({5, 0.5f}, 3));
}

TEST(GridGeometry, DirectComparisonToleratesTinyErrorsButKeysDoNot) {
  glm::vec2 a{6, 2};
  glm::vec2 b{6.000005f, 2};  // squared distance about 2.5e-11
  glm::vec2 c{6.0001f, 2};    // about 1e-8
  EXPECT_TRUE(SamePosition(a, b));
  EXPECT_FALSE(SamePosition(a, c));
  PointDictionary points;
  points[a] = {};
  EXPECT_TRUE(points.Has(a));
  EXPECT_FALSE(points.Has(b));
}
