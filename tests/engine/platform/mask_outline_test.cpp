// Outlines of pixel grids: traced, simplified, triangulated and merged into convex pieces that cover
// the solid cells and nothing else.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/platform/mask_outline.h"

using namespace engine::outline;

namespace {

Grid Make(const std::vector<std::string>& rows) {
  // rows[0] is the top row; '#' is solid.
  Grid g;
  g.h = static_cast<int>(rows.size());
  g.w = static_cast<int>(rows[0].size());
  g.solid.assign(static_cast<size_t>(g.w) * g.h, 0);
  for (int r = 0; r < g.h; ++r)
    for (int x = 0; x < g.w; ++x) g.solid[static_cast<size_t>(g.h - 1 - r) * g.w + x] = rows[r][x] == '#';
  return g;
}

Grid Dug(int w, int h, std::vector<glm::vec3> holes) {
  Grid g;
  g.w = w;
  g.h = h;
  g.solid.assign(static_cast<size_t>(w) * h, 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (auto c : holes)
        if (glm::distance(glm::vec2(x + 0.5f, y + 0.5f), glm::vec2(c)) < c.z) g.solid[static_cast<size_t>(y) * w + x] = 0;
  return g;
}

bool InPiece(glm::vec2 p, const std::vector<glm::vec2>& poly) {
  for (size_t i = 0; i < poly.size(); ++i) {
    const glm::vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
    if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < -1e-4f) return false;
  }
  return true;
}

// Traced, simplified and split as the chunk colliders are; `outlineArea` is the area the simplified
// outlines enclose.
std::vector<std::vector<glm::vec2>> Pieces(const Grid& g, bool* triangulated = nullptr, double* outlineArea = nullptr) {
  std::vector<Loop> loops;
  double area = 0;
  for (auto& l : TraceContours(g)) {
    auto s = Simplify(l, 0.5f, g.w, g.h);
    if (s.empty()) continue;
    area += SignedArea(s);
    loops.push_back(s);
  }
  if (outlineArea) *outlineArea = area;
  std::vector<Triangle> tris;
  const bool ok = Triangulate(loops, tris);
  if (triangulated) *triangulated = ok;
  return ok ? MergeConvex(tris, 8) : Rectangles(g);
}

// Cells well inside the solid are covered; cells well inside the empty part are not. "Well inside":
// all 8 neighbours alike (the outline may cut corners of boundary cells by up to half a cell).
void ExpectCovers(const Grid& g, const std::vector<std::vector<glm::vec2>>& pieces) {
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      bool alike = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= g.w || ny >= g.h) continue;  // the grid's edge is exact
          alike = alike && g.At(nx, ny) == g.At(x, y);
        }
      if (!alike) continue;
      const glm::vec2 centre(x + 0.5f, y + 0.5f);
      int hits = 0;
      for (auto& p : pieces) hits += InPiece(centre, p);
      if (g.At(x, y)) EXPECT_GE(hits, 1) << "solid cell " << x << "," << y << " left open";
      else EXPECT_EQ(hits, 0) << "empty cell " << x << "," << y << " filled";
    }
}

double Area(const std::vector<std::vector<glm::vec2>>& pieces) {
  double a = 0;
  for (auto& p : pieces) a += SignedArea(p);
  return a;
}

struct Shape {
  const char* name;
  Grid grid;
  double area;  // traced: corners inside the grid are cut (or filled) by an eighth of a cell
};

std::vector<Shape> Shapes() {
  return {
      {"full", Make({"####", "####", "####"}), 12},
      {"hole", Make({"######", "######", "##..##", "##..##", "######", "######"}), 36 - 4 + 0.5},
      {"L", Make({"#...", "#...", "####"}), 6 + 0.125},
      {"diagonal cells stay apart", Make({"....", ".#..", "..#.", "...."}), 2 * (1 - 0.5)},
      {"island in a hole", Make({"#######", "#.....#", "#.....#", "#..#..#", "#.....#", "#.....#", "#######"}),
       49 - (25 - 0.5) + 0.5},
      {"dug", Dug(64, 64, {{10, 60, 7}, {32, 32, 9}, {50, 20, 6}, {64, 40, 8}}), -1},
      {"dug through the middle", Dug(64, 64, {{20, 30, 12}, {36, 30, 12}, {52, 30, 12}, {0, 0, 10}}), -1},
  };
}

}  // namespace

TEST(MaskOutline, TracedOutlinesEncloseTheSolidCells) {
  for (const Shape& c : Shapes()) {
    if (c.area < 0) continue;
    SCOPED_TRACE(c.name);
    double area = 0;
    for (auto& l : TraceContours(c.grid)) area += SignedArea(l);
    EXPECT_NEAR(area, c.area, 1e-4);
  }
}

TEST(MaskOutline, ShapesBecomeConvexPiecesThatCoverTheSolidOnly) {
  for (const Shape& c : Shapes()) {
    SCOPED_TRACE(c.name);
    bool triangulated = false;
    double outlineArea = 0;
    const auto pieces = Pieces(c.grid, &triangulated, &outlineArea);
    EXPECT_TRUE(triangulated);
    for (auto& p : pieces) {
      EXPECT_GE(p.size(), 3u);
      EXPECT_LE(p.size(), 8u);
      EXPECT_GT(SignedArea(p), 0);
      for (size_t i = 0; i < p.size(); ++i) {
        const glm::vec2 a = p[i], b = p[(i + 1) % p.size()], d = p[(i + 2) % p.size()];
        EXPECT_GE((b.x - a.x) * (d.y - b.y) - (b.y - a.y) * (d.x - b.x), -1e-4f) << "not convex";
      }
    }
    // No overlap and no gap: the pieces add up to what the outlines enclose.
    EXPECT_NEAR(Area(pieces), outlineArea, 1e-3);
    ExpectCovers(c.grid, pieces);
  }
}

TEST(MaskOutline, OutlinesMeetTheGridEdgeExactlySoNeighboursLeaveNoGap) {
  // A surface at mid height across the whole grid: its ends lie on the side edges at the same height
  // in both neighbours, and the bottom corners are exact.
  Grid g = Make({"........", "........", "########", "########"});
  const auto pieces = Pieces(g);
  EXPECT_NEAR(Area(pieces), 16, 1e-4);
  bool leftTop = false, rightTop = false;
  for (auto& p : pieces)
    for (auto q : p) {
      leftTop = leftTop || (q.x == 0 && q.y == 2);
      rightTop = rightTop || (q.x == 8 && q.y == 2);
    }
  EXPECT_TRUE(leftTop);
  EXPECT_TRUE(rightTop);
}

TEST(MaskOutline, SimplifyKeepsTheShapeWithinTolerance) {
  // A circle of radius 20 traced from cells: far fewer points, none further than the tolerance away.
  Grid g = Dug(64, 64, {});
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      g.solid[static_cast<size_t>(y) * 64 + x] = glm::distance(glm::vec2(x + 0.5f, y + 0.5f), glm::vec2(32, 32)) < 20;
  auto loops = TraceContours(g);
  ASSERT_EQ(loops.size(), 1u);
  auto s = Simplify(loops[0], 0.5f, 64, 64);
  EXPECT_LT(s.size(), loops[0].size() / 3);
  EXPECT_GE(s.size(), 12u);
  for (auto q : s) EXPECT_NEAR(glm::distance(q, glm::vec2(32, 32)), 20, 1.0f);
  EXPECT_NEAR(std::abs(SignedArea(s)), 3.14159 * 400, 40);
}

TEST(MaskOutline, RandomDigsTriangulateWithoutFallingBackToBoxes) {
  // Seeded: the same grids on every run. Holes of all sizes, overlapping and cut by the grid's edge.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  int fallbacks = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<glm::vec3> holes;
    const int n = 1 + static_cast<int>(next() * 8);
    for (int k = 0; k < n; ++k) holes.push_back({next() * 72 - 4, next() * 72 - 4, 1 + next() * 14});
    const Grid g = Dug(64, 64, holes);
    bool triangulated = false;
    double outlineArea = 0;
    const auto pieces = Pieces(g, &triangulated, &outlineArea);
    if (!triangulated) {
      ++fallbacks;
      continue;
    }
    EXPECT_NEAR(Area(pieces), outlineArea, 1e-2) << "round " << round;
    for (auto& p : pieces) EXPECT_LE(p.size(), 8u);
  }
  EXPECT_EQ(fallbacks, 0);
}

TEST(MaskOutline, SpeckledGridsAreSplitUntilTheyTriangulate) {
  // Scattered single cells (a soft stamp's fringe, noise in the art): far too many holes for one
  // outline, so the grid is cut into quarters; the pieces still cover the solid and only the solid.
  uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (float emptyShare : {0.05f, 0.2f, 0.5f, 0.8f}) {
    SCOPED_TRACE(emptyShare);
    for (int round = 0; round < 10; ++round) {
      Grid g;
      g.w = g.h = 64;
      g.solid.resize(64 * 64);
      for (auto& c : g.solid) c = next() >= emptyShare;
      const auto pieces = ConvexPieces(g, 0.5f, 8);
      ExpectCovers(g, pieces);
      for (auto& p : pieces) {
        EXPECT_LE(p.size(), 8u);
        EXPECT_GT(SignedArea(p), 0);
      }
      // Never more than one piece per solid cell and its corners.
      EXPECT_LE(pieces.size(), 2 * g.solid.size());
    }
  }
  // A whole grid is one box.
  Grid full = Make({"####", "####"});
  EXPECT_EQ(ConvexPieces(full, 0.5f, 8).size(), 1u);
}
