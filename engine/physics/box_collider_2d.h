/*
 * Holds a box outline as size plus edge radius; code changes them through the setters, which call
 * ShapeChanged after storing an accepted value.
 */
#pragma once
#include "engine/physics/collider_2d.h"

namespace engine {

class BoxCollider2D : public Collider2D {
 public:
  static void Reflect(Fields<BoxCollider2D>& f);
  glm::vec2 size() const { return size_; }
  void SetSize(glm::vec2 size);
  float edgeRadius() const { return edgeRadius_; }
  void SetEdgeRadius(float radius);

 protected:
  void BuildShapes(ShapeBuilder2D& builder) const override;

 private:
  glm::vec2 size_{1, 1};
  float edgeRadius_ = 0;
};

}  // namespace engine
