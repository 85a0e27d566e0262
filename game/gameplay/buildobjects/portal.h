#pragma once
// A portal pair of a stage: the hero walks into the in-gate, vanishes, and steps out of the out-gate
// 0.8 s later. The behaviour sits on the in-gate (whose trigger it hears); the out-gate carries a
// PortalOut that switches ground contact back on once the hero has left it. The gates show a lock
// picture until the stage's road check succeeds.
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time/sequence.h"

namespace engine {
class Collider2D;
}

namespace Spanfolk::Gameplay::BuildObjects {

class Portal;

// Added by a portal to an in-gate that is not its own object: hands the gate's trigger contacts on.
class PortalInRelay : public engine::Behaviour {
 public:
  engine::Ref<Portal> portal;
  void OnTriggerEnter2D(engine::Collider2D& other) override;
  void OnTriggerStay2D(engine::Collider2D& other) override;
};

class Portal : public engine::Behaviour {
 public:
  static constexpr float kVanishSeconds = 0.8f;
  static inline const glm::vec2 kTriggerOffset{0, 2.023556f};
  static inline const glm::vec2 kTriggerSize{1.864324f, 3.671323f};

  engine::Ref<engine::SceneObject> portalIn;   // defaults to the portal's own object
  engine::Ref<engine::SceneObject> portalOut;
  engine::Ref<engine::SpriteRenderer> sprRenderGateIn;
  engine::Ref<engine::SpriteRenderer> sprRenderGateOut;
  engine::Sprite spr_gateLock;
  engine::Sprite spr_gateOpenIn;
  engine::Sprite spr_gateOpenOut;
  engine::Sprite spr_PortalLockPoint;
  engine::Sprite spr_PortalOpenPoint;
  // Above each gate while it is locked: a bubble with a plank and an open padlock, what opens it.
  engine::Sprite spr_lockHint;
  engine::Ref<engine::SpriteRenderer> lockHintIn, lockHintOut;
  // Set when the hero is taken; never cleared, so a portal carries him once per stage copy.
  bool isTransporting = false;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnTriggerEnter2D(engine::Collider2D& other) override;
  void OnTriggerStay2D(engine::Collider2D& other) override;

  // Lock sprites on both gates while no walkable road exists, open ones after.
  void ChangeGateColor(bool isLock);
  // Loads the gate pictures and puts them on the gates, locked.
  void InitSprite();
  // Whether the pair is complete; a missing out-gate is reported once and the portal does nothing.
  bool HasGates() const { return portalIn && portalOut; }

  static void Reflect(engine::Fields<Portal>& f) {
    f.Field("portalIn", &Portal::portalIn)
        .Field("portalOut", &Portal::portalOut)
        .Field("sprRenderGateIn", &Portal::sprRenderGateIn)
        .Field("sprRenderGateOut", &Portal::sprRenderGateOut)
        .Field("spr_PortalLockPoint", &Portal::spr_PortalLockPoint)
        .Field("spr_PortalOpenPoint", &Portal::spr_PortalOpenPoint);
  }

 private:
  engine::Sequence Transport(engine::Ref<engine::Collider2D> heroCollider);
  engine::SpriteRenderer* GatePicture(engine::SceneObject& gate, engine::Ref<engine::SpriteRenderer>& slot);
  engine::SpriteRenderer* LockHint(engine::SceneObject& gate, engine::Ref<engine::SpriteRenderer>& slot);
};

}  // namespace Spanfolk::Gameplay::BuildObjects

// On the out-gate: the hero leaving its trigger has ground under him again.
class PortalOut : public engine::Behaviour {
 public:
  void OnTriggerExit2D(engine::Collider2D& other) override;
  static void Reflect(engine::Fields<PortalOut>&) {}
};
