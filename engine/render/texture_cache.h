#pragma once
// Sprites by resource path ("Sprites/Road" → <assets>/Resources/Sprites/Road.svg, else .png), turned
// into textures of one SDL renderer. An SVG is read once and rasterised once per on-screen size in
// whole pixels (textures unused for a while are dropped when many sizes pile up); a PNG is decoded
// once and scaled per size. Names given out by DownloadedSprites ("downloaded:3") are pictures that
// arrived from the web.
//
// A sprite's own size is its SVG view box (or the PNG's pixels) at kPixelsPerUnit pixels per world
// unit. A missing or unreadable sprite logs one error line naming the path and reads as absent; the
// renderer then draws a magenta box.
#include <SDL2/SDL.h>

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <unordered_map>

namespace engine {

class TexturePixelsRegistry;

class TextureCache {
 public:
  static constexpr float kPixelsPerUnit = 128;

  explicit TextureCache(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The colour of a sprite that is one opaque colour all over (a cover, a fade), so it can be drawn
  // as a filled shape at any size without a texture; nullopt otherwise.
  std::optional<glm::vec4> FlatColor(const std::string& path);

  // The sprite's own size in world units; nullopt when it is missing or unreadable.
  std::optional<glm::vec2> NaturalSize(const std::string& path);
  // A texture of `pixels` (rounded to whole pixels) for drawing the sprite at that size; null when the
  // sprite is missing. The texture is owned by the cache.
  // With `quarterTurn` the texture shows the sprite turned a quarter anticlockwise (size before the turn).
  // On a software target the texture is a streaming one, whose pixels SDL_LockTexture hands out
  // in place (read only: a scaled copy is scaled where it shows instead of through a whole-size
  // temporary).
  SDL_Texture* Get(const std::string& path, glm::vec2 pixels, bool quarterTurn = false);
  // The texture of Get with its colours multiplied by `tint` (red, green, blue) once, as SDL's colour
  // modulation would per copy: on a software target a modulated copy takes SDL's generic blitter, many
  // times a plain blended copy, which over a full-screen sky was most of a frame. Made only for a tint
  // asked for in two frames running (an animated tint would make a texture a frame); null until then.
  SDL_Texture* GetTinted(const std::string& path, glm::vec2 pixels, SDL_Color tint);
  // A texture of `area` pixels covered with the sprite at `tile` pixels, from the bottom-left corner
  // (the last column and the top row cut), so a tiled sprite is one copy.
  SDL_Texture* GetTiled(const std::string& path, glm::ivec2 area, glm::ivec2 tile);

  // Every pixel of the texture is opaque: drawn at full alpha it may be copied without blending.
  static bool IsOpaque(SDL_Texture* texture);

  // New rasters per frame while a nearby size of the same sprite is at hand: a zoom then shows
  // slightly scaled textures for a few frames instead of stalling on dozens of rasterisations.
  static constexpr int kRasterBudget = 6;
  // A one-shot capture (a screenshot) has no later frame to catch up in: it lifts the budget.
  int rasterBudget = kRasterBudget;

  void NextFrame() {
    ++frame_;
    rasterisedThisFrame_ = 0;
  }
  size_t textureCount() const { return textures_.size(); }
  // When set, every texture made keeps a copy of its pixels there (for frames drawn elsewhere).
  TexturePixelsRegistry* keepPixels = nullptr;
  // With keepPixels: SVG sprites are rasterised on another thread, straight into the kept pixels; the
  // texture here stays blank (frames are drawn elsewhere, from the kept pixels).
  bool rasterLater = false;
  size_t rasterisations() const { return rasterisations_; }
  void Clear();

  // The file a sprite path names, or empty when there is none.
  static std::filesystem::path FileOf(const std::string& path);

  // The sprite drawn into exactly w × h pixels (stretched to fill them), as an ARGB8888 surface the
  // caller frees; no renderer needed. Null when the sprite is missing or unreadable (logged once by
  // the reader).
  static SDL_Surface* RasteriseSurface(const std::string& path, int w, int h);

 private:
  struct Source {
    bool ok = false;
    bool svg = false;
    std::string bytes;            // the SVG text
    SDL_Surface* image = nullptr;  // a decoded PNG
    glm::vec2 pixels{0};          // own size in pixels
    bool flatChecked = false;
    std::optional<glm::vec4> flat;
  };
  struct Entry {
    SDL_Texture* texture = nullptr;
    uint64_t lastUsed = 0;
    std::string path;
    int w = 0, h = 0;
    bool quarterTurn = false;
    bool tiled = false;
    bool tinted = false;  // colours baked in: never a stand-in for the plain sprite
  };
  SDL_Texture* Nearest(const std::string& path, int w, int h, bool quarterTurn, bool tiled = false);
  static SDL_Surface* Rasterise(const Source& s, int w, int h);
  // A new texture (or a failure, so it is not tried again each frame) counted and kept under `key`.
  SDL_Texture* Remember(const std::string& key, Entry entry);
  // The blank texture of Get whose pixels another thread makes (rasterLater).
  SDL_Texture* StoreLater(const std::string& key, const std::string& path, const Source& s, int w, int h, bool quarterTurn);
  SDL_Texture* Store(const std::string& key, const std::string& path, SDL_Surface* surface, int w, int h, bool quarterTurn,
                     bool tiled = false, bool tinted = false);
  Source& SourceOf(const std::string& path);
  void Evict();
  bool Software();
  bool softwareChecked_ = false;
  bool software_ = false;

  SDL_Renderer* renderer_;
  std::unordered_map<std::string, Source> sources_;
  std::unordered_map<std::string, Entry> textures_;
  std::string keyBuffer_;
  struct TintSeen {
    uint32_t rgb = 0;
    uint64_t frame = 0;
  };
  std::unordered_map<std::string, TintSeen> tintsSeen_;  // by sprite and size: the tint last asked for
  uint64_t frame_ = 0;
  size_t rasterisations_ = 0;
  int rasterisedThisFrame_ = 0;
};

// The own size of an SVG document in pixels, from its view box (else its width and height); nullopt
// when it has neither or they are not positive.
std::optional<glm::vec2> SvgSize(const std::string& text);

}  // namespace engine
