#pragma once
#include <vector>

#include "engine/physics/collider_2d.h"

namespace engine {

// A simple polygon (convex or not, either winding); split into convex pieces for the solver.
class PolygonCollider2D : public Collider2D {
 public:
  static void Reflect(Fields<PolygonCollider2D>& f);
  const std::vector<glm::vec2>& points() const { return points_; }
  void SetPoints(std::vector<glm::vec2> points);

 protected:
  void BuildShapes(ShapeBuilder2D& builder) const override;

 private:
  std::vector<glm::vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

}  // namespace engine
