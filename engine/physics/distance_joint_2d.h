#pragma once
#include "engine/physics/joint_2d.h"

namespace engine {

// Keeps the two anchors `distance` apart (at most that far with `maxDistanceOnly`, like a rope).
class DistanceJoint2D : public AnchoredJoint2D {
 public:
  static void Reflect(Fields<DistanceJoint2D>& f);
  float distance() const { return distance_; }
  void SetDistance(float distance);
  bool autoConfigureDistance() const { return autoConfigureDistance_; }
  void SetAutoConfigureDistance(bool on);
  bool maxDistanceOnly() const { return maxDistanceOnly_; }
  void SetMaxDistanceOnly(bool on);

 protected:
  b2Joint* CreateJoint(b2World& world, b2Body* a, b2Body* b) override;

 private:
  float distance_ = 1;
  bool autoConfigureDistance_ = true;
  bool maxDistanceOnly_ = false;
};

}  // namespace engine
