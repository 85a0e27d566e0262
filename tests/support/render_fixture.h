#pragma once
// Drawing in tests: a software canvas with a renderer, flat-coloured SVG sprites written into a
// temporary assets tree, and pixel checks with a tolerance.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <glm/glm.hpp>
#include <string>

#include "engine/render/renderer.h"
#include "support/temp_dir.h"

namespace test_support {

// A flat rectangle SVG of `w` × `h` pixels (128 per world unit) in one colour.
inline std::string FlatSvg(int w, int h, const char* fill) {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %d %d\"><rect width=\"%d\" height=\"%d\" "
                "fill=\"%s\"/></svg>",
                w, h, w, h, fill);
  return buf;
}

// Left half one colour, right half another: shows flips and tiling.
inline std::string SplitSvg(int w, int h, const char* left, const char* right) {
  char buf[384];
  std::snprintf(buf, sizeof buf,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %d %d\"><rect width=\"%d\" height=\"%d\" "
                "fill=\"%s\"/><rect x=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/></svg>",
                w, h, w / 2, h, left, w / 2, w - w / 2, h, right);
  return buf;
}

inline bool Near(glm::u8vec4 got, glm::u8vec4 want, int tolerance = 12) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(static_cast<int>(got[i]) - static_cast<int>(want[i])) > tolerance) return false;
  return true;
}

inline std::string Describe(glm::u8vec4 c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + ")";
}

// Fraction of pixels in a rectangle (top-left origin, inclusive-exclusive) near `want`.
inline float Coverage(const engine::SoftwareCanvas& c, glm::ivec2 lo, glm::ivec2 hi, glm::u8vec4 want, int tol = 12) {
  int hits = 0, total = 0;
  for (int y = lo.y; y < hi.y; ++y)
    for (int x = lo.x; x < hi.x; ++x, ++total)
      if (Near(c.PixelAt(x, y), want, tol)) ++hits;
  return total ? static_cast<float>(hits) / static_cast<float>(total) : 0;
}

}  // namespace test_support
