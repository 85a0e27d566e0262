#pragma once
// Builders for the bridge tests: the real test stage and piece templates, placed the way placement
// places them, and the go-live sequence of the gameplay controller.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/asset_store.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/buildobjects/balloon.h"
#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/point.h"

namespace bridge_test {

using Spanfolk::Gameplay::BridgeController;
using Spanfolk::Gameplay::Point;
using Spanfolk::Gameplay::BuildObjects::BuildObject;

// A controller that counts lost stages instead of running the level flow.
class CountingController : public Spanfolk::Gameplay::GameplayController {
 public:
  int breaks = 0;
  void BridgeBreak() override { ++breaks; }
};

inline void Steps(engine::World& w, int n) {
  for (int i = 0; i < n; ++i) w.Step(0.02f);
}

inline BridgeController* SpawnStage(engine::World& w, glm::vec3 at = {0, 0, 0}) {
  engine::SceneObject* tpl = engine::Resources::Load("Stage/TestStage");
  EXPECT_NE(tpl, nullptr);
  if (!tpl) return nullptr;
  engine::SceneObject* stage = w.Instantiate(*tpl, at, {0, 0, 0});
  return stage->GetComponent<BridgeController>();
}

// A piece from its template with its start end at `start`, started, and handed to the stage.
inline BuildObject* Place(engine::World& w, BridgeController& stage, const std::string& templ, glm::vec2 start) {
  engine::SceneObject* tpl = engine::Resources::Load(templ);
  EXPECT_NE(tpl, nullptr) << templ;
  if (!tpl) return nullptr;
  auto* proto = tpl->GetComponent<BuildObject>();
  glm::vec3 euler = tpl->transform().localEulerAngles();
  engine::SceneObject* obj = w.Instantiate(*tpl, glm::vec3(start - proto->startPointOffset, 0), euler);
  auto* piece = obj->GetComponent<BuildObject>();
  piece->startPoint = start;
  piece->endPoint = start + piece->endPointOffset;
  stage.UpdateBridge(*piece);
  if (piece->IsAlive() && stage.objHolder) obj->transform().SetParent(&stage.objHolder->transform());
  return piece;
}

// What the gameplay controller does when the start button is pressed.
inline void GoLive(BridgeController& stage) {
  for (auto& p : stage.allBuiltObject) {
    if (!p) continue;
    if (p->rb) p->rb->SetIsKinematic(false);
    p->CheckHinge();
    p->CheckConnection();
  }
  for (auto& [key, point] : stage.allPoints) {
    if (!point) continue;
    point->CheckForGravityWeight();
    point->OnStart();
  }
  if (stage.grid) stage.grid->DisableGrid();
}

// A live gameplay controller publishing itself, with `stage` current.
inline CountingController* PublishController(engine::World& w, BridgeController* stage) {
  auto* obj = w.CreateObject("GameplayController");
  auto* gc = obj->AddComponent<CountingController>();
  gc->SetCurrentBridgeController(stage);
  return gc;
}

inline float Force(const engine::Ref<engine::HingeJoint2D>& h) { return h ? h->breakForce() : -1; }

}  // namespace bridge_test
