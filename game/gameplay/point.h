#pragma once
// A joint of the structure: a small body at a whole-number grid position where piece ends meet. It
// lists what meets there, gathers balloons and weights into one stack each and sets the break forces
// of the hinges at it, while building and when the bridge goes live.
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/physics/hinge_joint_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Gameplay::BuildObjects {
class BuildObject;
class Balloon;
class Weight;
}  // namespace Spanfolk::Gameplay::BuildObjects

namespace Spanfolk::Gameplay {

class BridgeController;

class Point : public engine::Behaviour {
 public:
  using BuildObject = BuildObjects::BuildObject;

  engine::Ref<engine::Rigidbody2D> rb;
  std::vector<engine::Ref<BuildObject>> connectedObject;
  std::vector<engine::Ref<engine::HingeJoint2D>> connectedHinge;
  bool hasDiagonalRoad = false;
  bool hasGravityObject = false;
  bool hasBalloon = false;
  bool hasWeight = false;
  int balloonCount = 0;
  int weightCount = 0;
  int gravityWeight = 0;
  int diagonalCount = 0;
  float currentConnectionForce = 1000;
  glm::vec2 key{0};
  engine::Ref<BuildObjects::Balloon> uniqueBalloon;
  engine::Ref<BuildObjects::Weight> uniqueWeight;
  bool hasRoad = false;
  bool hasConnection = false;

  void UpdateConnection(BuildObject& piece, engine::HingeJoint2D& connectHinge);
  void CheckRoadAndConnection(const BuildObject& piece);
  void ReCheckRoadAndConnection();
  bool HasRoad() const { return hasRoad; }
  void OnStart();
  void CheckForGravityWeight();
  void RemoveWeightObject(BuildObject& piece);
  void RemoveHinge(const BuildObject& piece);
  void OnObjectBreakRemoveal(engine::Joint2D& joint);
  void DownForce(float force) {}
  bool CheckRoadDiagonal() const;
  bool CheckVerticalConnection() const;

  // Road pieces meet here with nothing to hold them: no anchor, no strut, balloon or weight.
  bool IsRoadOnly() const;
  // The stage this point belongs to: its parent stage, else the current stage.
  BridgeController* Stage() const;

  static void Reflect(engine::Fields<Point>& f);

 private:
  void SetAllHingeForces(float force);
  void StackWeight(BuildObjects::Weight& weight, engine::HingeJoint2D& hinge);
  void StackBalloon(BuildObjects::Balloon& balloon, engine::HingeJoint2D& hinge);
  void RemovePieceFromLists(const BuildObject& piece, const engine::HingeJoint2D* hinge);
};

}  // namespace Spanfolk::Gameplay
