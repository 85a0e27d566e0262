/*
 * Gives explosives their shared steps: the shake, the template copies and the blast that passes
 * from one item to the next. CastDetecting finds the objects on the Explode layer within a circle
 * and hands each to TriggerAt, which calls the item's own OnTouchTrigger. A derived class answers
 * that call, usually by way of Shake, and ends in BigExplosion, whose own blast carries the chain
 * on.
 */
#include "game/minigame/explode_item.h"

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_world_2d.h"
#include "engine/time/time.h"
#include "game/gameplay/vibration_manager.h"
#include "game/game_layers.h"

namespace Spanfolk::MiniGame {

void ExplodeItem::Start() { rb = GetComponent<engine::Rigidbody2D>(); }

glm::vec2 ExplodeItem::BodyPosition() const {
  if (rb) return rb->position();
  return glm::vec2(transform().position());
}

void ExplodeItem::TriggerAt(engine::SceneObject& obj) {
  if (ExplodeItem* item = obj.GetComponent<ExplodeItem>()) {
    item->OnTouchTrigger();
    return;
  }
  engine::LogError("Mini-game: \"" + obj.name() + "\" is on the layer Explode but carries no explosive; ignored");
}

void ExplodeItem::CastDetecting(float size) {
  // `size` is a diameter, so kBigBlast of 3 reaches 1.5 units. A cast of distance 0 tests just the
  // circle at the item, whatever the direction.
  const auto hits = engine::Physics2D::CircleCastAll(BodyPosition(), size / 2, {0, 1}, 0,
                                                     GameLayers::Mask(GameLayers::kExplode));
  // Taken first: a trigger may change what the physics world holds.
  std::vector<engine::Ref<engine::SceneObject>> reached;
  for (const auto& hit : hits)
    if (hit.collider) reached.emplace_back(&hit.collider->gameObject());
  for (auto& obj : reached)
    if (obj) TriggerAt(*obj);
}

engine::Sequence ExplodeItem::Shake(void (ExplodeItem::*then)()) {
  const glm::vec3 start = transform().position();
  float shakeTime = 0;
  // The tolerance ends the shake when summed frame times fall a hair short of 0.5; at 0.02 s
  // frames that is 25 frames.
  while (shakeTime + engine::kTimeTolerance < kShakeSeconds) {
    co_await engine::EndOfFrame();
    shakeTime += engine::Time::deltaTime();
    // The offset is added to the saved start, not to the last position, so the shake cannot drift.
    const float s = kShakeAmplitude * std::sin(kShakeFrequency * engine::Time::time());
    transform().SetPosition({start.x + s, start.y + s, 0});
  }
  transform().SetPosition(start);
  (this->*then)();
}

void ExplodeItem::Spawn(const engine::Ref<engine::SceneObject>& tpl, const char* what) {
  if (!tpl) {
    engine::LogError("Mini-game: \"" + gameObject().name() + "\" has no " + what + " template; skipped");
    return;
  }
  engine::Instantiate(*tpl, glm::vec3(BodyPosition(), 0), glm::vec3(0));
}

void ExplodeItem::BigExplosion(const engine::Ref<engine::SceneObject>& bigExplode,
                               const engine::Ref<engine::SceneObject>& fx) {
  // Two contacts in one step, or a blast reaching an item already going off, explode it once.
  if (exploded_) return;
  exploded_ = true;
  ++explodedCount;
  VibrationManager::PlaySnapInGrid();
  Spawn(bigExplode, "bigExplode");
  Spawn(fx, "fx_explosion");
  CastDetecting(kBigBlast);
  // Comes last, because the copies and the blast above still need the item's position.
  engine::Destroy(&gameObject());
}

SPANFOLK_REGISTER_COMPONENT(ExplodeItem);

}  // namespace Spanfolk::MiniGame
