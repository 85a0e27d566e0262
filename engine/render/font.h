#pragma once
// Text through SDL2_ttf with a font file found by fontconfig (DejaVu Sans Bold unless asked
// otherwise). Rendered strings are cached as textures per text, size and colour. No font: one error
// line, and text draws nothing.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <map>
#include <string>

namespace engine {

class TexturePixelsRegistry;

// The file fontconfig picks for a pattern such as "DejaVu Sans:style=Bold"; empty when none matches
// (fontconfig always answers with some font, so a family other than the one asked for counts as none).
std::filesystem::path FindFontFile(const std::string& family, const std::string& style);

class FontCache {
 public:
  explicit FontCache(SDL_Renderer* renderer, std::string family = "DejaVu Sans", std::string style = "Bold");
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  bool available();
  // A texture of `text` in white with a dark outline, tinted by the caller; null without a font.
  SDL_Texture* Text(const std::string& text, int pixelSize, int* w, int* h);
  // The size Text() would give `text` (outline included), without making a texture; (0, 0) without a font.
  glm::ivec2 Measure(const std::string& text, int pixelSize);
  void NextFrame() { ++frame_; }
  // Drops every text texture (fonts stay open).
  void Clear();
  // When set, every texture made keeps a copy of its pixels there (for frames drawn elsewhere).
  TexturePixelsRegistry* keepPixels = nullptr;

 private:
  struct Entry {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    uint64_t lastUsed = 0;
  };
  TTF_Font* FontAt(int pixelSize, int outline);

  SDL_Renderer* renderer_;
  std::string family_, style_;
  std::filesystem::path file_;
  bool looked_ = false;
  std::map<std::pair<int, int>, TTF_Font*> fonts_;
  std::map<std::pair<std::string, int>, Entry> texts_;
  uint64_t frame_ = 0;
};

}  // namespace engine
