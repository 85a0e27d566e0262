#pragma once
// Base of the explosives (bombs, fireworks): an item on the layer "Explode" that a touch or a blast
// sets off, and the blast that sets off every explosive within its circle.
#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"

namespace Spanfolk::MiniGame {

class ExplodeItem : public engine::Behaviour {
 public:
  static constexpr float kShakeSeconds = 0.5f, kShakeAmplitude = 0.05f, kShakeFrequency = 10;
  static constexpr float kBigBlast = 3, kSmallBlast = 1;
  // Explosives that have exploded since the process started (the headless player reports it).
  static inline int explodedCount = 0;

  void Start() override;

  // The item was touched or reached by a blast.
  virtual void OnTouchTrigger() {}
  // Sets off every explosive whose collider overlaps the circle of diameter `size` around the item.
  virtual void CastDetecting(float size);

  // Sets off the explosive on the collider's object; an object on "Explode" without one is refused.
  static void TriggerAt(engine::SceneObject& obj);
  // Where the item is: its body's position, or its object's when it has no body.
  glm::vec2 BodyPosition() const;

  static void Reflect(engine::Fields<ExplodeItem>&) {}

 protected:
  // The half-second jitter before an explosive goes off, then `then`.
  engine::Sequence Shake(void (ExplodeItem::*then)());
  // Copies of `tpl` at the item's position, unrotated; a missing template is skipped.
  void Spawn(const engine::Ref<engine::SceneObject>& tpl, const char* what);
  // The big blast shared by bombs and fireworks: pulse, blast and effect copies, blast area, gone.
  void BigExplosion(const engine::Ref<engine::SceneObject>& bigExplode, const engine::Ref<engine::SceneObject>& fx);

  engine::Ref<engine::Rigidbody2D> rb;
  bool exploded_ = false;
};

}  // namespace Spanfolk::MiniGame
