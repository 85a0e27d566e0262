/*
 * Stores a box's size and edge radius as given and cleans them up only in BuildShapes; a setter
 * that refuses a value keeps the old shape.
 */
#include "engine/physics/box_collider_2d.h"

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"

namespace engine {

void BoxCollider2D::Reflect(Fields<BoxCollider2D>& f) {
  ReflectCollider(f);
  f.Field("size", &BoxCollider2D::size_).Field("edgeRadius", &BoxCollider2D::edgeRadius_);
}
SPANFOLK_REGISTER_COMPONENT(BoxCollider2D);

void BoxCollider2D::SetSize(glm::vec2 size) {
  if (!InRange(size)) {
    LogError("BoxCollider2D.SetSize: size must be finite on '" + name() + "'");
    return;
  }
  size_ = size;
  ShapeChanged();
}

void BoxCollider2D::SetEdgeRadius(float radius) {
  if (!InRange(radius)) return;
  edgeRadius_ = radius;
  ShapeChanged();
}

void BoxCollider2D::BuildShapes(ShapeBuilder2D& builder) const {
  // Signs are dropped here, not in the setters: size (-2, 1) builds a 2 by 1 box.
  builder.AddBox(offset_, glm::abs(size_), std::max(0.0f, edgeRadius_));
}

}  // namespace engine
