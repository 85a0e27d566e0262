/*
 * Keeps a polygon's outline as editable points and hands it, shifted by the offset, to the shape
 * builder.
 */
#include "engine/physics/polygon_collider_2d.h"

#include "engine/physics/physics_internal.h"

namespace engine {

void PolygonCollider2D::Reflect(Fields<PolygonCollider2D>& f) {
  ReflectCollider(f);
  f.Field("points", &PolygonCollider2D::points_);
}
SPANFOLK_REGISTER_COMPONENT(PolygonCollider2D);

void PolygonCollider2D::SetPoints(std::vector<glm::vec2> points) {
  points_ = std::move(points);
  ShapeChanged();
}

void PolygonCollider2D::BuildShapes(ShapeBuilder2D& builder) const {
  std::vector<glm::vec2> p;
  p.reserve(points_.size());
  // Shifts a copy: points_ stays unshifted, so rebuilding never adds the offset twice.
  for (auto q : points_) p.push_back(q + offset_);
  builder.AddPolygon(p);
}

}  // namespace engine
