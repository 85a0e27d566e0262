#pragma once
// A trail renderer: it leaves a fading line behind its moving object. While enabled it records its
// object's position after each frame's per-frame calls (a new point once it has moved
// `minVertexDistance`) and forgets points older than `time` seconds of game time; the renderer draws
// the points from the newest (startWidth, full colour) to the oldest (endWidth, faded out).
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace engine {

class TrailRenderer : public Behaviour {
 public:
  struct TrailPoint {
    glm::vec3 position{0};
    double born = 0;  // game time
  };

  float time = 0.5f;  // seconds a point of the trail lasts
  float startWidth = 0.2f;
  float endWidth = 0;
  float minVertexDistance = 0.05f;
  glm::vec4 color{1, 1, 1, 1};
  std::string sortingLayerName = "Default";
  int sortingOrder = 0;

  // Oldest first; the object's current position is the last point.
  const std::vector<TrailPoint>& points() const { return points_; }
  void Clear() { points_.clear(); }

  void OnEnable() override { Clear(); }
  void LateUpdate() override;

  static void Reflect(Fields<TrailRenderer>& f) {
    f.Field("time", &TrailRenderer::time)
        .Field("startWidth", &TrailRenderer::startWidth)
        .Field("endWidth", &TrailRenderer::endWidth)
        .Field("minVertexDistance", &TrailRenderer::minVertexDistance)
        .Field("color", &TrailRenderer::color)
        .Field("sortingLayerName", &TrailRenderer::sortingLayerName)
        .Field("sortingOrder", &TrailRenderer::sortingOrder);
  }

 private:
  std::vector<TrailPoint> points_;
};

}  // namespace engine
