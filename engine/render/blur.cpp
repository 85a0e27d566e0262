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

// Across: one row at a time, the window's sums slid along it.
void Across(const FrameImage& src, FrameImage& dst, int r) {
  const int w = src.width;
  const uint32_t window = static_cast<uint32_t>(2 * r + 1);
  const uint32_t scale = (65536u + window / 2) / window;
  for (int y = 0; y < src.height; ++y) {
    const uint8_t* in = src.At(0, y);
    uint8_t* out = dst.At(0, y);
    auto px = [&](int x) { return in + static_cast<ptrdiff_t>(std::clamp(x, 0, w - 1)) * 4; };
    uint32_t sum[4] = {0, 0, 0, 0};
    for (int x = -r; x <= r; ++x)
      for (int c = 0; c < 4; ++c) sum[c] += px(x)[c];
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) out[x * 4 + c] = Average(sum[c], scale);
      const uint8_t* leaving = px(x - r);
      const uint8_t* entering = px(x + r + 1);
      for (int c = 0; c < 4; ++c) sum[c] += static_cast<uint32_t>(entering[c]) - leaving[c];
    }
  }
}

// Down: every column at once, a row of sums slid down the image, so memory is read in row order.
void Down(const FrameImage& src, FrameImage& dst, int r) {
  const int h = src.height;
  const size_t rowBytes = static_cast<size_t>(src.width) * 4;
  const uint32_t window = static_cast<uint32_t>(2 * r + 1);
  const uint32_t scale = (65536u + window / 2) / window;
  auto row = [&](int y) { return src.At(0, std::clamp(y, 0, h - 1)); };
  std::vector<uint32_t> sum(rowBytes, 0);
  for (int y = -r; y <= r; ++y) {
    const uint8_t* in = row(y);
    for (size_t i = 0; i < rowBytes; ++i) sum[i] += in[i];
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* out = dst.At(0, y);
    for (size_t i = 0; i < rowBytes; ++i) out[i] = Average(sum[i], scale);
    const uint8_t* leaving = row(y - r);
    const uint8_t* entering = row(y + r + 1);
    for (size_t i = 0; i < rowBytes; ++i) sum[i] += static_cast<uint32_t>(entering[i]) - leaving[i];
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
  if (pass == 0) Across(source, destination, r);
  else Down(source, destination, r);
}

}  // namespace engine
