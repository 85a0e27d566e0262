/*
 * Turns a list of points into separate two-sided segments, all with the same edge radius. The
 * setters rebuild the fixtures through ShapeChanged, which calls back into BuildShapes when the
 * collider is active.
 */
#include "engine/physics/edge_collider_2d.h"

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"

namespace engine {

void EdgeCollider2D::Reflect(Fields<EdgeCollider2D>& f) {
  ReflectCollider(f);
  f.Field("points", &EdgeCollider2D::points_).Field("edgeRadius", &EdgeCollider2D::edgeRadius_);
}
SPANFOLK_REGISTER_COMPONENT(EdgeCollider2D);

void EdgeCollider2D::SetPoints(std::vector<glm::vec2> points) {
  points_ = std::move(points);
  ShapeChanged();
}

void EdgeCollider2D::SetEdgeRadius(float radius) {
  if (!InRange(radius)) return;
  edgeRadius_ = radius;
  ShapeChanged();
}

void EdgeCollider2D::BuildShapes(ShapeBuilder2D& builder) const {
  if (points_.size() < 2) {
    LogWarning("EdgeCollider2D on '" + name() + "': needs at least 2 points");
    return;
  }
  // Four points give three segments; the last is not joined to the first. A negative radius counts
  // as 0.
  for (size_t i = 0; i + 1 < points_.size(); ++i)
    builder.AddEdge(points_[i] + offset_, points_[i + 1] + offset_, std::max(0.0f, edgeRadius_));
}

}  // namespace engine
