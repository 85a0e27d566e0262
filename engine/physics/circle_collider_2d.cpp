/*
 * Keeps one radius and builds a single circle of it at the collider's offset; a radius that fails
 * the range check is logged, the old one stays and ShapeChanged is not called.
 */
#include "engine/physics/circle_collider_2d.h"

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"

namespace engine {

void CircleCollider2D::Reflect(Fields<CircleCollider2D>& f) {
  ReflectCollider(f);
  f.Field("radius", &CircleCollider2D::radius_);
}
SPANFOLK_REGISTER_COMPONENT(CircleCollider2D);

void CircleCollider2D::SetRadius(float radius) {
  if (!InRange(radius)) {
    LogError("CircleCollider2D.SetRadius: radius must be finite on '" + name() + "'");
    return;
  }
  radius_ = radius;
  ShapeChanged();
}

void CircleCollider2D::BuildShapes(ShapeBuilder2D& builder) const { builder.AddCircle(offset_, radius_); }

}  // namespace engine
