#pragma once
// What a Graphic draws with: quads given in the world space of its canvas tree, clipped by the
// masks above it, mapped to the renderer's target pixels.
#include <SDL2/SDL.h>

#include <array>
#include <glm/glm.hpp>
#include <optional>
#include <vector>

namespace engine {

class Canvas;
class Renderer;
class FontCache;
class Transform;

class UiPainter {
 public:
  UiPainter(Renderer& renderer, glm::vec2 targetSize, const Canvas& root);
  ~UiPainter();

  Renderer& renderer() const { return renderer_; }
  // Screen pixels (bottom-left origin) to target pixels (top-left origin).
  glm::vec2 ScreenToTarget(glm::vec2 screen) const;
  glm::vec2 WorldToTarget(const glm::vec3& world) const;
  // How many target pixels one local unit of `t` spans (along its x axis).
  float PixelsPerUnit(const Transform& t) const;

  // Local corners of `t` bottom-left, bottom-right, top-right, top-left; uv0/uv1 are the texture's
  // top-left and bottom-right (v down).
  void Quad(SDL_Texture* tex, const Transform& t, glm::vec2 localMin, glm::vec2 localMax, glm::vec2 uv0, glm::vec2 uv1,
            glm::vec4 color);

  // Clipping to the screen-aligned bounds of a rectangle (RectMask2D); nested clips intersect.
  void PushClip(const std::array<glm::vec3, 4>& worldCorners);
  void PopClip();
  bool clippedAway() const { return clip_ && (clip_->w <= 0 || clip_->h <= 0); }

 private:
  void ApplyClip();
  Renderer& renderer_;
  glm::vec2 target_;
  const Canvas& root_;
  std::vector<std::optional<SDL_Rect>> stack_;
  std::optional<SDL_Rect> clip_;
};

}  // namespace engine
