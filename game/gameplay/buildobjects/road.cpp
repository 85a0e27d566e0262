/*
 * Runs the planks the hero walks on: drawing layer, creak, and the loss of the stage when an end
 * hinge breaks. The three shapes share all of this and differ in the end point offset each sets
 * after the common Start.
 */
#include "game/gameplay/buildobjects/road.h"

#include "engine/core/scene_object.h"
#include "engine/physics/joint_2d.h"
#include "engine/physics/physics_types.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/game_layers.h"

namespace Spanfolk::Gameplay::BuildObjects {

void Road::Start() {
  BuildObject::Start();
  if (type == ROAD && bodySprite) bodySprite->sortingLayerName = "BuildObject";
}

void Road::OnJointBreak2D(engine::Joint2D& joint) {
  if (!IsEndJoint(joint)) return;
  // Once the controller reports the bridge broken, further breaks are ignored, so the stage is not
  // failed again.
  auto* gc = GameplayController::Instance.get();
  if (gc && gc->bridgeBreak()) return;
  // Marked where the hinge was when it gave way.
  const auto* pin = dynamic_cast<const engine::AnchoredJoint2D*>(&joint);
  // The anchor is in the plank's own space: for an unrotated, unscaled plank at (4, 3), anchor (2,
  // 0) gives (6, 3). A joint without an anchor falls back on the plank's position.
  const glm::vec3 at = pin ? transform().TransformPoint(glm::vec3(pin->anchor(), 0)) : transform().position();
  if (gc) gc->FailStage(StageFailure::BridgeBroke, glm::vec2(at));
  // The plank falls free.
  if (startJoint) startJoint->SetBreakForce(0);
  if (endJoint) endJoint->SetBreakForce(0);
}

void Road::OnCollisionEnter2D(const engine::Collision2D& collision) {
  if (!collision.gameObject().CompareTag(GameTags::kPlayer)) return;
  if (auto* audio = AudioManager::Instance.get()) audio->PlaySound(SoundID::WOOD_CREEK, 2);
}

void HorizontalRoad::Start() {
  Road::Start();
  // Set after the base Start, so this value stands whatever that one assigns.
  endPointOffset = {2, 0};
}

void DiagonalUpRoad::Start() {
  Road::Start();
  // Two units across and one up; the downward plank mirrors it with -1.
  endPointOffset = {2, 1};
}

void DiagonalDownRoad::Start() {
  Road::Start();
  endPointOffset = {2, -1};
}

SPANFOLK_REGISTER_COMPONENT(Road);
SPANFOLK_REGISTER_COMPONENT(HorizontalRoad);
SPANFOLK_REGISTER_COMPONENT(DiagonalUpRoad);
SPANFOLK_REGISTER_COMPONENT(DiagonalDownRoad);

}  // namespace Spanfolk::Gameplay::BuildObjects
