/*
 * Builds a capsule from simpler shapes: a box for the straight part and a circle at each end, or
 * one circle when no straight part remains. The setters store the value and then call
 * ShapeChanged; BuildShapes derives everything else from size, direction and offset.
 */
#include "engine/physics/capsule_collider_2d.h"

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"

namespace engine {

template <>
struct FieldTraits<CapsuleDirection2D> {
  // Accepts the name or its number, 0 or 1; anything else is logged and leaves the direction as it
  // was.
  static void Load(CapsuleDirection2D& m, const json& j, LoadContext& ctx) {
    if (j == "Vertical" || j == 0) m = CapsuleDirection2D::Vertical;
    else if (j == "Horizontal" || j == 1) m = CapsuleDirection2D::Horizontal;
    else LogError(ctx.source + ": capsule direction is \"Vertical\" or \"Horizontal\", got " + j.dump());
  }
  static json Dump(const CapsuleDirection2D& m, DumpContext&) {
    return m == CapsuleDirection2D::Vertical ? "Vertical" : "Horizontal";
  }
  static void Copy(CapsuleDirection2D& dst, const CapsuleDirection2D& src, const RemapContext&) { dst = src; }
};

void CapsuleCollider2D::Reflect(Fields<CapsuleCollider2D>& f) {
  ReflectCollider(f);
  f.Field("size", &CapsuleCollider2D::size_).Field("direction", &CapsuleCollider2D::direction_);
}
SPANFOLK_REGISTER_COMPONENT(CapsuleCollider2D);

void CapsuleCollider2D::SetSize(glm::vec2 size) {
  if (!InRange(size)) {
    LogError("CapsuleCollider2D.SetSize: size must be finite on '" + name() + "'");
    return;
  }
  size_ = size;
  ShapeChanged();
}

void CapsuleCollider2D::SetDirection(CapsuleDirection2D direction) {
  direction_ = direction;
  ShapeChanged();
}

void CapsuleCollider2D::BuildShapes(ShapeBuilder2D& builder) const {
  glm::vec2 size = glm::abs(size_);
  const bool vertical = direction_ == CapsuleDirection2D::Vertical;
  const float across = vertical ? size.x : size.y;
  const float along = vertical ? size.y : size.x;
  const float r = across * 0.5f;
  // The small tolerance avoids a sliver of a box. Width across the axis wins: a vertical (2, 1)
  // becomes a circle of radius 1.
  if (along <= across + 1e-4f) {
    // No straight part left: a circle as wide as the capsule.
    builder.AddCircle(offset_, r);
    return;
  }
  // Distance from the centre to each end circle. Vertical (0.5, 1): r and half are both 0.25, so
  // the ends reach 0.5 from the centre.
  const float half = (along - across) * 0.5f;
  const glm::vec2 axis = vertical ? glm::vec2(0, 1) : glm::vec2(1, 0);
  builder.AddBox(offset_, vertical ? glm::vec2(across, along - across) : glm::vec2(along - across, across));
  builder.AddCircle(offset_ + axis * half, r);
  builder.AddCircle(offset_ - axis * half, r);
}

}  // namespace engine
