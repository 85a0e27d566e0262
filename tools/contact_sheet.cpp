// Lays pictures out on one sheet, row by row in the order given, each scaled to the tile size by
// averaging the pixels it covers (so text in a shrunk screenshot stays readable):
//
//   contact_sheet [--columns N] [--tile WxH] [--gap PX] OUT.png IN.png...
//
// Defaults: 8 columns, 180 x 320 tiles (a quarter of a 720 x 1280 screenshot), a 4 px gap. A picture
// that cannot be read is named on one line and its tile left blank; the sheet is still written, and
// the exit status is 1. Bad arguments: 2. tools/contact_sheet.sh feeds it the game's own screenshots.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
  int columns = 8;
  int tileW = 180, tileH = 320;
  int gap = 4;
  std::string out;
  std::vector<std::string> in;
};

constexpr int kMaxSide = 16384;  // no sheet wider or taller than this

bool ParseInt(const char* text, int lo, int hi, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < lo || v > hi) return false;
  value = static_cast<int>(v);
  return true;
}

bool ParseArgs(int argc, char** argv, Options& o) {
  int i = 1;
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (flag == "--columns") {
      if (!ParseInt(value, 1, 100, o.columns)) return false;
    } else if (flag == "--gap") {
      if (!ParseInt(value, 0, 256, o.gap)) return false;
    } else if (flag == "--tile") {
      const std::string v = value;
      const size_t x = v.find('x');
      if (x == std::string::npos || !ParseInt(v.substr(0, x).c_str(), 1, 4096, o.tileW) ||
          !ParseInt(v.substr(x + 1).c_str(), 1, 4096, o.tileH))
        return false;
    } else {
      return false;
    }
  }
  if (i >= argc) return false;
  o.out = argv[i++];
  for (; i < argc; ++i) o.in.emplace_back(argv[i]);
  return !o.in.empty();
}

// Scales `src` (ARGB8888) into the tile at (x0, y0) of `dst`, keeping its shape: it is fitted inside
// the tile and centred. Each target pixel is the mean of the source pixels under it.
void DrawTile(const SDL_Surface* src, SDL_Surface* dst, int x0, int y0, int tileW, int tileH) {
  const double scale = std::min(static_cast<double>(tileW) / src->w, static_cast<double>(tileH) / src->h);
  const int w = std::max(1, static_cast<int>(src->w * scale + 0.5)), h = std::max(1, static_cast<int>(src->h * scale + 0.5));
  const int ox = x0 + (tileW - w) / 2, oy = y0 + (tileH - h) / 2;
  const auto* sp = static_cast<const uint8_t*>(src->pixels);
  auto* dp = static_cast<uint8_t*>(dst->pixels);
  for (int ty = 0; ty < h; ++ty) {
    const int sy0 = ty * src->h / h, sy1 = std::max(sy0 + 1, (ty + 1) * src->h / h);
    for (int tx = 0; tx < w; ++tx) {
      const int sx0 = tx * src->w / w, sx1 = std::max(sx0 + 1, (tx + 1) * src->w / w);
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int sy = sy0; sy < sy1; ++sy) {
        const auto* row = reinterpret_cast<const uint32_t*>(sp + static_cast<size_t>(sy) * src->pitch);
        for (int sx = sx0; sx < sx1; ++sx) {
          const uint32_t p = row[sx];
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xff;
        }
      }
      const uint64_t n = static_cast<uint64_t>(sy1 - sy0) * static_cast<uint64_t>(sx1 - sx0);
      uint32_t out = 0;
      for (int c = 0; c < 4; ++c) out |= static_cast<uint32_t>((sum[c] + n / 2) / n) << (8 * c);
      reinterpret_cast<uint32_t*>(dp + static_cast<size_t>(oy + ty) * dst->pitch)[ox + tx] = out;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, o)) {
    std::fprintf(stderr, "usage: contact_sheet [--columns N] [--tile WxH] [--gap PX] OUT.png IN.png...\n");
    return 2;
  }
  const int count = static_cast<int>(o.in.size());
  const int columns = std::min(o.columns, count);
  const int rows = (count + columns - 1) / columns;
  const long sheetW = static_cast<long>(columns) * o.tileW + static_cast<long>(columns + 1) * o.gap;
  const long sheetH = static_cast<long>(rows) * o.tileH + static_cast<long>(rows + 1) * o.gap;
  if (sheetW > kMaxSide || sheetH > kMaxSide) {
    std::fprintf(stderr, "contact_sheet: a %ld x %ld sheet is larger than %d a side; use more columns or smaller tiles\n",
                 sheetW, sheetH, kMaxSide);
    return 2;
  }
  SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(sheetW), static_cast<int>(sheetH), 32,
                                                      SDL_PIXELFORMAT_ARGB8888);
  if (!sheet) {
    std::fprintf(stderr, "contact_sheet: no sheet surface: %s\n", SDL_GetError());
    return 2;
  }
  SDL_FillRect(sheet, nullptr, SDL_MapRGB(sheet->format, 0x30, 0x30, 0x34));
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    const int x0 = o.gap + (i % columns) * (o.tileW + o.gap), y0 = o.gap + (i / columns) * (o.tileH + o.gap);
    SDL_Surface* loaded = IMG_Load(o.in[i].c_str());
    SDL_Surface* argb = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (!argb) {
      std::fprintf(stderr, "contact_sheet: cannot read %s (%s); its tile stays blank\n", o.in[i].c_str(), SDL_GetError());
      ++failed;
    } else {
      DrawTile(argb, sheet, x0, y0, o.tileW, o.tileH);
    }
    SDL_FreeSurface(argb);
    SDL_FreeSurface(loaded);
  }
  const bool saved = IMG_SavePNG(sheet, o.out.c_str()) == 0;
  if (!saved) std::fprintf(stderr, "contact_sheet: cannot write %s: %s\n", o.out.c_str(), IMG_GetError());
  else std::printf("contact_sheet: wrote %s (%ld x %ld, %d tiles in %d columns)\n", o.out.c_str(), sheetW, sheetH, count, columns);
  SDL_FreeSurface(sheet);
  return !saved ? 2 : failed ? 1 : 0;
}
