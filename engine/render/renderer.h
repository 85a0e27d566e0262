#pragma once
// Draws a World through one SDL renderer: the main camera's view of every active sprite, line, trail,
// particle effect and skeleton, back to front by sorting layer, then order in layer, then creation
// order; then overlay text in screen space. Sprites are textured quads (rotation, scale, flip, tint and
// alpha), so a window and a software surface draw the same picture.
//
//   engine::SoftwareCanvas canvas(720, 1280);
//   engine::Renderer renderer(canvas.renderer());
//   renderer.Draw(world);
//   canvas.SavePng("frame.png", &why);
#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/render/image_effect.h"
#include "engine/render/texture_cache.h"

namespace engine {

class Camera;
class DestructibleSprite;
class Material;

// The world-to-pixel mapping of one camera on one target (pixels from the top-left, y down).
struct ScreenMapping {
  glm::vec2 eye{0};
  float pixelsPerUnit = 64;
  glm::vec2 targetSize{720, 1280};

  static ScreenMapping Of(const Camera& camera, glm::vec2 targetSize);
  glm::vec2 ToPixels(glm::vec2 world) const {
    return {(world.x - eye.x) * pixelsPerUnit + targetSize.x * 0.5f,
            targetSize.y * 0.5f - (world.y - eye.y) * pixelsPerUnit};
  }
};

class Renderer {
 public:
  struct Stats {
    int sprites = 0;
    int placeholders = 0;
    int triangles = 0;
  };
  // Overlay positions and sizes are given for a target kOverlayHeight pixels high and scaled to the real one.
  static constexpr float kOverlayHeight = 1280;
  struct OverlayLine {
    std::string text;
    glm::vec2 position{0};  // from the top-left
    float size = 28;
    glm::vec4 color{1, 1, 1, 1};
    bool centred = false;
  };

  explicit Renderer(SDL_Renderer* sdl);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // One frame: clear, the world as the main camera sees it, the overlay. Does not present.
  void Draw(World& world);
  // The same frame kept as a list (with the pixels of its textures) instead of drawn, for a
  // DrawListPlayer elsewhere. The first call starts keeping texture pixels (the caches start afresh,
  // sprites are rasterised on other threads) and the renderer only records from then on; image
  // effects are left out of kept frames.
  DrawList Record(World& world);
  bool recording() const { return recording_ != nullptr; }

  SDL_Renderer* sdl() const { return sdl_; }
  TextureCache& textures() { return textures_; }
  const Stats& stats() const { return stats_; }
  glm::vec4 clearColor{0.42f, 0.72f, 0.90f, 1};
  // Screen-space text drawn after the world, every frame until replaced.
  std::vector<OverlayLine> overlay;

  // ---- for passes drawn over the world (the UI registers one) ----
  // Run after the world and before the overlay text, in the order added, for every renderer.
  using Pass = void (*)(Renderer& renderer, World& world, glm::vec2 targetSize);
  static void AddPass(Pass pass);
  // A quad in target pixels (top-left origin); corners are the texture's bottom-left, bottom-right,
  // top-right, top-left. No texture: a flat colour.
  void DrawQuad(SDL_Texture* tex, const glm::vec2 corners[4], glm::vec2 uv0, glm::vec2 uv1, glm::vec4 color) {
    Quad(tex, corners, uv0, uv1, color);
  }
  // Later drawing only inside `rect` (target pixels), or anywhere when null.
  void SetClip(const SDL_Rect* rect);
  // The default font (DejaVu Sans Bold), or another family and style.
  FontCache& fonts() { return fonts_; }
  FontCache& fonts(const std::string& family, const std::string& style);

 private:
  struct Item;
  void Frame(World& world);
  // Everything drawn goes through these: sent to SDL at once, or kept in the list being recorded.
  void Emit(DrawCommand c);
  void EmitFill(const SDL_Rect& rect, SDL_Color color, SDL_BlendMode blend);
  void EmitLines(const SDL_FPoint* points, int count, SDL_Color color);
  void EmitGeometry(SDL_Texture* tex, const SDL_Vertex* vertices, int count, const int* indices, int indexCount);
  void EmitCopy(SDL_Texture* tex, const SDL_Rect* src, const SDL_Rect& dst, int flip, SDL_Color color, SDL_BlendMode blend,
                bool scaledInView);
  void StartKeepingPixels();
  void Collect(World& world);
  void DrawItem(const Item& item, const ScreenMapping& map);
  void Quad(SDL_Texture* tex, const glm::vec2 corners[4], glm::vec2 uv0, glm::vec2 uv1, glm::vec4 color);
  static bool Upright(glm::vec2 c0, glm::vec2 c1, glm::vec2 c3);
  static bool QuarterTurned(glm::vec2 c0, glm::vec2 c1, glm::vec2 c3);
  void BlitTurned(const std::string& sprite, glm::vec2 c0, glm::vec2 c1, glm::vec2 c3, bool flipX, bool flipY,
                  glm::vec4 color);
  void Blit(const std::string& sprite, glm::vec2 c0, glm::vec2 c2, bool flipX, bool flipY, glm::vec4 color, glm::vec2 uv0,
            glm::vec2 uv1);
  void BlitTiled(const std::string& sprite, glm::vec2 c0, glm::vec2 c2, glm::vec2 tiles, bool flipX, bool flipY,
                 glm::vec4 color);
  void Copy(SDL_Texture* tex, glm::dvec2 lo, glm::dvec2 hi, bool flipX, bool flipY, glm::vec4 color, glm::vec2 uv0,
            glm::vec2 uv1);
  void Strip(const std::vector<glm::vec2>& left, const std::vector<glm::vec2>& right, const std::vector<glm::vec4>& colors);
  void DrawSprite(const std::string& sprite, const glm::mat3& toWorld, glm::vec2 size, glm::vec4 color, bool flipX,
                  bool flipY, const ScreenMapping& map, bool tiled = false, glm::vec2 tile = {1, 1});
  void DrawOverlay();
  // The frame's effects: ImageEffect behaviours on the main camera's object, in component order.
  void ApplyImageEffects(Camera& camera);
  // Blurs what is drawn so far inside `box` (target pixels) as a "Blur" material asks.
  void GrabBlur(glm::vec2 lo, glm::vec2 hi, Material& material);
  // A destructible sprite from its own streaming texture, updated where the mask changed.
  void DrawDestructible(const DestructibleSprite& sprite, const ScreenMapping& map);
  static std::vector<Pass>& Passes();

  SDL_Renderer* sdl_;
  TextureCache textures_;
  FontCache fonts_;
  std::map<std::pair<std::string, std::string>, std::unique_ptr<FontCache>> otherFonts_;
  std::vector<Item> items_;
  glm::vec2 targetSize_{720, 1280};
  bool software_ = false;  // SDL's software renderer: modulated copies are slow there
  // Copies at least this large get their tint baked into the texture on a software target.
  static constexpr double kBakedTintArea = 256.0 * 256.0;
  std::vector<SDL_Vertex> verts_;
  std::vector<int> indices_;
  Stats stats_;
  struct MaskTexture {
    SDL_Texture* texture = nullptr;
    uint64_t revision = 0;
    uint64_t lastDrawn = 0;
    int w = 0, h = 0;
    glm::vec4 edge{0};  // cut edge colour and width the texture was made with
    int edgeWidth = 0;
    bool failed = false;  // no texture of this size could be made (logged once)
    // Per tile of kMaskTile² texels: 0 some alpha, 1 opaque (copied without blending), 2 empty,
    // 3 one opaque colour (filled, no texture read), with that colour.
    std::vector<uint8_t> tiles;
    std::vector<uint32_t> tileColor;
    std::vector<uint32_t> pixels;  // what the texture holds, for telling the tiles apart

  };
  static constexpr int kMaskTile = 32;
  std::unordered_map<uint64_t, MaskTexture> masks_;  // by sprite id
  uint64_t frame_ = 0;
  DrawExecutor exec_;
  DrawList scratch_;              // one command's vertices when drawing at once
  DrawList* recording_ = nullptr;  // the list Record is filling
  TexturePixelsRegistry kept_;
  bool keeping_ = false;
  bool effectsLeftOut_ = false;  // logged once
  bool drawRefused_ = false;     // logged once
};

// Hooks a renderer into a World's frame: its render phase draws (and, when set, presents).
class RenderSystem : public WorldSystem {
 public:
  explicit RenderSystem(World& world) : WorldSystem(world) {}
  void Attach(Renderer* renderer, std::function<void()> present = {}) {
    renderer_ = renderer;
    present_ = std::move(present);
  }
  Renderer* renderer() const { return renderer_; }
  void Render() override;

 private:
  Renderer* renderer_ = nullptr;
  std::function<void()> present_;
};

// An SDL software renderer on a plain surface: draws without a window or a display.
class SoftwareCanvas {
 public:
  SoftwareCanvas(int width, int height);
  ~SoftwareCanvas();
  SoftwareCanvas(const SoftwareCanvas&) = delete;
  SoftwareCanvas& operator=(const SoftwareCanvas&) = delete;

  bool ok() const { return renderer_ != nullptr; }
  SDL_Renderer* renderer() const { return renderer_; }
  SDL_Surface* surface() const { return surface_; }
  int width() const { return surface_ ? surface_->w : 0; }
  int height() const { return surface_ ? surface_->h : 0; }
  // RGBA at a pixel counted from the top-left; zero outside.
  glm::u8vec4 PixelAt(int x, int y) const;
  bool SavePng(const std::string& path, std::string* why) const;

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

}  // namespace engine
