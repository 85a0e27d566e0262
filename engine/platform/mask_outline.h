#pragma once
// Outlines of a binary pixel grid as convex pieces for the physics solver: marching squares (the
// contour through the midpoints of the pixel boundary, exact corners where it runs along the grid's
// edge, so neighbouring grids meet without a gap), Douglas–Peucker simplification that keeps the
// points on the grid's edge, and a triangulation of the outlines with their holes. All coordinates
// are in pixels with (0, 0) at the grid's bottom-left corner and y up.
#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace engine::outline {

// `solid` holds w × h cells, row-major from the bottom row; cells outside count as empty.
struct Grid {
  int w = 0, h = 0;
  std::vector<uint8_t> solid;
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && solid[static_cast<size_t>(y) * w + x]; }
};

using Loop = std::vector<glm::vec2>;
using Triangle = std::array<glm::vec2, 3>;

// Closed contours with the solid on their left: outer outlines counter-clockwise, holes clockwise.
// Diagonally touching cells stay apart (the solid is 4-connected).
std::vector<Loop> TraceContours(const Grid& grid);

// Drops points within `tolerance` of the simplified outline; points on the grid's edge (x = 0 or w,
// y = 0 or h) are kept where the outline leaves or meets the edge. Collinear points are dropped.
Loop Simplify(const Loop& loop, float tolerance, int w, int h);

float SignedArea(const Loop& loop);

// Triangles covering the outer loops minus the holes they contain; false when the outlines cannot
// be triangulated (crossing after simplification), with `out` left as it was.
bool Triangulate(const std::vector<Loop>& loops, std::vector<Triangle>& out);

// Merges neighbouring triangles into convex polygons of at most `maxVertices` corners.
std::vector<std::vector<glm::vec2>> MergeConvex(const std::vector<Triangle>& triangles, int maxVertices);

// Convex pieces of at most `maxVertices` corners covering the solid cells: outlines traced, simplified
// within `tolerance` and triangulated. A grid whose outlines are too intricate (many specks) or cannot
// be triangulated is split in four and each quarter done alone (quarters meet exactly on their edges),
// down to pixel boxes.
std::vector<std::vector<glm::vec2>> ConvexPieces(const Grid& grid, float tolerance, int maxVertices);

// The solid cells as rectangles (runs per row, stacked where they line up), each as four
// corners counter-clockwise.
std::vector<std::vector<glm::vec2>> Rectangles(const Grid& grid);

}  // namespace engine::outline
