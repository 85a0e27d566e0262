#pragma once
#include "engine/physics/collider_2d.h"

namespace engine {

enum class CapsuleDirection2D { Vertical = 0, Horizontal = 1 };

// A box with two half-circle ends; `size` is the whole outline, the ends lie along `direction`.
class CapsuleCollider2D : public Collider2D {
 public:
  static void Reflect(Fields<CapsuleCollider2D>& f);
  glm::vec2 size() const { return size_; }
  void SetSize(glm::vec2 size);
  CapsuleDirection2D direction() const { return direction_; }
  void SetDirection(CapsuleDirection2D direction);

 protected:
  void BuildShapes(ShapeBuilder2D& builder) const override;

 private:
  glm::vec2 size_{0.5f, 1};
  CapsuleDirection2D direction_ = CapsuleDirection2D::Vertical;
};

}  // namespace engine
