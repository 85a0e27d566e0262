#include "engine/render/blur.h"

#include <algorithm>
#include <cmath>

namespace engine {

float BlurRadiusPixels(const Material& material, int height) {
  const float size = std::max(0.0f, material.GetFloat("_Size"));
  const float strength = std::clamp(material.GetFloat("_BumpAmt"), 0.0f, 128.0f) / 128.0f;
  const float radius = size * strength * 8.0f * static_cast<float>(std::max(height, 0)) / 1280.0f;
  return std::isfinite(radius) ? radius : 0.0f;
}

void BlurPass(const FrameImage& source, FrameImage& destination, int pass, float radiusPixels) {
  if (destination.width != source.width || destination.height != source.height)
    destination.Resize(source.width, source.height);
  const int r = std::isfinite(radiusPixels) ? static_cast<int>(std::lround(std::min(radiusPixels, 4096.0f))) : 0;
  if (r < 1 || source.width == 0 || source.height == 0) {
    destination.pixels = source.pixels;
    return;
  }
  const bool across = pass == 0;
  const int lines = across ? source.height : source.width;
  const int length = across ? source.width : source.height;
  const int window = 2 * r + 1;
  auto texel = [&](const FrameImage& img, int line, int i) -> const uint8_t* {
    i = std::clamp(i, 0, length - 1);  // the edge repeats
    return across ? img.At(i, line) : img.At(line, i);
  };
  for (int line = 0; line < lines; ++line) {
    int sum[4] = {0, 0, 0, 0};
    for (int i = -r; i <= r; ++i) {
      const uint8_t* p = texel(source, line, i);
      for (int c = 0; c < 4; ++c) sum[c] += p[c];
    }
    for (int i = 0; i < length; ++i) {
      uint8_t* out = across ? destination.At(i, line) : destination.At(line, i);
      for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((sum[c] + window / 2) / window);
      const uint8_t* leaving = texel(source, line, i - r);
      const uint8_t* entering = texel(source, line, i + r + 1);
      for (int c = 0; c < 4; ++c) sum[c] += entering[c] - leaving[c];
    }
  }
}

}  // namespace engine
