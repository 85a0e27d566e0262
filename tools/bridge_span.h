#pragma once
// A straight bridge on the game's own stage and piece templates, for the developer tools and the
// benchmarks: `n` road planks ("RoadHorizontal") between two anchors, a vertical strut
// ("ConnectionVertical") under every inner point when braced, hinged to an anchor one unit below; the
// banks as "Stage/TestStage" has them, moved to the span's ends; pieces placed and the bridge taken
// live the way placement and the start button do it. A walker stands in for the hero.
#include <cmath>
#include <string>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/data/piece_kind.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/point.h"
#include "game/game_layers.h"

namespace bridge_span {

using Spanfolk::Gameplay::BridgeController;
using Spanfolk::Gameplay::GameplayController;
using Spanfolk::Gameplay::BuildObjects::BuildObject;
using Kind = Spanfolk::Data::ObjectType;


struct Options {
  float bankGap = NAN;     // how far the bank edges stand back from the end anchors; NaN: as the test stage
  float bankStep = 0;      // how far the bank tops are lowered from the test stage's
  bool roundFoot = true;   // the walker's collider: capsule (round foot) or box (square foot)
  float walkerMass = 0;    // 0: the stage's characterMass
  float speed = 2;         // walking speed, units per second
  bool piecesHitBanks = true;
};

// Stands in for the hero until the game has one. Its collider is the one the hero template is to
// carry: a vertical capsule 0.6 wide and 1.6 tall, whose round lower end is the foot; the hero's layer
// and tag, rotation frozen, the stage's characterMass; it walks by setting its horizontal velocity
// every physics step.
class Walker : public engine::Behaviour {
 public:
  static constexpr float kWidth = 0.6f, kHeight = 1.6f;
  float speed = 2;
  bool walking = false;
  void FixedUpdate() override {
    if (!walking) return;
    auto* rb = GetComponent<engine::Rigidbody2D>();
    rb->SetVelocity({speed, rb->velocity().y});
  }
};

// The published gameplay controller, counting lost stages instead of running the level flow.
class LossCounter : public GameplayController {
 public:
  int breaks = 0;
  void BridgeBreak() override { ++breaks; }
};

// Extra bracing of a two-plank span's joint by diagonal struts from anchors under the two bank ends.
enum class Diagonals { None, Single, Pair };

struct Span {
  int planks = 0;
  bool braced = false;
  Diagonals diagonals = Diagonals::None;
  float length = 0;
  BridgeController* stage = nullptr;
  LossCounter* gc = nullptr;
  std::vector<BuildObject*> roads, struts;
  engine::SceneObject* hero = nullptr;
  Walker* walker = nullptr;
};

// The test stage's node, widened to `length` with its anchors and banks moved to suit.
inline engine::json StageNode(float length, bool lowAnchors, const Options& opt, bool endAnchors = false) {
  auto text = engine::Resources::LoadText("Stage/TestStage");
  engine::json node = text ? engine::json::parse(*text, nullptr, false) : engine::json();
  if (!node.is_object()) return node;
  node["set"]["Grid/Spanfolk.Gameplay.GridDrawer"]["width"] = static_cast<int>(std::ceil(length));
  engine::json anchors = engine::json::array();
  anchors.push_back({{"template", "Anchor"}, {"name", "AnchorLeft"}, {"position", {0, 0}}});
  anchors.push_back({{"template", "Anchor"}, {"name", "AnchorRight"}, {"position", {length, 0}}});
  if (lowAnchors)
    for (float x = 2; x < length - 0.5f; x += 2)
      anchors.push_back({{"template", "Anchor"}, {"name", "AnchorLow"}, {"position", {x, -1}}});
  if (endAnchors) {
    anchors.push_back({{"template", "Anchor"}, {"name", "AnchorLowLeft"}, {"position", {0, -1}}});
    anchors.push_back({{"template", "Anchor"}, {"name", "AnchorLowRight"}, {"position", {length, -1}}});
  }
  auto& add = node["add"];
  add["Grid/Fixed_hinges"] = anchors;
  for (auto& obj : add["Banks"]) {
    const std::string name = obj.value("name", "");
    if (name == "RoadFinish") obj["position"] = {length, 0};
    if (name != "BankLeft" && name != "BankRight") continue;
    const float width = obj["components"][0]["size"][0].get<float>();
    float x = obj["position"][0].get<float>();
    // The test stage's gap: the left bank's right edge against the anchor at 0.
    const float gap = std::isnan(opt.bankGap) ? -(x + width * 0.5f) : opt.bankGap;
    if (name == "BankLeft") x = -gap - width * 0.5f;
    else x = length + gap + width * 0.5f;
    obj["position"] = {x, obj["position"][1].get<float>() - opt.bankStep};
  }
  return node;
}

// A piece of the kind, from its template, with its start end at `start`, handed to the stage as placement does.
inline BuildObject* Place(engine::World& w, BridgeController& stage, Spanfolk::Data::ObjectType kind, glm::vec2 start) {
  engine::SceneObject* tpl = engine::Resources::Load(Spanfolk::Data::PieceTemplateOf(kind));
  if (!tpl) return nullptr;
  auto* proto = tpl->GetComponent<BuildObject>();
  engine::SceneObject* obj =
      w.Instantiate(*tpl, glm::vec3(start - proto->startPointOffset, 0), tpl->transform().localEulerAngles());
  auto* piece = obj->GetComponent<BuildObject>();
  piece->startPoint = start;
  piece->endPoint = start + piece->endPointOffset;
  stage.UpdateBridge(*piece);
  if (piece->IsAlive() && stage.objHolder) obj->transform().SetParent(&stage.objHolder->transform());
  return piece;
}

// Builds the stage, its pieces (kinematic, as while building) and the walker standing on the left bank.
inline Span Build(engine::World& w, int planks, bool braced, const Options& opt,
                  Diagonals diagonals = Diagonals::None) {
  Span s;
  s.planks = planks;
  s.braced = braced;
  s.diagonals = planks == 2 ? diagonals : Diagonals::None;
  s.length = 2.0f * static_cast<float>(planks);
  engine::json node = StageNode(s.length, braced, opt, s.diagonals != Diagonals::None);
  if (!node.is_object()) {
    engine::LogError("bridge span: no Stage/TestStage template");
    return s;
  }
  engine::TreeBuilder builder(w, "Stage/TestStage");
  engine::SceneObject* tpl = builder.Build(node, nullptr);
  builder.Finish();
  if (!tpl) return s;
  engine::SceneObject* stageObj = w.Instantiate(*tpl, glm::vec3(0), glm::vec3(0));
  w.DestroyImmediate(tpl);
  s.stage = stageObj->GetComponent<BridgeController>();
  if (!s.stage) return s;
  auto& physics = w.GetSystem<engine::PhysicsWorld2D>();
  using Spanfolk::GameLayers;
  physics.IgnoreLayerCollision(GameLayers::kBuildObject, GameLayers::kGround, !opt.piecesHitBanks);

  auto* gcObj = w.CreateObject("GameplayController");
  s.gc = gcObj->AddComponent<LossCounter>();
  s.gc->SetCurrentBridgeController(s.stage);

  for (int i = 0; i < planks; ++i) s.roads.push_back(Place(w, *s.stage, Kind::ROAD_HORIZONTAL, {2.0f * i, 0}));
  if (braced)
    for (int i = 1; i < planks; ++i) s.struts.push_back(Place(w, *s.stage, Kind::CONNECTION_VERTICAL, {2.0f * i, 0}));
  if (s.diagonals != Diagonals::None) s.struts.push_back(Place(w, *s.stage, Kind::CONNECTION_DIAGONAL_UP, {0, -1}));
  if (s.diagonals == Diagonals::Pair) s.struts.push_back(Place(w, *s.stage, Kind::CONNECTION_DIAGONAL_DOWN, {2, 0}));

  // The road surface: the top of a plank's collider.
  float surface = 0;
  if (!s.roads.empty() && s.roads[0])
    if (auto* box = s.roads[0]->GetComponent<engine::BoxCollider2D>()) surface = box->size().y * 0.5f;
  s.hero = w.CreateObject("Hero");
  s.hero->SetLayer(Spanfolk::GameLayers::kCharacter);
  s.hero->SetTag(std::string(Spanfolk::GameTags::kPlayer));
  s.hero->transform().SetPosition({-1.0f, surface - opt.bankStep + Walker::kHeight * 0.5f + 0.01f, 0});
  auto* rb = s.hero->AddComponent<engine::Rigidbody2D>();
  rb->SetMass(opt.walkerMass > 0 ? opt.walkerMass : s.stage->characterMass);
  rb->SetFreezeRotation(true);
  if (opt.roundFoot) s.hero->AddComponent<engine::CapsuleCollider2D>()->SetSize({Walker::kWidth, Walker::kHeight});
  else s.hero->AddComponent<engine::BoxCollider2D>()->SetSize({Walker::kWidth, Walker::kHeight});
  s.walker = s.hero->AddComponent<Walker>();
  s.walker->speed = opt.speed;
  return s;
}

// What the gameplay controller does when the start button is pressed; then the walker sets off.
inline void GoLive(Span& s) {
  if (!s.stage) return;
  for (auto& p : s.stage->allBuiltObject) {
    if (!p) continue;
    if (p->rb) p->rb->SetIsKinematic(false);
    p->CheckHinge();
    p->CheckConnection();
  }
  for (auto& [key, point] : s.stage->allPoints) {
    if (!point) continue;
    point->CheckForGravityWeight();
    point->OnStart();
  }
  if (s.stage->grid) s.stage->grid->DisableGrid();
  if (s.walker) s.walker->walking = true;
}

}  // namespace bridge_span
