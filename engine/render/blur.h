#pragma once
// A separable blur in two passes (0 across, 1 down), each a running box average, so its cost does not
// grow with the radius. The "Blur" material drives it with two parameters:
//   "_Size"    the spread: 1 is 8 pixels on a frame 1280 pixels high (scaled with the frame's height)
//   "_BumpAmt" the strength, 0..128: the spread is multiplied by _BumpAmt / 128
#include "engine/render/image_effect.h"
#include "engine/render/material.h"

namespace engine {

// The box radius in pixels a blur material asks for on a frame `height` pixels high (0: no blur).
float BlurRadiusPixels(const Material& material, int height);
// One pass from `source` into `destination` (resized to match). A radius below 0.5 copies.
void BlurPass(const FrameImage& source, FrameImage& destination, int pass, float radiusPixels);

}  // namespace engine
