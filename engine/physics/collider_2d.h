#pragma once
// Base of the 2D colliders. A collider shapes the body of the nearest Rigidbody2D on its object or a
// parent; with none it is static (a fixed body of its own at the object's pose). It collides on its
// object's layer (0-31) through the layer collision matrix of PhysicsWorld2D. Sizes follow the
// object's scale. Shape changes made through the setters take effect at once.
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/physics/physics_types.h"
#include "engine/reflect/type_info.h"

class b2Body;
class b2Fixture;

namespace engine {

class PhysicsWorld2D;
class Rigidbody2D;
class ShapeBuilder2D;

class Collider2D : public Behaviour {
 public:
  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);
  glm::vec2 offset() const { return offset_; }
  void SetOffset(glm::vec2 offset);
  float friction() const { return friction_; }
  void SetFriction(float friction);
  float bounciness() const { return bounciness_; }
  void SetBounciness(float bounciness);

  // The body this collider shapes (null when static).
  Rigidbody2D* attachedRigidbody() const;
  bool OverlapPoint(glm::vec2 worldPoint) const;
  Bounds2D bounds() const;
  // Touching in the last physics step (solid contact or trigger overlap).
  bool IsTouching(const Collider2D& other) const;
  bool IsTouchingLayers(int layerMask = kAllLayers) const;

  // Engine side.
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  const std::vector<b2Fixture*>& fixtures() const { return fixtures_; }

 protected:
  template <class T>
  static void ReflectCollider(Fields<T>& f) {
    f.Field("isTrigger", &Collider2D::isTrigger_)
        .Field("offset", &Collider2D::offset_)
        .Field("friction", &Collider2D::friction_)
        .Field("bounciness", &Collider2D::bounciness_);
  }
  // Adds the shapes of this collider in its object's local coordinates (before scale).
  virtual void BuildShapes(ShapeBuilder2D& builder) const = 0;
  // Rebuilds the fixtures after a shape parameter changed.
  void ShapeChanged();

  bool isTrigger_ = false;
  glm::vec2 offset_{0};
  float friction_ = 0.4f;
  float bounciness_ = 0;

 private:
  friend class PhysicsWorld2D;
  friend class Rigidbody2D;
  friend class ShapeBuilder2D;

  PhysicsWorld2D& physics() const;
  Rigidbody2D* FindBody() const;
  void Attach();   // creates fixtures on the right body
  void Detach(bool removal);  // destroys fixtures (and the own static body)
  void Reattach();  // after the body it should belong to changed
  void SetBody(Rigidbody2D* rb);  // keeps the body's list of its colliders
  glm::mat4 FrameSignature() const;

  std::vector<b2Fixture*> fixtures_;
  b2Body* staticBody_ = nullptr;   // own fixed body when there is no Rigidbody2D
  Rigidbody2D* body_ = nullptr;    // the Rigidbody2D the fixtures are on
  glm::mat4 frame_{1};             // collider-to-body matrix the fixtures were built with
  int layer_ = 0;                  // layer the fixtures were filtered with
  bool registered_ = false;
  bool removing_ = false;
  bool poseRefused_ = false;  // moved to a pose the fixtures cannot follow
  // Change stamps of this collider's and its body's transforms when the frame was last checked.
  uint64_t checkedStamp_ = 0;
  uint64_t checkedBodyStamp_ = 0;
  uint64_t registrationSeq_ = 0;
  size_t registrationSlot_ = SIZE_MAX;  // place in the physics world's list of colliders
  int pairCount_ = 0;  // contact pairs this collider is in
};

}  // namespace engine
