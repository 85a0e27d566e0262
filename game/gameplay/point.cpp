/*
 * Tracks the pieces and hinges that meet at one joint of the bridge and sets how much force those
 * hinges withstand. UpdateConnection adds a piece; further balloons or weights are merged into the
 * first of their kind, which carries their bodies as children, and RemoveWeightObject takes one
 * unit off again. gravityWeight rises with each balloon and falls with each weight, and
 * CheckForGravityWeight turns that balance into masses, gravity scales and break forces. Several
 * methods overwrite the break forces of all listed hinges, so the latest call decides.
 */
#include "game/gameplay/point.h"

#include <algorithm>
#include <set>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/distance_joint_2d.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/buildobjects/balloon.h"
#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/gameplay_controller.h"

namespace Spanfolk::Gameplay {

using BuildObjects::Balloon;
using BuildObjects::Weight;
using Data::ObjectType;

namespace {
constexpr float kBuildHingeForce = 1000;
constexpr float kBalloonStartHingeForce = 4000;
constexpr float kCarriedHingeForce = 3000;
constexpr float kRoadOnlyHingeForce = 100;
constexpr float kLooseHingeForce = 1;

// Compares life tokens instead of resolving the slot; a slot without a token matches nothing.
bool SameJoint(const engine::Ref<engine::HingeJoint2D>& slot, const engine::Joint2D& joint) {
  return slot.token() && slot.token() == joint.lifeToken();
}

bool IsDiagonalRoad(ObjectType t) { return t == ObjectType::ROAD_DIAGONAL_DOWN || t == ObjectType::ROAD_DIAGONAL_UP; }

// A stacked unit's body moves under the stack that carries it, at the stack's origin, as its last child.
engine::Transform* MoveUnitUnder(BuildObjects::BuildObject& piece, engine::Transform& stack) {
  engine::Transform* body = piece.transform().Find("Body");
  if (!body) {
    engine::LogWarning("Point: " + piece.name() + " has no \"Body\" to stack");
    return nullptr;
  }
  body->SetParent(&stack, false);
  // DropTopOfStack removes the last child, so the newest unit has to be last.
  body->SetAsLastSibling();
  body->SetLocalPosition(glm::vec3(0));
  return body;
}
}  // namespace

void Point::Reflect(engine::Fields<Point>& f) {
  f.Field("rb", &Point::rb)
      .Field("connectedObject", &Point::connectedObject)
      .Field("connectedHinge", &Point::connectedHinge)
      .Field("hasDiagonalRoad", &Point::hasDiagonalRoad)
      .Field("hasGravityObject", &Point::hasGravityObject)
      .Field("hasBalloon", &Point::hasBalloon)
      .Field("hasWeight", &Point::hasWeight)
      .Field("balloonCount", &Point::balloonCount)
      .Field("weightCount", &Point::weightCount)
      .Field("gravityWeight", &Point::gravityWeight)
      .Field("diagonalCount", &Point::diagonalCount)
      .Field("currentConnectionForce", &Point::currentConnectionForce)
      .Field("key", &Point::key)
      .Field("uniqueBalloon", &Point::uniqueBalloon)
      .Field("uniqueWeight", &Point::uniqueWeight)
      .Field("hasRoad", &Point::hasRoad)
      .Field("hasConnection", &Point::hasConnection);
}

// Prefers the stage this point sits under and falls back to the controller's current one. The
// result can be null, and callers check for that.
BridgeController* Point::Stage() const {
  if (auto* stage = gameObject().GetComponentInParent<BridgeController>()) return stage;
  auto* gc = GameplayController::Instance.get();
  return gc ? gc->currentBridgeController() : nullptr;
}

// Relies on hasRoad and hasConnection being up to date. A point whose key is among the stage's
// fixed hinges is never road-only.
bool Point::IsRoadOnly() const {
  BridgeController* stage = Stage();
  bool anchored = stage && stage->fixedHinges.Has(key);
  return !anchored && hasRoad && !hasConnection;
}

void Point::SetAllHingeForces(float force) {
  for (auto& h : connectedHinge)
    if (h) h->SetBreakForce(force);
}

// With a null hinge only the piece list changes. The two lists can differ in length, since a
// broken hinge is erased without its piece, so never pair them by index.
void Point::RemovePieceFromLists(const BuildObject& piece, const engine::HingeJoint2D* hinge) {
  std::erase_if(connectedObject, [&](const engine::Ref<BuildObject>& p) { return p.get() == &piece; });
  if (hinge) std::erase_if(connectedHinge, [&](const engine::Ref<engine::HingeJoint2D>& h) { return SameJoint(h, *hinge); });
}

// Only raises flags; lowering them after a removal takes ReCheckRoadAndConnection.
void Point::CheckRoadAndConnection(const BuildObject& piece) {
  if (piece.type == BuildObject::ROAD) hasRoad = true;
  else hasConnection = true;
}

// Rebuilds both flags from connectedObject, not from the hinges, so a piece counts until it has
// left that list. Anything that is not a ROAD counts as a connection.
void Point::ReCheckRoadAndConnection() {
  hasRoad = false;
  hasConnection = false;
  for (auto& p : connectedObject) {
    if (!p) continue;
    if (p->type == BuildObject::ROAD) hasRoad = true;
    else hasConnection = true;
  }
}

void Point::UpdateConnection(BuildObject& piece, engine::HingeJoint2D& connectHinge) {
  // Both entries are added before the kind is examined; the stacking methods take them out again
  // when the unit merges into an existing stack.
  connectedObject.emplace_back(&piece);
  connectedHinge.emplace_back(&connectHinge);
  CheckRoadAndConnection(piece);
  if (IsDiagonalRoad(piece.objectType)) {
    hasDiagonalRoad = true;
    diagonalCount += 1;
  }
  if (piece.objectType == ObjectType::WEIGHT) {
    if (auto* weight = dynamic_cast<Weight*>(&piece)) StackWeight(*weight, connectHinge);
    else engine::LogWarning("Point: " + piece.name() + " is a WEIGHT without a Weight behaviour");
  } else if (piece.objectType == ObjectType::BALLOON) {
    if (auto* balloon = dynamic_cast<Balloon*>(&piece)) StackBalloon(*balloon, connectHinge);
    else engine::LogWarning("Point: " + piece.name() + " is a BALLOON without a Balloon behaviour");
  } else {
    // Adding an ordinary piece resets the listed hinges to the build force, including ones that
    // were set differently before.
    SetAllHingeForces(kBuildHingeForce);
  }
}

// The first weight becomes the carrier. A later one hands over its body, leaves the lists and is
// destroyed, so two weights leave one entry in connectedObject, a weightCount of 2 and a
// gravityWeight lowered by 2.
void Point::StackWeight(Weight& weight, engine::HingeJoint2D& hinge) {
  if (hasWeight && uniqueWeight) {
    if (engine::Transform* body = MoveUnitUnder(weight, uniqueWeight->transform())) {
      // The body's joint is tied to the carrier, because the object the body came with is about to
      // be destroyed.
      if (auto* joint = body->gameObject().GetComponent<engine::Joint2D>())
        joint->SetConnectedBody(uniqueWeight->GetComponent<engine::Rigidbody2D>());
    }
    RemovePieceFromLists(weight, &hinge);
    engine::Destroy(&weight.gameObject());
  } else {
    uniqueWeight = &weight;
    hasWeight = true;
  }
  hasGravityObject = true;
  // Valid on both paths: uniqueWeight is either the existing carrier or the weight just assigned.
  uniqueWeight->SetTotalBody(uniqueWeight->totalBody() + 1);
  weightCount += 1;
  gravityWeight -= 1;
}

void Point::StackBalloon(Balloon& balloon, engine::HingeJoint2D& hinge) {
  // Decided once up front, because the code below uses it again after the merge and before the
  // carrier is assigned.
  bool stacked = hasBalloon && uniqueBalloon;
  if (stacked) {
    if (engine::Transform* body = MoveUnitUnder(balloon, uniqueBalloon->transform())) {
      if (engine::Transform* head = body->Find("BalloonHead"))
        if (auto* r = head->gameObject().GetComponent<engine::SpriteRenderer>()) r->sortingOrder = 4;
      if (auto* joint = body->gameObject().GetComponentInChildren<engine::DistanceJoint2D>(true))
        joint->SetConnectedBody(uniqueBalloon->GetComponent<engine::Rigidbody2D>());
    }
    // The rope would otherwise start at the object destroyed just below.
    if (balloon.ropeBridge) balloon.ropeBridge->StartPoint = &uniqueBalloon->gameObject();
    RemovePieceFromLists(balloon, &hinge);
    engine::Destroy(&balloon.gameObject());
  }
  // Still usable after the Destroy above, since destruction waits until the end of the frame.
  if (balloon.startJoint) balloon.startJoint->SetBreakForce(kBalloonStartHingeForce);
  if (!stacked) {
    uniqueBalloon = &balloon;
    hasBalloon = true;
  }
  hasGravityObject = true;
  uniqueBalloon->SetTotalBody(uniqueBalloon->totalBody() + 1);
  gravityWeight += 1;
  balloonCount += 1;
}

// Works in two passes: the first gives the attached pieces their carried state, the second makes
// the heavier side pull away unless the net count is exactly one.
void Point::CheckForGravityWeight() {
  if (!hasGravityObject) return;
  BridgeController* stage = Stage();
  float sideStrength = stage ? stage->balloonSideStrength : BridgeController::kDefaultBalloonSideStrength;
  for (auto& ref : connectedObject) {
    BuildObject* p = ref.get();
    if (!p) continue;
    if (p->type == BuildObject::ROAD) {
      if (p->startJoint) p->startJoint->SetBreakForce(sideStrength);
      if (p->endJoint) p->endJoint->SetBreakForce(sideStrength);
      if (p->rb) p->rb->SetGravityScale(0);
      // Marks the neighbour as affected; RemoveWeightObject clears this once the last balloon is
      // gone.
      p->hasBalloon = true;
    } else if (p->objectType == ObjectType::BALLOON || p->objectType == ObjectType::WEIGHT) {
      p->UpdateSpecificJointForce(key, kCarriedHingeForce);
      if (p->rb) p->rb->SetGravityScale(0);
      if (p->objectType == ObjectType::WEIGHT) p->hasBalloon = true;
    } else if (p->objectType == ObjectType::CONNECTION_HORIZONTAL) {
      p->hasBalloon = true;
    }
  }
  const int g = gravityWeight;
  if (g == 1) return;  // one net balloon holds the joint
  // Three balloons and one weight give 2, so the balloons pull upwards with negative gravity. One
  // of each gives 0, which falls to the weight side like any negative balance.
  const ObjectType heavy = g >= 2 ? ObjectType::BALLOON : ObjectType::WEIGHT;
  for (auto& ref : connectedObject) {
    BuildObject* p = ref.get();
    if (!p || p->objectType != heavy || !p->rb) continue;
    p->rb->SetMass(100);
    p->rb->SetGravityScale(g >= 2 ? -1.5f : 1.5f);
  }
  // Replaces the first-pass forces on the hinges listed here. A road hinge that is not in
  // connectedHinge, such as one at the far end, keeps the side strength.
  SetAllHingeForces(0);
}

void Point::OnStart() {
  // Other joints keep the forces they already have; one where only roads meet away from a fixed
  // hinge is lowered from 1000 to 100.
  if (IsRoadOnly()) SetAllHingeForces(kRoadOnlyHingeForce);
}

void Point::OnObjectBreakRemoveal(engine::Joint2D& joint) {
  std::erase_if(connectedHinge, [&](const engine::Ref<engine::HingeJoint2D>& h) { return SameJoint(h, joint); });
  ReCheckRoadAndConnection();
  engine::Log(hasConnection ? "True" : "False");
  // Road pieces left meeting here with nothing to hold them come loose at once.
  if (IsRoadOnly()) SetAllHingeForces(kLooseHingeForce);
}

// Matches by the object a hinge sits on, so all listed hinges of the piece go at once. Break
// forces stay unchanged.
void Point::RemoveHinge(const BuildObject& piece) {
  std::erase_if(connectedHinge, [&](const engine::Ref<engine::HingeJoint2D>& h) {
    return h && &h->gameObject() == &piece.gameObject();
  });
  ReCheckRoadAndConnection();
}

namespace {
// Destroying is deferred to the end of the frame: take the body off the stack now so a second
// removal in the same frame takes the next one.
void DropTopOfStack(engine::Transform& stack) {
  // The caller must make sure there is at least one child, or the index would be -1.
  engine::SceneObject& top = stack.GetChild(stack.childCount() - 1)->gameObject();
  top.SetActive(false);
  top.transform().SetParent(nullptr);
  engine::Destroy(&top);
}
}  // namespace

// Takes off one unit, not necessarily the given piece: while others remain, the top body of the
// stack goes. With two balloons the first call leaves a count of 1 and drops the stacked body, and
// the second reaches 0 and destroys the carrier.
void Point::RemoveWeightObject(BuildObject& piece) {
  BridgeController* stage = Stage();
  auto dropFromStage = [&] {
    if (stage) std::erase_if(stage->allBuiltObject, [&](const engine::Ref<BuildObject>& p) { return p.get() == &piece; });
  };
  if (piece.objectType == ObjectType::WEIGHT) {
    weightCount -= 1;
    gravityWeight += 1;
    if (uniqueWeight) uniqueWeight->SetTotalBody(uniqueWeight->totalBody() - 1);
    if (hasWeight) {
      if (weightCount <= 0) {
        // The piece has to leave connectedObject before RemoveHinge, which recomputes the road and
        // connection flags from that list.
        RemovePieceFromLists(piece, nullptr);
        RemoveHinge(piece);
        dropFromStage();
        if (uniqueWeight) engine::Destroy(&uniqueWeight->gameObject());
        hasWeight = false;
      } else if (uniqueWeight && uniqueWeight->transform().childCount() > 0) {
        DropTopOfStack(uniqueWeight->transform());
      }
    }
  } else if (piece.objectType == ObjectType::BALLOON) {
    balloonCount -= 1;
    gravityWeight -= 1;
    if (uniqueBalloon) uniqueBalloon->SetTotalBody(uniqueBalloon->totalBody() - 1);
    if (hasBalloon) {
      if (balloonCount <= 0) {
        RemovePieceFromLists(piece, nullptr);
        RemoveHinge(piece);
        dropFromStage();
        if (uniqueBalloon) engine::Destroy(&uniqueBalloon->gameObject());
      } else if (uniqueBalloon && uniqueBalloon->transform().childCount() > 0) {
        DropTopOfStack(uniqueBalloon->transform());
      }
    }
    if (balloonCount <= 0) {
      for (auto& p : connectedObject)
        if (p) p->hasBalloon = false;
      // With no balloon left, the listed hinges return to the build force, undoing the side
      // strength or zero set by CheckForGravityWeight.
      SetAllHingeForces(kBuildHingeForce);
      hasBalloon = false;
    }
  } else {
    engine::LogWarning("Point: RemoveWeightObject called for " + piece.name() + ", which is neither a balloon nor a weight");
    return;
  }
  if (balloonCount == 0 && weightCount == 0) hasGravityObject = false;
  if (connectedObject.empty()) {
    // The map entry goes before the object, so the stage does not keep a destroyed point under
    // this key.
    if (stage) stage->allPoints.erase(key);
    engine::Destroy(&gameObject());
  }
}

// Counts distinct kinds, not pieces: two horizontal roads give 1 and fail, a horizontal and a
// diagonal give 2 and pass.
bool Point::CheckRoadDiagonal() const {
  std::set<ObjectType> kinds;
  for (auto& p : connectedObject) {
    if (!p) continue;
    ObjectType t = p->objectType;
    if (t == ObjectType::ROAD_HORIZONTAL || t == ObjectType::ROAD_DIAGONAL_DOWN || t == ObjectType::ROAD_DIAGONAL_UP)
      kinds.insert(t);
  }
  return kinds.size() >= 2;
}

// Two verticals, two roads, two horizontals or two different strut kinds are enough. One vertical
// with one horizontal is not, nor are two diagonals of the same direction, since the set holds
// that kind once.
bool Point::CheckVerticalConnection() const {
  int vertical = 0, roads = 0, horizontal = 0;
  std::set<ObjectType> strutKinds;
  for (auto& p : connectedObject) {
    if (!p) continue;
    ObjectType t = p->objectType;
    if (t == ObjectType::CONNECTION_VERTICAL) ++vertical;
    if (p->type == BuildObject::ROAD) ++roads;
    if (t == ObjectType::CONNECTION_HORIZONTAL) ++horizontal;
    if (t == ObjectType::CONNECTION_HORIZONTAL || t == ObjectType::CONNECTION_DIAGONAL_UP ||
        t == ObjectType::CONNECTION_DIAGONAL_DOWN)
      strutKinds.insert(t);
  }
  if (vertical >= 2) {
    engine::Log("has vertical");
    return true;
  }
  return roads >= 2 || horizontal >= 2 || strutKinds.size() >= 2;
}

SPANFOLK_REGISTER_COMPONENT(Point);

}  // namespace Spanfolk::Gameplay
