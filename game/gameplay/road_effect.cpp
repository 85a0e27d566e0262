/*
 * Plays a left-to-right wave over the road pieces of the current stage. StartRoadEffect rebuilds
 * the item list from the stage's built objects, each entry keeping the height its piece had at
 * that moment, and starts one delayed lift-and-lower per entry. StopAllRoadEffect cancels the
 * sequences and tweens and uses the stored heights to put the bodies back.
 */
#include "game/gameplay/road_effect.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/tween/tween.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/ultils/action_helper.h"

namespace Spanfolk::Gameplay {

void RoadEffect::StartRoadEffect() {
  allRoadItem.clear();
  GameplayController* gc = GameplayController::Instance.get();
  currentBridge = gc ? gc->currentBridgeController() : nullptr;
  if (currentBridge) {
    for (auto& ref : currentBridge->allBuiltObject) {
      BuildObjects::BuildObject* piece = ref.get();
      if (!piece || piece->type != BuildObjects::BuildObject::ROAD) continue;
      engine::Transform* body = piece->transform().Find("Body");
      if (!body) continue;
      const glm::vec3 p = piece->transform().position();
      allRoadItem.emplace_back(p.x, p.y, piece, &body->gameObject(), piece->transform().localScale());
    }
  }
  // Must run after the list is rebuilt and before new sequences start: a body caught in mid-lift
  // is put back first, so _UpAndDown does not take a raised height as its base.
  StopAllRoadEffect();
  std::stable_sort(allRoadItem.begin(), allRoadItem.end(),
                   [](const RoadItem& a, const RoadItem& b) { return a.xPos < b.xPos; });
  for (size_t k = 0; k < allRoadItem.size(); ++k) {
    // Copied and captured by value, because the delayed action runs when the list may already have
    // been refilled. The third item (k = 2) starts after 0.4 s.
    RoadItem item = allRoadItem[k];
    StartSequence(Ultils::ActionHelper::StartAction([this, item] { StartSequence(_UpAndDown(item)); },
                                                     static_cast<float>(k) * kStagger));
  }
}

void RoadEffect::StopAllRoadEffect() {
  StopAllSequences();
  for (RoadItem& item : allRoadItem) {
    engine::SceneObject* body = item.objBody.get();
    if (!body) continue;
    engine::tweens::Kill(&body->transform());
    glm::vec3 p = body->transform().position();
    p.y = item.yPos;
    body->transform().SetPosition(p);
  }
}

engine::Sequence RoadEffect::_UpAndDown(RoadItem item) {
  if (!item.buildObject || !item.objBody) co_return;
  engine::Transform& body = item.objBody->transform();
  const float y0 = body.position().y;
  engine::tweens::MoveY(body, y0 + kLift, kUpSeconds);
  co_await engine::Wait(kUpSeconds);
  // The piece can be removed during the wait, so the ref is tested again before body is used.
  if (!item.objBody) co_return;
  engine::tweens::MoveY(body, y0, kDownSeconds);
  co_await engine::Wait(kPause);
}

SPANFOLK_REGISTER_COMPONENT(RoadEffect);

}  // namespace Spanfolk::Gameplay
