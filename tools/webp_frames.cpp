// Writes frames of an animated WebP (a recorded run) as PNG files, to look at them one by one.
//   ./build/webp_frames run.webp OUT_PREFIX [FIRST [COUNT [STEP]]]
// writes OUT_PREFIX-000.png ... from frame FIRST (0), COUNT frames (4), every STEP-th (1).
// Exit status: 0 written, 1 the file is not an animation or a PNG cannot be written, 2 bad arguments.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/render/webp_animation.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 6) {
    std::fprintf(stderr, "Use: webp_frames run.webp OUT_PREFIX [FIRST [COUNT [STEP]]]\n");
    return 2;
  }
  auto number = [&](int i, int fallback) {
    if (argc <= i) return fallback;
    char* end = nullptr;
    const long v = std::strtol(argv[i], &end, 10);
    return end && !*end && v >= 0 && v <= 100000 ? static_cast<int>(v) : -1;
  };
  const int first = number(3, 0), count = number(4, 4), step = number(5, 1);
  if (first < 0 || count < 0 || step < 1) {
    std::fprintf(stderr, "FIRST, COUNT and STEP are whole numbers (STEP at least 1)\n");
    return 2;
  }
  std::string why;
  auto anim = engine::DecodeWebPAnimation(argv[1], &why);
  if (!anim) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  std::printf("%s: %dx%d, %zu frames, %d ms\n", argv[1], anim->width, anim->height, anim->frames.size(),
              anim->timestamps.empty() ? 0 : anim->timestamps.back());
  for (int k = 0, f = first; k < count && f < static_cast<int>(anim->frames.size()); ++k, f += step) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(anim->frames[static_cast<size_t>(f)].data(), anim->width,
                                                        anim->height, 32, anim->width * 4, SDL_PIXELFORMAT_ABGR8888);
    char name[16];
    std::snprintf(name, sizeof name, "-%03d.png", f);
    const std::string out = std::string(argv[2]) + name;
    const bool ok = s && IMG_SavePNG(s, out.c_str()) == 0;
    if (s) SDL_FreeSurface(s);
    if (!ok) {
      std::fprintf(stderr, "cannot write %s\n", out.c_str());
      return 1;
    }
    std::printf("%s\n", out.c_str());
  }
  return 0;
}
