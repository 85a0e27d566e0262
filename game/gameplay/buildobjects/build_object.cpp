/*
 * Runs the behaviour the building pieces share, from their setup to the breaking of their hinges.
 * OnEnable caches the rigid body and its resting rotation, which CheckHinge and FixedUpdate rely
 * on later. CheckHinge sets break forces and mass for the live bridge; FixedUpdate then corrects
 * tilt, weakens the hinges of a piece that leans too far and shows the load on its markers. When a
 * hinge gives way, GeneralJointBreak weakens the one at the other end and detaches the piece from
 * its point.
 */
#include "game/gameplay/buildobjects/build_object.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/time/time.h"
#include "game/data/grid_geometry.h"
#include "game/data/piece_kind.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/point.h"

namespace Spanfolk::Gameplay::BuildObjects {

namespace {
// Indexed by the value of BuildObject::Type, so the order must follow the enum. The JSON functions
// below also hard-code the count of 4.
constexpr const char* kTypeNames[] = {"ROAD", "CONNECTION", "BALLOON", "WEIGHT"};

// False when there is no gameplay controller, so the rotation corrections in FixedUpdate keep
// running in that case.
bool BridgeBroken() {
  auto* gc = GameplayController::Instance.get();
  return gc && gc->bridgeBreak();
}

std::string Describe(const glm::vec3& p) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
  return buf;
}

std::string Describe(const engine::Ref<engine::HingeJoint2D>& joint) {
  return joint ? joint->name() + " (HingeJoint2D)" : std::string("null");
}

bool IsJoint(const engine::Ref<engine::HingeJoint2D>& slot, const engine::Joint2D& joint) {
  // Compared by identity, so a joint that is on its way out still matches its slot.
  return slot.token() && slot.token() == joint.lifeToken();
}
}  // namespace

// From 350 to 10 with t 0.5, fmod gives -340, which becomes 20, and the result is 360. The result
// is not wrapped back into 0..360, so it stays continuous with `from`.
float LerpAngle(float from, float to, float t) {
  float delta = std::fmod(to - from, 360.0f);
  if (delta < 0) delta += 360.0f;
  if (delta > 180.0f) delta -= 360.0f;
  return from + delta * std::clamp(t, 0.0f, 1.0f);
}

void to_json(nlohmann::json& j, BuildObject::Type type) {
  int v = static_cast<int>(type);
  j = v >= 0 && v < 4 ? nlohmann::json(kTypeNames[v]) : nlohmann::json(v);
}

// Accepts the name or the number, so "BALLOON" and 2 both give BALLOON. Anything else throws and
// leaves `type` untouched.
void from_json(const nlohmann::json& j, BuildObject::Type& type) {
  for (int v = 0; v < 4; ++v) {
    if ((j.is_number_integer() && j.get<int64_t>() == v) || (j.is_string() && j.get<std::string>() == kTypeNames[v])) {
      type = static_cast<BuildObject::Type>(v);
      return;
    }
  }
  throw nlohmann::json::type_error::create(302, "unknown piece category " + j.dump(), &j);
}

// The row's category is cast straight to Type, so the numbers in the piece table must match the
// enum. A kind without a row counts as CONNECTION.
BuildObject::Type BuildObject::CategoryOf(ObjectType kind) {
  const Data::PieceKind* row = Data::PieceKindOf(kind);
  return row ? static_cast<Type>(row->category) : CONNECTION;
}

glm::vec2 BuildObject::SpanOf(ObjectType kind) {
  const Data::PieceKind* row = Data::PieceKindOf(kind);
  return row ? glm::vec2(row->spanX, row->spanY) : glm::vec2(0);
}

void BuildObject::Reflect(engine::Fields<BuildObject>& f) { ReflectBuildObject(f); }

// May return null, when no parent is a stage and there is no gameplay controller or current stage;
// callers have to check.
BridgeController* BuildObject::Stage() const {
  if (auto* stage = gameObject().GetComponentInParent<BridgeController>()) return stage;
  auto* gc = GameplayController::Instance.get();
  return gc ? gc->currentBridgeController() : nullptr;
}

// FixedChange is virtual and runs on every call with true, even if the piece is already fixed.
// Passing false only clears the flag, so a subclass that wants its old sprite back must restore it
// itself, as Balloon::CheckFixedLeft does.
void BuildObject::SetIsFixed(bool v) {
  _isFixed = v;
  if (v) FixedChange();
}

void BuildObject::Start() {
  originPoin = glm::vec2(transform().position());
  if (type == ROAD && bodySprite) bodySprite->sortingLayerName = "BuildObject";
  if (objectType != ObjectType::BALLOON && objectType != ObjectType::WEIGHT) {
    auto markerOf = [this](const char* name) -> engine::SpriteRenderer* {
      engine::Transform* t = transform().Find(name);
      return t ? t->gameObject().GetComponent<engine::SpriteRenderer>() : nullptr;
    };
    colorBreakStart = markerOf("Color_break_start");
    colorBreakEnd = markerOf("Color_break_end");
    if (colorBreakStart) colorBreakStart->sortingLayerName = "BuildObject";
    if (colorBreakEnd) colorBreakEnd->sortingLayerName = "BuildObject";
  }
}

void BuildObject::OnEnable() {
  rb = GetComponent<engine::Rigidbody2D>();
  // This is the rest angle that later tilt is measured against; enabling the piece again takes its
  // current angle as the new one.
  if (rb) rootRotation = rb->rotation();
}

void BuildObject::FixedChange() {
  if (bodySprite) bodySprite->sprite = fixedSprite;
}

void BuildObject::CheckHinge() {
  BridgeController* stage = Stage();
  float anchorStrength = stage ? stage->roadFixedHingeStrength : BridgeController::kDefaultRoadFixedHingeStrength;
  float sideStrength = stage ? stage->balloonSideStrength : BridgeController::kDefaultBalloonSideStrength;
  if (hasHinge) {
    if (startJoint) startJoint->SetBreakForce(anchorStrength);
    if (endJoint) endJoint->SetBreakForce(anchorStrength);
  }
  // A piece held at both ends gets mass 1, one short of a hinge gets 22. Balloons and weights are
  // exempt from the heavy case and keep their mass.
  if (startJoint && endJoint) {
    if (rb) rb->SetMass(1);
  } else if (objectType != ObjectType::BALLOON && objectType != ObjectType::WEIGHT) {
    if (rb) rb->SetMass(22);
    engine::Log(gameObject().name() + ": " + Describe(transform().position()) + " missing joint " +
                Describe(startJoint) + " " + Describe(endJoint));
  }
  // Must come after the hasHinge block, because the later value wins: with the default strengths,
  // a piece that has both flags ends at 3000 instead of 1000.
  if (hasBalloon) {
    if (startJoint) startJoint->SetBreakForce(sideStrength);
    if (endJoint) endJoint->SetBreakForce(sideStrength);
  }
}

// The start is tested first, so if both ends share a position only startJoint changes. A position
// at neither end does nothing.
void BuildObject::UpdateSpecificJointForce(const glm::vec2& vector, float force) {
  if (Data::SamePosition(vector, startPoint)) {
    if (startJoint) startJoint->SetBreakForce(force);
  } else if (Data::SamePosition(vector, endPoint)) {
    if (endJoint) endJoint->SetBreakForce(force);
  }
}

void BuildObject::OnBuildIntoGrid() {
  if (!fxBuildSmoke) return;
  engine::Instantiate(*fxBuildSmoke, glm::vec3(startPoint, 0));
  engine::Instantiate(*fxBuildSmoke, glm::vec3(endPoint, 0));
}

void BuildObject::OnBreak() {
  auto* placement = DraggingManager::Instance.get();
  if (!placement || !placement->fxBreakRoad) return;
  engine::Instantiate(*placement->fxBreakRoad, transform().position());
}

bool BuildObject::IsEndJoint(const engine::Joint2D& joint) const { return IsJoint(startJoint, joint) || IsJoint(endJoint, joint); }

void BuildObject::OnJointBreak2D(engine::Joint2D& joint) { GeneralJointBreak(joint); }

// The surviving hinge drops to a break force of 10 before the stage and point are looked up, so it
// is weakened even if either is absent. A joint that belongs to neither end is ignored.
void BuildObject::GeneralJointBreak(engine::Joint2D& joint) {
  glm::vec2 brokenEnd;
  if (IsJoint(startJoint, joint)) {
    brokenEnd = startPoint;
    if (endJoint) endJoint->SetBreakForce(10);
  } else if (IsJoint(endJoint, joint)) {
    brokenEnd = endPoint;
    if (startJoint) startJoint->SetBreakForce(10);
  } else {
    return;
  }
  BridgeController* stage = Stage();
  if (!stage) return;
  Gameplay::Point* point = stage->PointAt(brokenEnd);
  if (!point) return;
  // The piece leaves the point's list before the point is told of the break, so the point's
  // handler no longer finds it there.
  std::erase_if(point->connectedObject, [this](const engine::Ref<BuildObject>& p) { return p.get() == this; });
  point->OnObjectBreakRemoveal(joint);
}

void BuildObject::FixedUpdate() {
  const float dt = engine::Time::deltaTime();
  if (rb) {
    if (hasBalloon && !BridgeBroken()) LevelCarriedPiece(dt);
    if (objectType == ObjectType::CONNECTION_VERTICAL && !BridgeBroken()) RightVerticalStrut(dt);
    // Applies to either direction and also after the bridge has broken: a piece resting at 90 is
    // weakened below 65 or above 115. Nothing in this method raises the force again.
    if (std::abs(rb->rotation() - rootRotation) > 25.0f) {
      if (startJoint) startJoint->SetBreakForce(10);
      if (endJoint) endJoint->SetBreakForce(10);
    }
  }
  if (colorBreakStart && colorBreakEnd && startJoint) {
    UpdateStressMarker(*startJoint, *colorBreakStart);
    if (endJoint) UpdateStressMarker(*endJoint, *colorBreakEnd);
  }
}

// Beyond 5 degrees of tilt, physics may no longer turn the piece; it is eased back by hand about
// every 0.1 seconds. With dt 0.02, a piece at 10 that rests at 0 moves to 9.8 in one such nudge.
// Within 5 degrees rotation is released, and timeStep keeps whatever was left of its countdown.
void BuildObject::LevelCarriedPiece(float dt) {
  float rotation = rb->rotation();
  if (std::abs(rotation - rootRotation) > 5.0f) {
    rb->SetFreezeRotation(true);
    timeStep -= dt;
    if (timeStep <= 0) {
      rb->SetRotation(LerpAngle(rotation, rootRotation, dt));
      timeStep = 0.1f;
    }
  } else {
    rb->SetFreezeRotation(false);
  }
}

void BuildObject::RightVerticalStrut(float dt) {
  float rotation = rb->rotation();
  // The factor reaches 1 once dt is 0.0125 or more, which aims at 90 in a single step; with dt
  // 0.01 it is 0.8, taking 80 to 88. A strut at exactly 0 is left alone.
  if (rotation != 0) rb->MoveRotation(LerpAngle(rotation, 90.0f, std::min(80.0f * dt, 1.0f)));
}

// Squaring keeps light loads faint: a force of 500 against a limit of 1000 gives alpha 0.25. At a
// ratio of 0.1 or less, roughly a third of the limit, the marker keeps its last alpha and does not
// fade.
void BuildObject::UpdateStressMarker(engine::HingeJoint2D& joint, engine::SpriteRenderer& marker) {
  float force = glm::length(joint.reactionForce());
  float limit = joint.breakForce();
  float r = (force * force) / (limit * limit);
  // Alpha stays within 0..1 even for a hinge about to break (a zero or tiny limit).
  if (r > 0.1f) marker.color.a = std::min(r, 1.0f);
}

SPANFOLK_REGISTER_COMPONENT(BuildObject);

}  // namespace Spanfolk::Gameplay::BuildObjects
