#pragma once
#include "engine/physics/joint_2d.h"

namespace engine {

// A pin: both anchors held together, rotation free.
class HingeJoint2D final : public AnchoredJoint2D {
 public:
  static void Reflect(Fields<HingeJoint2D>& f);
  float jointAngle() const;  // degrees, connected body relative to owner, since the joint was built
  float jointSpeed() const;  // degrees per second

 protected:
  b2Joint* CreateJoint(b2World& world, b2Body* a, b2Body* b) override;
};

}  // namespace engine
