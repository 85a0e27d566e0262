#include "engine/render/blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace engine {

float BlurRadiusPixels(const Material& material, int height) {
  const float size = std::max(0.0f, material.GetFloat("_Size"));
  const float strength = std::clamp(material.GetFloat("_BumpAmt"), 0.0f, 128.0f) / 128.0f;
  const float radius = size * strength * 8.0f * static_cast<float>(std::max(height, 0)) / 1280.0f;
  return std::isfinite(radius) ? radius : 0.0f;
}

namespace {

// The average of a window of `window` values: sum × (2^16 / window), rounded.
inline uint8_t Average(uint32_t sum, uint32_t scale) { return static_cast<uint8_t>((sum * scale + 32768u) >> 16); }

// Across: one row at a time, the window's sums slid along it. Only the ends of a row clamp to its
// edge pixels; the run between reads without clamping.
void Across(const FrameImage& src, FrameImage& dst, int r) {
  const int w = src.width;
  const uint32_t window = static_cast<uint32_t>(2 * r + 1);
  const uint32_t scale = (65536u + window / 2) / window;
  for (int y = 0; y < src.height; ++y) {
    const uint8_t* in = src.At(0, y);
    uint8_t* out = dst.At(0, y);
    const uint8_t* last = in + static_cast<ptrdiff_t>(w - 1) * 4;
    uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int x = -r; x <= r; ++x) {
      const uint8_t* p = in + static_cast<ptrdiff_t>(std::clamp(x, 0, w - 1)) * 4;
      s0 += p[0], s1 += p[1], s2 += p[2], s3 += p[3];
    }
    auto step = [&](int x, const uint8_t* leaving, const uint8_t* entering) {
      uint8_t* o = out + static_cast<ptrdiff_t>(x) * 4;
      o[0] = Average(s0, scale), o[1] = Average(s1, scale), o[2] = Average(s2, scale), o[3] = Average(s3, scale);
      s0 += static_cast<uint32_t>(entering[0]) - leaving[0];
      s1 += static_cast<uint32_t>(entering[1]) - leaving[1];
      s2 += static_cast<uint32_t>(entering[2]) - leaving[2];
      s3 += static_cast<uint32_t>(entering[3]) - leaving[3];
    };
    // The run where neither end of the window is clamped: r <= x and x + r + 1 <= w - 1.
    const int lo = std::min(r, w), hi = std::max(lo, w - r - 1);
    for (int x = 0; x < lo; ++x) step(x, in, in + static_cast<ptrdiff_t>(std::min(x + r + 1, w - 1)) * 4);
    for (int x = lo; x < hi; ++x) step(x, in + static_cast<ptrdiff_t>(x - r) * 4, in + static_cast<ptrdiff_t>(x + r + 1) * 4);
    for (int x = hi; x < w; ++x) step(x, in + static_cast<ptrdiff_t>(std::max(x - r, 0)) * 4, last);
  }
}

// Down: every column at once, a row of sums slid down the image, so memory is read in row order.
void Down(const FrameImage& src, FrameImage& dst, int r) {
  const int h = src.height;
  const size_t rowBytes = static_cast<size_t>(src.width) * 4;
  const uint32_t window = static_cast<uint32_t>(2 * r + 1);
  const uint32_t scale = (65536u + window / 2) / window;
  auto row = [&](int y) { return src.At(0, std::clamp(y, 0, h - 1)); };
  std::vector<uint32_t> sums(rowBytes, 0);
  uint32_t* sum = sums.data();
  for (int y = -r; y <= r; ++y) {
    const uint8_t* in = row(y);
    for (size_t i = 0; i < rowBytes; ++i) sum[i] += in[i];
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* __restrict out = dst.At(0, y);
    const uint8_t* __restrict leaving = row(y - r);
    const uint8_t* __restrict entering = row(y + r + 1);
    for (size_t i = 0; i < rowBytes; ++i) {
      out[i] = Average(sum[i], scale);
      sum[i] += static_cast<uint32_t>(entering[i]) - leaving[i];
    }
  }
}

}  // namespace

void BlurPass(const FrameImage& source, FrameImage& destination, int pass, float radiusPixels) {
  if (destination.width != source.width || destination.height != source.height)
    destination.Resize(source.width, source.height);
  const int r = std::isfinite(radiusPixels) ? static_cast<int>(std::lround(std::min(radiusPixels, 4096.0f))) : 0;
  if (r < 1 || source.width == 0 || source.height == 0) {
    destination.pixels = source.pixels;
    return;
  }
  if (pass == 0)
    Across(source, destination, r);
  else
    Down(source, destination, r);
}

}  // namespace engine
