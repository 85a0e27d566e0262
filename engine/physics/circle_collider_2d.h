/*
 * Adds a radius, 0.5 in local units before scale by default, to the common collider; BuildShapes
 * supplies the shapes.
 */
#pragma once
#include "engine/physics/collider_2d.h"

namespace engine {

class CircleCollider2D : public Collider2D {
 public:
  static void Reflect(Fields<CircleCollider2D>& f);
  float radius() const { return radius_; }
  void SetRadius(float radius);

 protected:
  void BuildShapes(ShapeBuilder2D& builder) const override;

 private:
  float radius_ = 0.5f;
};

}  // namespace engine
