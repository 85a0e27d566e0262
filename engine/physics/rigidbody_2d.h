#pragma once
// A 2D rigid body over a Box2D body. The body is created when the component first comes alive,
// disabled while the component or its object is inactive, and destroyed with the component.
// Colliders on this object and on children without a body of their own shape it.
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/physics/physics_types.h"
#include "engine/reflect/type_info.h"

class b2Body;
class b2Joint;

namespace engine {

class PhysicsWorld2D;
class Collider2D;
class Joint2D;

class Rigidbody2D final : public Behaviour {
 public:
  static void Reflect(Fields<Rigidbody2D>& f);

  RigidbodyType2D bodyType() const { return bodyType_; }
  // Joints stay attached; contacts are rebuilt in the next step.
  void SetBodyType(RigidbodyType2D type);
  bool isKinematic() const { return bodyType_ == RigidbodyType2D::Kinematic; }
  void SetIsKinematic(bool kinematic);

  float mass() const { return mass_; }
  void SetMass(float mass);
  float gravityScale() const { return gravityScale_; }
  void SetGravityScale(float scale);
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool simulated() const { return simulated_; }
  void SetSimulated(bool simulated);

  glm::vec2 velocity() const;
  void SetVelocity(glm::vec2 v);
  float angularVelocity() const;  // degrees per second
  void SetAngularVelocity(float degreesPerSecond);

  // World pose of the body. Setting it moves body and transform at once (a teleport).
  glm::vec2 position() const;
  void SetPosition(glm::vec2 p);
  float rotation() const;  // degrees, not wrapped
  void SetRotation(float degrees);

  int constraints() const { return constraints_; }
  void SetConstraints(int flags);
  bool freezeRotation() const { return (constraints_ & kFreezeRotation) != 0; }
  void SetFreezeRotation(bool freeze);

  // Moves the body to the pose during the next physics step, with the velocity that gets it there.
  void MovePosition(glm::vec2 p);
  void MoveRotation(float degrees);

  void AddForce(glm::vec2 force, ForceMode2D mode = ForceMode2D::Force);
  void AddForceAtPosition(glm::vec2 force, glm::vec2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

  bool IsAwake() const;
  void WakeUp();
  void Sleep();

  glm::vec2 worldCenterOfMass() const;
  float inertia() const;
  glm::vec2 GetPointVelocity(glm::vec2 worldPoint) const;
  std::vector<Collider2D*> attachedColliders() const;
  std::vector<Joint2D*> attachedJoints() const;  // joints on this object and joints connected to it

  // Engine side.
  b2Body* body() const { return body_; }
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld2D;
  friend class Collider2D;
  friend class Joint2D;

  PhysicsWorld2D& physics() const;
  void EnsureBody();
  void DestroyBody();
  void ApplyMass();
  void ApplyConstraints();
  // Returns the pose the transform reports afterwards.
  struct Pose2D WritePoseToTransform();
  void MarkSynced(const struct Pose2D& pose);
  bool alive() const { return !dying_; }

  // Reflected.
  RigidbodyType2D bodyType_ = RigidbodyType2D::Dynamic;
  float mass_ = 1;
  float gravityScale_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  RigidbodyConstraints2D constraints_ = kConstraintsNone;
  bool simulated_ = true;

  // Run time.
  b2Body* body_ = nullptr;
  PhysicsWorld2D* physics_ = nullptr;
  bool dying_ = false;
  glm::vec2 pendingVelocity_{0};
  float pendingAngularVelocity_ = 0;
  bool hasMovePosition_ = false;
  glm::vec2 movePosition_{0};
  bool hasMoveRotation_ = false;
  float moveRotation_ = 0;
  glm::vec2 savedVelocity_{0};
  float savedAngularVelocity_ = 0;
  bool restoreLinear_ = false;
  bool restoreAngular_ = false;
  // Pose last written to / read from the transform, to tell our writes from other moves.
  glm::vec2 syncedPosition_{0};
  float syncedAngle_ = 0;  // degrees, as the transform reports it
  bool poseRefused_ = false;  // the transform was moved somewhere the body cannot go
  uint64_t syncedStamp_ = 0;  // the transform's change stamp when last in step with the body
  glm::vec2 syncedBodyPosition_{0};  // the body's pose then (radians)
  float syncedBodyAngle_ = 0;
  b2Joint* constraintJoint_ = nullptr;  // holds frozen position axes against the ground
  int constraintJointFlags_ = 0;
  uint64_t registrationSeq_ = 0;
  size_t registrationSlot_ = SIZE_MAX;  // place in the physics world's list of bodies
  std::vector<Collider2D*> colliders_;  // colliders whose fixtures are on this body
};

}  // namespace engine
