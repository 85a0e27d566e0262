#pragma once
// Effects on the rendered frame: a behaviour derived from ImageEffect on the main camera's object gets
// the world as drawn (before the UI and overlay go over it) and writes what is shown instead. The
// renderer reads the frame back from its target, so a window and the software canvas behave alike.
#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"

namespace engine {

// RGBA, 8 bits a channel, rows from the top.
struct FrameImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width × height × 4

  void Resize(int w, int h) {
    width = w < 0 ? 0 : w;
    height = h < 0 ? 0 : h;
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  }
  uint8_t* At(int x, int y) { return pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4; }
  const uint8_t* At(int x, int y) const {
    return pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  }
};

class ImageEffect : public Behaviour {
 public:
  // `destination` comes sized like `source`; what it holds after the call is drawn.
  virtual void OnRenderImage(const FrameImage& source, FrameImage& destination) = 0;
};

}  // namespace engine
