/*
 * Declares a collider made of a chain of points plus an edge radius, both kept in local
 * coordinates and turned into shapes by BuildShapes.
 */
#pragma once
#include <vector>

#include "engine/physics/collider_2d.h"

namespace engine {

// An open line of segments, solid from both sides.
class EdgeCollider2D : public Collider2D {
 public:
  static void Reflect(Fields<EdgeCollider2D>& f);
  const std::vector<glm::vec2>& points() const { return points_; }
  void SetPoints(std::vector<glm::vec2> points);
  float edgeRadius() const { return edgeRadius_; }
  void SetEdgeRadius(float radius);

 protected:
  void BuildShapes(ShapeBuilder2D& builder) const override;

 private:
  // Starts as a level segment one unit long, centred on the offset.
  std::vector<glm::vec2> points_{{-0.5f, 0}, {0.5f, 0}};
  float edgeRadius_ = 0;
};

}  // namespace engine
