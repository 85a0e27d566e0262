#pragma once
// Sprite and line renderers as data: what to draw, in which colour and sorting slot. The renderer
// (engine/render/renderer.h) draws them; game code and tests set and read these values.
//
// A sprite's own size is its SVG's view box at 128 px per world unit. `drawMode` "Simple" draws it at
// that size (times the object's scale); "Sliced" stretches it to `size` (the art is vector, so it
// stays sharp); "Tiled" repeats it at its own size across `size`.
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace engine {

class Material;

// A sprite by resource path ("Sprites/Road"); empty means none.
using Sprite = std::string;

enum class SpriteDrawMode { Simple = 0, Sliced = 1, Tiled = 2 };

template <>
struct FieldTraits<SpriteDrawMode> {
  static void Load(SpriteDrawMode& m, const json& j, LoadContext& ctx);
  static json Dump(const SpriteDrawMode& m, DumpContext&);
  static void Copy(SpriteDrawMode& dst, const SpriteDrawMode& src, const RemapContext&) { dst = src; }
};

class SpriteRenderer : public Behaviour {
 public:
  Sprite sprite;
  glm::vec4 color{1, 1, 1, 1};
  bool flipX = false;
  bool flipY = false;
  SpriteDrawMode drawMode = SpriteDrawMode::Simple;
  glm::vec2 size{1, 1};  // world units, for Sliced and Tiled
  std::string sortingLayerName = "Default";
  int sortingOrder = 0;
  // Resource path of a material (engine/render/material.h); empty: drawn plainly. A "Blur" material
  // blurs what is drawn behind the sprite's box before the sprite goes over it.
  std::string materialPath;

  // This renderer's own instance of its material, made on first use; null without one.
  Material* material();

  static void Reflect(Fields<SpriteRenderer>& f) {
    f.Field("sprite", &SpriteRenderer::sprite)
        .Field("material", &SpriteRenderer::materialPath)
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Field("drawMode", &SpriteRenderer::drawMode)
        .Field("size", &SpriteRenderer::size)
        .Field("sortingLayerName", &SpriteRenderer::sortingLayerName)
        .Field("sortingOrder", &SpriteRenderer::sortingOrder);
  }

 private:
  std::shared_ptr<Material> material_;
  std::string materialMadeFrom_;
};

class LineRenderer : public Behaviour {
 public:
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  glm::vec4 color{1, 1, 1, 1};
  std::string sortingLayerName = "Default";
  int sortingOrder = 0;

  int positionCount() const { return static_cast<int>(positions_.size()); }
  void SetPositionCount(int n) { positions_.resize(n < 0 ? 0 : static_cast<size_t>(n)); }
  void SetPosition(int index, const glm::vec3& p) {
    if (index >= 0 && index < positionCount()) positions_[static_cast<size_t>(index)] = p;
  }
  glm::vec3 GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions_[static_cast<size_t>(index)] : glm::vec3(0);
  }
  const std::vector<glm::vec3>& positions() const { return positions_; }

  static void Reflect(Fields<LineRenderer>& f) {
    f.Field("startWidth", &LineRenderer::startWidth)
        .Field("endWidth", &LineRenderer::endWidth)
        .Field("color", &LineRenderer::color)
        .Field("sortingLayerName", &LineRenderer::sortingLayerName)
        .Field("sortingOrder", &LineRenderer::sortingOrder)
        .Field("positions", &LineRenderer::positions_);
  }

 private:
  std::vector<glm::vec3> positions_;
};

}  // namespace engine
