#pragma once
// The building pieces: road planks, struts, balloons and weights. A piece is kinematic while the player
// builds, hinged at its ends by the stage, and dynamic once the bridge goes live.
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/physics/hinge_joint_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"
#include "game/data/object_type.h"

namespace Spanfolk::Gameplay {
class BridgeController;
}

namespace Spanfolk::Gameplay::BuildObjects {

using Spanfolk::Data::ObjectType;

class BuildObject : public engine::Behaviour {
 public:
  enum Type : int32_t { ROAD = 0, CONNECTION = 1, BALLOON = 2, WEIGHT = 3 };

  // The category a kind's template carries, and the span from its start to its end.
  static Type CategoryOf(ObjectType kind);
  static glm::vec2 SpanOf(ObjectType kind);

  glm::vec2 originPoin{0};
  static inline float maxForce = 0;
  Type type = ROAD;
  ObjectType objectType = ObjectType::ROAD_HORIZONTAL;
  glm::vec2 startPoint{0};
  glm::vec2 endPoint{0};
  glm::vec2 snapOffset{0};
  glm::vec2 startPointOffset{0};
  glm::vec2 endPointOffset{0};
  float breakForce = 10;
  engine::Ref<engine::HingeJoint2D> startJoint;
  engine::Ref<engine::HingeJoint2D> endJoint;
  bool isBuild = false;
  bool hasHinge = false;
  bool missingJoint = false;
  bool hasBalloon = false;
  engine::Sprite fixedSprite;
  engine::Ref<engine::SpriteRenderer> bodySprite;
  float rootRotation = 0;
  float timeStep = 0.1f;
  engine::Ref<engine::Rigidbody2D> rb;
  engine::Ref<engine::SpriteRenderer> colorBreakStart;
  engine::Ref<engine::SpriteRenderer> colorBreakEnd;
  engine::Ref<engine::SceneObject> fxBuildSmoke;

  bool isFixed() const { return _isFixed; }
  void SetIsFixed(bool v);

  void Start() override;
  void OnEnable() override;
  void FixedUpdate() override;
  void OnJointBreak2D(engine::Joint2D& joint) override;

  virtual void CheckConnection() {}
  virtual void FixedChange();

  // The bridge goes live: anchor hinges take the stage strength, a piece short of a hinge turns heavy.
  void CheckHinge();
  void UpdateSpecificJointForce(const glm::vec2& vector, float force);
  void OnBuildIntoGrid();
  void OnBreak();

  // The stage this piece belongs to: the nearest one up its parents, else the current stage.
  BridgeController* Stage() const;

  static void Reflect(engine::Fields<BuildObject>& f);

 protected:
  template <class T>
  static void ReflectBuildObject(engine::Fields<T>& f);
  // One of this piece's two end hinges (compared by identity, so a joint on its way out still matches).
  bool IsEndJoint(const engine::Joint2D& joint) const;
  // The handler for a broken hinge of struts, balloons and weights.
  void GeneralJointBreak(engine::Joint2D& joint);

  bool _isFixed = false;

 private:
  void LevelCarriedPiece(float dt);
  void RightVerticalStrut(float dt);
  void UpdateStressMarker(engine::HingeJoint2D& joint, engine::SpriteRenderer& marker);
};

void to_json(nlohmann::json& j, BuildObject::Type type);
void from_json(const nlohmann::json& j, BuildObject::Type& type);

template <class T>
void BuildObject::ReflectBuildObject(engine::Fields<T>& f) {
  f.Field("originPoin", &BuildObject::originPoin)
      // "type" names the component in a template, so the category is listed as "category".
      .Field("category", &BuildObject::type)
      .Field("objectType", &BuildObject::objectType)
      .Field("startPoint", &BuildObject::startPoint)
      .Field("endPoint", &BuildObject::endPoint)
      .Field("snapOffset", &BuildObject::snapOffset)
      .Field("startPointOffset", &BuildObject::startPointOffset)
      .Field("endPointOffset", &BuildObject::endPointOffset)
      .Field("breakForce", &BuildObject::breakForce)
      .Field("startJoint", &BuildObject::startJoint)
      .Field("endJoint", &BuildObject::endJoint)
      .Field("isBuild", &BuildObject::isBuild)
      .Field("hasHinge", &BuildObject::hasHinge)
      .Field("missingJoint", &BuildObject::missingJoint)
      .Field("hasBalloon", &BuildObject::hasBalloon)
      .Field("fixedSprite", &BuildObject::fixedSprite)
      .Field("bodySprite", &BuildObject::bodySprite)
      .Field("isFixed", &BuildObject::_isFixed)
      .Field("rootRotation", &BuildObject::rootRotation)
      .Field("timeStep", &BuildObject::timeStep)
      .Field("colorBreakStart", &BuildObject::colorBreakStart)
      .Field("colorBreakEnd", &BuildObject::colorBreakEnd)
      .Field("fxBuildSmoke", &BuildObject::fxBuildSmoke);
}

// Angle-aware interpolation in degrees: takes the short way round, factor clamped to 0..1.
float LerpAngle(float from, float to, float t);

}  // namespace Spanfolk::Gameplay::BuildObjects
