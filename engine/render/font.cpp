/*
 * Finds a font file through fontconfig and turns strings into cached SDL textures, white over a
 * dark outline. Both measuring and drawing first pass through a one-time font lookup, then clamp
 * the pixel size to 6..256 and share the same outline formula and open fonts, so a measured size
 * agrees with the texture drawn later. Textures stay owned by the cache, and the frame counter
 * must advance between frames for old ones to be released.
 */
#include "engine/render/font.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/draw_list.h"

namespace engine {

namespace {
// A threshold that starts a sweep, not a hard limit: strings drawn in recent frames stay even when
// more than 256 are held.
constexpr size_t kMaxTexts = 256;
constexpr int kOutlineDivisor = 12;  // outline thickness = size / 12, at least 1 px

// The static initialiser runs once per process, so a failed start is logged once and its result
// kept for every cache.
bool TtfReady() {
  static bool ok = [] {
    if (TTF_WasInit() || TTF_Init() == 0) return true;
    LogError(std::string("Text: SDL_ttf cannot start (") + TTF_GetError() + ")");
    return false;
  }();
  return ok;
}
}  // namespace

std::filesystem::path FindFontFile(const std::string& family, const std::string& style) {
  if (!FcInit()) return {};
  // fontconfig keeps its configuration until told to let go; the exit hook frees it.
  static const bool released = [] { return std::atexit([] { FcFini(); }) == 0; }();
  (void)released;
  std::filesystem::path out;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!style.empty()) FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* file = nullptr;
    FcChar8* got = nullptr;
    // The comparison is exact, case included. Both strings belong to the match, so the path is
    // copied into the result before the match is destroyed.
    if (FcPatternGetString(match, FC_FAMILY, 0, &got) == FcResultMatch && got &&
        std::strcmp(reinterpret_cast<const char*>(got), family.c_str()) == 0 &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
      out = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return out;
}

FontCache::FontCache(SDL_Renderer* renderer, std::string family, std::string style)
    : renderer_(renderer), family_(std::move(family)), style_(std::move(style)) {}

FontCache::~FontCache() {
  Clear();
  for (auto& [k, f] : fonts_)
    if (f) TTF_CloseFont(f);
}

void FontCache::Clear() {
  for (auto& [k, e] : texts_)
    if (e.texture) {
      SDL_DestroyTexture(e.texture);
      if (keepPixels) keepPixels->Dropped(e.texture);
    }
  texts_.clear();
}

bool FontCache::available() {
  // Set before the search, so a missing font is neither searched for nor logged again on later
  // calls.
  if (!looked_) {
    looked_ = true;
    file_ = FindFontFile(family_, style_);
    if (file_.empty()) LogError("Text: fontconfig finds no font \"" + family_ + ":" + style_ + "\"; text is not drawn");
    else if (!TtfReady()) file_.clear();
  }
  return !file_.empty();
}

TTF_Font* FontCache::FontAt(int pixelSize, int outline) {
  auto key = std::make_pair(pixelSize, outline);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(file_.string().c_str(), pixelSize);
  if (!f) LogError("Text: cannot open " + file_.string() + " (" + TTF_GetError() + ")");
  else if (outline > 0) TTF_SetFontOutline(f, outline);
  // A null font is stored too, which keeps a file that cannot be opened from being retried and
  // logged on each draw.
  fonts_[key] = f;
  return f;
}

glm::ivec2 FontCache::Measure(const std::string& text, int pixelSize) {
  if (text.empty() || !available()) return {0, 0};
  pixelSize = std::clamp(pixelSize, 6, 256);
  if (auto it = texts_.find(std::make_pair(text, pixelSize)); it != texts_.end()) return {it->second.w, it->second.h};
  const int outline = std::max(1, pixelSize / kOutlineDivisor);
  TTF_Font* edge = FontAt(pixelSize, outline);
  int w = 0, h = 0;
  if (!edge || TTF_SizeUTF8(edge, text.c_str(), &w, &h) != 0) return {0, 0};
  return {w, h};
}

SDL_Texture* FontCache::Text(const std::string& text, int pixelSize, int* w, int* h) {
  if (text.empty() || !available()) return nullptr;
  pixelSize = std::clamp(pixelSize, 6, 256);
  auto key = std::make_pair(text, pixelSize);
  if (auto it = texts_.find(key); it != texts_.end()) {
    it->second.lastUsed = frame_;
    *w = it->second.w;
    *h = it->second.h;
    return it->second.texture;
  }
  // Integer division: size 40 gives 3 pixels, while size 6 gives 0 and is raised to 1.
  const int outline = std::max(1, pixelSize / kOutlineDivisor);
  TTF_Font* fill = FontAt(pixelSize, 0);
  TTF_Font* edge = FontAt(pixelSize, outline);
  Entry e;
  e.lastUsed = frame_;
  if (fill && edge) {
    SDL_Surface* back = TTF_RenderUTF8_Blended(edge, text.c_str(), SDL_Color{30, 30, 40, 255});
    SDL_Surface* front = TTF_RenderUTF8_Blended(fill, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (back && front) {
      // The outlined glyphs reach `outline` pixels further on every side, so the fill is shifted
      // right and down by that much to sit centred in them.
      SDL_Rect at{outline, outline, front->w, front->h};
      SDL_SetSurfaceBlendMode(front, SDL_BLENDMODE_BLEND);
      SDL_BlitSurface(front, nullptr, back, &at);
      e.texture = SDL_CreateTextureFromSurface(renderer_, back);
      e.w = back->w;
      e.h = back->h;
    }
    // Adopt takes ownership of the surface, so only the other branch may free it.
    if (back && e.texture && keepPixels) keepPixels->Adopt(e.texture, back);
    else if (back) SDL_FreeSurface(back);
    if (front) SDL_FreeSurface(front);
  }
  if (texts_.size() >= kMaxTexts) {
    for (auto it = texts_.begin(); it != texts_.end();) {
      // At frame 10 an entry last used in frame 7 goes (9 < 10) and one from frame 8 stays, so
      // textures handed out this frame survive the sweep.
      if (it->second.lastUsed + 2 < frame_) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        if (keepPixels) keepPixels->Dropped(it->second.texture);
        it = texts_.erase(it);
      } else {
        ++it;
      }
    }
  }
  texts_[key] = e;
  *w = e.w;
  *h = e.h;
  return e.texture;
}

}  // namespace engine
