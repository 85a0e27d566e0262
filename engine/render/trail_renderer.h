#pragma once
// A trail renderer as data: it leaves a fading line behind its moving object. Drawing (and the
// points it records) comes with the window layer; game code only switches it and sets its look.
#include <glm/glm.hpp>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace engine {

class TrailRenderer : public Behaviour {
 public:
  float time = 0.5f;  // seconds a point of the trail lasts
  float startWidth = 0.2f;
  float endWidth = 0;
  glm::vec4 color{1, 1, 1, 1};
  std::string sortingLayerName = "Default";
  int sortingOrder = 0;

  static void Reflect(Fields<TrailRenderer>& f) {
    f.Field("time", &TrailRenderer::time)
        .Field("startWidth", &TrailRenderer::startWidth)
        .Field("endWidth", &TrailRenderer::endWidth)
        .Field("color", &TrailRenderer::color)
        .Field("sortingLayerName", &TrailRenderer::sortingLayerName)
        .Field("sortingOrder", &TrailRenderer::sortingOrder);
  }
};

}  // namespace engine
